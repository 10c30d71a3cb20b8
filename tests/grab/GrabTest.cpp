// The grab entries through the real module, the stand-in host and the
// simulated SDK: trigger handling seen in the SDK's call log, frame contents
// against the simulator's own processed output, host variable 64, the checked
// calls' trace texts, the asynchronous entries and the refused frame heads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "halcon/HostErrors.h"
#include "state/InstanceData.h"
#include "tbcamsdk/TbSdkOperations.h"

// The simulator's own exports, to put a camera into hardware trigger directly.
extern "C" TbStatus CameraSetTriggerMode(TbCameraHandle h, int32_t mode);
extern "C" TbStatus CameraClearBuffer(TbCameraHandle h);

namespace {

using halcon::Image;
using halcon::OpenOptions;

constexpr const char *kSource = "hAcqTalbrix";

// The built-in cameras: 0 colour 1280 x 1024 (8 and 12 bits), 1 monochrome.
OpenOptions ColourOptions() {
  OpenOptions options;
  options.device = "default";
  options.color_space = "BGR24";
  options.bits_per_channel = 8;
  return options;
}

OpenOptions GrayOptions(int32_t bits = 8) {
  OpenOptions options;
  options.device = "default";
  options.color_space = "Gray";
  options.bits_per_channel = bits;
  return options;
}

// The SDK calls a grab makes, in order, from the call log.
std::vector<std::string> GrabCalls() {
  // The opening parenthesis belongs to each prefix, so a longer function name that merely starts
  // the same way is not picked up. None of these prefixes begins another, so an entry is taken at
  // most once.
  static const char *const kGrabOps[] = {"CameraGetTriggerMode(",     "CameraSetTriggerMode(", "CameraClearBuffer(",
                                         "CameraSoftTrigger(",        "CameraGetImageBuffer(", "CameraImageProcess(",
                                         "CameraReleaseImageBuffer(", "CameraImageOverlay("};
  std::vector<std::string> calls;
  // The outer loop runs over the log, not over the operations, which keeps the result in call
  // order.
  for (const std::string &entry : tbtest::SimCallLog())
    for (const char *op : kGrabOps)
      if (entry.rfind(op, 0) == 0) calls.push_back(entry);
  return calls;
}

// Builds an entry in the log's own format: Call("CameraSoftTrigger", 3) gives
// "CameraSoftTrigger(3)", and with args "1000" the handle and the argument are joined as
// "(3,1000)". Pointer arguments are compared as the word ptr.
std::string Call(const char *name, TbCameraHandle h, const std::string &args = "") {
  return std::string(name) + "(" + std::to_string(h) + (args.empty() ? "" : "," + args) + ")";
}

// The frame the simulator processed last for a handle.
struct Processed {
  std::vector<uint8_t> bytes;
  TbFrameHead head{};
};
// The buffer starts at 64 MiB, enough for the largest frame used here (4096 x 3000 x 3 =
// 36,864,000 bytes), and is then cut to the size the simulator reports. The check is an EXPECT
// because an ASSERT can't be used in a function that returns a value.
Processed LastProcessed(TbCameraHandle h) {
  Processed p;
  size_t size = 0;
  p.bytes.resize(size_t{64} << 20);
  EXPECT_EQ(TbSimGetLastProcessed(h, p.bytes.data(), p.bytes.size(), &size, &p.head), 0);
  p.bytes.resize(size);
  return p;
}

// Trace records of the module's checked calls.
std::vector<halcon::SpyRecord> ModuleSpy() {
  std::vector<halcon::SpyRecord> records;
  for (const auto &r : halcon::SpyLog())
    if (r.file == kSource) records.push_back(r);
  return records;
}

// Text and line must both match. The restore text occurs at several module lines (2388, 2401,
// 2408, 2412), so the line is what tells which exit path ran. Moving code in the module changes
// these numbers and the expectations with them.
bool SpyHas(const std::string &text, int32_t line) {
  for (const auto &r : ModuleSpy())
    if (r.text == text && r.line == line) return true;
  return false;
}

// These four texts are compared character by character with the trace, spacing included. Read,
// clear and restore all go through HAccessGlVar and differ just in their arguments, such as 0
// against save.
const std::string kReadVar64 = "HAccessGlVar(proc_id,64,1,&save,(double)0,(char *)0,(Hkey)0,0)";
const std::string kClearVar64 = "HAccessGlVar(proc_id,64,0,0,(double)0,(char *)0,(Hkey)0,0)";
const std::string kRestoreVar64 = "HAccessGlVar(proc_id,64,0,0,(double)save,(char *)0,(Hkey)0,0)";
const std::string kExtract =
    "ExtractChannelsFromRGB24 (fginst, pRGBuffer, image[0].pixel.b, image[1].pixel.b, image[2].pixel.b)";

class GrabTest : public tbtest::ModuleTest {
 protected:
  // Remembers the SDK handle of the camera opened last and empties the call log, so that a test
  // sees the calls made after the open and not those of the open itself. The result is null when
  // the open failed, hence the ASSERT_TRUE after each use.
  std::unique_ptr<halcon::Handle> Open(const OpenOptions &options) {
    auto handle = OpenOrFail(options);
    if (handle) camera_ = handle->Instance().currInst->hCamera;
    tbtest::ClearSimCallLog();
    return handle;
  }
  InstanceData &Slot(halcon::Handle &handle) { return *handle.Instance().currInst; }
  // Looks the camera up through camera_, so it needs a successful Open first.
  int SimIndex() const { return TbSimCameraIndexOfHandle(camera_); }

