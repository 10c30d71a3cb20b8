// The set-parameter entry through the module: the SDK calls of every row with
// their arguments (from the simulator's call log), the tag and value errors,
// a handle without camera, and the edge cases of the region, colour space,
// I/O, PWM and host image-part rules.

#include <cmath>
#include <cstring>

#include "ParamsFixture.h"
#include "halcon/HostErrors.h"

namespace paramstest {
namespace {

using Calls = std::vector<std::string>;

// One set with its expected status and its complete list of SDK calls, in order. An empty list is
// a check too: the set must not reach the SDK at all.
struct SetCase {
  const char *name;
  Value value;
  Herror status;
  Calls calls;  // the handle written as {h}
};

// Names the row in a failure message. The value is needed beside the name because many tables hold
// several rows for one parameter.
std::string Describe(const SetCase &c) {
  return std::string(c.name) + " = " + c.value.ToString();
}

class ParamsSetTest : public ParamsTest {
 protected:
  // Clears the log before each row, so a row answers for its own calls alone. Module and camera
  // state is not reset between rows, which lets a table build on the values its earlier rows
  // stored. Both checks are EXPECT, so one bad row does not hide the others.
  void RunCases(const std::vector<SetCase> &cases) {
    for (const SetCase &c : cases) {
      SCOPED_TRACE(Describe(c));
      tbtest::ClearSimCallLog();
      EXPECT_EQ(Set(c.name, c.value), c.status);
      EXPECT_EQ(Calls(), c.calls);
    }
  }
};

// Rows whose SDK calls do not depend on the camera's state.
TEST_F(ParamsSetTest, EveryRowCallsItsSdkOperation) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // The shutter row of 7000000000 exceeds 32 bits and must arrive whole. anti_flick has one switch
  // and one frequency: 0 turns it off with a single call, 1 turns it on with frequency 0, and
  // other values, such as 7, turn it on with frequency 1. A jitter time of -1 is logged as
  // 4294967295 because the SDK argument is unsigned. grab_timeout and start_row expect no call, as
  // the module keeps them in its own records.
  RunCases({
      {"camera_play", Value::Int(1), tb::kOk, {"CameraPlay({h})"}},
      {"software_trig", Value::Int(1), tb::kOk, {"CameraSoftTrigger({h})"}},
      {"camera_pause", Value::Int(1), tb::kOk, {"CameraPause({h})"}},
      {"shutter", Value::Int(5000), tb::kOk, {"CameraSetExposureTime({h},5000)"}},
      {"shutter", Value::Int(7000000000), tb::kOk, {"CameraSetExposureTime({h},7e+09)"}},
      {"contrast", Value::Int(150), tb::kOk, {"CameraSetContrast({h},150)"}},
      {"gamma", Value::Int(80), tb::kOk, {"CameraSetGamma({h},80)"}},
      {"exposure_mode", Value::Int(0), tb::kOk, {"CameraSetAeState({h},0)"}},
      {"auto_exposure_target", Value::Int(100), tb::kOk, {"CameraSetAeTarget({h},100)"}},
      {"frame_speed", Value::Int(2), tb::kOk, {"CameraSetFrameSpeed({h},2)"}},
      {"anti_flick", Value::Int(0), tb::kOk, {"CameraSetAntiFlick({h},0)"}},
      {"anti_flick", Value::Int(1), tb::kOk, {"CameraSetAntiFlick({h},1)", "CameraSetLightFrequency({h},0)"}},
      {"anti_flick", Value::Int(2), tb::kOk, {"CameraSetAntiFlick({h},1)", "CameraSetLightFrequency({h},1)"}},
      {"anti_flick", Value::Int(7), tb::kOk, {"CameraSetAntiFlick({h},1)", "CameraSetLightFrequency({h},1)"}},
      {"anti_flick",
       Value::Int(0x100000000),
       tb::kOk,  // compared in 64 bits: not 0
       {"CameraSetAntiFlick({h},1)", "CameraSetLightFrequency({h},1)"}},
      {"horizontal_mirror_enable", Value::Str("enable"), tb::kOk, {"CameraSetMirror({h},0,1)"}},
      {"horizontal_mirror_enable", Value::Str("DISABLE"), tb::kOk, {"CameraSetMirror({h},0,0)"}},
      {"vertical_mirror_enable", Value::Str("Enable"), tb::kOk, {"CameraSetMirror({h},1,1)"}},
      {"vertical_mirror_enable", Value::Str("disable"), tb::kOk, {"CameraSetMirror({h},1,0)"}},
      {"sharpness", Value::Int(50), tb::kOk, {"CameraSetSharpness({h},50)"}},
      {"noise_reduction_2d", Value::Str("enable"), tb::kOk, {"CameraSetNoiseFilter({h},1)"}},
      {"noise_reduction_2d", Value::Str("disable"), tb::kOk, {"CameraSetNoiseFilter({h},0)"}},
      {"noise_reduction_3d", Value::Str("disable"), tb::kOk, {"CameraSetDenoise3DParams({h},0,0,null)"}},
      {"noise_reduction_3d", Value::Str("2"), tb::kOk, {"CameraSetDenoise3DParams({h},1,2,null)"}},
      {"noise_reduction_3d", Value::Str("5"), tb::kOk, {"CameraSetDenoise3DParams({h},1,5,null)"}},
      {"noise_reduction_3d", Value::Str("8"), tb::kOk, {"CameraSetDenoise3DParams({h},1,8,null)"}},
      {"rotate", Value::Str("90"), tb::kOk, {"CameraSetRotate({h},1)"}},
      {"rotate", Value::Str("180"), tb::kOk, {"CameraSetRotate({h},2)"}},
      {"rotate", Value::Str("270"), tb::kOk, {"CameraSetRotate({h},3)"}},
      {"rotate", Value::Str("DISABLE"), tb::kOk, {"CameraSetRotate({h},0)"}},
      {"monochrome_enable", Value::Str("enable"), tb::kOk, {"CameraSetMonochrome({h},1)"}},
      {"monochrome_enable", Value::Str("disable"), tb::kOk, {"CameraSetMonochrome({h},0)"}},
      {"inverse_enable", Value::Str("ENABLE"), tb::kOk, {"CameraSetInverse({h},1)"}},
      {"inverse_enable", Value::Str("disable"), tb::kOk, {"CameraSetInverse({h},0)"}},
      {"trigger_mode", Value::Int(2), tb::kOk, {"CameraSetTriggerMode({h},2)"}},
      {"trigger_mode", Value::Int(0), tb::kOk, {"CameraSetTriggerMode({h},0)"}},
      {"trigger_level_jitter_time", Value::Int(100), tb::kOk, {"CameraSetExtTrigJitterTime({h},100)"}},
      {"trigger_level_jitter_time", Value::Int(-1), tb::kOk, {"CameraSetExtTrigJitterTime({h},4294967295)"}},
      {"trigger_delay_time", Value::Int(200), tb::kOk, {"CameraSetTriggerDelayTime({h},200)"}},
      {"trigger_shutter_mode", Value::Str("GRR"), tb::kOk, {"CameraSetExtTrigShutterType({h},1)"}},
      {"trigger_shutter_mode", Value::Str("standard"), tb::kOk, {"CameraSetExtTrigShutterType({h},0)"}},
      {"strobe_mode", Value::Str("MANUAL"), tb::kOk, {"CameraSetStrobeMode({h},1)"}},
      {"strobe_mode", Value::Str("auto"), tb::kOk, {"CameraSetStrobeMode({h},0)"}},
      {"strobe_polarity", Value::Str("HighLevel"), tb::kOk, {"CameraSetStrobePolarity({h},1)"}},
      {"strobe_polarity", Value::Str("lowlevel"), tb::kOk, {"CameraSetStrobePolarity({h},0)"}},
      {"strobe_delay_time", Value::Int(300), tb::kOk, {"CameraSetStrobeDelayTime({h},300)"}},
      {"strobe_pulse_width", Value::Int(400), tb::kOk, {"CameraSetStrobePulseWidth({h},400)"}},
      {"color_temperature", Value::Int(2), tb::kOk, {"CameraSetClrTempMode({h},1)", "CameraSetPresetClrTemp({h},2)"}},
      {"saturation", Value::Int(120), tb::kOk, {"CameraSetSaturation({h},120)"}},
      {"In0Mod", Value::Str("GPInput"), tb::kOk, {"CameraSetInPutIOMode({h},0,2)"}},
      {"In0Mod", Value::Str("TriggerInput"), tb::kOk, {"CameraSetInPutIOMode({h},0,0)"}},
      {"Out0Mod", Value::Str("GPOutput"), tb::kOk, {"CameraSetOutPutIOMode({h},0,3)"}},
      {"Out0Mod", Value::Str("StrobeOutput"), tb::kOk, {"CameraSetOutPutIOMode({h},0,1)"}},
      {"Out0Mod", Value::Str("PWMOutput"), tb::kOk, {"CameraSetOutPutIOMode({h},0,4)"}},
      {"Out1Mod", Value::Str("GPOutput"), tb::kOk, {"CameraSetOutPutIOMode({h},1,3)"}},
      {"Out1Mod", Value::Str("StrobeOutput"), tb::kOk, {"CameraSetOutPutIOMode({h},1,1)"}},
      {"Out1Mod", Value::Str("pwmoutput"), tb::kOk, {"CameraSetOutPutIOMode({h},1,4)"}},
      {"GPO0", Value::Int(1), tb::kOk, {"CameraSetIOState({h},0,1)"}},
      {"GPO1", Value::Int(0), tb::kOk, {"CameraSetIOState({h},1,0)"}},
      {"GPO2", Value::Int(1), tb::kOk, {"CameraSetIOState({h},2,1)"}},
      {"GPO3", Value::Int(1), tb::kOk, {"CameraSetIOState({h},3,1)"}},
      {"grab_timeout", Value::Int(500), tb::kOk, {}},
      {"start_row", Value::Int(0), tb::kOk, {}},
  });
}

// Integer rows take their low 32 bits, and a real truncated toward zero; real
// rows take an integer as it is.
TEST_F(ParamsSetTest, NumbersAreReadByTheirTag) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // 0x100000005 keeps its low 32 bits, 5, and -2.7 becomes -2, not -3. shutter drops the fraction
  // of 5000.9 but is not cut to 32 bits, as the 7000000000 row above shows. 1e300 and NaN have no
  // integer form and are refused before any call; for red_gain that means even the read of the
  // present gains is not made.
  RunCases({
      {"contrast", Value::Real(150.9), tb::kOk, {"CameraSetContrast({h},150)"}},
      {"contrast", Value::Real(-2.7), tb::kOk, {"CameraSetContrast({h},-2)"}},
      {"contrast", Value::Int(0x100000005), tb::kOk, {"CameraSetContrast({h},5)"}},
      {"contrast", Value::Int(-1), tb::kOk, {"CameraSetContrast({h},-1)"}},
      {"shutter", Value::Real(5000.0), tb::kOk, {"CameraSetExposureTime({h},5000)"}},
      {"shutter", Value::Real(5000.9), tb::kOk, {"CameraSetExposureTime({h},5000)"}},
      {"strobe_delay_time", Value::Real(12.5), tb::kOk, {"CameraSetStrobeDelayTime({h},12)"}},
      {"GPO0", Value::Real(1.0), tb::kOk, {"CameraSetIOState({h},0,1)"}},
      {"contrast", Value::Str("150"), tb::kErrWrongType, {}},
      {"shutter", Value::Str("5000"), tb::kErrWrongType, {}},
      {"red_gain", Value::Str("1.5"), tb::kErrWrongType, {}},
      {"gain", Value::Str("2"), tb::kErrWrongType, {}},
      {"GPO1", Value::Str("1"), tb::kErrWrongType, {}},
      {"contrast", Value::Real(1e300), tb::kErrValueNotSupported, {}},
      {"contrast", Value::Real(std::nan("")), tb::kErrValueNotSupported, {}},
      {"red_gain", Value::Real(1e300), tb::kErrValueNotSupported, {}},
  });
}

