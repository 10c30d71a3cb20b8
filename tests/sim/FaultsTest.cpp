// Every fault switch, from the control API and from the configuration.
#include "SimTestSupport.h"

namespace simtest {
namespace {

// Switches faults on and off around ordinary SDK calls and checks both the failing call and the
// recovery. A fault is set through TbSimSetFault by camera index, or with -1 for the enumeration
// fault, which belongs to no camera; a configuration can carry the same switches.
// TbSimFailOperation works differently, overriding the status of one operation by name. Many tests
// turn on zero_delay so that a grab with timeout 0 can succeed without waiting for a frame to fall
// due.
class FaultsTest : public SimTest {
 protected:
  // Returns the status instead of asserting, so a test can expect the open to fail. Only a
  // successful open is recorded in open_, because a refused one yields no handle to close.
  TbStatus InitCamera(int index, TbCameraHandle *h) {
    std::vector<TbDeviceInfo> list = Enumerate();
    // The cast also catches negative indexes: -1 becomes the largest size_t and fails the bound.
    // The check has to come before the list is indexed.
    if (static_cast<size_t>(index) >= list.size()) return -1000;
    const TbStatus st = CameraInit(&list[static_cast<size_t>(index)], -1, -1, h);
    if (st == 0) open_.push_back(*h);
    return st;
  }
};

TEST_F(FaultsTest, EnumerationFailsOnRequest) {
  ASSERT_EQ(TbSimSetFault(-1, "enumerate_fails", 1), 0);
  std::vector<TbDeviceInfo> list(4);
  int32_t count = 4;
  EXPECT_NE(CameraEnumerateDevice(list.data(), &count), 0);
  // A failed enumeration sets count to 0, which is why the capacity is written again before each
  // later call.
  EXPECT_EQ(count, 0);
  ASSERT_EQ(TbSimSetFault(-1, "enumerate_fails", 0), 0);
  count = 4;
  EXPECT_EQ(CameraEnumerateDevice(list.data(), &count), 0);
  EXPECT_EQ(count, 2);

  ASSERT_EQ(TbSimLoadConfigText(R"({"faults": {"enumerate_fails": true}, "cameras": [{"friendly_name": "A"}]})"), 0);
  count = 4;
  EXPECT_NE(CameraEnumerateDevice(list.data(), &count), 0);
  // Reset clears the faults the control API set.
  ASSERT_EQ(TbSimSetFault(-1, "enumerate_fails", 1), 0);
  ASSERT_EQ(TbSimReset(), 0);
  // Two cameras are listed again, so the reset also dropped the one-camera configuration together
  // with its own fault.
  EXPECT_EQ(Enumerate().size(), 2u);
}

TEST_F(FaultsTest, InitFailsAndBusyRefuseTheOpen) {
  for (const char *fault : {"init_fails", "busy"}) {
    SCOPED_TRACE(fault);
    ASSERT_EQ(TbSimReset(), 0);
    ASSERT_EQ(TbSimSetFault(kGigeMono, fault, 1), 0);
    TbCameraHandle h = 0;
    EXPECT_NE(InitCamera(kGigeMono, &h), 0);
    // The refused open must not leave a handle behind, and InitCamera has recorded nothing for it.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(InitCamera(kUsbColour, &h), 0);  // the other camera is unaffected
    ASSERT_EQ(TbSimSetFault(kGigeMono, fault, 0), 0);
    TbCameraHandle g = 0;
    EXPECT_EQ(InitCamera(kGigeMono, &g), 0);
    // Both cameras are open here. They are closed so that the next round can open them afresh, and
    // open_ is emptied because its handles are no longer valid.
    for (TbCameraHandle x : open_) CameraUnInit(x);
    open_.clear();
  }
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "A", "serial": "1", "faults": {"busy": true}},
                                                {"friendly_name": "B", "serial": "2", "faults": {"init_fails": true}}]})"),
            0);
  TbCameraHandle h = 0;
  EXPECT_NE(InitCamera(0, &h), 0);
  EXPECT_NE(InitCamera(1, &h), 0);
}

TEST_F(FaultsTest, NoFramesMakesEveryGrabTimeOut) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "no_frames", 1), 0);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  // The trigger was accepted and the stream is running, so the fault alone keeps the frame away,
  // and the 50 ms wait ends with -12.
  EXPECT_EQ(CameraGetImageBuffer(h, &head, &raw, 50), -12);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "zero_delay", 1), 0);  // not even on demand
  EXPECT_NE(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "no_frames", 0), 0);
  // The camera is in software trigger mode, so a new trigger is sent once the fault is off.
  // zero_delay is still on, which lets the grab succeed with timeout 0.
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  EXPECT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  CameraReleaseImageBuffer(h, raw);
}