  TbCameraHandle camera_ = 0;
};

// ------------------------------------------------------------ trigger cases

TEST_F(GrabTest, SynchronousGrabSwitchesAFreeRunningCameraOnceThenOnlyTriggers) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  ASSERT_EQ(handle->Grab(nullptr), 2);
  const TbCameraHandle h = camera_;
  // Mode 1 is the software trigger. The clear stands between the switch and the trigger, so frames
  // left from the free-running stream are gone before the triggered one is awaited. The buffer is
  // released after processing and before the overlay.
  EXPECT_EQ(GrabCalls(), (std::vector<std::string>{
                             Call("CameraGetTriggerMode", h), Call("CameraSetTriggerMode", h, "1"),
                             Call("CameraClearBuffer", h), Call("CameraSoftTrigger", h),
                             Call("CameraGetImageBuffer", h, "1000"), Call("CameraImageProcess", h, "ptr"),
                             Call("CameraReleaseImageBuffer", h, "ptr"), Call("CameraImageOverlay", h, "ptr,ptr")}));
  tbtest::ClearSimCallLog();
  // The camera is now in software trigger already, so the mode is still asked for but not set
  // again. Clearing and triggering stay part of each synchronous grab.
  ASSERT_EQ(handle->Grab(nullptr), 2);
  EXPECT_EQ(GrabCalls(),
            (std::vector<std::string>{Call("CameraGetTriggerMode", h), Call("CameraClearBuffer", h),
                                      Call("CameraSoftTrigger", h), Call("CameraGetImageBuffer", h, "1000"),
                                      Call("CameraImageProcess", h, "ptr"), Call("CameraReleaseImageBuffer", h, "ptr"),
                                      Call("CameraImageOverlay", h, "ptr,ptr")}));
}

TEST_F(GrabTest, AsynchronousGrabReturnsASoftwareTriggeredCameraToContinuous) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  ASSERT_EQ(handle->Grab(nullptr), 2);  // leaves the camera in software trigger
  ASSERT_EQ(handle->GrabStart(1.0), 2);
  tbtest::ClearSimCallLog();
  std::vector<Image> images;
  ASSERT_EQ(handle->GrabAsync(1.0, &images), 2);
  ASSERT_EQ(images.size(), 1u);
  const TbCameraHandle h = camera_;
  // Mode 0 is continuous. Neither a clear nor a trigger follows, since the running stream supplies
  // the frame.
  EXPECT_EQ(GrabCalls(), (std::vector<std::string>{
                             Call("CameraGetTriggerMode", h), Call("CameraSetTriggerMode", h, "0"),
                             Call("CameraGetImageBuffer", h, "1000"), Call("CameraImageProcess", h, "ptr"),
                             Call("CameraReleaseImageBuffer", h, "ptr"), Call("CameraImageOverlay", h, "ptr,ptr")}));
  EXPECT_EQ(handle->Instance().async_grab, 0);
}

TEST_F(GrabTest, HardwareTriggerIsNeitherSwitchedNorTriggered) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  ASSERT_EQ(CameraSetTriggerMode(camera_, kTbTriggerHardware), 0);
  ASSERT_EQ(CameraClearBuffer(camera_), 0);  // frames of the free-running start
  // The start is needed for the two asynchronous cases; without it they would be refused with
  // kErrNotStarted before reaching the camera.
  ASSERT_EQ(handle->GrabStart(0), 2);
  const TbCameraHandle h = camera_;
  struct Case {
    const char *what;
    bool asynchronous;
    bool pulse;
  };
  for (const Case &c : {Case{"sync, no pulse", false, false}, Case{"sync, pulse", false, true},
                        Case{"async, no pulse", true, false}, Case{"async, pulse", true, true}}) {
    SCOPED_TRACE(c.what);
    // Without a pulse nothing can arrive: a short wait shows it. With one,
    // the frame is awaited before the grab, which then takes it at once.
    int64_t timeout = 30;
    if (c.pulse) {
      TbSimFrameStats stats{};
      // The frame count is read before the pulse, so that waiting for made + 1 means the frame of
      // this pulse and not an earlier one.
      ASSERT_EQ(TbSimGetFrameStats(SimIndex(), &stats), 0);
      ASSERT_EQ(TbSimHardwareTrigger(SimIndex()), 0);
      ASSERT_EQ(TbSimWaitFramesMade(SimIndex(), stats.made + 1, 10000), 0);
      timeout = 10000;
    }
    // The same number goes into the slot and into the expected CameraGetImageBuffer entry below,
    // which shows that the slot's timeout reaches the SDK.
    Slot(*handle).llGrabTimeout = timeout;
    tbtest::ClearSimCallLog();
    const Herror got = c.asynchronous ? handle->GrabAsync(0, nullptr) : handle->Grab(nullptr);
    EXPECT_EQ(got, c.pulse ? tb::kOk : tb::kErrGrabTimeout);
    std::vector<std::string> want = {Call("CameraGetTriggerMode", h),
                                     Call("CameraGetImageBuffer", h, std::to_string(timeout))};
    // After a timeout there is no buffer to process or release, so the expected list ends with the
    // failed fetch.
    if (c.pulse) {
      want.push_back(Call("CameraImageProcess", h, "ptr"));
      want.push_back(Call("CameraReleaseImageBuffer", h, "ptr"));
      want.push_back(Call("CameraImageOverlay", h, "ptr,ptr"));
    }
    EXPECT_EQ(GrabCalls(), want);
  }
}