// Rows that insist on a tag refuse any other, with or without a camera, and
// change nothing.
TEST_F(ParamsSetTest, WrongTagIsRefusedBeforeTheCameraTest) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // Run twice below, once with the camera and once without. The expected status is the same both
  // times, which holds only if these rows test the tag before they ask for a camera. Number rows
  // such as shutter work the other way round and accept a text when no camera is there.
  const std::vector<SetCase> cases = {
      {"grab_timeout", Value::Real(500.0), tb::kErrWrongType, {}},
      {"GRAB_TIMEOUT", Value::Str("500"), tb::kErrWrongType, {}},
      {"bits_per_channel", Value::Real(12.0), tb::kErrWrongType, {}},
      {"horizontal_mirror_enable", Value::Int(1), tb::kErrWrongType, {}},
      {"vertical_mirror_enable", Value::Real(1.0), tb::kErrWrongType, {}},
      {"noise_reduction_2d", Value::Int(1), tb::kErrWrongType, {}},
      {"noise_reduction_3d", Value::Int(2), tb::kErrWrongType, {}},
      {"rotate", Value::Int(90), tb::kErrWrongType, {}},
      {"monochrome_enable", Value::Int(1), tb::kErrWrongType, {}},
      {"inverse_enable", Value::Int(1), tb::kErrWrongType, {}},
      {"resolution_mod", Value::Int(1), tb::kErrWrongType, {}},
      {"trigger_shutter_mode", Value::Int(1), tb::kErrWrongType, {}},
      {"strobe_mode", Value::Int(1), tb::kErrWrongType, {}},
      {"strobe_polarity", Value::Int(1), tb::kErrWrongType, {}},
      {"color_space", Value::Int(1), tb::kErrWrongType, {}},
      {"In0Mod", Value::Int(0), tb::kErrWrongType, {}},
      {"Out0Mod", Value::Int(0), tb::kErrWrongType, {}},
      {"Out1Mod", Value::Int(0), tb::kErrWrongType, {}},
  };
  // The timeout and the bit depth live in the module's records and a wrong store would leave no
  // trace in the call log, so they are saved here and compared after both runs.
  const int64_t timeout = Slot().llGrabTimeout;
  const int32_t bits = Record().open.bits_per_channel;
  RunCases(cases);
  // The second run must follow the first, because from here on the slot's camera handle reads 0.
  DropCamera();
  RunCases(cases);
  EXPECT_EQ(Slot().llGrabTimeout, timeout);
  EXPECT_EQ(Record().open.bits_per_channel, bits);
}