TEST_F(FaultsTest, DisconnectAfterFramesFailsEveryLaterCall) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);  // before the fault: not counted
  ASSERT_EQ(CameraReleaseImageBuffer(h, raw), 0);
  // Counting starts when the fault is set. One frame was delivered before, so the limit of 2 is
  // reached at the third grab of this test.
  ASSERT_EQ(TbSimSetFault(kUsbColour, "disconnect_after", 2), 0);
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  ASSERT_EQ(CameraReleaseImageBuffer(h, raw), 0);
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  // The second frame was the last: even its release finds the camera gone.
  EXPECT_NE(CameraReleaseImageBuffer(h, raw), 0);
  int32_t v = 0;
  EXPECT_NE(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  EXPECT_NE(CameraGetContrast(h, &v), 0);
  EXPECT_NE(CameraSetTriggerMode(h, 1), 0);
  EXPECT_NE(CameraPlay(h), 0);
  // The camera is gone from the bus; UnInit reports the loss but frees the handle.
  EXPECT_EQ(Enumerate().size(), 1u);
  EXPECT_NE(CameraUnInit(h), 0);
  // CameraUnInit has freed the handle in spite of its error status, so it must not stay in the
  // list.
  open_.clear();
  EXPECT_EQ(TbSimCameraIndexOfHandle(h), -1);
  EXPECT_NE(CameraGetContrast(h, &v), 0);
  // Back after a reset.
  ASSERT_EQ(TbSimReset(), 0);
  EXPECT_EQ(Enumerate().size(), 2u);
}

TEST_F(FaultsTest, DisconnectFromTheConfigurationCountsDeliveredFrames) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "D", "serial": "D1",
      "faults": {"disconnect_after": 1, "zero_delay": true}}]})"),
            0);
  const TbCameraHandle h = Open(0);
  ASSERT_EQ(CameraPlay(h), 0);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  // With a limit of 1 the first grab still delivers its frame, and the loss first shows in the
  // release, as status -37.
  EXPECT_EQ(CameraReleaseImageBuffer(h, raw), -37);
}

TEST_F(FaultsTest, LateFramesArriveAfterTheirDelay) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "late_ms", 400), 0);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  // The frame cannot be there within 10 ms of a trigger that is 400 ms late.
  EXPECT_NE(CameraGetImageBuffer(h, &head, &raw, 10), 0);
  // The generous limit allows for a slow machine. Frame number 1 shows that the short grab which
  // timed out did not use up or drop the pending frame.
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 10000), 0);
  EXPECT_EQ(head.uiFrameNumber, 1u);
  CameraReleaseImageBuffer(h, raw);
}

TEST_F(FaultsTest, HeadSizeFaultChangesOnlyTheHead) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "head_width", 4000), 0);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "head_height", 3), 0);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  const Frame f = GrabProcessed(h, 0);
  EXPECT_EQ(f.head.iWidth, 4000);
  EXPECT_EQ(f.head.iHeight, 3);
  // The head claims 4000 x 3, which would be 36000 bytes at 3 bytes per pixel, while 1280 x 1024 x
  // 3 = 3932160 bytes were written. Code that sizes its copy from the head alone would get this
  // frame wrong.
  EXPECT_EQ(f.pixels.size(), 1280u * 1024u * 3u);  // what was written is the real frame
}

TEST_F(FaultsTest, FailOperationMakesOneOperationReturnAStatus) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(TbSimFailOperation("CameraSetGain", -42), 0);
  EXPECT_EQ(CameraSetGain(h, 1, 2, 3), -42);
  int32_t r = 0, g = 0, b = 0;
  ASSERT_EQ(CameraGetGain(h, &r, &g, &b), 0);
  EXPECT_EQ(r, 100);  // the failed call changed nothing
  ASSERT_EQ(TbSimFailOperation("CameraEnumerateDevice", 7), 0);
  int32_t count = 0;
  // A null list with capacity 0 normally succeeds, so the 7 can only come from the override.
  EXPECT_EQ(CameraEnumerateDevice(nullptr, &count), 7);
  // Status 0 removes the override, and the operation does its normal work again.
  ASSERT_EQ(TbSimFailOperation("CameraSetGain", 0), 0);
  EXPECT_EQ(CameraSetGain(h, 1, 2, 3), 0);
  EXPECT_NE(TbSimFailOperation("CameraDoesNotExist", 1), 0);
  EXPECT_NE(TbSimFailOperation(nullptr, 1), 0);
}

TEST_F(FaultsTest, UnknownFaultOrCameraIsRefused) {
  EXPECT_NE(TbSimSetFault(0, "melts", 1), 0);
  EXPECT_NE(TbSimSetFault(5, "busy", 1), 0);
  // busy belongs to a single camera, so -1 is refused here although enumerate_fails accepts it.
  EXPECT_NE(TbSimSetFault(-1, "busy", 1), 0);
  EXPECT_NE(TbSimSetFault(0, nullptr, 1), 0);
  TbSimFrameStats s{};
  EXPECT_NE(TbSimGetFrameStats(5, &s), 0);
  EXPECT_NE(TbSimGetFrameStats(0, nullptr), 0);
}

}  // namespace
}  // namespace simtest
