// The open parameters checked against the camera: port and line, bits per
// channel and colour space (with their message boxes), external trigger,
// generic parameters and the image region.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OpenTestSupport.h"

namespace opentest {
namespace {

using OpenCheckTest = OpenTest;

std::string FormatCall(TbCameraHandle h, uint32_t format) {
  return "CameraSetIspOutFormat(" + std::to_string(h) + "," + std::to_string(format) + ")";
}

TEST_F(OpenCheckTest, PortOutsideZeroToThreeOrLineInNotZeroGive5326WithoutMessage) {
  struct Case {
    int32_t port;
    int32_t line_in;
  };
  for (const Case c : {Case{-1, 0}, Case{4, 0}, Case{0, 1}, Case{0, -1}, Case{3, 2}}) {
    SCOPED_TRACE("port " + std::to_string(c.port) + " line " + std::to_string(c.line_in));
    tbtest::ClearSimCallLog();
    halcon::OpenOptions options = Options(kUsbCamera);
    options.port = c.port;
    options.line_in = c.line_in;
    const int slot = NextSlot();
    tbtest::StderrCapture capture;
    Herror status = 0;
    EXPECT_FALSE(TryOpen(options, &status));
    ExpectMessageBox(capture.Finish(), "");
    EXPECT_EQ(status, 5326);
    ExpectNothingHeld(slot, true);
  }
  for (int32_t port = 0; port <= 3; ++port) {
    halcon::OpenOptions options = Options(kUsbCamera);
    options.port = port;
    auto handle = OpenOrFail(options);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Close(), 2);
  }
}

// Colour spaces against bits per channel. The colour camera offers 8 and 12
// bits, the network camera 8, 10 and 12. Gray frames above 8 bits are asked
// for as 16-bit values, which is what a 16-bit host image is filled from.
TEST_F(OpenCheckTest, ColorSpaceAndBitsPerChannel) {
  struct Case {
    const char *device;
    const char *color_space;
    int32_t bits;
    Herror status;
    const char *message;  // message box text, "" for none
    int32_t channels;
    uint32_t format;
  };
  const std::vector<Case> cases = {
      {kUsbCamera, "Gray", 8, 2, "", 1, kTbPixelMono8},
      {kUsbCamera, "gray", 12, 2, "", 1, kTbPixelMono16},
      {kUsbCamera, "RAW", 12, 2, "", 1, kTbPixelMono16},
      {kUsbCamera, "raw", 8, 2, "", 1, kTbPixelMono8},
      {kUsbCamera, "bgr24", 8, 2, "", 3, kTbPixelBgr8},
      {kUsbCamera, "BGR24", 8, 2, "", 3, kTbPixelBgr8},
      {kGigeCamera, "GRAY", 10, 2, "", 1, kTbPixelMono16},
      {kGigeCamera, "Raw", 10, 2, "", 1, kTbPixelMono16},
      // Bits the camera has no media type for.
      {kUsbCamera, "Gray", 10, 5326, kMessage72, 0, 0},
      {kUsbCamera, "Gray", 16, 5326, kMessage72, 0, 0},
      {kUsbCamera, "Gray", 0, 5326, kMessage72, 0, 0},
      {kUsbCamera, "BGR24", 10, 5326, kMessage72, 0, 0},
      // The camera offers the depth, the colour space does not take it.
      {kUsbCamera, "BGR24", 12, 5326, kMessage72, 0, 0},
      {kGigeCamera, "bgr24", 10, 5326, kMessage72, 0, 0},
      // Unknown colour spaces: no message.
      {kUsbCamera, "rgb24", 8, 5326, "", 0, 0},
      {kUsbCamera, "", 8, 5326, "", 0, 0},
      {kUsbCamera, "Gray ", 8, 5326, "", 0, 0},
      {kUsbCamera, "yuv422", 8, 5326, "", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.device) + " \"" + c.color_space + "\" " + std::to_string(c.bits));
    tbtest::ClearSimCallLog();
    halcon::OpenOptions options = Options(c.device);
    options.color_space = c.color_space;
    options.bits_per_channel = c.bits;
    const int slot = NextSlot();
    tbtest::StderrCapture capture;
    Herror status = 0;
    auto handle = TryOpen(options, &status);
    ExpectMessageBox(capture.Finish(), c.message);
    EXPECT_EQ(status, c.status);
    if (c.status != 2) {
      EXPECT_FALSE(handle);
      ExpectNothingHeld(slot, true);
      continue;
    }
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Instance().num_channels, c.channels);
    EXPECT_EQ(tbtest::SimCalls("CameraSetIspOutFormat("),
              std::vector<std::string>{FormatCall(Slot(*handle).hCamera, c.format)});
    EXPECT_EQ(handle->Close(), 2);
  }
}