TEST_F(ParamsSetTest, TextsOutsideTheAcceptedOnesAreNotSupported) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // The whole text must match, so "enabled" and "Low" fail although they resemble accepted words.
  // A word valid for one line can be wrong for another: GPInput belongs to In0Mod and is refused
  // by Out0Mod. The last row would pass as 8 if the value were cut to 32 bits before the
  // comparison.
  RunCases({
      {"horizontal_mirror_enable", Value::Str("maybe"), tb::kErrValueNotSupported, {}},
      {"vertical_mirror_enable", Value::Str("enabled"), tb::kErrValueNotSupported, {}},
      {"noise_reduction_2d", Value::Str(""), tb::kErrValueNotSupported, {}},
      {"noise_reduction_3d", Value::Str("9"), tb::kErrValueNotSupported, {}},
      {"noise_reduction_3d", Value::Str("1"), tb::kErrValueNotSupported, {}},
      {"rotate", Value::Str("0"), tb::kErrValueNotSupported, {}},
      {"rotate", Value::Str("360"), tb::kErrValueNotSupported, {}},
      {"monochrome_enable", Value::Str("maybe"), tb::kErrValueNotSupported, {}},
      {"inverse_enable", Value::Str("on"), tb::kErrValueNotSupported, {}},
      {"trigger_shutter_mode", Value::Str("ROLLING"), tb::kErrValueNotSupported, {}},
      {"strobe_mode", Value::Str("OFF"), tb::kErrValueNotSupported, {}},
      {"strobe_polarity", Value::Str("Low"), tb::kErrValueNotSupported, {}},
      {"color_space", Value::Str("RGB24"), tb::kErrValueNotSupported, {}},
      {"color_space", Value::Str("RAW"), tb::kErrValueNotSupported, {}},
      {"In0Mod", Value::Str("GPOutput"), tb::kErrValueNotSupported, {}},
      {"Out0Mod", Value::Str("GPInput"), tb::kErrValueNotSupported, {}},
      {"Out1Mod", Value::Str("TriggerInput"), tb::kErrValueNotSupported, {}},
      {"bits_per_channel", Value::Int(9), tb::kErrValueNotSupported, {}},
      {"bits_per_channel", Value::Int(0), tb::kErrValueNotSupported, {}},
      {"bits_per_channel", Value::Int(0x100000008), tb::kErrValueNotSupported, {}},  // compared in 64 bits
  });
  // The mode set by the open must survive the refused texts. The module stores the caller's text
  // and the get answers from that store, so a store made before the check would show up here.
  EXPECT_STREQ(Slot().szIOMode[0], "TriggerInput");
  EXPECT_STREQ(Record().open.color_space, "Gray");
}