TEST_F(GrabTest, RefusedSwitchToSoftwareTriggerTakesAFrameOfTheRunningStream) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  // Makes the named SDK call answer status 7 until the failure is withdrawn with 0 at the end of
  // the test. The grab below is checked with EXPECT so that the withdrawal is reached even when it
  // fails.
  ASSERT_EQ(TbSimFailOperation("CameraSetTriggerMode", 7), 0);
  EXPECT_EQ(handle->Grab(nullptr), 2);
  const TbCameraHandle h = camera_;
  // After the refused switch neither the clear nor the trigger may appear: the camera still runs
  // freely, and the grab takes a frame from that stream and succeeds.
  EXPECT_EQ(GrabCalls(), (std::vector<std::string>{
                             Call("CameraGetTriggerMode", h), Call("CameraSetTriggerMode", h, "1"),
                             Call("CameraGetImageBuffer", h, "1000"), Call("CameraImageProcess", h, "ptr"),
                             Call("CameraReleaseImageBuffer", h, "ptr"), Call("CameraImageOverlay", h, "ptr,ptr")}));
  TbSimFailOperation("CameraSetTriggerMode", 0);
}

TEST_F(GrabTest, GrabPassesTheLow32BitsOfTheTimeout) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  // The slot holds 64 bits, the SDK call gets 32: 4294972296 is 2^32 + 5000, so 5000 arrives.
  Slot(*handle).llGrabTimeout = (int64_t{1} << 32) + 5000;
  ASSERT_EQ(handle->Grab(nullptr), 2);
  EXPECT_EQ(tbtest::SimCalls("CameraGetImageBuffer("),
            (std::vector<std::string>{Call("CameraGetImageBuffer", camera_, "5000")}));
}

// ------------------------------------------------------------ failures

TEST_F(GrabTest, TimeoutReturns5322WithNothingAllocatedAndTheFlagKept) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  Slot(*handle).llGrabTimeout = 30;
  ASSERT_EQ(TbSimSetFault(SimIndex(), "no_frames", 1), 0);
  ASSERT_EQ(handle->GrabDataAsync(0), tb::kErrNotOffered);  // sets the flag
  // Both counters are taken after the open and after the flag was set, so a difference later can
  // come only from the grab itself.
  const size_t live = halcon::LiveAllocationCount();
  const uint64_t images = halcon::ImagesCreated();
  halcon::SetSpySwitch(true);
  AcqImage raw[3] = {};
  int32_t count = 0;
  // The raw entry is used so that the outputs are plain structs and no image list is involved in
  // the counts.
  EXPECT_EQ(handle->GrabRaw(raw, &count), tb::kErrGrabTimeout);
  EXPECT_EQ(halcon::LiveAllocationCount(), live);
  EXPECT_EQ(halcon::ImagesCreated(), images);
  EXPECT_TRUE(ModuleSpy().empty());  // variable 64 untouched
  EXPECT_EQ(handle->Instance().async_grab, 1);
  EXPECT_TRUE(tbtest::SimCalls("CameraImageProcess(").empty());
}

TEST_F(GrabTest, NoCameraHandleReturns4WithoutAnySdkCall) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  InstanceData &slot = Slot(*handle);
  // The real handle is put back before the test ends, so that the close finds its camera again.
  const TbCameraHandle saved = slot.hCamera;
  slot.hCamera = 0;
  EXPECT_EQ(handle->Grab(nullptr), tb::kErrNoCameraHandle);
  // The missing handle is reported through the return value alone; the host's error processing is
  // not called.
  EXPECT_TRUE(halcon::ProcessErrLog().empty());
  slot.hCamera = saved;
  EXPECT_TRUE(GrabCalls().empty());
}

// A frame head with a negative size, or a size whose frame would not fit the
// buffer open allocated, is released unprocessed and refused.
TEST_F(GrabTest, BadFrameHeadsAreReleasedAndRefused) {
  struct Case {
    const char *fault;
    int64_t value;
  };
  // The real colour frame is 1280 x 1024. Two cases make one side negative, one makes the width
  // 100000, and the last gives 4100 rows, about four times the real height.
  for (const Case &c : {Case{"head_width", -1}, Case{"head_height", -1000}, Case{"head_width", 100000},
                        Case{"head_height", 1025 * 4}}) {
    SCOPED_TRACE(std::string(c.fault) + "=" + std::to_string(c.value));
    auto handle = Open(ColourOptions());
    ASSERT_TRUE(handle);
    ASSERT_EQ(TbSimSetFault(SimIndex(), c.fault, c.value), 0);
    const size_t live = halcon::LiveAllocationCount();
    const uint64_t images = halcon::ImagesCreated();
    // This is the same code a timeout gives, so the code alone can't tell the two apart. The call
    // counts below do: a frame was fetched and released once, but not processed.
    EXPECT_EQ(handle->Grab(nullptr), tb::kErrGrabTimeout);
    EXPECT_EQ(halcon::ImagesCreated(), images);
    EXPECT_EQ(halcon::LiveAllocationCount(), live);
    EXPECT_TRUE(tbtest::SimCalls("CameraImageProcess(").empty());
    EXPECT_EQ(tbtest::SimCalls("CameraReleaseImageBuffer(").size(), 1u);
    // The refusal leaves variable 64 at 1, so a later image creation by the host is not affected.
    EXPECT_EQ(halcon::GlobalVar64(), 1);
    // The fault is lifted before the close, and each case opens its own handle, so the cases don't
    // influence each other.
    ASSERT_EQ(TbSimSetFault(SimIndex(), c.fault, 0), 0);
    ASSERT_EQ(handle->Close(), 2);
  }
}