TEST_F(OpenCheckTest, Raw12BitsOpensAndSelectsSixteenBitGray) {
  halcon::OpenOptions options = Options(kUsbCamera);
  options.color_space = "RAW";
  options.bits_per_channel = 12;
  auto handle = OpenOrFail(options);
  ASSERT_TRUE(handle);
  EXPECT_EQ(tbtest::SimCalls("CameraSetIspOutFormat("),
            std::vector<std::string>{"CameraSetIspOutFormat(" + std::to_string(Slot(*handle).hCamera) + ",17825799)"});
  EXPECT_EQ(handle->Instance().num_channels, 1);
}

TEST_F(OpenCheckTest, DeeperGrayThanAnyGrayRuleTakesShowsMessage72) {
  // The camera offers 14 and 16 bits, which no colour space accepts.
  LoadCameras(R"({"cameras": [{"friendly_name": "Deep", "mono": true, "bit_depths": [8, 14, 16]}]})");
  for (int32_t bits : {14, 16}) {
    SCOPED_TRACE(bits);
    halcon::OpenOptions options = Options("Deep");
    options.bits_per_channel = bits;
    tbtest::StderrCapture capture;
    Herror status = 0;
    EXPECT_FALSE(TryOpen(options, &status));
    ExpectMessageBox(capture.Finish(), kMessage72);
    EXPECT_EQ(status, 5326);
  }
}

TEST_F(OpenCheckTest, ExternalTriggerNeedsMoreThanTwoTriggerModes) {
  LoadCameras(R"({"cameras": [{"friendly_name": "Free", "trigger_modes": 1},
                              {"friendly_name": "Triggered", "trigger_modes": 3}]})");
  halcon::OpenOptions options = Options("Free");
  options.external_trigger = true;
  const int slot = NextSlot();
  tbtest::StderrCapture capture;
  Herror status = 0;
  EXPECT_FALSE(TryOpen(options, &status));
  ExpectMessageBox(capture.Finish(), kMessage71);
  EXPECT_EQ(status, 5326);
  ExpectNothingHeld(slot, true);

  // Without the request the same camera opens; with three modes the request is granted.
  options.external_trigger = false;
  auto free_running = OpenOrFail(options);
  ASSERT_TRUE(free_running);
  options = Options("Triggered");
  options.external_trigger = true;
  tbtest::StderrCapture quiet;
  auto triggered = OpenOrFail(options);
  ExpectMessageBox(quiet.Finish(), "");
  EXPECT_TRUE(triggered);
}

TEST_F(OpenCheckTest, MessagesAreShownInTheModulesLanguage) {
  struct Case {
    const char *language;
    const char *message71;
    const char *message72;
  };
  const std::vector<Case> cases = {
      {"Chinese", "当前相机不支持外触发模式\n", "位深度设置错误!RGB24模式下，每个通道的位深度只能是8\n"},
      {"TradChinese", "當前相機不支持外觸發模式\n", "位深度設置錯誤!RGB24模式下，每個通道的位深度只能是8\n"},
      {"English", kMessage71, kMessage72},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.language);
    tbtest::RegistrySetup registry;
    registry.language = c.language;
    tbtest::InstallRegistry(registry);
    std::string error;
    module_ = tbtest::LoadFreshModule(&error);
    ASSERT_TRUE(module_) << error;
    ASSERT_EQ(module_->Init(), 2);
    LoadCameras(R"({"cameras": [{"friendly_name": "Free", "trigger_modes": 1}]})");

    halcon::OpenOptions options = Options("Free");
    options.bits_per_channel = 10;
    tbtest::StderrCapture bits_capture;
    Herror status = 0;
    EXPECT_FALSE(TryOpen(options, &status));
    ExpectMessageBox(bits_capture.Finish(), c.message72);
    EXPECT_EQ(status, 5326);

    options = Options("Free");
    options.external_trigger = true;
    tbtest::StderrCapture trigger_capture;
    EXPECT_FALSE(TryOpen(options, &status));
    ExpectMessageBox(trigger_capture.Finish(), c.message71);
    EXPECT_EQ(status, 5326);
  }
}

