// Every writable camera parameter through the simulated camera: set through
// the module, then the get entry reads the camera's own value back.

#include "ParamsFixture.h"
#include "halcon/HostErrors.h"

namespace paramstest {
namespace {

// Adds nothing to the shared fixture and gives these tests a suite name of their own. GoogleTest
// builds a new fixture object for each test, so every test here opens its own handle.
class ParamsRoundTripTest : public ParamsTest {};

// One set and the answer expected from the get that follows it. The prefix in read makes the type
// part of the check: noise_reduction_3d set to "5" must come back as the text s:5, and i:5 would
// fail.
struct RoundTrip {
  const char *name;
  Value value;
  std::string read;  // rendered answer of the get entry
};

// The rows share one open camera and run in order. Names with several rows, such as anti_flick
// with 1, 2 and 0, show that the answer follows the latest set and is not a fixed value.
TEST_F(ParamsRoundTripTest, EveryWritableCameraParameterReadsBack) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  const double step = static_cast<double>(Slot().tCapability.fAnalogGainStep);
  // A gain that is a whole number of steps reads back as itself.
  const int32_t gain_code = 20;
  const double gain = static_cast<double>(static_cast<float>(gain_code) * Slot().tCapability.fAnalogGainStep);
  // Repeats the module's arithmetic, a division in double truncated to a whole code. If float
  // rounding leaves the quotient just under 20, the code sent is 19, so the gain row expects its
  // answer from sent_code and not from gain_code.
  const int32_t sent_code = static_cast<int32_t>(gain / step);
  // Built after OpenCamera because the gain row reads the capability record of the open camera.
  // The BGR24 row relies on the 8 bits per channel the camera is opened with, since colour is
  // refused at higher depths.
  const std::vector<RoundTrip> cases = {
      {"grab_timeout", Value::Int(2500), "i:2500"},
      {"shutter", Value::Int(20000), "i:20000"},
      {"contrast", Value::Int(120), "i:120"},
      {"gamma", Value::Int(70), "i:70"},
      {"exposure_mode", Value::Int(0), "i:0"},
      {"exposure_mode", Value::Int(1), "i:1"},
      {"auto_exposure_target", Value::Int(100), "i:100"},
      {"frame_speed", Value::Int(1), "i:1"},
      {"anti_flick", Value::Int(1), "i:1"},
      {"anti_flick", Value::Int(2), "i:2"},
      {"anti_flick", Value::Int(0), "i:0"},
      {"horizontal_mirror_enable", Value::Str("enable"), "s:enable"},
      {"vertical_mirror_enable", Value::Str("enable"), "s:enable"},
      {"horizontal_mirror_enable", Value::Str("disable"), "s:disable"},
      {"sharpness", Value::Int(60), "i:60"},
      {"noise_reduction_2d", Value::Str("enable"), "s:enable"},
      {"noise_reduction_3d", Value::Str("5"), "s:5"},
      {"noise_reduction_3d", Value::Str("disable"), "s:disable"},
      {"rotate", Value::Str("270"), "s:270"},
      {"rotate", Value::Str("disable"), "s:disable"},
      {"monochrome_enable", Value::Str("enable"), "s:enable"},
      {"monochrome_enable", Value::Str("disable"), "s:disable"},
      {"inverse_enable", Value::Str("enable"), "s:enable"},
      {"trigger_mode", Value::Int(2), "i:2"},
      {"trigger_mode", Value::Int(0), "i:0"},
      {"trigger_level_jitter_time", Value::Int(100), "i:100"},
      {"trigger_delay_time", Value::Int(200), "i:200"},
      {"trigger_shutter_mode", Value::Str("GRR"), "s:GRR"},
      {"strobe_mode", Value::Str("MANUAL"), "s:MANUAL"},
      {"strobe_polarity", Value::Str("HighLevel"), "s:HighLevel"},
      {"strobe_delay_time", Value::Int(300), "i:300"},
      {"strobe_pulse_width", Value::Int(400), "i:400"},
      {"color_temperature", Value::Int(1), "i:1"},
      {"red_gain", Value::Real(1.5), RenderReal(1.5)},
      {"green_gain", Value::Real(2.0), RenderReal(2.0)},
      {"blue_gain", Value::Real(0.5), RenderReal(0.5)},
      {"saturation", Value::Int(150), "i:150"},
      {"gain", Value::Real(gain),
       RenderReal(static_cast<double>(static_cast<float>(sent_code) * Slot().tCapability.fAnalogGainStep))},
      {"color_space", Value::Str("BGR24"), "s:BGR24"},
      {"color_space", Value::Str("Gray"), "s:Gray"},
      {"In0Mod", Value::Str("GPInput"), "s:GPInput"},
      {"Out0Mod", Value::Str("PWMOutput"), "s:PWMOutput"},
      {"Out1Mod", Value::Str("GPOutput"), "s:GPOutput"},
      {"PWMOut0Cycle", Value::Int(2000), "i:2000"},
      {"PWMOut0Duty", Value::Int(25), "i:25"},
      {"PWMOut1Cycle", Value::Int(3000), "i:3000"},
      {"PWMOut1Duty", Value::Int(75), "i:75"},
      {"GPO0", Value::Int(1), "i:1"},
      {"GPO1", Value::Int(1), "i:1"},
      {"GPO2", Value::Int(0), "i:0"},
      {"GPO3", Value::Int(1), "i:1"},
  };
  for (const RoundTrip &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value.ToString());
    // A refused set leaves the earlier value in place and would make the read below meaningless,
    // so the test stops here. A wrong read lets the remaining rows run.
    ASSERT_EQ(Set(c.name, c.value), tb::kOk);
    EXPECT_EQ(Get1(c.name), c.read);
  }
}