// A camera that delivers an empty frame gets empty images back, gray and colour,
// and nothing is copied.
TEST_F(GrabTest, ZeroSizeFramesDeliverZeroSizeImages) {
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour" : "gray");
    auto handle = Open(colour ? ColourOptions() : GrayOptions());
    ASSERT_TRUE(handle);
    ASSERT_EQ(TbSimSetFault(SimIndex(), "empty_frames", 1), 0);
    std::vector<halcon::Image> images;
    ASSERT_EQ(handle->Grab(&images), tb::kOk);
    ASSERT_EQ(images.size(), colour ? 3u : 1u);
    for (const halcon::Image &image : images) {
      EXPECT_EQ(image.width, 0);
      EXPECT_EQ(image.height, 0);
      EXPECT_TRUE(image.bytes.empty());
    }
    // The instance takes over the size of the frame just delivered, even when that is zero.
    EXPECT_EQ(handle->Instance().open.image_width, 0);
    EXPECT_EQ(handle->Instance().open.image_height, 0);
    EXPECT_EQ(halcon::GlobalVar64(), 1);
    ASSERT_EQ(TbSimSetFault(SimIndex(), "empty_frames", 0), 0);
    // The zero size stored by the grab before must not stick: the next normal frame is delivered
    // with its own size.
    ASSERT_EQ(handle->Grab(&images), tb::kOk);
    EXPECT_GT(images[0].width, 0);
    ASSERT_EQ(handle->Close(), 2);
  }
}

TEST_F(GrabTest, BitsAbove16Return5AndRestoreVariable64) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  // Written straight into the instance after a normal 8-bit open, so the refusal tested is the
  // grab's and not one of the open.
  handle->Instance().open.bits_per_channel = 32;
  halcon::SetGlobalVar64(7);
  halcon::SetSpySwitch(true);
  const uint64_t images = halcon::ImagesCreated();
  EXPECT_EQ(handle->Grab(nullptr), tb::kErrRefused);
  EXPECT_EQ(halcon::GlobalVar64(), 7);
  EXPECT_EQ(halcon::ImagesCreated(), images);
  EXPECT_TRUE(SpyHas(kReadVar64, 2367));
  EXPECT_TRUE(SpyHas(kClearVar64, 2368));
  // The depth is refused after variable 64 was read and cleared, so this exit needs a restore of
  // its own at 2408. The normal restore at 2412 must not run as well.
  EXPECT_TRUE(SpyHas(kRestoreVar64, 2408));
  EXPECT_FALSE(SpyHas(kRestoreVar64, 2412));
}

// Host failures around image creation: each returns its result and leaves
// variable 64 as it was (where it got to clearing it).
TEST_F(GrabTest, HostFailuresAroundImageCreation) {
  struct Case {
    const char *what;
    int32_t bits;
    int fail_glvar;   // n-th HAccessGlVar of the grab fails (0: none)
    bool fail_image;  // the first HNewImage fails
    Herror want;
    int32_t error_line;  // line HProcessErr is told, 0: none
  };
  // The grab accesses variable 64 three times: read, clear, restore. Failing access 3 therefore
  // hits whichever restore is reached: 2412 after a created image, 2388 after a failed 8-bit
  // image, 2401 after a failed 16-bit one. When image and restore both fail, the restore's 1301
  // replaces the image's 6001.
  const Case cases[] = {
      {"read fails", 8, 1, false, 1301, 2367},
      {"clear fails", 8, 2, false, 1301, 2368},
      {"restore fails", 8, 3, false, 1301, 2412},
      {"8-bit image fails", 8, 0, true, 6001, 0},
      {"16-bit image fails", 12, 0, true, 6001, 0},
      {"8-bit image and its restore fail", 8, 3, true, 1301, 2388},
      {"16-bit image and its restore fail", 12, 3, true, 1301, 2401},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto handle = Open(GrayOptions(c.bits));
    ASSERT_TRUE(handle);
    // The host is reset and the faults are set after the open, so that the n-th access is counted
    // from the start of the grab. The reset comes first, since the value 5 and the spy switch must
    // hold during the grab.
    halcon::ResetHostState();
    halcon::SetGlobalVar64(5);
    halcon::SetSpySwitch(true);
    if (c.fail_glvar) halcon::FailGlVarAccess(static_cast<uint64_t>(c.fail_glvar), 1301);
    if (c.fail_image) halcon::FailNewImage(1, 6001);
    EXPECT_EQ(handle->Grab(nullptr), c.want);
    const auto errors = halcon::ProcessErrLog();
    if (c.error_line) {
      // Exactly one report is expected, even where two steps fail, because the image failure
      // itself is not reported.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].line, c.error_line);
      EXPECT_EQ(errors[0].file, kSource);
    } else {
      EXPECT_TRUE(errors.empty());
    }
    // A failed read or clear changes nothing; a failed restore leaves the cleared value.
    EXPECT_EQ(halcon::GlobalVar64(), c.fail_glvar == 3 ? 0 : 5) << "variable 64";
    // With the image failing and the restore working, no error line is logged, so the trace is
    // what proves that the restore ran on the path for this depth.
    if (c.fail_image && !c.fail_glvar) {
      EXPECT_TRUE(SpyHas(kRestoreVar64, c.bits > 8 ? 2401 : 2388));
    }
    // Image creation is an unchecked call: never traced, never handed to HProcessErr.
    for (const auto &r : ModuleSpy()) EXPECT_EQ(r.text.find("HNewImage"), std::string::npos) << r.text;
    for (const auto &e : errors) EXPECT_EQ(e.text.find("HNewImage"), std::string::npos) << e.text;
    // Both faults are withdrawn before the close, which must succeed on its own.
    halcon::FailGlVarAccess(0);
    halcon::FailNewImage(0);
    ASSERT_EQ(handle->Close(), 2);
  }
}

