// Streaming, trigger modes, the ring of raw buffers and timeouts. Frame
// counts are awaited through TbSimWaitFramesMade; nothing asserts on time.
#include <atomic>
#include <thread>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Drives cameras through play, trigger, grab, release and close, and checks frame numbers and the
// made, dropped and delivered counters. Most tests use software triggers to fix the number of
// frames, then wait until that many are made before they read counters or grab. The expected
// counts rest on a ring of three raw buffers, shared by waiting frames and those handed out. Take
// is the usual way to grab, as it gives the buffer back at once; tests about held buffers call the
// SDK directly.
constexpr uint32_t kWait = 5000;  // generous upper bound for awaited events

class StreamingTest : public SimTest {
 protected:
  // Takes the camera's index, not its handle, like the other TbSim calls used here.
  TbSimFrameStats Stats(int index) {
    TbSimFrameStats s{};
    EXPECT_EQ(TbSimGetFrameStats(index, &s), 0);
    return s;
  }
  // Grabs one raw frame, returns its head and releases it.
  TbStatus Take(TbCameraHandle h, uint32_t timeout, TbFrameHead *head) {
    uint8_t *raw = nullptr;
    // The status is returned unchecked, so that tests can also expect a failed grab. A buffer is
    // released only when one was handed out.
    const TbStatus st = CameraGetImageBuffer(h, head, &raw, timeout);
    if (st == 0) {
      EXPECT_EQ(CameraReleaseImageBuffer(h, raw), 0);
    }
    return st;
  }
};

TEST_F(StreamingTest, ContinuousModeStreamsNumberedFramesWithAFilledHead) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetExposureTime(h, 2000.0), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  uint32_t last = 0;
  for (int i = 0; i < 3; ++i) {
    TbFrameHead head{};
    ASSERT_EQ(Take(h, kWait, &head), 0);
    // Only growth is checked: the camera runs freely, so frames may be dropped between two grabs
    // and leave gaps in the numbers.
    EXPECT_GT(head.uiFrameNumber, last);
    last = head.uiFrameNumber;
    EXPECT_EQ(head.uiMediaType, kRawBayerRG8);
    // Raw Bayer data has one byte per pixel, whatever the processed output format is.
    EXPECT_EQ(head.uBytes, 1280u * 1024u);
    EXPECT_EQ(head.iWidth, 1280);
    EXPECT_EQ(head.iHeight, 1024);
    EXPECT_EQ(head.uiExposure, 2000u);
    int32_t gain = 0;
    ASSERT_EQ(CameraGetAnalogGain(h, &gain), 0);
    EXPECT_EQ(head.uiAnalogGain, static_cast<uint32_t>(gain));
    for (uint32_t w : head.auReserved) EXPECT_EQ(w, 0u);
  }
  EXPECT_EQ(Stats(kUsbColour).delivered, 3u);
}

TEST_F(StreamingTest, GrabTimesOutWithoutFrames) {
  const TbCameraHandle h = Open(kUsbColour);
  TbFrameHead head{};
  // Not playing: no frame ever comes.
  EXPECT_NE(Take(h, 30, &head), 0);
  // Playing in software-trigger mode without a trigger: still none.
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  EXPECT_NE(Take(h, 30, &head), 0);
  // Shows that the grabs failed because no frame was made, not because one was made and lost.
  EXPECT_EQ(Stats(kUsbColour).made, 0u);
  uint8_t *raw = nullptr;
  // Both output pointers are required; with a timeout of 0 these calls have nothing to wait for.
  EXPECT_NE(CameraGetImageBuffer(h, nullptr, &raw, 0), 0);
  EXPECT_NE(CameraGetImageBuffer(h, &head, nullptr, 0), 0);
}

TEST_F(StreamingTest, SoftwareTriggerMakesExactlyOneFramePerTrigger) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  EXPECT_NE(CameraSoftTrigger(h), 0);  // paused: the trigger is refused
  ASSERT_EQ(CameraPlay(h), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(CameraSoftTrigger(h), 0);
  // Both frames are waiting in the ring before the first grab, so the test also shows that they
  // come out oldest first.
  ASSERT_EQ(TbSimWaitFramesMade(kUsbColour, 2, kWait), 0);
  TbFrameHead head{};
  ASSERT_EQ(Take(h, kWait, &head), 0);
  EXPECT_EQ(head.uiFrameNumber, 1u);
  ASSERT_EQ(Take(h, kWait, &head), 0);
  EXPECT_EQ(head.uiFrameNumber, 2u);
  // A third grab must time out, as two triggers may not leave an extra frame behind.
  EXPECT_NE(Take(h, 50, &head), 0);
  EXPECT_EQ(Stats(kUsbColour).made, 2u);
  // A software trigger in continuous mode is refused.
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerContinuous), 0);
  EXPECT_NE(CameraSoftTrigger(h), 0);
}