TEST_F(ParamsSetTest, NullTextIsNotSupported) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // Takes a sample of the text rows, among them resolution_mod, which accepts unknown words as
  // full pixels but must still refuse a missing text.
  for (const char *name : {"rotate", "color_space", "resolution_mod", "In0Mod", "strobe_mode"}) {
    SCOPED_TRACE(name);
    // The parameter is filled by hand so that it carries the string tag together with a null
    // pointer. The tag test passes, and the row itself has to notice the null before comparing.
    Hcpar value{};
    value.par.s = nullptr;
    value.type = STRING_PAR;
    EXPECT_EQ(handle_->SetParamRaw(name, &value), tb::kErrValueNotSupported);
  }
  // The log was last cleared in OpenCamera, so this covers the whole loop.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ParamsSetTest, UnknownNamesAndReadOnlyNames) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // GPI0 and GPI1 can be read, but on the set side they count as unknown names. The others check
  // that the whole name is compared: a trailing blank, a query suffix, and numbers one past the
  // last PWM output and the last GPO.
  for (const char *name : {"GPI0", "GPI1", "gpi0", "no_such_parameter", "", "shutter ", "shutter_range",
                           "camera_play_values", "resolution_index", "PWMOut2Cycle", "GPO4"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Set(name, Value::Int(1)), tb::kErrUnknownParam);
  }
  // The value is a valid integer, so the error below can come from the null name alone.
  Hcpar value{};
  value.type = LONG_PAR;
  EXPECT_EQ(handle_->SetParamRaw(nullptr, &value), tb::kErrUnknownParam);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ParamsSetTest, NamesIgnoreCase) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // The last row reaches output 1 under a lower-case name and sends the duty of 20 with the stored
  // cycle of 1000, which no earlier set has changed.
  RunCases({
      {"SHUTTER", Value::Int(100), tb::kOk, {"CameraSetExposureTime({h},100)"}},
      {"Horizontal_Mirror_Enable", Value::Str("enable"), tb::kOk, {"CameraSetMirror({h},0,1)"}},
      {"in0mod", Value::Str("gpinput"), tb::kOk, {"CameraSetInPutIOMode({h},0,2)"}},
      {"pwmout1duty", Value::Int(20), tb::kOk, {"CameraSetOutPutPWM({h},1,1000,20)"}},
  });
  // Not a table row because this set makes no SDK call. An empty log could not tell a store from a
  // name that was ignored, so the stored value is checked instead.
  EXPECT_EQ(Set("GRAB_TIMEOUT", Value::Int(500)), tb::kOk);
  EXPECT_EQ(Slot().llGrabTimeout, 500);
  EXPECT_STREQ(Slot().szIOMode[0], "gpinput");  // kept as the caller spelled it
}

// Without a camera every camera row returns 2, calls nothing and changes nothing.
TEST_F(ParamsSetTest, WithoutCameraCameraRowsDoNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  DropCamera();
  // Both copies must be taken after DropCamera, which itself writes 0 into the slot. Copies made
  // earlier would differ from the records at the end even if no row had changed a thing.
  const InstanceData before = Slot();
  const AcqInstance record_before = Record();
  // Many values here are refused when a camera is present, such as "maybe", "9" and "nonsense".
  // They return success because the camera test comes before the value is judged. Text rows still
  // carry a text, since their tag is tested earlier; the order for them is tag, camera, then
  // value.
  const std::vector<SetCase> cases = {
      {"software_trig", Value::Int(1), tb::kOk, {}},
      {"show_camera_settings", Value::Int(1), tb::kOk, {}},
      {"shutter", Value::Str("not read"), tb::kOk, {}},
      {"contrast", Value::Int(1), tb::kOk, {}},
      {"gamma", Value::Int(1), tb::kOk, {}},
      {"exposure_mode", Value::Int(1), tb::kOk, {}},
      {"auto_exposure_target", Value::Int(1), tb::kOk, {}},
      {"frame_speed", Value::Int(1), tb::kOk, {}},
      {"anti_flick", Value::Int(1), tb::kOk, {}},
      {"horizontal_mirror_enable", Value::Str("maybe"), tb::kOk, {}},
      {"vertical_mirror_enable", Value::Str("enable"), tb::kOk, {}},
      {"sharpness", Value::Int(1), tb::kOk, {}},
      {"noise_reduction_2d", Value::Str("enable"), tb::kOk, {}},
      {"noise_reduction_3d", Value::Str("9"), tb::kOk, {}},
      {"rotate", Value::Str("0"), tb::kOk, {}},
      {"monochrome_enable", Value::Str("maybe"), tb::kOk, {}},
      {"inverse_enable", Value::Str("enable"), tb::kOk, {}},
      {"resolution", Value::Int(255), tb::kOk, {}},
      {"resolution_mod", Value::Str("BINSUM2X"), tb::kOk, {}},
      {"offsetX", Value::Int(8), tb::kOk, {}},
      {"offsetY", Value::Int(8), tb::kOk, {}},
      {"width", Value::Int(320), tb::kOk, {}},
      {"height", Value::Int(240), tb::kOk, {}},
      {"trigger_mode", Value::Int(1), tb::kOk, {}},
      {"trigger_level_jitter_time", Value::Int(1), tb::kOk, {}},
      {"trigger_delay_time", Value::Int(1), tb::kOk, {}},
      {"trigger_shutter_mode", Value::Str("GRR"), tb::kOk, {}},
      {"strobe_mode", Value::Str("x"), tb::kOk, {}},
      {"strobe_polarity", Value::Str("HighLevel"), tb::kOk, {}},
      {"strobe_delay_time", Value::Int(1), tb::kOk, {}},
      {"strobe_pulse_width", Value::Int(1), tb::kOk, {}},
      {"color_temperature", Value::Int(1), tb::kOk, {}},
      {"red_gain", Value::Real(2.0), tb::kOk, {}},
      {"green_gain", Value::Real(2.0), tb::kOk, {}},
      {"blue_gain", Value::Real(2.0), tb::kOk, {}},
      {"saturation", Value::Int(1), tb::kOk, {}},
      {"gain", Value::Real(2.0), tb::kOk, {}},
      {"color_space", Value::Str("BGR24"), tb::kOk, {}},
      {"color_space", Value::Str("nonsense"), tb::kOk, {}},
      {"In0Mod", Value::Str("GPInput"), tb::kOk, {}},
      {"Out0Mod", Value::Str("GPOutput"), tb::kOk, {}},
      {"Out1Mod", Value::Str("nonsense"), tb::kOk, {}},
  };
  RunCases(cases);
  // Comparing the complete records catches a store into any member, also one that does not belong
  // to the row's own parameter.
  EXPECT_EQ(std::memcmp(&before, &Slot(), sizeof(InstanceData)), 0);
  EXPECT_EQ(std::memcmp(&record_before, &Record(), sizeof(AcqInstance)), 0);
}