// ------------------------------------------------------------ frame contents

TEST_F(GrabTest, Gray8BitFrameIsCopiedWith255As254) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  std::vector<Image> images;
  ASSERT_EQ(handle->Grab(&images), 2);
  ASSERT_EQ(images.size(), 1u);
  const Processed frame = LastProcessed(camera_);
  const Image &image = images[0];
  EXPECT_EQ(image.kind, BYTE_IMAGE);
  EXPECT_EQ(image.width, frame.head.iWidth);
  EXPECT_EQ(image.height, frame.head.iHeight);
  ASSERT_EQ(image.bytes.size(), frame.bytes.size());
  // Without a 255 in the pattern the replacement below would change nothing, and the test would
  // pass on a plain copy.
  ASSERT_TRUE(std::count(frame.bytes.begin(), frame.bytes.end(), 255) > 0) << "the pattern should hold 255";
  std::vector<uint8_t> want = frame.bytes;
  // In gray 8-bit images 255 becomes 254 while all other bytes stay, in the same row order. The
  // colour split differs on both points: it keeps 255 and reverses the rows.
  std::replace(want.begin(), want.end(), uint8_t{255}, uint8_t{254});
  EXPECT_EQ(image.bytes, want);
  EXPECT_EQ(handle->Instance().open.image_width, image.width);
  EXPECT_EQ(handle->Instance().open.image_height, image.height);
}

TEST_F(GrabTest, GrayAbove8BitsDeliversReal16BitValues) {
  for (int32_t bits : {12}) {  // the colour camera lists 8 and 12 bits
    auto handle = Open(GrayOptions(bits));
    ASSERT_TRUE(handle);
    std::vector<Image> images;
    ASSERT_EQ(handle->Grab(&images), 2);
    ASSERT_EQ(images.size(), 1u);
    const Processed frame = LastProcessed(camera_);
    const Image &image = images[0];
    EXPECT_EQ(image.kind, UINT2_IMAGE);
    // The image reports 16 bits although the camera was opened with 12, as each pixel takes two
    // bytes.
    EXPECT_EQ(image.num_bits, 16);
    ASSERT_EQ(image.bytes.size(), size_t(image.width) * size_t(image.height) * 2);
    // No byte is replaced here: the 255 to 254 rule belongs to the 8-bit copy, and a low byte of
    // 255 is an ordinary part of a 16-bit value.
    EXPECT_EQ(image.bytes, frame.bytes);
    bool above_255 = false;
    // The byte at the odd offset is the high one, so 291 is stored as 35, 1. One high byte other
    // than zero is enough to show that the values were not cut to 8 bits.
    for (size_t i = 0; i + 1 < image.bytes.size(); i += 2) above_255 |= image.bytes[i + 1] != 0;
    EXPECT_TRUE(above_255) << "16-bit values above 255 expected";
  }
}

// Split reference: rows reversed, byte 2 red, 1 green, 0 blue.
std::vector<std::vector<uint8_t>> ReferencePlanes(const Processed &frame) {
  const size_t w = size_t(frame.head.iWidth), h = size_t(frame.head.iHeight);
  std::vector<std::vector<uint8_t>> planes(3, std::vector<uint8_t>(w * h));
  for (size_t r = 0; r < h; ++r)
    for (size_t c = 0; c < w; ++c)
      for (int p = 0; p < 3; ++p) planes[size_t(p)][(h - 1 - r) * w + c] = frame.bytes[(r * w + c) * 3 + size_t(2 - p)];
  return planes;
}

