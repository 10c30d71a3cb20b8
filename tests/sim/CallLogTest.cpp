// The call log: format of the entries other tests assert on.
#include "SimTestSupport.h"

namespace simtest {
namespace {

class CallLogTest : public SimTest {};

// Makes the calls in a fixed order and compares the whole log at the end, so an extra, missing or
// reordered entry fails. Most return values are ignored because only the log matters.
TEST_F(CallLogTest, EntriesShowHandleAndInputsOnly) {
  ASSERT_EQ(CameraSdkInit(0), 0);
  std::vector<TbDeviceInfo> list(256);
  // The count goes in as the capacity of the list, and that input value, 256, is what the entry
  // shows.
  int32_t count = 256;
  ASSERT_EQ(CameraEnumerateDevice(list.data(), &count), 0);
  TbCameraHandle h = 0;
  ASSERT_EQ(CameraInit(&list[0], -1, -1, &h), 0);
  open_.push_back(h);
  int32_t r, g, b, mode;
  double us;
  // The distinct values show where each field lands in the entry. Fields appear in a fixed order,
  // not in the order assigned here: uBinSumMode, set last, is the second number, and fields left
  // at zero are printed too.
  TbImageResolution res{};
  res.iIndex = 255;
  res.iHOffsetFOV = 4;
  res.iVOffsetFOV = 8;
  res.iWidthFOV = 640;
  res.iHeightFOV = 480;
  res.iWidth = 320;
  res.iHeight = 240;
  res.uBinSumMode = 1;
  CameraSetRotate(h, 1);
  CameraSetMirror(h, 0, 1);
  // Named constants are logged as plain decimal numbers, here 17301505.
  CameraSetIspOutFormat(h, kTbPixelMono8);
  CameraGetGain(h, &r, &g, &b);
  CameraSetGain(h, 150, 110, 120);
  CameraSetExposureTime(h, 12.5);
  CameraGetExposureTime(h, &us);
  // A null pointer is logged as "null" and others as "ptr", so entries do not depend on addresses
  // that change from run to run.
  CameraSetDenoise3DParams(h, 1, 5, nullptr);
  CameraSetImageResolution(h, &res);
  CameraGetTriggerMode(h, &mode);
  CameraSetOutPutPWM(h, 0, 2000, 30);
  CameraCreateSettingPage(h, nullptr, "[TB]Camera Settings", nullptr, nullptr, 0);
  CameraShowSettingPage(h, 1);
  CameraSetTriggerMode(h, 1);
  CameraPlay(h);
  // Cleared before the trigger is fired, so that the triggered frame is still there for
  // CameraGetImageBuffer.
  CameraClearBuffer(h);
  CameraSoftTrigger(h);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 1000), 0);
  std::vector<uint8_t> out(640 * 480 * 3);
  CameraImageProcess(h, raw, out.data(), &head);
  // The raw buffer goes back only after CameraImageProcess has read it. The overlay needs just the
  // processed copy and the head.
  CameraReleaseImageBuffer(h, raw);
  CameraImageOverlay(h, out.data(), &head);
  CameraPause(h);
  CameraUnInit(h);
  open_.clear();
  const std::vector<std::string> expected = {
      "CameraSdkInit(0)",
      "CameraEnumerateDevice(ptr,256)",
      "CameraInit(ptr,-1,-1)",
      "CameraSetRotate(1,1)",
      "CameraSetMirror(1,0,1)",
      "CameraSetIspOutFormat(1,17301505)",
      "CameraGetGain(1)",
      "CameraSetGain(1,150,110,120)",
      "CameraSetExposureTime(1,12.5)",
      "CameraGetExposureTime(1)",
      "CameraSetDenoise3DParams(1,1,5,null)",
      "CameraSetImageResolution(1,{255,1,0,0,0,4,8,640,480,320,240,0,0})",
      "CameraGetTriggerMode(1)",
      "CameraSetOutPutPWM(1,0,2000,30)",
      "CameraCreateSettingPage(1,null,\"[TB]Camera Settings\",null,null,0)",
      "CameraShowSettingPage(1,1)",
      "CameraSetTriggerMode(1,1)",
      "CameraPlay(1)",
      "CameraClearBuffer(1)",
      "CameraSoftTrigger(1)",
      "CameraGetImageBuffer(1,1000)",
      "CameraImageProcess(1,ptr)",
      "CameraReleaseImageBuffer(1,ptr)",
      "CameraImageOverlay(1,ptr,ptr)",
      "CameraPause(1)",
      "CameraUnInit(1)",
  };
  EXPECT_EQ(CallLog(), expected);
}