// The SDK calls whose results the open does not examine, failing one at a
// time: the open still succeeds. A capability record that cannot be read
// offers no media type, so the open refuses the bits per channel.
TEST_F(OpenCheckTest, SdkCallsFailingDuringOpen) {
  struct Case {
    const char *operation;
    Herror status;
    const char *message;
  };
  const std::vector<Case> cases = {
      {"CameraGetImageResolution", 2, ""},       {"CameraSetIspOutFormat", 2, ""}, {"CameraPlay", 2, ""},
      {"CameraGetCapability", 5326, kMessage72}, {"CameraInit", 5302, ""},         {"CameraEnumerateDevice", 5302, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    tbtest::ClearSimCallLog();
    ASSERT_EQ(TbSimFailOperation(c.operation, -7), 0);
    const int slot = NextSlot();
    tbtest::StderrCapture capture;
    Herror status = 0;
    auto handle = TryOpen(Options(kUsbCamera), &status);
    ExpectMessageBox(capture.Finish(), c.message);
    ASSERT_EQ(TbSimFailOperation(c.operation, 0), 0);
    EXPECT_EQ(status, c.status);
    if (c.status == 2) {
      ASSERT_TRUE(handle);
      EXPECT_EQ(handle->Close(), 2);
      continue;
    }
    const bool initialised = std::strcmp(c.operation, "CameraGetCapability") == 0;
    ExpectNothingHeld(slot, initialised);
  }
}

// Texts of the host record that fill their field without a terminator are
// read within the field only.
TEST_F(OpenCheckTest, UnterminatedColorSpaceIsRefusedWithoutMessage) {
  AcqOpenParams params = module_->Class().defaults;
  std::snprintf(params.device, sizeof params.device, "%s", kUsbCamera);
  std::memset(params.color_space, 'G', sizeof params.color_space);
  Hcpar none{};
  none.par.l = -1;
  none.type = LONG_PAR;
  const int slot = NextSlot();
  tbtest::StderrCapture capture;
  Herror status = 0;
  EXPECT_FALSE(module_->OpenRaw(params, &none, 1, &status));
  ExpectMessageBox(capture.Finish(), "");
  EXPECT_EQ(status, 5326);
  ExpectNothingHeld(slot, true);
}

TEST_F(OpenCheckTest, GenericParametersMustBeStringsUnlessAbsent) {
  using halcon::Value;
  struct Case {
    const char *name;
    std::vector<Value> generic;
    Herror status;
  };
  const std::vector<Case> cases = {
      {"single integer -1", {Value::Int(-1)}, 2},
      {"single real -1.0", {Value::Real(-1.0)}, 2},
      {"empty list", {}, 2},
      {"strings", {Value::Str("a"), Value::Str("b"), Value::Str("")}, 2},
      {"single string", {Value::Str("-1")}, 2},
      {"two integers", {Value::Int(1), Value::Int(2)}, 5325},
      {"two -1 integers", {Value::Int(-1), Value::Int(-1)}, 5325},
      {"single integer", {Value::Int(5)}, 5325},
      {"single real", {Value::Real(-0.5)}, 5325},
      {"string then integer", {Value::Str("a"), Value::Int(1)}, 5325},
  };
  for (bool low_error : {false, true}) {
    halcon::SetDoLowError(low_error);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (low_error ? " (low errors printed)" : ""));
      halcon::ResetHostState();
      halcon::SetDoLowError(low_error);
      tbtest::ClearSimCallLog();
      halcon::OpenOptions options = Options(kUsbCamera);
      options.generic = c.generic;
      const int slot = NextSlot();
      Herror status = 0;
      auto handle = TryOpen(options, &status);
      EXPECT_EQ(status, c.status);
      if (c.status == 2) {
        ASSERT_TRUE(handle);
        EXPECT_TRUE(halcon::PrintedErrorMessages().empty());
        EXPECT_EQ(handle->Close(), 2);
        continue;
      }
      const std::vector<std::string> expected_messages =
          low_error ? std::vector<std::string>{"Generic parameter accepts only string values!"}
                    : std::vector<std::string>{};
      EXPECT_EQ(halcon::PrintedErrorMessages(), expected_messages);
      ExpectNothingHeld(slot, true);
    }
  }
}

TEST_F(OpenCheckTest, ZeroSizeTakesTheSensorLessTwiceTheStart) {
  halcon::OpenOptions options = Options(kUsbCamera);
  options.image_width = 0;
  options.image_height = 0;
  options.start_row = 10;
  options.start_col = 20;
  auto handle = OpenOrFail(options);
  ASSERT_TRUE(handle);
  const AcqInstance &fginst = handle->Instance();
  EXPECT_EQ(fginst.open.image_width, 1240);
  EXPECT_EQ(fginst.open.image_height, 1004);
  EXPECT_EQ(fginst.open.horizontal_resolution, kUsbWidth);
  EXPECT_EQ(fginst.open.vertical_resolution, kUsbHeight);
  EXPECT_EQ(fginst.delivered_width, kUsbWidth);
  EXPECT_EQ(fginst.delivered_height, kUsbHeight);
  EXPECT_EQ(fginst.after_generic, 0);
  // The region is only checked; the camera keeps its full sensor.
  EXPECT_TRUE(tbtest::SimCalls("CameraSetImageResolution(").empty());
}