TEST_F(GrabTest, ColourFrameIsSplitWithRowsReversedInBothLoopOrders) {
  auto handle = Open(ColourOptions());
  ASSERT_TRUE(handle);
  halcon::SetSpySwitch(true);
  // The host's cache figure picks the loop order: above 8 one pass, else three.
  for (int64_t cache : {64, 9, 8, 1}) {
    SCOPED_TRACE(cache);
    // The override is changed between grabs on the same open handle, so the loop order is chosen
    // anew for each frame. 9 and 8 lie on the two sides of the limit.
    halcon::SetCpuCacheOverride(cache);
    std::vector<Image> images;
    ASSERT_EQ(handle->Grab(&images), 2);
    ASSERT_EQ(images.size(), 3u);
    // Fetched anew in each round, because each grab processes a new frame and the reference has to
    // come from that same one.
    const Processed frame = LastProcessed(camera_);
    ASSERT_EQ(frame.bytes.size(), size_t(frame.head.iWidth) * size_t(frame.head.iHeight) * 3);
    const auto want = ReferencePlanes(frame);
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(images[size_t(p)].kind, BYTE_IMAGE);
      EXPECT_EQ(images[size_t(p)].width, frame.head.iWidth);
      EXPECT_EQ(images[size_t(p)].height, frame.head.iHeight);
      EXPECT_EQ(images[size_t(p)].bytes, want[size_t(p)]) << "plane " << p;
    }
  }
  halcon::SetCpuCacheOverride(std::nullopt);
  EXPECT_TRUE(SpyHas(kExtract, 2455));
}

// A frame larger than the processor's last-level cache (any cache up to
// 64 MiB) takes the streaming stores; the planes must be the same as on the
// cached path.
TEST_F(GrabTest, LargeFramesTakeTheStreamingPathWithTheSameResult) {
  const int width = 4096, height = 3000;  // 36 MB of BGR, 72 MB read and written
  const std::string config = "{\"cameras\":[{\"friendly_name\":\"Large\",\"width\":" + std::to_string(width) +
                             ",\"height\":" + std::to_string(height) + ",\"mono\":false,\"bit_depths\":[8]}]}";
  // The configuration has to be loaded before the open, which then finds this camera as the
  // default device. The size checks below confirm that the large frame was really used.
  ASSERT_EQ(TbSimLoadConfigText(config.c_str()), 0) << TbSimLastError();
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "gray");
    auto handle = Open(colour ? ColourOptions() : GrayOptions());
    ASSERT_TRUE(handle);
    std::vector<Image> images;
    ASSERT_EQ(handle->Grab(&images), 2);
    const Processed frame = LastProcessed(camera_);
    ASSERT_EQ(frame.head.iWidth, width);
    ASSERT_EQ(frame.head.iHeight, height);
    if (colour) {
      ASSERT_EQ(images.size(), 3u);
      const auto want = ReferencePlanes(frame);
      // The vectors are compared inside EXPECT_TRUE, so that a mismatch doesn't print planes of
      // 12,288,000 bytes each.
      for (int p = 0; p < 3; ++p) EXPECT_TRUE(images[size_t(p)].bytes == want[size_t(p)]) << "plane " << p;
    } else {
      ASSERT_EQ(images.size(), 1u);
      std::vector<uint8_t> want = frame.bytes;
      std::replace(want.begin(), want.end(), uint8_t{255}, uint8_t{254});
      EXPECT_TRUE(images[0].bytes == want);
    }
    ASSERT_EQ(handle->Close(), 2);
  }
}

TEST_F(GrabTest, GrabCreatesImagesWhileVariable64IsZeroAndRestoresIt) {
  auto handle = Open(ColourOptions());
  ASSERT_TRUE(handle);
  // A start value other than 0 and 1 shows that the old value is put back, not a fixed one.
  halcon::SetGlobalVar64(3);
  halcon::SetSpySwitch(true);
  ASSERT_EQ(handle->Grab(nullptr), 2);
  EXPECT_TRUE(halcon::ImageCreatedWhileVar64Zero());
  EXPECT_EQ(halcon::GlobalVar64(), 3);
  std::vector<std::pair<std::string, int32_t>> trace;
  for (const auto &r : ModuleSpy()) trace.emplace_back(r.text, r.line);
  // The whole trace is compared, so an additional checked call fails the test too. The restore
  // comes before the extraction: variable 64 is zero while the images are created, not while the
  // pixels are copied.
  EXPECT_EQ(trace, (std::vector<std::pair<std::string, int32_t>>{
                       {kReadVar64, 2367}, {kClearVar64, 2368}, {kRestoreVar64, 2412}, {kExtract, 2455}}));
}

TEST_F(GrabTest, ChannelCount4DeliversThreeImagesAndIsStoredAs3) {
  auto handle = Open(ColourOptions());
  ASSERT_TRUE(handle);
  // Four channels are set directly in the instance. The grab must bring the count down to 3 before
  // it fills the output, as raw has room for three images.
  handle->Instance().num_channels = 4;
  AcqImage raw[3] = {};
  int32_t count = 0;
  ASSERT_EQ(handle->GrabRaw(raw, &count), 2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(handle->Instance().num_channels, 3);
  // Images from the raw entry belong to the caller, so they are released here by hand.
  handle->ReleaseImages(raw, count);
}

TEST_F(GrabTest, ImagesHaveTheFrameSizeWhateverTheOpenRegion) {
  OpenOptions options = GrayOptions();
  // The region offsets differ from zero, yet the size must come from the frame head, both in the
  // image and in the instance.
  options.start_row = 10;
  options.start_col = 20;
  auto handle = Open(options);
  ASSERT_TRUE(handle);
  std::vector<Image> images;
  ASSERT_EQ(handle->Grab(&images), 2);
  const Processed frame = LastProcessed(camera_);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, frame.head.iWidth);
  EXPECT_EQ(images[0].height, frame.head.iHeight);
  EXPECT_EQ(handle->Instance().open.image_width, frame.head.iWidth);
  EXPECT_EQ(handle->Instance().open.image_height, frame.head.iHeight);
}

