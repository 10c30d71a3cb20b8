// What a successful open leaves, the host memory it holds (with the
// memory-check lines), every host allocation failing in turn, sensors too
// large for the allocator, and the slots handed out around opens.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "OpenTestSupport.h"
#include "state/BoardData.h"

namespace opentest {
namespace {

using OpenResourceTest = OpenTest;

constexpr size_t FrameBufferBytes(size_t width, size_t height) {
  return width * height * 3 + 1024;
}

std::vector<int32_t> LiveLines() {
  std::vector<int32_t> lines;
  for (const halcon::AllocationRecord &record : halcon::LiveAllocations()) lines.push_back(record.line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(OpenResourceTest, SuccessfulOpenFillsTheSlotAndStartsTheStream) {
  halcon::OpenOptions options = Options(kUsbCamera);
  options.color_space = "BGR24";
  auto handle = OpenOrFail(options);
  ASSERT_TRUE(handle);
  const InstanceData &slot = Slot(*handle);
  const AcqInstance &fginst = handle->Instance();

  EXPECT_NE(slot.hCamera, 0);
  ASSERT_NE(slot.board, nullptr);
  EXPECT_EQ(slot.board->iRefCount, 1);
  EXPECT_NE(slot.board->BoardFrameBuffer[0], nullptr);
  EXPECT_EQ(slot.board->BoardFrameBuffer[1], nullptr);
  EXPECT_EQ(slot.bGrabStarted, 0);
  EXPECT_EQ(slot.iFrameBufferCount, 1);
  EXPECT_EQ(slot.llGrabTimeout, 1000);
  EXPECT_EQ(slot.tCapability.iMaxWidth, kUsbWidth);
  EXPECT_EQ(slot.tCapability.iMaxHeight, kUsbHeight);
  EXPECT_STREQ(slot.szIOMode[0], "TriggerInput");
  EXPECT_STREQ(slot.szIOMode[1], "StrobeOutput");
  EXPECT_STREQ(slot.szIOMode[2], "GPOutput");
  EXPECT_EQ(slot.iPWMOut0Cycle, 1000);
  EXPECT_EQ(slot.iPWMOut1Cycle, 1000);
  EXPECT_EQ(slot.iPWMOut0Duty, 50);
  EXPECT_EQ(slot.iPWMOut1Duty, 50);
  EXPECT_EQ(fginst.async_grab, 0);
  EXPECT_EQ(fginst.num_channels, 3);
  EXPECT_EQ(fginst.delivered_width, kUsbWidth);
  EXPECT_EQ(fginst.delivered_height, kUsbHeight);

  // The SDK is asked in this order; the I/O and PWM defaults are not sent.
  const std::string h = std::to_string(slot.hCamera);
  std::vector<std::string> names;
  for (const std::string &entry : tbtest::SimCallLog()) names.push_back(entry.substr(0, entry.find('(')));
  EXPECT_EQ(names, (std::vector<std::string>{"CameraEnumerateDevice", "CameraInit", "CameraGetCapability",
                                             "CameraGetImageResolution", "CameraSetIspOutFormat", "CameraPlay"}));
  EXPECT_EQ(tbtest::SimCalls("CameraInit("), std::vector<std::string>{"CameraInit(ptr,-1,-1)"});
  EXPECT_EQ(tbtest::SimCalls("CameraPlay("), std::vector<std::string>{"CameraPlay(" + h + ")"});
}

TEST_F(OpenResourceTest, OpenHoldsTheBoardAndOneFrameBufferAtTheirMemoryCheckLines) {
  halcon::SetTraceMemory(true);
  struct Case {
    const char *device;
    size_t width, height;
  };
  for (const Case &c : {Case{kUsbCamera, kUsbWidth, kUsbHeight}, Case{kGigeCamera, kGigeWidth, kGigeHeight}}) {
    SCOPED_TRACE(c.device);
    auto handle = OpenOrFail(Options(c.device));
    ASSERT_TRUE(handle);
    std::vector<halcon::AllocationRecord> live = halcon::LiveAllocations();
    std::sort(live.begin(), live.end(),
              [](const halcon::AllocationRecord &a, const halcon::AllocationRecord &b) { return a.line < b.line; });
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].line, 1131);
    EXPECT_EQ(live[0].size, sizeof(BoardData));
    EXPECT_EQ(live[0].file, "hAcqTalbrix");
    EXPECT_EQ(live[0].pointer, Slot(*handle).board);
    EXPECT_EQ(live[1].line, 1589);
    EXPECT_EQ(live[1].size, FrameBufferBytes(c.width, c.height));
    EXPECT_EQ(live[1].file, "hAcqTalbrix");
    EXPECT_EQ(live[1].pointer, Slot(*handle).board->BoardFrameBuffer[0]);
    EXPECT_EQ(handle->Close(), 2);
    EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  }
}

// What the failure paths free, and at which memory-check lines. A fresh open
// whose frame buffer cannot be had frees the board it allocated.
TEST_F(OpenResourceTest, FailedOpenFreesTheBoardItAllocatedAtItsLine) {
  halcon::SetTraceMemory(true);
  halcon::FailAllocation(2);
  Herror status = 0;
  EXPECT_FALSE(TryOpen(Options(kUsbCamera), &status));
  EXPECT_EQ(status, 6001);
  const std::vector<halcon::FreeRecord> frees = halcon::FreeLog();
  ASSERT_EQ(frees.size(), 1u);
  EXPECT_EQ(frees[0].line, 734);
  EXPECT_EQ(frees[0].file, "hAcqTalbrix");
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  EXPECT_TRUE(halcon::UnknownFrees().empty());
}

TEST_F(OpenResourceTest, WithoutMemoryTracingThePlainAllocatorIsUsed) {
  auto handle = OpenOrFail(Options(kUsbCamera));
  ASSERT_TRUE(handle);
  EXPECT_EQ(LiveLines(), (std::vector<int32_t>{0, 0}));
  for (const halcon::AllocationRecord &record : halcon::LiveAllocations()) EXPECT_EQ(record.file, "");
}

// Each host allocation of the open fails in turn. The open answers the host's
// error rule: HProcessErr's answer when it is an error, else the allocator's.
TEST_F(OpenResourceTest, EachFailedAllocationReleasesEverything) {
  struct Case {
    uint64_t nth;
    int32_t line;
    std::optional<Herror> process_err_answer;
    Herror status;
  };
  const std::vector<Case> cases = {
      {1, 1131, std::nullopt, 6001},  // the board
      {2, 1589, std::nullopt, 6001},  // the frame buffer
      {1, 1131, 7001, 7001},         {2, 1589, 7002, 7002}, {1, 1131, 2, 6001}, {2, 1589, 2, 6001},
  };
  for (bool trace : {true, false}) {
    for (const Case &c : cases) {
      SCOPED_TRACE("allocation " + std::to_string(c.nth) + (trace ? " traced" : " plain") + " answer " +
                   (c.process_err_answer ? std::to_string(*c.process_err_answer) : "same"));
      halcon::ResetHostState();
      halcon::SetTraceMemory(trace);
      halcon::SetProcessErrAnswer(c.process_err_answer);
      tbtest::ClearSimCallLog();
      const int slot = NextSlot();
      halcon::FailAllocation(c.nth);
      Herror status = 0;
      EXPECT_FALSE(TryOpen(Options(kUsbCamera), &status));
      EXPECT_EQ(status, c.status);
      const std::vector<halcon::ProcessErrRecord> errors = halcon::ProcessErrLog();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].err, 6001);
      EXPECT_EQ(errors[0].line, c.line);
      EXPECT_EQ(errors[0].file, "hAcqTalbrix");
      halcon::FailAllocation(0);
      halcon::SetProcessErrAnswer(std::nullopt);
      ExpectNothingHeld(slot, true);
    }
  }
  // And the camera opens afterwards.
  auto handle = OpenOrFail(Options(kUsbCamera));
  EXPECT_TRUE(handle);
}

