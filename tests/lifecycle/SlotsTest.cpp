// Hand-out of the 256 instance slots by the open request.
#include <string>
#include <vector>

#include "LifecycleSupport.h"

namespace {

using lifecycle::FirstCamera;

class LifecycleSlots : public tbtest::ModuleTest {
 protected:
  // An open request as the host makes it for a new handle.
  AcqInstance **Request(AcqInstance &instance) {
    instance.fgclass = &module_->Class();
    return module_->Class().OpenRequest(module_->Proc(), &instance);
  }
  AcqInstance **Cell(int index) { return &module_->Class().instance[index]; }
};

TEST_F(LifecycleSlots, SameSlotUntilAnOpenTakesIt) {
  AcqInstance first{};
  AcqInstance second{};
  ASSERT_EQ(Request(first), Cell(0));
  ASSERT_EQ(Request(second), Cell(0)) << "a request alone does not take the slot";
  ASSERT_NE(first.currInst, nullptr);
  EXPECT_EQ(first.currInst, second.currInst);
  EXPECT_EQ(first.currInst->iSlotIndex, 0);
  EXPECT_EQ(first.currInst->board, nullptr);
}

TEST_F(LifecycleSlots, EachSlotKnowsItsIndex) {
  auto handle = OpenOrFail(FirstCamera());
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->Instance().currInst->iSlotIndex, 0);
  EXPECT_EQ(*Cell(0), &handle->Instance());
  AcqInstance next{};
  ASSERT_EQ(Request(next), Cell(1));
  EXPECT_EQ(next.currInst->iSlotIndex, 1);
  EXPECT_EQ(next.currInst, handle->Instance().currInst + 1);
}

TEST_F(LifecycleSlots, FailedOpenLeavesTheSlotFree) {
  auto handle = OpenOrFail(FirstCamera());
  ASSERT_TRUE(handle);
  halcon::OpenOptions unknown;
  unknown.device = "no such camera";
  Herror status = 0;
  EXPECT_FALSE(module_->Open(unknown, &status));
  EXPECT_EQ(status, 5302);
  AcqInstance next{};
  EXPECT_EQ(Request(next), Cell(1));
}

TEST_F(LifecycleSlots, ClosedSlotIsHandedOutAgain) {
  auto handle = OpenOrFail(FirstCamera());
  ASSERT_TRUE(handle);
  ASSERT_EQ(handle->Close(), 2);
  AcqInstance next{};
  EXPECT_EQ(Request(next), Cell(0));
}

}  // namespace