// Play and pause flags, PWM and GPO stores and the host's parameters work without a camera.
TEST_F(ParamsSetTest, WithoutCameraStoresStillHappen) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  DropCamera();
  // start_row is accepted only while start plus image height stays within the vertical resolution.
  // The shorter part makes room for the start row of 4 set further down.
  ASSERT_EQ(Set("image_height", Value::Int(100)), tb::kOk);
  EXPECT_EQ(Set("camera_play", Value::Int(1)), tb::kOk);
  // The flag follows the set although no SDK call was possible, so it tells what the host asked
  // for and not what a camera is doing.
  EXPECT_EQ(Slot().bGrabStarted, 1);
  EXPECT_EQ(Set("camera_pause", Value::Int(1)), tb::kOk);
  EXPECT_EQ(Slot().bGrabStarted, 0);
  EXPECT_EQ(Set("PWMOut0Duty", Value::Int(30)), tb::kOk);
  EXPECT_EQ(Set("PWMOut1Cycle", Value::Int(4000)), tb::kOk);
  // The stored state is the number as given. -7 is not reduced to 0 or 1.
  EXPECT_EQ(Set("GPO2", Value::Int(-7)), tb::kOk);
  // This is 2^32 + 100. The timeout is held in 64 bits, so the check below expects the full value;
  // a store through 32 bits would leave 100.
  EXPECT_EQ(Set("grab_timeout", Value::Int(0x100000064)), tb::kOk);
  // Accepted because the handle was opened gray. In colour the same value is refused.
  EXPECT_EQ(Set("bits_per_channel", Value::Int(12)), tb::kOk);
  EXPECT_EQ(Set("start_row", Value::Int(4)), tb::kOk);
  // Nothing has cleared the log since the open, so this speaks for all the sets above.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Slot().iPWMOut0Duty, 30);
  EXPECT_EQ(Slot().iPWMOut1Cycle, 4000);
  EXPECT_EQ(Slot().iGPOState[2], -7);
  EXPECT_EQ(Slot().llGrabTimeout, 0x100000064);
  EXPECT_EQ(Record().open.bits_per_channel, 12);
  EXPECT_EQ(Record().open.start_row, 4);

  // The stored duty goes out with the next cycle set on a camera.
  Slot().hCamera = dropped_camera_;
  // Zero marks the handle as given back, so TearDown has nothing left to restore and closes the
  // handle with the camera already in the slot.
  dropped_camera_ = 0;
  tbtest::ClearSimCallLog();
  // The call carries 2000 from this set and 30 from the duty set made while the camera was away.
  // Had that duty been dropped, the default of 50 would go out.
  EXPECT_EQ(Set("PWMOut0Cycle", Value::Int(2000)), tb::kOk);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CameraSetOutPutPWM({h},0,2000,30)"}));
}

// The name alone decides; the value is not read. A text starts the grab and a real of 0.0 still
// means pause. The first check shows that opening the camera does not set the flag.
TEST_F(ParamsSetTest, PlayAndPauseFlagsWithCamera) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  EXPECT_EQ(Slot().bGrabStarted, 0);
  EXPECT_EQ(Set("camera_play", Value::Str("anything")), tb::kOk);
  EXPECT_EQ(Slot().bGrabStarted, 1);
  EXPECT_EQ(Set("camera_pause", Value::Real(0.0)), tb::kOk);
  EXPECT_EQ(Slot().bGrabStarted, 0);
}

TEST_F(ParamsSetTest, PwmPairsSendTheStoredOtherMember) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // The SDK takes cycle and duty together, so each set sends its own new value with the stored
  // other one. The rows build on each other: the first goes out with the initial duty of 50, the
  // second with the cycle of 2000 just stored. Output 1 still has its initial cycle of 1000 in the
  // third row, so the outputs do not share a pair. The -1 is logged as an unsigned number.
  RunCases({
      {"PWMOut0Cycle", Value::Int(2000), tb::kOk, {"CameraSetOutPutPWM({h},0,2000,50)"}},
      {"PWMOut0Duty", Value::Int(30), tb::kOk, {"CameraSetOutPutPWM({h},0,2000,30)"}},
      {"PWMOut1Duty", Value::Int(40), tb::kOk, {"CameraSetOutPutPWM({h},1,1000,40)"}},
      {"PWMOut1Cycle", Value::Int(3000), tb::kOk, {"CameraSetOutPutPWM({h},1,3000,40)"}},
      {"PWMOut1Cycle", Value::Int(-1), tb::kOk, {"CameraSetOutPutPWM({h},1,4294967295,40)"}},
  });
  // Output 0 keeps its pair although three sets for output 1 came after it.
  EXPECT_EQ(Slot().iPWMOut0Cycle, 2000);
  EXPECT_EQ(Slot().iPWMOut0Duty, 30);
}

TEST_F(ParamsSetTest, IoModeNamesAreKeptAsSpelled) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  EXPECT_EQ(Set("In0Mod", Value::Str("gpinput")), tb::kOk);
  EXPECT_EQ(Set("Out0Mod", Value::Str("PwmOutput")), tb::kOk);
  EXPECT_EQ(Set("Out1Mod", Value::Str("STROBEOUTPUT")), tb::kOk);
  // The slots are In0 at 0, Out0 at 1 and Out1 at 2.
  EXPECT_STREQ(Slot().szIOMode[0], "gpinput");
  EXPECT_STREQ(Slot().szIOMode[1], "PwmOutput");
  EXPECT_STREQ(Slot().szIOMode[2], "STROBEOUTPUT");
  // The get returns the stored text, not a standard spelling. A host that compares the answer must
  // expect the case it used itself.
  EXPECT_EQ(Get1("In0Mod"), "s:gpinput");
  EXPECT_EQ(Get1("Out1Mod"), "s:STROBEOUTPUT");
}