// Normal comes first because a binning mode divides the output size: at full pixels a width of 640
// is both the field of view and the output width.
TEST_F(ParamsRoundTripTest, RegionAndResolution) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ASSERT_EQ(Set("resolution_mod", Value::Str("Normal")), tb::kOk);
  ASSERT_EQ(Set("offsetX", Value::Int(16)), tb::kOk);
  ASSERT_EQ(Set("offsetY", Value::Int(8)), tb::kOk);
  ASSERT_EQ(Set("width", Value::Int(640)), tb::kOk);
  ASSERT_EQ(Set("height", Value::Int(480)), tb::kOk);
  // No row has set resolution yet. The index is 255 because each region or mode set sends the
  // record as a custom region.
  EXPECT_EQ(Get1("resolution"), "i:255");
  EXPECT_EQ(Get1("offsetX"), "i:16");
  EXPECT_EQ(Get1("offsetY"), "i:8");
  EXPECT_EQ(Get1("width"), "i:640");
  EXPECT_EQ(Get1("height"), "i:480");
  EXPECT_EQ(Get1("resolution_mod"), "s:Normal");
  ASSERT_EQ(Set("resolution_mod", Value::Str("BINSUM2X")), tb::kOk);
  EXPECT_EQ(Get1("resolution_mod"), "s:BINSUM2X");
  ASSERT_EQ(Set("resolution_mod", Value::Str("BINAVR2X")), tb::kOk);
  EXPECT_EQ(Get1("resolution_mod"), "s:BINAVR2X");
  // Choosing a preset replaces the custom index 255 left by the sets above, so the answer is 0
  // again.
  ASSERT_EQ(Set("resolution", Value::Int(0)), tb::kOk);
  EXPECT_EQ(Get1("resolution"), "i:0");
}

TEST_F(ParamsRoundTripTest, GpiReadsTheInputLines) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ASSERT_EQ(TbSimSetInputLine(CameraIndex(), 0, 1), 0);
  ASSERT_EQ(TbSimSetInputLine(CameraIndex(), 1, 1), 0);
  EXPECT_EQ(Get1("GPI0"), "i:1");
  EXPECT_EQ(Get1("GPI1"), "i:1");
  ASSERT_EQ(TbSimSetInputLine(CameraIndex(), 0, 0), 0);
  EXPECT_EQ(Get1("GPI0"), "i:0");
}

}  // namespace
}  // namespace paramstest