TEST_F(GrabTest, GrabsLeaveNoHostAllocationBehind) {
  auto handle = Open(ColourOptions());
  ASSERT_TRUE(handle);
  // The baseline includes what the open handle itself holds. Grabs must return to it, and the
  // close then has to bring the count down to zero.
  const size_t live = halcon::LiveAllocationCount();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(handle->Grab(nullptr), 2);
  EXPECT_EQ(halcon::LiveAllocationCount(), live);
  ASSERT_EQ(handle->Close(), 2);
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
}

// ------------------------------------------------------------ asynchronous entries

TEST_F(GrabTest, GrabStartMarksTheHandleStartedAndCallsNoSdkFunction) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  InstanceData &slot = Slot(*handle);
  halcon::SetSpySwitch(true);
  ASSERT_EQ(handle->GrabStart(1.0), 2);
  // Starting just sets this mark in the slot, which a later asynchronous grab requires. The
  // camera's trigger mode is left for that grab to handle.
  EXPECT_EQ(slot.bGrabStarted, 1);
  EXPECT_TRUE(tbtest::SimCallLog().empty());
  EXPECT_TRUE(ModuleSpy().empty());
}

TEST_F(GrabTest, AsynchronousGrabBeforeStartIs5304AndTheFlagTakesEffectOnce) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->GrabAsync(1.0, nullptr), tb::kErrNotStarted);
  // The flag is set before the start is checked, so even the refused call leaves it behind, and
  // the next grab of either kind uses it.
  EXPECT_EQ(handle->Instance().async_grab, 1);
  // The next synchronous grab takes the asynchronous trigger handling: the
  // free-running camera is neither switched nor triggered.
  tbtest::ClearSimCallLog();
  ASSERT_EQ(handle->Grab(nullptr), 2);
  EXPECT_TRUE(tbtest::SimCalls("CameraSetTriggerMode(").empty());
  EXPECT_TRUE(tbtest::SimCalls("CameraSoftTrigger(").empty());
  // The successful grab has used up the flag, which is why the one after it triggers again.
  EXPECT_EQ(handle->Instance().async_grab, 0);
  // And then a synchronous grab again.
  tbtest::ClearSimCallLog();
  ASSERT_EQ(handle->Grab(nullptr), 2);
  EXPECT_EQ(tbtest::SimCalls("CameraSoftTrigger(").size(), 1u);
}

TEST_F(GrabTest, AsynchronousGrabAfterStartDeliversTheNextFrameThroughACheckedGrab) {
  auto handle = Open(ColourOptions());
  ASSERT_TRUE(handle);
  ASSERT_EQ(handle->GrabStart(0), 2);
  halcon::SetSpySwitch(true);
  std::vector<Image> images;
  ASSERT_EQ(handle->GrabAsync(0, &images), 2);
  EXPECT_EQ(images.size(), 3u);
  EXPECT_TRUE(SpyHas("FGGrab(proc_id, fginst, image, num_image)", 2493));
  // A failing grab goes through the host's error processing at that line. A
  // synchronous grab first leaves the camera in software trigger with no
  // frame waiting, so that no frame of the stream is left to take.
  ASSERT_EQ(handle->Grab(nullptr), 2);
  Slot(*handle).llGrabTimeout = 20;
  ASSERT_EQ(TbSimSetFault(SimIndex(), "no_frames", 1), 0);
  EXPECT_EQ(handle->GrabAsync(0, nullptr), tb::kErrGrabTimeout);
  const auto errors = halcon::ProcessErrLog();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "FGGrab(proc_id, fginst, image, num_image)");
  EXPECT_EQ(errors[0].err, tb::kErrGrabTimeout);
  EXPECT_EQ(errors[0].line, 2493);
  // The failed grab leaves the flag at 1, so the next grab would still be treated as asynchronous.
  EXPECT_EQ(handle->Instance().async_grab, 1);
}