TEST_F(ParamsSetTest, SettingsWindowTitle) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  EXPECT_EQ(Set("show_camera_settings", Value::Int(1)), tb::kOk);
  // The title holds the device text in brackets, so the expected call is built from the record and
  // not from a fixed name.
  const std::string device = Record().open.device;
  // The page has to be created before it can be shown, and the log keeps that order.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "CameraCreateSettingPage({h},null,\"[" + device + "]Camera Settings\",null,null,0)",
                         "CameraShowSettingPage({h},1)"}));
  EXPECT_EQ(TbSimSettingPageRequests(CameraIndex()), 1);

  // A long device text cuts the title at 95 characters.
  tbtest::ClearSimCallLog();
  const std::string saved = Record().open.device;
  // Writes the device text straight into the open record, since no camera with such a long name is
  // at hand. The fill and its terminator need a buffer of at least 201 characters.
  std::memset(Record().open.device, 'D', 200);
  Record().open.device[200] = '\0';
  EXPECT_EQ(Set("show_camera_settings", Value::Int(1)), tb::kOk);
  // The bracket and 94 letters make 95 characters. The closing bracket and the words "Camera
  // Settings" fall off the end.
  const std::string title = "[" + std::string(94, 'D');
  EXPECT_EQ(Calls().at(0), "CameraCreateSettingPage({h},null,\"" + title + "\",null,null,0)");
  // Puts the real device text back before TearDown closes the handle.
  std::snprintf(Record().open.device, sizeof(Record().open.device), "%s", saved.c_str());
}

// ----------------------------------------------------------- colour, gain

TEST_F(ParamsSetTest, ChannelGainsReplaceOneCodeOfThree) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // Sets the camera's gains directly, behind the module. Three different codes make a swapped or
  // overwritten channel visible.
  ASSERT_EQ(CameraSetGain(camera_, 100, 110, 120), 0);
  tbtest::ClearSimCallLog();
  // The SDK sets the three gains in one call, so the module reads them first, replaces one and
  // sends them all back. Codes are hundredths, truncated: 1.5 gives 150, the integer 2 gives 200,
  // and 0.999 gives 99, not 100. The changes add up from row to row, because each read sees what
  // the row before it sent.
  RunCases({
      {"red_gain", Value::Real(1.5), tb::kOk, {"CameraGetGain({h})", "CameraSetGain({h},150,110,120)"}},
      {"green_gain", Value::Int(2), tb::kOk, {"CameraGetGain({h})", "CameraSetGain({h},150,200,120)"}},
      {"blue_gain", Value::Real(0.999), tb::kOk, {"CameraGetGain({h})", "CameraSetGain({h},150,200,99)"}},
  });
}

TEST_F(ParamsSetTest, AnalogGainIsTheValueOverTheGainStep) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  const float step = Slot().tCapability.fAnalogGainStep;
  // The loop divides by the step to get the expected codes, so a step of 0 must stop the test
  // here.
  ASSERT_GT(step, 0.0f);
  for (const double value : {1.0, 2.5, 4.0, 15.0}) {
    SCOPED_TRACE(value);
    tbtest::ClearSimCallLog();
    EXPECT_EQ(Set("gain", Value::Real(value)), tb::kOk);
    // Widens the float step to double before dividing and then truncates. Dividing in float could
    // round across a whole number and give a code that differs by one.
    const int32_t code = static_cast<int32_t>(value / static_cast<double>(step));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CameraSetAnalogGain({h}," + std::to_string(code) + ")"}));
  }
  // A step of 0 gives no code at all.
  Slot().tCapability.fAnalogGainStep = 0.0f;
  tbtest::ClearSimCallLog();
  // The quotient would have no integer value, so the set is refused before the SDK is called.
  EXPECT_EQ(Set("gain", Value::Real(2.0)), tb::kErrValueNotSupported);
  EXPECT_TRUE(Calls().empty());
  // The capability record belongs to the open handle, so its real step is put back before the
  // handle is closed.
  Slot().tCapability.fAnalogGainStep = step;
}

TEST_F(ParamsSetTest, ColourRowsOnAMonochromeSensorDoNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // Changes the module's copy of the capability record; the simulated camera itself stays as it
  // was. The colour rows therefore go by this copy and not by a question to the camera.
  Slot().tCapability.bMonoSensor = 1;
  // The colour rows report success and send nothing, so a host can apply the same settings to
  // either kind of sensor. Analog gain is not a colour setting and still goes out.
  RunCases({
      {"color_temperature", Value::Int(2), tb::kOk, {}},
      {"red_gain", Value::Real(1.5), tb::kOk, {}},
      {"green_gain", Value::Real(1.5), tb::kOk, {}},
      {"blue_gain", Value::Real(1.5), tb::kOk, {}},
      {"saturation", Value::Int(100), tb::kOk, {}},
      {"gain",
       Value::Real(1.0),
       tb::kOk,
       {"CameraSetAnalogGain({h}," +
        std::to_string(static_cast<int32_t>(1.0 / static_cast<double>(Slot().tCapability.fAnalogGainStep))) + ")"}},
  });
  Slot().tCapability.bMonoSensor = 0;
}

// The output format follows colour space and bits per channel.
TEST_F(ParamsSetTest, ColourSpaceAndBitsSelectTheOutputFormat) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  const std::string mono8 = "CameraSetIspOutFormat({h},17301505)";
  const std::string mono16 = "CameraSetIspOutFormat({h},17825799)";
  const std::string bgr8 = "CameraSetIspOutFormat({h},35127317)";
  // The order of the rows matters, as each starts from the colour space and depth left by the one
  // before. Gray at 12 bits selects the 16-bit format, and setting Gray again keeps it, so the
  // depth is taken into account from both sides. BGR24 is refused until the depth is back at 8. In
  // colour, 10 and 16 are then refused, and 8 is accepted without a call.
  RunCases({
      {"color_space", Value::Str("gray"), tb::kOk, {mono8}},
      {"bits_per_channel", Value::Int(12), tb::kOk, {mono16}},
      {"color_space", Value::Str("Gray"), tb::kOk, {mono16}},
      {"color_space", Value::Str("BGR24"), tb::kErrValueNotSupported, {}},  // 12 bits: no colour
      {"bits_per_channel", Value::Int(8), tb::kOk, {mono8}},
      {"color_space", Value::Str("bgr24"), tb::kOk, {bgr8}},
      {"bits_per_channel", Value::Int(10), tb::kErrValueNotSupported, {}},  // colour: 8 bits only
      {"bits_per_channel", Value::Int(16), tb::kErrValueNotSupported, {}},
      {"bits_per_channel", Value::Int(8), tb::kOk, {}},
  });
  // The refused depths of 10 and 16 must leave the colour state whole: three channels, BGR24 and 8
  // bits.
  EXPECT_EQ(Record().num_channels, 3);
  // The row was given "bgr24", but the record holds the standard spelling. This differs from the
  // I/O modes, which keep the caller's own.
  EXPECT_STREQ(Record().open.color_space, "BGR24");
  EXPECT_EQ(Record().open.bits_per_channel, 8);
  EXPECT_EQ(Set("color_space", Value::Str("GRAY")), tb::kOk);
  // The channel count has to follow the colour space back to gray, together with the stored name.
  EXPECT_EQ(Record().num_channels, 1);
  EXPECT_STREQ(Record().open.color_space, "Gray");
}