TEST_F(OpenCheckTest, RegionOutsideTheSensorOrWithoutImageGives5308) {
  struct Case {
    int32_t width, height, row, col;
  };
  const std::vector<Case> failing = {
      {kUsbWidth, 0, 0, 1},      // one column too far
      {0, kUsbHeight, 1, 0},     // one row too far
      {kUsbWidth + 4, 0, 0, 0},  // wider than the sensor
      {0, 0, 0, 640},            // zero width left: 1280 - 2 x 640
      {0, 0, 512, 0},            // zero height left
      {0, 0, 0, 700},            // negative width left
      {0, 0, 600, 0},            // negative height left
      {-8, 0, 0, 0},             // negative width asked for
      {0, -2, 0, 0},             // negative height asked for
      {0, 0, 0, 2147483647},     // no overflow in the arithmetic
      {100, 100, 2147483647, 0},
  };
  for (const Case &c : failing) {
    SCOPED_TRACE("w " + std::to_string(c.width) + " h " + std::to_string(c.height) + " row " + std::to_string(c.row) +
                 " col " + std::to_string(c.col));
    tbtest::ClearSimCallLog();
    halcon::OpenOptions options = Options(kUsbCamera);
    options.image_width = c.width;
    options.image_height = c.height;
    options.start_row = c.row;
    options.start_col = c.col;
    const int slot = NextSlot();
    Herror status = 0;
    EXPECT_FALSE(TryOpen(options, &status));
    EXPECT_EQ(status, 5308);
    ExpectNothingHeld(slot, true);
  }

  const std::vector<Case> fitting = {
      {kUsbWidth, kUsbHeight, 0, 0},
      {kUsbWidth - 1, kUsbHeight - 1, 1, 1},
      {0, 0, 511, 639},  // one pixel pair left in each direction
      {1, 1, kUsbHeight - 1, kUsbWidth - 1},
  };
  for (const Case &c : fitting) {
    SCOPED_TRACE("fits: w " + std::to_string(c.width) + " h " + std::to_string(c.height));
    halcon::OpenOptions options = Options(kUsbCamera);
    options.image_width = c.width;
    options.image_height = c.height;
    options.start_row = c.row;
    options.start_col = c.col;
    auto handle = OpenOrFail(options);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Close(), 2);
  }
}

// The sensor's size and a zero size's replacement reach the host record
// before the region is checked, so a refused region still shows the size the
// open worked out.
TEST_F(OpenCheckTest, RefusedRegionLeavesTheWorkedOutSizeInTheHostRecord) {
  struct Case {
    int32_t width, height, row, col;
    int32_t width_after, height_after;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 700, kUsbWidth - 1400, kUsbHeight},  // no width left
      {0, 0, 600, 0, kUsbWidth, kUsbHeight - 1200},  // no height left
      {0, 0, 1, kUsbWidth, -kUsbWidth, kUsbHeight - 2},
      {kUsbWidth, 0, 3, 1, kUsbWidth, kUsbHeight - 6},  // one column too far
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("w " + std::to_string(c.width) + " h " + std::to_string(c.height) + " row " + std::to_string(c.row) +
                 " col " + std::to_string(c.col));
    // A record of our own: the driver drops the record of a failed open.
    AcqInstance fginst{};
    fginst.open = module_->Class().defaults;
    std::snprintf(fginst.open.device, sizeof fginst.open.device, "%s", kUsbCamera);
    fginst.open.image_width = c.width;
    fginst.open.image_height = c.height;
    fginst.open.start_row = c.row;
    fginst.open.start_col = c.col;
    Hcpar none{};
    none.par.l = -1;
    none.type = LONG_PAR;
    fginst.generic = &none;
    fginst.num_generic = 1;
    ASSERT_NE(RequestSlot(fginst), nullptr);
    EXPECT_EQ(module_->Class().Open(module_->Proc(), &fginst), 5308);
    EXPECT_EQ(fginst.open.image_width, c.width_after);
    EXPECT_EQ(fginst.open.image_height, c.height_after);
    EXPECT_EQ(fginst.open.horizontal_resolution, kUsbWidth);
    EXPECT_EQ(fginst.open.vertical_resolution, kUsbHeight);
    EXPECT_EQ(fginst.delivered_width, kUsbWidth);
    EXPECT_EQ(fginst.delivered_height, kUsbHeight);
    EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  }
}

}  // namespace
}  // namespace opentest
