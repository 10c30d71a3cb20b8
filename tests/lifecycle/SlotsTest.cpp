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

}  // namespace