TEST_F(StreamingTest, HardwareTriggerMakesOneFramePerPulse) {
  const TbCameraHandle h = Open(kGigeMono);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerHardware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  // Three pulses just fill the ring, so no frame is dropped even though none is taken yet.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(TbSimHardwareTrigger(kGigeMono), 0);
  ASSERT_EQ(TbSimWaitFramesMade(kGigeMono, 3, kWait), 0);
  TbFrameHead head{};
  for (uint32_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(Take(h, kWait, &head), 0);
    EXPECT_EQ(head.uiFrameNumber, n);
  }
  EXPECT_NE(Take(h, 50, &head), 0);
  EXPECT_EQ(Stats(kGigeMono).made, 3u);
  // Pulses outside hardware-trigger mode make nothing.
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  // The result is left unchecked; what matters is that the grab after it finds no frame.
  TbSimHardwareTrigger(kGigeMono);
  EXPECT_NE(Take(h, 30, &head), 0);
  EXPECT_NE(TbSimHardwareTrigger(99), 0);
}

TEST_F(StreamingTest, ConfiguredPulsePeriodTriggersInHardwareMode) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "P", "serial": "P1", "hardware_pulse_ms": 2}]})"), 0)
      << TbSimLastError();
  const TbCameraHandle h = Open(0);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerHardware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  // No pulse is sent by the test, so these four frames can only come from the configured period.
  // Nothing is grabbed, but frames dropped from the full ring still count as made.
  EXPECT_EQ(TbSimWaitFramesMade(0, 4, kWait), 0);
}

TEST_F(StreamingTest, SingleTriggerModeCameraRefusesOtherModes) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "C", "serial": "C1", "trigger_modes": 1}]})"), 0);
  const TbCameraHandle h = Open(0);
  EXPECT_NE(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  EXPECT_NE(CameraSetTriggerMode(h, kTbTriggerHardware), 0);
  // Starts at a value that is no valid mode, so that the check below shows the call wrote it.
  int32_t mode = -1;
  ASSERT_EQ(CameraGetTriggerMode(h, &mode), 0);
  EXPECT_EQ(mode, kTbTriggerContinuous);
}

TEST_F(StreamingTest, FullRingDropsTheOldestFramesAndCountsThem) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(CameraSoftTrigger(h), 0);
  // Must come before the counters are read, as frames are made in the background after the
  // triggers return.
  ASSERT_EQ(TbSimWaitFramesMade(kUsbColour, 5, kWait), 0);
  TbSimFrameStats s = Stats(kUsbColour);
  EXPECT_EQ(s.made, 5u);
  // Five frames for three buffers: 1 and 2 are dropped, and 3 to 5 stay to be grabbed in order.
  EXPECT_EQ(s.dropped, 2u);
  TbFrameHead head{};
  for (uint32_t n = 3; n <= 5; ++n) {
    ASSERT_EQ(Take(h, kWait, &head), 0);
    EXPECT_EQ(head.uiFrameNumber, n);
  }
  EXPECT_NE(Take(h, 30, &head), 0);
  EXPECT_EQ(Stats(kUsbColour).delivered, 3u);
}

TEST_F(StreamingTest, ClearBufferDropsWaitingFrames) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  ASSERT_EQ(TbSimWaitFramesMade(kUsbColour, 2, kWait), 0);
  ASSERT_EQ(CameraClearBuffer(h), 0);
  TbFrameHead head{};
  EXPECT_NE(Take(h, 30, &head), 0);
  // Cleared frames count as dropped, and their numbers are not used again: the next frame is
  // number 3.
  EXPECT_EQ(Stats(kUsbColour).dropped, 2u);
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  ASSERT_EQ(Take(h, kWait, &head), 0);
  EXPECT_EQ(head.uiFrameNumber, 3u);
}

TEST_F(StreamingTest, BufferHandedOutIsNeverOverwritten) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  TbFrameHead head{};
  uint8_t *held = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &held, kWait), 0);
  // Taken while the buffer is held, to compare with its contents after six more frames have been
  // made.
  const std::vector<uint8_t> copy(held, held + head.uBytes);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(CameraSoftTrigger(h), 0);
  // Seven in all: the frame held here and the six triggered after it.
  ASSERT_EQ(TbSimWaitFramesMade(kUsbColour, 7, kWait), 0);
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), held));
  // Two buffers were left for the six frames: four were dropped.
  EXPECT_EQ(Stats(kUsbColour).dropped, 4u);
  ASSERT_EQ(CameraReleaseImageBuffer(h, held), 0);
  // A second release of the same address must fail, as must one of memory that never came from the
  // camera.
  EXPECT_NE(CameraReleaseImageBuffer(h, held), 0);  // not out any more
  uint8_t foreign[16];
  EXPECT_NE(CameraReleaseImageBuffer(h, foreign), 0);
}