// Only a successful grab clears the asynchronous-grab flag; every failure
// after the frame was taken leaves it set.
TEST_F(GrabTest, FailedGrabsKeepTheAsynchronousFlag) {
  struct Case {
    const char *what;
    int32_t bits;
    int fail_glvar;   // n-th HAccessGlVar of the grab fails (0: none)
    bool fail_image;  // the first HNewImage fails
    const char *head_fault;
    Herror want;
  };
  // The rows fail at different stages: the depth check, the access to variable 64, the image
  // creation, the restore after a created image, and the frame head check before processing. The
  // flag must outlast each of them.
  const Case cases[] = {
      {"bits above 16", 32, 0, false, nullptr, tb::kErrRefused},
      {"read of variable 64 fails", 8, 1, false, nullptr, 1301},
      {"image creation fails", 8, 0, true, nullptr, 6001},
      {"restore fails", 8, 3, false, nullptr, 1301},
      {"frame head too wide", 8, 0, false, "head_width", tb::kErrGrabTimeout},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The case with 32 bits opens with 8, and the depth is raised afterwards in the instance.
    auto handle = Open(GrayOptions(c.bits > 16 ? 8 : c.bits));
    ASSERT_TRUE(handle);
    handle->Instance().open.bits_per_channel = c.bits;
    halcon::ResetHostState();
    if (c.fail_glvar) halcon::FailGlVarAccess(static_cast<uint64_t>(c.fail_glvar), 1301);
    if (c.fail_image) halcon::FailNewImage(1, 6001);
    if (c.head_fault) {
      ASSERT_EQ(TbSimSetFault(SimIndex(), c.head_fault, 100000), 0);
    }
    // Set after the reset and as the last step before the grab. The call itself is refused, but
    // its side effect on the flag is what the test needs.
    ASSERT_EQ(handle->GrabDataAsync(0), tb::kErrNotOffered);  // sets the flag
    EXPECT_EQ(handle->Grab(nullptr), c.want);
    EXPECT_EQ(handle->Instance().async_grab, 1);
    halcon::FailGlVarAccess(0);
    halcon::FailNewImage(0);
    if (c.head_fault) {
      ASSERT_EQ(TbSimSetFault(SimIndex(), c.head_fault, 0), 0);
    }
    // The instance gets back the depth it was opened with before the close.
    handle->Instance().open.bits_per_channel = c.bits > 16 ? 8 : c.bits;
    ASSERT_EQ(handle->Close(), 2);
  }
}

// The grab inside the asynchronous entry is a checked call: a failure goes to
// HProcessErr, whose answer wins only when it is an error itself.
TEST_F(GrabTest, AsynchronousGrabErrorFollowsTheHostsErrorAnswer) {
  struct Case {
    const char *what;
    std::optional<Herror> answer;
    Herror want;
  };
  // Without a set answer the host hands back the error it was given. An answer of 2, the success
  // code, can't hide the failed grab, so the timeout code is still returned. 9001 is an error of
  // its own and replaces it.
  const Case cases[] = {
      {"answer is the error", std::nullopt, tb::kErrGrabTimeout},
      {"answer is success", Herror{2}, tb::kErrGrabTimeout},
      {"answer is another error", Herror{9001}, 9001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto handle = Open(GrayOptions());
    ASSERT_TRUE(handle);
    ASSERT_EQ(handle->GrabStart(0), 2);
    Slot(*handle).llGrabTimeout = 20;
    ASSERT_EQ(TbSimSetFault(SimIndex(), "no_frames", 1), 0);
    // The camera has been running freely since the open, and GrabStart doesn't touch it. A frame
    // already waiting would let the grab succeed in spite of the no_frames fault, so the buffer is
    // emptied after the fault is set.
    ASSERT_EQ(CameraClearBuffer(camera_), 0);
    halcon::ResetHostState();
    halcon::SetProcessErrAnswer(c.answer);
    EXPECT_EQ(handle->GrabAsync(0, nullptr), c.want);
    // The host is told once per failure, whatever it answers.
    ASSERT_EQ(halcon::ProcessErrLog().size(), 1u);
    EXPECT_EQ(halcon::ProcessErrLog()[0].line, 2493);
    halcon::SetProcessErrAnswer(std::nullopt);
    ASSERT_EQ(TbSimSetFault(SimIndex(), "no_frames", 0), 0);
    ASSERT_EQ(handle->Close(), 2);
  }
}

TEST_F(GrabTest, DataGrabsAreNotOfferedAndSetOrClearTheFlag) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->GrabDataAsync(1.0), tb::kErrNotOffered);
  EXPECT_EQ(handle->Instance().async_grab, 1);
  // The synchronous data grab is refused as well, but it clears the flag that the asynchronous one
  // set, so the order of these calls decides how the next grab behaves.
  EXPECT_EQ(handle->GrabData(), tb::kErrNotOffered);
  EXPECT_EQ(handle->Instance().async_grab, 0);
  // After an asynchronous data grab the next grab is asynchronous once.
  EXPECT_EQ(handle->GrabDataAsync(1.0), tb::kErrNotOffered);
  tbtest::ClearSimCallLog();
  ASSERT_EQ(handle->Grab(nullptr), 2);
  EXPECT_TRUE(tbtest::SimCalls("CameraSoftTrigger(").empty());
  EXPECT_EQ(handle->Instance().async_grab, 0);
}

TEST_F(GrabTest, LookUpTablesAndReservedEntries) {
  auto handle = Open(GrayOptions());
  ASSERT_TRUE(handle);
  // A value other than zero shows that the call really writes the count.
  int32_t num = 17;
  EXPECT_EQ(handle->GetLut(&num), 2);
  EXPECT_EQ(num, 0);
  std::vector<int64_t> table(256, 9);
  EXPECT_EQ(handle->SetLut(table.data(), table.data(), table.data(), 256), 2);
  // Null tables and a negative count succeed just like the filled tables above, so the answer
  // doesn't depend on the arguments.
  EXPECT_EQ(handle->SetLut(nullptr, nullptr, nullptr, -3), 2);
  EXPECT_EQ(handle->Reserved1(), tb::kErrNotOffered);
  EXPECT_EQ(handle->Reserved2(), tb::kErrNotOffered);
  EXPECT_TRUE(tbtest::SimCallLog().empty());
}

}  // namespace