TEST_F(ParamsSetTest, BitsPerChannelAcceptedValues) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // The handle is gray after OpenCamera, which is why depths above 8 are accepted here.
  for (const int64_t bits : {8, 10, 12, 14, 16}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(Set("bits_per_channel", Value::Int(bits)), tb::kOk);
    EXPECT_EQ(Record().open.bits_per_channel, bits);
  }
  // Checks the gaps between the accepted depths and both ends. The record must still hold 16, the
  // last depth the loop above stored.
  for (const int64_t bits : {-8, 7, 9, 11, 13, 15, 17, 24, 32}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(Set("bits_per_channel", Value::Int(bits)), tb::kErrValueNotSupported);
    EXPECT_EQ(Record().open.bits_per_channel, 16);
  }
}

// ------------------------------------------------------ region, resolution

TEST_F(ParamsSetTest, ResolutionPresetAndCustomRegion) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  EXPECT_EQ(Set("resolution", Value::Int(3)), tb::kOk);
  // A preset is sent as its index alone, with the other members zero. The module cannot know the
  // preset's sizes, so it reads the record back from the camera right after the set.
  TbImageResolution preset{};
  preset.iIndex = 3;
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CameraSetImageResolution({h}," + ResolutionText(preset) + ")",
                                               "CameraGetImageResolution({h})"}));
  // Asks the camera directly, so the module's stored record is compared with the camera's own and
  // not with the zeros that were sent.
  TbImageResolution camera{};
  CameraGetImageResolution(camera_, &camera);
  EXPECT_EQ(ResolutionText(Slot().tResolution), ResolutionText(camera));  // read back

  tbtest::ClearSimCallLog();
  // For 255 the module sends its current record with just the index changed, so the sizes read
  // back for preset 3 must appear in this call.
  TbImageResolution custom = Slot().tResolution;
  custom.iIndex = 255;
  EXPECT_EQ(Set("resolution", Value::Int(255)), tb::kOk);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CameraSetImageResolution({h}," + ResolutionText(custom) + ")",
                                               "CameraGetImageResolution({h})"}));
  tbtest::ClearSimCallLog();
  EXPECT_EQ(Set("resolution", Value::Int(0x1000000FF)), tb::kOk);  // not 255 in 64 bits: preset 255's low bits
  // rfind with position 0 tests whether the entry starts with this text. The zero sizes tell the
  // two paths apart: the custom path would have sent the current region instead.
  EXPECT_EQ(Calls().at(0).rfind("CameraSetImageResolution({h},{255,0,0,0,0,0,0,0,0,0,0,0,0})", 0), 0u);
}

TEST_F(ParamsSetTest, RegionMembersAreSentAsACustomRegion) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  struct Case {
    const char *name;
    Value value;
    // Edits a copy of the current record into what the row should send. The functions capture
    // nothing, so a plain pointer can hold them.
    void (*expect)(TbImageResolution &);
  } cases[] = {
      {"offsetX", Value::Int(16), [](TbImageResolution &r) { r.iHOffsetFOV = 16; }},
      {"offsetY", Value::Int(-4), [](TbImageResolution &r) { r.iVOffsetFOV = -4; }},
      {"resolution_mod", Value::Str("BINSUM2X"),
       [](TbImageResolution &r) { r.uBinSumMode = 1, r.uBinAverageMode = 0, r.uSkipMode = 0, r.uResampleMask = 0; }},
      {"width", Value::Int(1280),
       [](TbImageResolution &r) {
         // Under BINSUM2X the output is half the field of view: 1280 gives 640. The height is
         // worked out anew as well, although only the width was set. The mode row before it
         // changed no size, so the division first takes effect here.
         r.iWidthZoomSw = r.iHeightZoomSw = 0, r.iWidthFOV = 1280, r.iWidth = 640, r.iHeight = r.iHeightFOV / 2;
       }},
      {"height", Value::Int(960),
       [](TbImageResolution &r) {
         // The same rule from the other side: 960 gives a height of 480, and the width is derived
         // again from the 1280 stored earlier. The zoom sizes are cleared too.
         r.iWidthZoomSw = r.iHeightZoomSw = 0, r.iHeightFOV = 960, r.iHeight = 480, r.iWidth = r.iWidthFOV / 2;
       }},
      {"resolution_mod", Value::Str("binavr2x"),
       [](TbImageResolution &r) { r.uBinSumMode = 0, r.uBinAverageMode = 1; }},
      {"resolution_mod", Value::Str("Normal"), [](TbImageResolution &r) { r.uBinAverageMode = 0; }},
      {"width", Value::Int(1000),
       [](TbImageResolution &r) { r.iWidthFOV = r.iWidth = 1000, r.iHeight = r.iHeightFOV; }},
      {"resolution_mod", Value::Str("Unknown"), [](TbImageResolution &) {}},
  };
  // The rows build on one another. The last width row shows it: the mode is back to Normal, so
  // 1000 stays 1000 and the height returns to the full 960.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value.ToString());
    // Must be copied before the set, because the set changes the slot's record. The index is
    // forced to 255 below, as any region change turns the selection into a custom one.
    TbImageResolution expected = Slot().tResolution;
    c.expect(expected);
    expected.iIndex = 255;
    tbtest::ClearSimCallLog();
    ASSERT_EQ(Set(c.name, c.value), tb::kOk);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CameraSetImageResolution({h}," + ResolutionText(expected) + ")"}));
    // The stored record must equal the one sent. Unlike the preset case there is no read back, and
    // the exact call list above would show one.
    EXPECT_EQ(ResolutionText(Slot().tResolution), ResolutionText(expected));  // not read back
  }
}