TEST_F(OpenResourceTest, SpyReportsTheAllocationsAtTheirLines) {
  halcon::SetSpySwitch(true);
  auto handle = OpenOrFail(Options(kUsbCamera));
  ASSERT_TRUE(handle);
  std::vector<int32_t> lines;
  for (const halcon::SpyRecord &record : halcon::SpyLog()) {
    EXPECT_EQ(record.file, "hAcqTalbrix");
    lines.push_back(record.line);
  }
  EXPECT_EQ(lines, (std::vector<int32_t>{1131, 1589}));
}

// A frame buffer too large for the host's allocator fails the open with the
// host's error, and nothing is kept.
TEST_F(OpenResourceTest, SensorTooLargeForTheAllocatorFailsCleanly) {
  LoadCameras(R"({"cameras": [{"friendly_name": "Big", "width": 16384, "height": 16384}]})");
  halcon::SetAllocationLimit(FrameBufferBytes(16384, 16384) - 1);
  const int slot = NextSlot();
  Herror status = 0;
  EXPECT_FALSE(TryOpen(Options("Big"), &status));
  EXPECT_EQ(status, 6001);
  ExpectNothingHeld(slot, true);
}

// Sensors whose buffer size does not fit 32 bits: 65536 x 65536 x 3 + 1024
// would wrap to exactly 1024 bytes, 40000 x 40000 x 3 + 1024 to about 505 MB.
// The size is asked for whole, which the allocator's limit refuses.
TEST_F(OpenResourceTest, BufferSizeOfHugeSensorsDoesNotWrap) {
  struct Case {
    int32_t width, height;
  };
  halcon::SetAllocationLimit(size_t{1} << 30);
  for (const Case c : {Case{40000, 40000}, Case{65536, 65536}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string json = R"({"cameras": [{"friendly_name": "Huge", "width": )" + std::to_string(c.width) +
                             R"(, "height": )" + std::to_string(c.height) + "}]}";
    ASSERT_EQ(TbSimLoadConfigText(json.c_str()), 0) << TbSimLastError();
    tbtest::ClearSimCallLog();
    const int slot = NextSlot();
    Herror status = 0;
    EXPECT_FALSE(TryOpen(Options("Huge"), &status));
    EXPECT_EQ(status, 6001);
    ExpectNothingHeld(slot, true);
  }
}

TEST_F(OpenResourceTest, SlotsAreHandedOutLowestFirstAndAgainAfterFailures) {
  EXPECT_EQ(NextSlot(), 0);
  auto first = OpenOrFail(Options(kUsbCamera));
  ASSERT_TRUE(first);
  EXPECT_EQ(Slot(*first).iSlotIndex, 0);
  EXPECT_EQ(module_->Class().instance[0], &first->Instance());
  auto second = OpenOrFail(Options(kGigeCamera));
  ASSERT_TRUE(second);
  EXPECT_EQ(Slot(*second).iSlotIndex, 1);

  // A failed open leaves slot 2 free.
  Herror status = 0;
  EXPECT_FALSE(TryOpen(Options("nothing"), &status));
  EXPECT_EQ(NextSlot(), 2);

  EXPECT_EQ(first->Close(), 2);
  EXPECT_EQ(NextSlot(), 0);
  auto third = OpenOrFail(Options(kUsbCamera));
  ASSERT_TRUE(third);
  EXPECT_EQ(Slot(*third).iSlotIndex, 0);
  EXPECT_EQ(NextSlot(), 2);

  EXPECT_EQ(second->Close(), 2);
  EXPECT_EQ(NextSlot(), 1);
  EXPECT_EQ(third->Close(), 2);
  EXPECT_EQ(NextSlot(), 0);
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
}

// 256 open handles take every slot and the open count's limit: the next open
// request gives none. Closing one hands its slot out again.
TEST_F(OpenResourceTest, TwoHundredFiftySixHandlesFillEverySlot) {
  std::vector<std::unique_ptr<halcon::Handle>> handles = OpenGeneratedCameras(256);
  ASSERT_EQ(handles.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Slot(*handles[i]).iSlotIndex, i);
  EXPECT_EQ(NextSlot(), -1);
  Herror status = 0;
  EXPECT_FALSE(TryOpen(Options("SimCam-000"), &status));
  EXPECT_EQ(status, halcon::kOpenRequestRefused);

  EXPECT_EQ(handles[100]->Close(), 2);
  EXPECT_EQ(NextSlot(), 100);
  auto again = OpenOrFail(Options("SimCam-100"));
  ASSERT_TRUE(again);
  EXPECT_EQ(Slot(*again).iSlotIndex, 100);
  EXPECT_EQ(again->Close(), 2);

  for (auto &handle : handles) {
    if (handle->IsOpen()) {
      EXPECT_EQ(handle->Close(), 2);
    }
  }
  EXPECT_EQ(NextSlot(), 0);
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
}

// Only a successful open counts towards the 256 handles: with 255 open, every
// kind of failed open still leaves room for the last one.
TEST_F(OpenResourceTest, FailedOpensDoNotCountTowardsTheOpenHandles) {
  std::vector<std::unique_ptr<halcon::Handle>> handles = OpenGeneratedCameras(255);
  ASSERT_EQ(handles.size(), 255u);

  struct Case {
    const char *name;
    halcon::OpenOptions options;
    uint64_t failing_allocation;
    Herror status;
  };
  halcon::OpenOptions bad_port = Options("SimCam-255");
  bad_port.port = 4;
  halcon::OpenOptions bad_region = Options("SimCam-255");
  bad_region.start_col = 64;
  halcon::OpenOptions bad_generic = Options("SimCam-255");
  bad_generic.generic = {halcon::Value::Int(1), halcon::Value::Int(2)};
  const std::vector<Case> cases = {
      {"unknown device", Options("SimCam-256"), 0, 5302},
      {"camera already initialised", Options("SimCam-000"), 0, 5302},
      {"port", bad_port, 0, 5326},
      {"generic", bad_generic, 0, 5325},
      {"region", bad_region, 0, 5308},
      {"board", Options("SimCam-255"), 1, 6001},
      {"frame buffer", Options("SimCam-255"), 2, 6001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    halcon::FailAllocation(c.failing_allocation);
    Herror status = 0;
    EXPECT_FALSE(TryOpen(c.options, &status));
    halcon::FailAllocation(0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(NextSlot(), 255);
  }

  auto last = OpenOrFail(Options("SimCam-255"));
  ASSERT_TRUE(last);
  EXPECT_EQ(Slot(*last).iSlotIndex, 255);
  EXPECT_EQ(NextSlot(), -1);
}

}  // namespace
}  // namespace opentest
