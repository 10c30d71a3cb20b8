// Slots taken and freed by the open and close entries, and a second
// registration while handles are open.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LifecycleSupport.h"

namespace {

using lifecycle::FirstCamera;

class LifecycleOpenedSlots : public tbtest::ModuleTest {
 protected:
  // An open request as the host makes it for a new handle.
  AcqInstance **Request(AcqInstance &instance) {
    instance.fgclass = &module_->Class();
    return module_->Class().OpenRequest(module_->Proc(), &instance);
  }
  AcqInstance **Cell(int index) { return &module_->Class().instance[index]; }

  // Replaces the simulator's cameras with `count` small generated ones.
  void UseGeneratedCameras(int count) {
    const std::string config =
        "{\"generate\": " + std::to_string(count) + ", \"template\": {\"width\": 64, \"height\": 48}}";
    ASSERT_EQ(TbSimLoadConfigText(config.c_str()), 0) << TbSimLastError();
  }
  static halcon::OpenOptions Generated(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "SimCam-%03d", index);
    halcon::OpenOptions options;
    options.device = name;
    return options;
  }
};

// The lowest free index is always chosen: with slots 0 and 2 taken, slot 1.
TEST_F(LifecycleOpenedSlots, LowestFreeSlotFirst) {
  UseGeneratedCameras(4);
  std::vector<std::unique_ptr<halcon::Handle>> handles;
  for (int i = 0; i < 3; ++i) {
    handles.push_back(OpenOrFail(Generated(i)));
    ASSERT_TRUE(handles.back());
    EXPECT_EQ(handles.back()->Instance().currInst->iSlotIndex, i);
  }
  ASSERT_EQ(handles[1]->Close(), 2);
  AcqInstance next{};
  EXPECT_EQ(Request(next), Cell(1));
  auto reopened = OpenOrFail(Generated(3));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->Instance().currInst->iSlotIndex, 1);
  EXPECT_EQ(*Cell(1), &reopened->Instance());
}

// With 256 open handles no slot is left; a close frees exactly its own.
TEST_F(LifecycleOpenedSlots, NoSlotBeyond256) {
  UseGeneratedCameras(256);
  const size_t live_before = halcon::LiveAllocationCount();
  std::vector<std::unique_ptr<halcon::Handle>> handles;
  for (int i = 0; i < 256; ++i) {
    handles.push_back(OpenOrFail(Generated(i)));
    ASSERT_TRUE(handles.back()) << "handle " << i;
    ASSERT_EQ(handles.back()->Instance().currInst->iSlotIndex, i);
  }
  AcqInstance next{};
  EXPECT_EQ(Request(next), nullptr);
  Herror status = 0;
  EXPECT_FALSE(module_->Open(FirstCamera(), &status));
  EXPECT_EQ(status, halcon::kOpenRequestRefused);

  ASSERT_EQ(handles[200]->Close(), 2);
  EXPECT_EQ(Request(next), Cell(200));
  handles.clear();
  EXPECT_EQ(Request(next), Cell(0));
  EXPECT_EQ(halcon::LiveAllocationCount(), live_before);
}

TEST_F(LifecycleOpenedSlots, EachSlotKnowsItsIndex) {
  auto handle = OpenOrFail(FirstCamera());
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->Instance().currInst->iSlotIndex, 0);
  EXPECT_EQ(*Cell(0), &handle->Instance());
  AcqInstance next{};
  ASSERT_EQ(Request(next), Cell(1));
  EXPECT_EQ(next.currInst->iSlotIndex, 1);
  EXPECT_EQ(next.currInst, handle->Instance().currInst + 1);
}

TEST_F(LifecycleOpenedSlots, FailedOpenLeavesTheSlotFree) {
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

TEST_F(LifecycleOpenedSlots, ClosedSlotIsHandedOutAgain) {
  auto handle = OpenOrFail(FirstCamera());
  ASSERT_TRUE(handle);
  ASSERT_EQ(handle->Close(), 2);
  AcqInstance next{};
  EXPECT_EQ(Request(next), Cell(0));
}

// A second registration starts every slot over, whatever was open.
TEST_F(LifecycleOpenedSlots, SecondRegistrationDropsEverySlot) {
  auto handle = OpenOrFail(FirstCamera());
  ASSERT_TRUE(handle);
  ASSERT_EQ(handle->Instance().currInst->iSlotIndex, 0);

  ASSERT_EQ(module_->Init(), 2);
  AcqClass &c = module_->Class();
  AcqInstance fresh{};
  fresh.fgclass = &c;
  AcqInstance **cell = c.OpenRequest(module_->Proc(), &fresh);
  ASSERT_EQ(cell, &c.instance[0]) << "slot 0 is free again";
  ASSERT_NE(fresh.currInst, nullptr);
  EXPECT_EQ(fresh.currInst->iSlotIndex, 0);
  EXPECT_EQ(fresh.currInst->board, nullptr);
  EXPECT_EQ(fresh.currInst->hCamera, 0);
}

// The count of open handles starts over too: after a second registration
// 255 further opens still leave the last slot to hand out, which a count
// carried over from before would refuse.
TEST_F(LifecycleOpenedSlots, SecondRegistrationResetsTheOpenCount) {
  UseGeneratedCameras(256);
  auto before = OpenOrFail(Generated(0));
  ASSERT_TRUE(before);
  ASSERT_EQ(module_->Init(), 2);

  std::vector<std::unique_ptr<halcon::Handle>> handles;
  for (int i = 1; i < 256; ++i) {
    handles.push_back(OpenOrFail(Generated(i)));
    ASSERT_TRUE(handles.back()) << "handle " << i;
    ASSERT_EQ(handles.back()->Instance().currInst->iSlotIndex, i - 1);
  }
  AcqInstance next{};
  EXPECT_EQ(Request(next), Cell(255));
}

}  // namespace