// Every mode text sets all four mode members, whatever they held before; the
// names the catalogue lists for full pixels and for a mode it cannot name
// both mean full pixels.
TEST_F(ParamsSetTest, ResolutionModeSetsAllFourMembers) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  struct Case {
    const char *mode;
    uint32_t sum, average;
  } cases[] = {
      {"Normal", 0, 0}, {"Unknown", 0, 0}, {"BINSUM2X", 1, 0}, {"BINAVR2X", 0, 1}, {"binsum", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    TbImageResolution &r = Slot().tResolution;
    // None of the mode texts produces a 6, so a member the row leaves alone shows up in the
    // comparison. Since r refers to the live record, the check after the set sees the module's
    // changes.
    r.uBinSumMode = r.uBinAverageMode = r.uSkipMode = r.uResampleMask = 6;
    TbImageResolution expected = r;
    expected.uBinSumMode = c.sum;
    expected.uBinAverageMode = c.average;
    expected.uSkipMode = expected.uResampleMask = 0;
    expected.iIndex = 255;
    tbtest::ClearSimCallLog();
    ASSERT_EQ(Set("resolution_mod", Value::Str(c.mode)), tb::kOk);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CameraSetImageResolution({h}," + ResolutionText(expected) + ")"}));
    EXPECT_EQ(ResolutionText(r), ResolutionText(expected));
  }
}

TEST_F(ParamsSetTest, WidthUnderBinningKeepsTheRuleForBothSizes) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  TbImageResolution &r = Slot().tResolution;
  // Writes the mode into the module's record directly, without a set, so the sizes below depend on
  // the members alone. The zoom sizes start above 0 to show that the set clears them.
  r.uBinSumMode = 1;
  r.uBinAverageMode = r.uSkipMode = r.uResampleMask = 0;
  r.iHeightFOV = 1024;
  r.iWidthZoomSw = 800;
  r.iHeightZoomSw = 600;
  // Binning has the divisor 2: the new width gives 1280 / 2 = 640, and the height that was not set
  // gives 1024 / 2 = 512.
  ASSERT_EQ(Set("width", Value::Int(1280)), tb::kOk);
  EXPECT_EQ(r.iWidthFOV, 1280);
  EXPECT_EQ(r.iWidth, 640);
  EXPECT_EQ(r.iHeight, 512);
  EXPECT_EQ(r.iWidthZoomSw, 0);
  EXPECT_EQ(r.iHeightZoomSw, 0);
  r.uBinSumMode = 0;
  r.uResampleMask = 0x20000;  // the resample mask comes first: divisor 3
  // Skip mode is set as well, so that two members compete for the divisor. The results below are
  // right only if the mask wins.
  r.uSkipMode = 1;
  ASSERT_EQ(Set("height", Value::Int(900)), tb::kOk);
  EXPECT_EQ(r.iHeightFOV, 900);
  EXPECT_EQ(r.iHeight, 300);
  // The width of 1280 from the earlier set divided by 3 is 426.67, which integer division cuts to
  // 426.
  EXPECT_EQ(r.iWidth, 426);
}

// ------------------------------------------------------- host image part

TEST_F(ParamsSetTest, HostImagePartLimits) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  AcqOpenParams &open = Record().open;
  // Fixes a known image part, 1000 by 900 at column 100 and row 50 in an image of 1280 by 1024, so
  // that the limits can be worked out by hand.
  open.horizontal_resolution = 1280;
  open.vertical_resolution = 1024;
  open.start_col = 100;
  open.start_row = 50;
  open.image_width = 1000;
  open.image_height = 900;
  // Accepted values stay in the record and move the limit for later rows. Start plus size may
  // reach the resolution but not pass it: 100 + 1180 = 1280 passes and 1181 fails, and 50 + 974 =
  // 1024 passes and 975 fails. The start rows then meet the same limit from the other side, where
  // 101 + 1180 = 1281 is too much. For INT64_MAX the sum must not wrap to a negative number, which
  // would slip under the limit.
  struct Case {
    const char *name;
    Value value;
    Herror status;
  } cases[] = {
      {"image_width", Value::Int(1180), tb::kOk},
      {"image_width", Value::Int(1181), tb::kErrValueNotSupported},
      {"image_height", Value::Int(974), tb::kOk},
      {"image_height", Value::Int(975), tb::kErrValueNotSupported},
      {"start_column", Value::Int(100), tb::kOk},  // 100 + 1180 = 1280
      {"start_column", Value::Int(101), tb::kErrValueNotSupported},
      {"start_row", Value::Int(50), tb::kOk},
      {"start_row", Value::Int(51), tb::kErrValueNotSupported},
      {"start_row", Value::Int(-20), tb::kOk},  // no lower bound
      {"image_width", Value::Int(INT64_MAX), tb::kErrValueNotSupported},
      {"image_width", Value::Int(INT64_MIN), tb::kOk},
      {"image_width", Value::Real(500.9), tb::kOk},
      {"image_width", Value::Str("500"), tb::kErrWrongType},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value.ToString());
    EXPECT_EQ(Set(c.name, c.value), c.status);
  }
  // From the last accepted width row, where 500.9 was truncated. The text after it was refused and
  // left the value alone.
  EXPECT_EQ(open.image_width, 500);
  // The height stays at the largest value that fitted, since 975 was refused and no later row sets
  // it.
  EXPECT_EQ(open.image_height, 974);
  EXPECT_EQ(open.start_col, 100);
  EXPECT_EQ(open.start_row, -20);
  // The image part belongs to the host's side of the record, so none of these sets may reach the
  // camera.
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace paramstest