TEST_F(StreamingTest, AllBuffersOutLosesNewFramesWithoutTouchingThem) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  uint8_t *raw[3] = {};
  TbFrameHead head{};
  for (auto &r : raw) {
    ASSERT_EQ(CameraSoftTrigger(h), 0);
    // Each frame is grabbed before the next trigger, so after the loop all three buffers are out
    // and none is free.
    ASSERT_EQ(CameraGetImageBuffer(h, &head, &r, kWait), 0);
  }
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  ASSERT_EQ(TbSimWaitFramesMade(kUsbColour, 4, kWait), 0);
  // The fourth frame is made and counted, but with no buffer to go to it is the new frame that is
  // lost, not a held one.
  EXPECT_EQ(Stats(kUsbColour).dropped, 1u);
  for (uint8_t *r : raw) EXPECT_EQ(CameraReleaseImageBuffer(h, r), 0);
}

TEST_F(StreamingTest, PauseStopsTheStream) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetExposureTime(h, 1000.0), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  ASSERT_EQ(TbSimWaitFramesMade(kUsbColour, 2, kWait), 0);
  ASSERT_EQ(CameraPause(h), 0);
  // Read after CameraPause has returned, so that it is the final count the stream must stay at.
  const uint64_t made = Stats(kUsbColour).made;
  // A wait that must time out: one more frame within 100 ms would mean that the stream is still
  // running.
  EXPECT_NE(TbSimWaitFramesMade(kUsbColour, made + 1, 100), 0);
  EXPECT_EQ(Stats(kUsbColour).made, made);
  ASSERT_EQ(CameraPlay(h), 0);
  EXPECT_EQ(TbSimWaitFramesMade(kUsbColour, made + 1, kWait), 0);
}

TEST_F(StreamingTest, ZeroDelayMakesFramesOnDemand) {
  const TbCameraHandle h = Open(kGigeMono);
  ASSERT_EQ(TbSimSetFault(kGigeMono, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  TbFrameHead head{};
  for (uint32_t n = 1; n <= 20; ++n) {
    // A timeout of 0 succeeds because the grab itself has the frame made. The numbers run from 1
    // to 20 without gaps, so none is made ahead and dropped.
    ASSERT_EQ(Take(h, 0, &head), 0);
    EXPECT_EQ(head.uiFrameNumber, n);
  }
  // In software-trigger mode a frame is made per trigger, at once.
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  EXPECT_NE(Take(h, 0, &head), 0);
  ASSERT_EQ(CameraSoftTrigger(h), 0);
  ASSERT_EQ(Take(h, 0, &head), 0);
  // Numbering goes on across the change of mode: 20 continuous frames, then this one. The failed
  // grab before the trigger used up no number.
  EXPECT_EQ(head.uiFrameNumber, 21u);
}

TEST_F(StreamingTest, UnInitWakesAWaitingGrabAndStopsTheProducer) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetTriggerMode(h, kTbTriggerSoftware), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  // Starts as success, so the last check passes only if the grab stored an error.
  std::atomic<TbStatus> result{0};
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    TbFrameHead head{};
    uint8_t *raw = nullptr;
    // The timeout is far longer than the test should take, so the grab is meant to end through
    // CameraUnInit.
    result = CameraGetImageBuffer(h, &head, &raw, 60000);
    done = true;
  });
  // The waiter may or may not have started waiting; either way it must end.
  ASSERT_EQ(CameraUnInit(h), 0);
  // The handle is already closed, so TearDown must not close it again.
  open_.clear();
  // Joined before the test returns, because the thread writes to local variables by reference.
  waiter.join();
  EXPECT_TRUE(done);
  EXPECT_NE(result.load(), 0);
}

TEST_F(StreamingTest, ManyCamerasStreamAtOnce) {
  // Small frames at a high rate keep 16 streams cheap; one processed BGR frame is 64 x 32 x 3 =
  // 6144 bytes.
  ASSERT_EQ(TbSimLoadConfigText(R"({"generate": 16, "template": {"width": 64, "height": 32, "fps": 500}})"), 0);
  std::vector<TbCameraHandle> handles;
  for (int i = 0; i < 16; ++i) {
    handles.push_back(Open(i));
    ASSERT_EQ(CameraPlay(handles.back()), 0);
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (TbCameraHandle h : handles)
    threads.emplace_back([&, h] {
      for (int n = 0; n < 5; ++n) {
        TbFrameHead head{};
        uint8_t *raw = nullptr;
        if (CameraGetImageBuffer(h, &head, &raw, kWait) != 0) {
          ++failures;
          // Without a buffer there is nothing to process or release, so this round ends here and
          // counts as one failure.
          continue;
        }
        std::vector<uint8_t> out(64 * 32 * 3);
        if (CameraImageProcess(h, raw, out.data(), &head) != 0) ++failures;
        if (CameraReleaseImageBuffer(h, raw) != 0) ++failures;
      }
    });
  // All threads must end before failures is read. They only count errors in the atomic, and the
  // check is made once on the main thread.
  for (auto &t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace simtest