TEST_F(CallLogTest, ControlCallsAreNotLoggedAndLoggingCanBeSwitchedOff) {
  const TbCameraHandle h = Open(kUsbColour);
  // Opening the camera makes logged calls of its own, which would upset the zero counts below.
  TbSimClearCallLog();
  TbSimFrameStats s{};
  TbSimGetFrameStats(0, &s);
  TbSimSetFault(0, "late_ms", 0);
  TbSimSetInputLine(0, 0, 1);
  TbSimHardwareTrigger(0);
  EXPECT_EQ(TbSimCallLogCount(), 0);
  TbSimSetCallLogEnabled(0);
  CameraSetContrast(h, 5);
  EXPECT_EQ(TbSimCallLogCount(), 0);
  // Switching the log back on does not bring back the call made meanwhile: of the two identical
  // contrast calls on this handle, only the second is in the log.
  TbSimSetCallLogEnabled(1);
  CameraSetContrast(h, 5);
  CameraSetContrast(99, 5);  // refused calls are logged too
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"CameraSetContrast(1,5)", "CameraSetContrast(99,5)"}));
}

TEST_F(CallLogTest, EntryCopiesAreCutToTheBufferAndReportTheFullLength) {
  TbSimClearCallLog();
  CameraSdkInit(2);
  char buffer[8];
  // "CameraSdkInit(2)" has 16 characters. The 8-byte buffer receives the first 7 and a terminator,
  // while the result still gives the full length without the terminator.
  EXPECT_EQ(TbSimCallLogEntry(0, buffer, sizeof buffer), 16);
  EXPECT_STREQ(buffer, "CameraS");
  // The log holds one entry, so index 1 is just past the end and gives -1, as a negative index
  // does.
  EXPECT_EQ(TbSimCallLogEntry(1, buffer, sizeof buffer), -1);
  EXPECT_EQ(TbSimCallLogEntry(-1, buffer, sizeof buffer), -1);
  // With no buffer the call only reports the length, so a caller can ask first and then provide 17
  // bytes for this entry.
  EXPECT_EQ(TbSimCallLogEntry(0, nullptr, 0), 16);
}

// A host left running on the simulator (a test rig, a live view) makes calls
// without end: the log keeps the newest entries within its bound, oldest
// first, and counts the ones it let go.
TEST_F(CallLogTest, LogKeepsTheNewestEntriesWithinItsBound) {
  TbSimClearCallLog();
  const int32_t beyond = 1000;
  for (int32_t n = 0; n < kTbSimCallLogCapacity + beyond; ++n) CameraSdkInit(n);
  ASSERT_EQ(TbSimCallLogCount(), kTbSimCallLogCapacity);
  const std::vector<std::string> log = CallLog();
  EXPECT_EQ(log.front(), "CameraSdkInit(" + std::to_string(beyond) + ")");
  EXPECT_EQ(log.back(), "CameraSdkInit(" + std::to_string(kTbSimCallLogCapacity + beyond - 1) + ")");
  EXPECT_EQ(log[1], "CameraSdkInit(" + std::to_string(beyond + 1) + ")");
  EXPECT_EQ(TbSimCallLogDropped(), beyond);
  // Clearing starts over: no entries, none dropped, new ones from index 0.
  TbSimClearCallLog();
  EXPECT_EQ(TbSimCallLogCount(), 0);
  EXPECT_EQ(TbSimCallLogDropped(), 0);
  CameraSdkInit(7);
  EXPECT_EQ(CallLog(), std::vector<std::string>{"CameraSdkInit(7)"});
}

// The same with the traffic of a stream: a camera grabbing frame after frame
// keeps the log at its bound however long it runs.
TEST_F(CallLogTest, LogOfALongStreamStaysWithinItsBound) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "Long", "width": 16, "height": 16,
    "faults": {"zero_delay": true}}]})"),
            0)
      << TbSimLastError();
  const TbCameraHandle h = Open(0);
  ASSERT_EQ(CameraPlay(h), 0);
  TbSimClearCallLog();
  std::vector<uint8_t> out(16 * 16 * 3);
  const int frames = kTbSimCallLogCapacity / 3 + 500;  // three calls a frame
  for (int n = 0; n < frames; ++n) {
    TbFrameHead head{};
    uint8_t *raw = nullptr;
    ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 1000), 0);
    CameraImageProcess(h, raw, out.data(), &head);
    CameraReleaseImageBuffer(h, raw);
  }
  EXPECT_EQ(TbSimCallLogCount(), kTbSimCallLogCapacity);
  EXPECT_EQ(TbSimCallLogDropped(), int64_t{3} * frames - kTbSimCallLogCapacity);
  EXPECT_EQ(CallLog().back(), "CameraReleaseImageBuffer(1,ptr)");
}

}  // namespace
}  // namespace simtest
