// Closing a handle: the camera released, buffers and board freed at their
// lines, failed frees, a handle without camera or board.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "OpenTestSupport.h"
#include "tbcamsdk/TbSdkOperations.h"

// The simulated SDK's own exports, called here behind the module's back.
extern "C" {
TbStatus CameraEnumerateDevice(TbDeviceInfo *list, int32_t *count);
TbStatus CameraInit(TbDeviceInfo *device, int32_t param_load_mode, int32_t team, TbCameraHandle *handle);
}

namespace opentest {
namespace {

using CloseTest = OpenTest;

std::vector<int32_t> SpyLines() {
  std::vector<int32_t> lines;
  for (const halcon::SpyRecord &record : halcon::SpyLog()) lines.push_back(record.line);
  return lines;
}

TEST_F(CloseTest, CloseReleasesTheCameraAndFreesEverythingAtItsLines) {
  auto handle = OpenOrFail(Options(kUsbCamera));
  ASSERT_TRUE(handle);
  AcqInstance &fginst = handle->Instance();
  InstanceData &slot = Slot(*handle);
  slot.bGrabStarted = 1;
  const TbCameraHandle camera = slot.hCamera;
  tbtest::ClearSimCallLog();
  halcon::ResetHostState();
  halcon::SetTraceMemory(true);
  halcon::SetSpySwitch(true);

  EXPECT_EQ(handle->Close(), 2);
  EXPECT_EQ(tbtest::SimCalls("CameraUnInit("),
            std::vector<std::string>{"CameraUnInit(" + std::to_string(camera) + ")"});
  EXPECT_EQ(TbSimCameraIndexOfHandle(camera), -1);
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  EXPECT_EQ(SpyLines(), (std::vector<int32_t>{1710, 1736}));
  EXPECT_EQ(slot.board, nullptr);
  EXPECT_EQ(slot.hCamera, 0);
  EXPECT_EQ(slot.bGrabStarted, 0);
  EXPECT_EQ(NextSlot(), 0);

  // A second close of the same record finds nothing left to release.
  tbtest::ClearSimCallLog();
  EXPECT_EQ(CloseEntry(fginst), 2);
  EXPECT_TRUE(tbtest::SimCallLog().empty());
  EXPECT_EQ(NextSlot(), 0);
}

TEST_F(CloseTest, CloseOfAHandleWhoseCameraHandleIsZeroStillFreesTheMemory) {
  auto handle = OpenOrFail(Options(kUsbCamera));
  ASSERT_TRUE(handle);
  Slot(*handle).hCamera = 0;
  tbtest::ClearSimCallLog();
  EXPECT_EQ(handle->Close(), 2);
  EXPECT_TRUE(tbtest::SimCalls("CameraUnInit(").empty());
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  EXPECT_EQ(NextSlot(), 0);
}

// A failed free ends the close with the host's error rule. The camera is
// released already; the slot stays taken with what was not freed, and a
// second close finishes the job.
TEST_F(CloseTest, EachFailedFreeKeepsTheSlotTakenUntilCloseSucceeds) {
  struct Case {
    uint64_t nth;
    int32_t line;
    size_t live_after_failure;  // the board, and the buffer when its free failed
    std::optional<Herror> process_err_answer;
    Herror status;
  };
  const std::vector<Case> cases = {
      {1, 1710, 2, std::nullopt, 6002},
      {2, 1736, 1, std::nullopt, 6002},
      {1, 1710, 2, 7003, 7003},
      {2, 1736, 1, 7004, 7004},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("free " + std::to_string(c.nth));
    halcon::ResetHostState();
    halcon::SetTraceMemory(true);
    auto handle = OpenOrFail(Options(kUsbCamera));
    ASSERT_TRUE(handle);
    AcqInstance &fginst = handle->Instance();
    InstanceData &slot = Slot(*handle);
    const TbCameraHandle camera = slot.hCamera;
    tbtest::ClearSimCallLog();
    halcon::SetProcessErrAnswer(c.process_err_answer);
    halcon::FailFree(c.nth);

    EXPECT_EQ(CloseEntry(fginst), c.status);
    const std::vector<halcon::ProcessErrRecord> errors = halcon::ProcessErrLog();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, c.line);
    EXPECT_EQ(errors[0].err, 6002);
    EXPECT_EQ(tbtest::SimCalls("CameraUnInit("),
              std::vector<std::string>{"CameraUnInit(" + std::to_string(camera) + ")"});
    EXPECT_EQ(slot.hCamera, 0);
    EXPECT_EQ(halcon::LiveAllocationCount(), c.live_after_failure);
    ASSERT_NE(slot.board, nullptr);
    EXPECT_EQ(slot.board->BoardFrameBuffer[0] == nullptr, c.line == 1736);
    EXPECT_EQ(NextSlot(), 1) << "the slot of a failed close is not handed out";

    halcon::FailFree(0);
    halcon::SetProcessErrAnswer(std::nullopt);
    tbtest::ClearSimCallLog();
    EXPECT_EQ(CloseEntry(fginst), 2);
    EXPECT_TRUE(tbtest::SimCalls("CameraUnInit(").empty());
    EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
    EXPECT_EQ(NextSlot(), 0);
    // The driver's own close finds the record closed already.
    if (handle->IsOpen()) {
      EXPECT_EQ(handle->Close(), 2);
    }
  }
}

// A slot whose open failed (or was never made) has no board: close releases a
// camera handle if one is set and succeeds.
TEST_F(CloseTest, CloseOfASlotWithoutBoardReleasesOnlyTheCamera) {
  AcqInstance scratch{};
  scratch.fgclass = &module_->Class();
  ASSERT_NE(module_->Class().OpenRequest(module_->Proc(), &scratch), nullptr);
  ASSERT_NE(scratch.currInst, nullptr);
  EXPECT_EQ(CloseEntry(scratch), 2);
  EXPECT_TRUE(tbtest::SimCallLog().empty());

  // A camera initialised behind the module's back, left in the slot.
  std::vector<TbDeviceInfo> devices(kTbMaxDevices);
  int32_t count = kTbMaxDevices;
  ASSERT_EQ(CameraEnumerateDevice(devices.data(), &count), 0);
  ASSERT_GT(count, 0);
  TbCameraHandle camera = 0;
  ASSERT_EQ(CameraInit(&devices[0], -1, -1, &camera), 0);
  scratch.currInst->hCamera = camera;
  scratch.currInst->bGrabStarted = 1;
  tbtest::ClearSimCallLog();
  EXPECT_EQ(CloseEntry(scratch), 2);
  EXPECT_EQ(tbtest::SimCalls("CameraUnInit("),
            std::vector<std::string>{"CameraUnInit(" + std::to_string(camera) + ")"});
  EXPECT_EQ(scratch.currInst->hCamera, 0);
  EXPECT_EQ(scratch.currInst->bGrabStarted, 0);
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  EXPECT_EQ(NextSlot(), 0);
}

}  // namespace
}  // namespace opentest
