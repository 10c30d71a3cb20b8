// The get-parameter entry through the module: every row with a camera (its SDK
// call and the camera's value), without a camera (the defaults), on a
// monochrome sensor, and the edge cases of reading.

#include <cstring>

#include "ParamsFixture.h"
#include "halcon/HostErrors.h"

namespace paramstest {
namespace {

using Calls = std::vector<std::string>;

// Adds nothing to ParamsTest but a suite name. The tests share one pattern: open a simulated
// camera, put state into the SDK, the slot or the host record, read a parameter by name through
// the module, then compare the rendered answer and, in many tests, the SDK calls it took.
class ParamsGetTest : public ParamsTest {};

// One row of a read table. A row is checked on two sides, what the module answered and which SDK
// calls it made to get there.
struct GetCase {
  const char *name;
  // A type letter, a colon and the value: i:150 for an integer, s:enable for a text, r:1.0 for a
  // real.
  std::string answer;  // rendered
  // Compared whole and in order, so an extra, repeated or swapped SDK read fails the row. An empty
  // list means that the answer has to come without any logged call.
  Calls calls;         // the handle written as {h}
};

// Camera state set straight in the simulator, then read through the module.
TEST_F(ParamsGetTest, EveryRowReadsTheCamera) {
  // An ASSERT inside a helper leaves only the helper. The wrapper ends the test as well, so that
  // camera_ is not used after a failed open.
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  const TbCameraHandle h = camera_;
  // Values such as exposure 12345 and contrast 150 differ from the answers given without a camera
  // (10000 and 100), so a row that fell back to its default would fail here.
  ASSERT_EQ(CameraSetExposureTime(h, 12345.0), 0);
  ASSERT_EQ(CameraSetContrast(h, 150), 0);
  ASSERT_EQ(CameraSetGamma(h, 80), 0);
  ASSERT_EQ(CameraSetAeState(h, 0), 0);
  ASSERT_EQ(CameraSetAeTarget(h, 90), 0);
  ASSERT_EQ(CameraSetFrameSpeed(h, 2), 0);
  // Two SDK settings fold into one answer: with the flag on and frequency 1, anti_flick has to
  // read 2.
  ASSERT_EQ(CameraSetAntiFlick(h, 1), 0);
  ASSERT_EQ(CameraSetLightFrequency(h, 1), 0);
  // Direction 0 is the horizontal mirror and 1 the vertical one. They get opposite states so that
  // mixing up the directions fails both rows.
  ASSERT_EQ(CameraSetMirror(h, 0, 1), 0);
  ASSERT_EQ(CameraSetMirror(h, 1, 0), 0);
  ASSERT_EQ(CameraSetSharpness(h, 40), 0);
  ASSERT_EQ(CameraSetNoiseFilter(h, 1), 0);
  // Enabled with a count of 4, which noise_reduction_3d answers as the text "4", not as an
  // integer.
  ASSERT_EQ(CameraSetDenoise3DParams(h, 1, 4, nullptr), 0);
  ASSERT_EQ(CameraSetRotate(h, 2), 0);
  ASSERT_EQ(CameraSetMonochrome(h, 1), 0);
  ASSERT_EQ(CameraSetInverse(h, 0), 0);
  ASSERT_EQ(CameraSetTriggerMode(h, 1), 0);
  // Above INT32_MAX (2147483647) on purpose: read as a signed 32-bit value it would come back as
  // -294967296.
  ASSERT_EQ(CameraSetExtTrigJitterTime(h, 4000000000u), 0);
  ASSERT_EQ(CameraSetTriggerDelayTime(h, 250), 0);
  ASSERT_EQ(CameraSetExtTrigShutterType(h, 1), 0);
  ASSERT_EQ(CameraSetStrobeMode(h, 1), 0);
  ASSERT_EQ(CameraSetStrobePolarity(h, 1), 0);
  ASSERT_EQ(CameraSetStrobeDelayTime(h, 70), 0);
  ASSERT_EQ(CameraSetStrobePulseWidth(h, 30), 0);
  ASSERT_EQ(CameraSetPresetClrTemp(h, 1), 0);
  // The order is red, green, blue, and the three values differ so that a swapped channel shows.
  // The module answers hundredths as a factor, so 150 reads 1.5.
  ASSERT_EQ(CameraSetGain(h, 150, 110, 120), 0);
  ASSERT_EQ(CameraSetSaturation(h, 130), 0);
  // Input lines are driven from outside the camera, so the simulator sets them by camera index and
  // not by handle. The two levels differ to tell GPI0 from GPI1.
  ASSERT_EQ(TbSimSetInputLine(CameraIndex(), 0, 1), 0);
  ASSERT_EQ(TbSimSetInputLine(CameraIndex(), 1, 0), 0);
  // The gain row has no fixed number: its expected value is worked out from the code and the step
  // the camera reports, multiplied in float as the module has to do it.
  int32_t gain_code = 0;
  ASSERT_EQ(CameraGetAnalogGain(h, &gain_code), 0);
  const float step = Slot().tCapability.fAnalogGainStep;
  // These three live in the slot and have no SDK counterpart in the table, so their rows expect an
  // empty call list.
  Slot().llGrabTimeout = 777;
  Slot().iGPOState[1] = -3;
  Slot().iPWMOut0Cycle = -1;  // unsigned: reads 4294967295
  tbtest::ClearSimCallLog();

  // Built after the set-up because the gain row uses gain_code and step. The colour gains repeat
  // the module's arithmetic, a float widened to double and then divided by 100.0, so that the
  // rendered digits agree.
  const std::vector<GetCase> cases = {
      {"grab_timeout", "i:777", {}},
      {"shutter", "i:12345", {"CameraGetExposureTime({h})"}},
      {"contrast", "i:150", {"CameraGetContrast({h})"}},
      {"gamma", "i:80", {"CameraGetGamma({h})"}},
      {"exposure_mode", "i:0", {"CameraGetAeState({h})"}},
      {"auto_exposure_target", "i:90", {"CameraGetAeTarget({h})"}},
      {"frame_speed", "i:2", {"CameraGetFrameSpeed({h})"}},
      {"anti_flick", "i:2", {"CameraGetAntiFlick({h})", "CameraGetLightFrequency({h})"}},
      {"horizontal_mirror_enable", "s:enable", {"CameraGetMirror({h},0)"}},
      {"vertical_mirror_enable", "s:disable", {"CameraGetMirror({h},1)"}},
      {"sharpness", "i:40", {"CameraGetSharpness({h})"}},
      {"noise_reduction_2d", "s:enable", {"CameraGetNoiseFilterState({h})"}},
      {"noise_reduction_3d", "s:4", {"CameraGetDenoise3DParams({h})"}},
      {"rotate", "s:180", {"CameraGetRotate({h})"}},
      {"monochrome_enable", "s:enable", {"CameraGetMonochrome({h})"}},
      {"inverse_enable", "s:disable", {"CameraGetInverse({h})"}},
      {"trigger_mode", "i:1", {"CameraGetTriggerMode({h})"}},
      {"trigger_level_jitter_time", "i:4000000000", {"CameraGetExtTrigJitterTime({h})"}},
      {"trigger_delay_time", "i:250", {"CameraGetTriggerDelayTime({h})"}},
      {"trigger_shutter_mode", "s:GRR", {"CameraGetExtTrigShutterType({h})"}},
      {"strobe_mode", "s:MANUAL", {"CameraGetStrobeMode({h})"}},
      {"strobe_polarity", "s:HighLevel", {"CameraGetStrobePolarity({h})"}},
      {"strobe_delay_time", "i:70", {"CameraGetStrobeDelayTime({h})"}},
      {"strobe_pulse_width", "i:30", {"CameraGetStrobePulseWidth({h})"}},
      {"color_temperature", "i:1", {"CameraGetPresetClrTemp({h})"}},
      {"red_gain", RenderReal(static_cast<double>(150.0f) / 100.0), {"CameraGetGain({h})"}},
      {"green_gain", RenderReal(static_cast<double>(110.0f) / 100.0), {"CameraGetGain({h})"}},
      {"blue_gain", RenderReal(static_cast<double>(120.0f) / 100.0), {"CameraGetGain({h})"}},
      {"saturation", "i:130", {"CameraGetSaturation({h})"}},
      {"gain", RenderReal(static_cast<double>(static_cast<float>(gain_code) * step)), {"CameraGetAnalogGain({h})"}},
      {"color_space", "s:Gray", {}},
      {"GPI0", "i:1", {"CameraGetIOState({h},0)"}},
      {"GPI1", "i:0", {"CameraGetIOState({h},1)"}},
      {"GPO0", "i:0", {}},
      {"GPO1", "i:-3", {}},
      {"In0Mod", "s:TriggerInput", {}},
      {"Out0Mod", "s:StrobeOutput", {}},
      {"Out1Mod", "s:GPOutput", {}},
      {"PWMOut0Cycle", "i:4294967295", {}},
      {"PWMOut0Duty", "i:50", {}},
      {"PWMOut1Cycle", "i:1000", {}},
      {"PWMOut1Duty", "i:50", {}},
  };
  for (const GetCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so that the log holds just the calls of the one read that follows.
    tbtest::ClearSimCallLog();
    const GetAnswer answer = Get(c.name);
    EXPECT_EQ(answer.status, tb::kOk);
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(answer.records, std::vector<std::string>{c.answer});
    EXPECT_EQ(Calls(), c.calls);
  }
}

// Each of the six region parameters has to fetch the camera's whole resolution record into the
// slot before it answers, and not trust the copy already there.
TEST_F(ParamsGetTest, RegionRowsRefreshTheResolutionRecord) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  TbImageResolution custom{};
  // Starts from the camera's present record so that the fields not assigned below keep values the
  // camera already holds.
  CameraGetImageResolution(camera_, &custom);
  custom.iIndex = 255;
  custom.iHOffsetFOV = 32;
  custom.iVOffsetFOV = 16;
  custom.iWidthFOV = 640;
  custom.iHeightFOV = 480;
  // The output is half the 640x480 field of view in both directions, in step with the summing mode
  // 1 set below, which reads back as BINSUM2X.
  custom.iWidth = 320;
  custom.iHeight = 240;
  custom.uBinSumMode = 1;
  custom.uBinAverageMode = custom.uSkipMode = custom.uResampleMask = 0;
  custom.iWidthZoomSw = custom.iHeightZoomSw = 0;
  ASSERT_EQ(CameraSetImageResolution(camera_, &custom), 0);
  // The expected answers come from the record as the camera stored it, not from the one requested,
  // so an adjustment by the camera would not break the test.
  TbImageResolution camera{};
  ASSERT_EQ(CameraGetImageResolution(camera_, &camera), 0);
  // Every 32-bit field of the slot's copy becomes 0x5A5A5A5A, or 1515870810, which no expected
  // answer equals. Only the first row meets this filling; for the later ones the logged call
  // proves the refresh.
  std::memset(&Slot().tResolution, 0x5A, sizeof(TbImageResolution));  // stale copy

  const std::vector<GetCase> cases = {
      {"resolution", "i:" + std::to_string(camera.iIndex), {"CameraGetImageResolution({h})"}},
      {"resolution_mod", "s:BINSUM2X", {"CameraGetImageResolution({h})"}},
      {"offsetX", "i:" + std::to_string(camera.iHOffsetFOV), {"CameraGetImageResolution({h})"}},
      {"offsetY", "i:" + std::to_string(camera.iVOffsetFOV), {"CameraGetImageResolution({h})"}},
      {"width", "i:" + std::to_string(camera.iWidth), {"CameraGetImageResolution({h})"}},
      {"height", "i:" + std::to_string(camera.iHeight), {"CameraGetImageResolution({h})"}},
  };
  for (const GetCase &c : cases) {
    SCOPED_TRACE(c.name);
    tbtest::ClearSimCallLog();
    EXPECT_EQ(Get(c.name).records, std::vector<std::string>{c.answer});
    EXPECT_EQ(Calls(), c.calls);
    // The refresh covers the whole record, not just the field that was asked for.
    EXPECT_EQ(ResolutionText(Slot().tResolution), ResolutionText(camera));
  }
}

// The text depends on all four mode fields together. All zero gives Normal, summing or averaging
// alone at exactly 1 gives its own name, and the other combinations tried give Unknown: both at 1,
// a summing mode of 2, or a skip or resample value.
TEST_F(ParamsGetTest, ResolutionModeRule) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  struct Case {
    uint32_t sum, average, skip, resample;
    const char *answer;
  } cases[] = {
      {0, 0, 0, 0, "s:Normal"},  {1, 0, 0, 0, "s:BINSUM2X"}, {0, 1, 0, 0, "s:BINAVR2X"}, {1, 1, 0, 0, "s:Unknown"},
      {2, 0, 0, 0, "s:Unknown"}, {0, 0, 1, 0, "s:Unknown"},  {0, 0, 0, 1, "s:Unknown"},  {1, 0, 0, 1, "s:Unknown"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    TbImageResolution r{};
    CameraGetImageResolution(camera_, &r);
    r.iIndex = 255;
    r.uBinSumMode = c.sum;
    r.uBinAverageMode = c.average;
    r.uSkipMode = c.skip;
    r.uResampleMask = c.resample;
    ASSERT_EQ(CameraSetImageResolution(camera_, &r), 0);
    TbImageResolution stored{};
    CameraGetImageResolution(camera_, &stored);
    // Guards the input: if the camera changed a mode on storing it, the answer below would be
    // judged against a combination that was never in force.
    ASSERT_EQ(
        std::vector<uint32_t>({stored.uBinSumMode, stored.uBinAverageMode, stored.uSkipMode, stored.uResampleMask}),
        std::vector<uint32_t>({c.sum, c.average, c.skip, c.resample}))
        << "the camera keeps the modes";
    EXPECT_EQ(Get1("resolution_mod"), c.answer);
  }
}

// The simulated cameras have no software zoom; with the refresh refused, the
// slot's own record (with a zoom) is what the answer comes from.
TEST_F(ParamsGetTest, SoftwareZoomCountsOnlyWithBothSizes) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // The injected -7 makes the refresh fail, so the values written into the slot below survive
  // until they are read. With a working refresh the camera's record would replace them.
  ASSERT_EQ(TbSimFailOperation("CameraGetImageResolution", -7), 0);
  // A reference into the slot, not a copy, so each change made in the loop is what the next read
  // sees.
  TbImageResolution &r = Slot().tResolution;
  r.iWidth = 1024;
  r.iHeight = 768;
  // Both zoom sizes must be positive before either counts. 800x600 replaces 1024x768, while 800x0
  // or -1x600 leaves width and height alike at the plain size.
  const struct {
    int32_t zoom_width, zoom_height;
    const char *width, *height;
  } cases[] = {{800, 0, "i:1024", "i:768"},
               {0, 600, "i:1024", "i:768"},
               {800, 600, "i:800", "i:600"},
               {-1, 600, "i:1024", "i:768"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom_width << "x" << c.zoom_height);
    r.iWidthZoomSw = c.zoom_width;
    r.iHeightZoomSw = c.zoom_height;
    EXPECT_EQ(Get1("width"), c.width);
    EXPECT_EQ(Get1("height"), c.height);
  }
  // An error code of 0 takes the injected failure away again.
  ASSERT_EQ(TbSimFailOperation("CameraGetImageResolution", 0), 0);
}

// Two answers that combine an on/off flag with a second value: the flag decides first, and the
// second value matters only when the flag is on.
TEST_F(ParamsGetTest, AntiFlickAndNoiseReductionEdges) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ASSERT_EQ(CameraSetAntiFlick(camera_, 0), 0);
  // Frequency 1 is set while the flag is off. The answer must still be 0, and the single logged
  // call shows that the frequency is not even asked for.
  ASSERT_EQ(CameraSetLightFrequency(camera_, 1), 0);
  tbtest::ClearSimCallLog();
  EXPECT_EQ(Get1("anti_flick"), "i:0");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CameraGetAntiFlick({h})"}));
  ASSERT_EQ(CameraSetAntiFlick(camera_, 1), 0);
  ASSERT_EQ(CameraSetLightFrequency(camera_, 0), 0);
  // On with frequency 0 reads 1, and on with frequency 1 reads 2 in the table of all rows, so the
  // answer is the frequency plus one.
  EXPECT_EQ(Get1("anti_flick"), "i:1");

  // An enabled filter with a count of 0 or 1 still reads as disable, and a switched-off filter
  // reads as disable even though its count of 5 is kept.
  struct Case {
    int32_t enable, count;
    const char *answer;
  } cases[] = {{1, 4, "s:4"},       {1, 2, "s:2"},       {1, 8, "s:8"},
               {1, 1, "s:disable"}, {1, 0, "s:disable"}, {0, 5, "s:disable"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_EQ(CameraSetDenoise3DParams(camera_, c.enable, c.count, nullptr), 0);
    EXPECT_EQ(Get1("noise_reduction_3d"), c.answer);
  }
}

// A failing SDK call leaves the answer at 0, not at stale memory.
TEST_F(ParamsGetTest, RefusedCallsAnswerZero) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // Non-zero values go in first, so that an answer of 0 cannot be the camera's real setting.
  ASSERT_EQ(CameraSetContrast(camera_, 150), 0);
  ASSERT_EQ(CameraSetExtTrigJitterTime(camera_, 99), 0);
  ASSERT_EQ(CameraSetMirror(camera_, 0, 1), 0);
  // A refused call is not the same as a missing camera: contrast answers 0 here but 100 without a
  // camera, and red_gain 0 instead of 1.0. Text parameters answer the text that belongs to 0, such
  // as disable.
  const struct {
    const char *operation;
    const char *name;
    const char *answer;
  } cases[] = {
      {"CameraGetContrast", "contrast", "i:0"},
      {"CameraGetExtTrigJitterTime", "trigger_level_jitter_time", "i:0"},
      {"CameraGetMirror", "horizontal_mirror_enable", "s:disable"},
      {"CameraGetExposureTime", "shutter", "i:0"},
      {"CameraGetTriggerMode", "trigger_mode", "i:0"},
      {"CameraGetIOState", "GPI0", "i:0"},
      {"CameraGetRotate", "rotate", "s:disable"},
      {"CameraGetGain", "red_gain", "r:0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Armed and disarmed within the row, so that just one operation fails at a time.
    ASSERT_EQ(TbSimFailOperation(c.operation, -7), 0);
    // The table spells reals by hand, as in r:0, so the text goes through Normalise before it is
    // compared with a rendered answer.
    EXPECT_EQ(Get1(c.name), Normalise(c.answer));
    ASSERT_EQ(TbSimFailOperation(c.operation, 0), 0);
  }
}

TEST_F(ParamsGetTest, WithoutCameraEveryRowAnswersItsDefault) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // Set while the camera is still open. These slot values have to outlive DropCamera and be
  // answered in place of a default: 1234, 1 for GPO3 and 20 for the second duty.
  Slot().llGrabTimeout = 1234;
  Slot().iGPOState[3] = 1;
  Slot().iPWMOut1Duty = 20;
  DropCamera();
  // The defaults are not uniformly zero: contrast, gamma and saturation answer 100, the gains 1.0,
  // shutter 10000 and exposure_mode 1.
  const std::vector<GetCase> cases = {
      {"grab_timeout", "i:1234", {}},
      {"shutter", "i:10000", {}},
      {"contrast", "i:100", {}},
      {"gamma", "i:100", {}},
      {"exposure_mode", "i:1", {}},
      {"auto_exposure_target", "i:0", {}},
      {"frame_speed", "i:0", {}},
      {"anti_flick", "i:0", {}},
      {"horizontal_mirror_enable", "s:disable", {}},
      {"vertical_mirror_enable", "s:disable", {}},
      {"sharpness", "i:0", {}},
      {"noise_reduction_2d", "s:disable", {}},
      {"noise_reduction_3d", "s:disable", {}},
      {"rotate", "s:disable", {}},
      {"monochrome_enable", "s:disable", {}},
      {"inverse_enable", "s:disable", {}},
      {"resolution", "i:0", {}},
      {"resolution_mod", "s:Unknown", {}},
      {"offsetX", "i:0", {}},
      {"offsetY", "i:0", {}},
      {"width", "i:0", {}},
      {"height", "i:0", {}},
      {"trigger_mode", "i:0", {}},
      {"trigger_level_jitter_time", "i:0", {}},
      {"trigger_delay_time", "i:0", {}},
      {"trigger_shutter_mode", "s:STANDARD", {}},
      {"strobe_mode", "s:AUTO", {}},
      {"strobe_polarity", "s:LowLevel", {}},
      {"strobe_delay_time", "i:0", {}},
      {"strobe_pulse_width", "i:0", {}},
      {"color_temperature", "i:0", {}},
      {"red_gain", "r:1.0", {}},
      {"green_gain", "r:1.0", {}},
      {"blue_gain", "r:1.0", {}},
      {"saturation", "i:100", {}},
      {"gain", "r:1.0", {}},
      {"color_space", "s:Gray", {}},
      {"GPI0", "i:0", {}},
      {"GPI1", "i:0", {}},
      {"GPO0", "i:0", {}},
      {"GPO3", "i:1", {}},
      {"In0Mod", "s:TriggerInput", {}},
      {"Out0Mod", "s:StrobeOutput", {}},
      {"Out1Mod", "s:GPOutput", {}},
      {"PWMOut0Cycle", "i:1000", {}},
      {"PWMOut0Duty", "i:50", {}},
      {"PWMOut1Cycle", "i:1000", {}},
      {"PWMOut1Duty", "i:20", {}},
  };
  // A byte copy of the slot from before the reads. The comparison after the loop proves that
  // reading without a camera writes nothing into the slot.
  const InstanceData before = Slot();
  for (const GetCase &c : cases) {
    SCOPED_TRACE(c.name);
    const GetAnswer answer = Get(c.name);
    EXPECT_EQ(answer.status, tb::kOk);
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(answer.records, std::vector<std::string>{Normalise(c.answer)});
  }
  // One check after the loop covers all rows, since the log is not cleared in between.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(std::memcmp(&before, &Slot(), sizeof(InstanceData)), 0);
}

TEST_F(ParamsGetTest, MonochromeSensorAnswersColourDefaultsWithoutCalls) {
  // Loaded before the open, so that the camera being opened is the monochrome one. The check on
  // bMonoSensor below makes sure of it.
  ASSERT_EQ(TbSimLoadConfigText(kMonoCameraConfig), 0) << TbSimLastError();
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ASSERT_NE(Slot().tCapability.bMonoSensor, 0);
  // The five colour rows must answer their defaults without a call. Contrast and gain still have
  // to ask the camera; their empty answer means that only the call is checked, not the value.
  for (const GetCase &c : std::vector<GetCase>{{"red_gain", "r:1.0", {}},
                                               {"green_gain", "r:1.0", {}},
                                               {"blue_gain", "r:1.0", {}},
                                               {"color_temperature", "i:0", {}},
                                               {"saturation", "i:100", {}},
                                               {"contrast", "", {"CameraGetContrast({h})"}},
                                               {"gain", "", {"CameraGetAnalogGain({h})"}}}) {
    SCOPED_TRACE(c.name);
    tbtest::ClearSimCallLog();
    const std::string answer = Get1(c.name);
    if (!c.answer.empty()) {
      EXPECT_EQ(answer, Normalise(c.answer));
    }
    EXPECT_EQ(Calls(), c.calls);
  }
}

TEST_F(ParamsGetTest, ColourSpaceFollowsTheChannelCount) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // The counts the set entry writes: the colour spaces it switches between.
  for (const char *space : {"BGR24", "Gray"}) {
    SCOPED_TRACE(space);
    ASSERT_EQ(Set("color_space", Value::Str(space)), tb::kOk);
    EXPECT_EQ(Get1("color_space"), std::string("s:") + space);
  }
  EXPECT_EQ(Record().num_channels, 1);
  // Counts only the host writes into its record.
  const struct {
    // Four channels still count as BGR24. Counts that match no colour space, 0, 2 and -1 here,
    // give an empty text and not an error.
    int32_t channels;
    const char *answer;
  } cases[] = {{4, "s:BGR24"}, {0, "s:"}, {2, "s:"}, {-1, "s:"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.channels);
    Record().num_channels = c.channels;
    EXPECT_EQ(Get1("color_space"), c.answer);
  }
  // Puts back the count that the set entry had left, so that nothing after the test meets the
  // made-up one.
  Record().num_channels = 1;
}

// Shows how 32-bit fields widen to the 64-bit answer. The same bits, INT32_MIN, read as
// -2147483648 from the signed GPO state but as 2147483648 from the PWM duty, which is widened as
// unsigned. The strobe delay 0xFFFFFFFF likewise reads 4294967295 and not -1.
TEST_F(ParamsGetTest, SignAndZeroExtension) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ASSERT_EQ(CameraSetStrobeDelayTime(camera_, 0xFFFFFFFFu), 0);
  Slot().iGPOState[0] = INT32_MIN;
  Slot().iPWMOut1Duty = INT32_MIN;
  EXPECT_EQ(Get1("strobe_delay_time"), "i:4294967295");
  EXPECT_EQ(Get1("GPO0"), "i:-2147483648");
  EXPECT_EQ(Get1("PWMOut1Duty"), "i:2147483648");
}

TEST_F(ParamsGetTest, NoiseCountAboveEightAnswersEight) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ASSERT_EQ(CameraSetDenoise3DParams(camera_, 1, 12, nullptr), 0) << "the simulated camera takes 12 frames";
  int32_t enable = 0, count = 0;
  CameraGetDenoise3DParams(camera_, &enable, &count, nullptr, nullptr);
  ASSERT_EQ(count, 12) << "the simulated camera keeps the count it was given";
  EXPECT_EQ(Get1("noise_reduction_3d"), "s:8");
}

// Exposure times are read as doubles and answered truncated toward zero.
TEST_F(ParamsGetTest, ShutterTruncatesTheCamerasExposure) {
  // A step of 0.25 lets the camera hold fractional exposures, without which there would be nothing
  // to truncate.
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "Fine", "exposure": {"min": 0.25, "step": 0.25}}]})"),
            0)
      << TbSimLastError();
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // Quarters are exact in binary, so only the conversion is tested. 12345.75 has to read 12345 and
  // 99.5 has to read 99, where rounding would give 12346 and 100; 0.25 reads 0.
  for (const double exposure : {12345.75, 0.25, 99.5}) {
    SCOPED_TRACE(exposure);
    ASSERT_EQ(CameraSetExposureTime(camera_, exposure), 0);
    EXPECT_EQ(Get1("shutter"), "i:" + std::to_string(static_cast<int64_t>(exposure)));
  }
}

// The analog gain is the code times the camera's step, both in single
// precision: with a step of 0.1 that differs from the product in double.
TEST_F(ParamsGetTest, GainIsTheCodeTimesTheStepInSinglePrecision) {
  ASSERT_EQ(
      TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "Tenth", "gain": {"min": 1, "max": 1000, "step": 0.1}}]})"),
      0)
      << TbSimLastError();
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  const float step = Slot().tCapability.fAnalogGainStep;
  // An exact comparison is right here: the configured 0.1 must arrive as the nearest float, or the
  // products below would be computed from another step.
  ASSERT_EQ(step, 0.1f);
  bool differs_from_double = false;
  // Code 1 gives the same product in both precisions. Code 3 does not: 0.1f is 13421773 / 2^27,
  // and three times that, 40265319, needs more than the 24 bits of a float and rounds to 40265320.
  for (const int32_t code : {1, 3, 7, 33, 123, 1000}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(CameraSetAnalogGain(camera_, code), 0);
    const double single = static_cast<double>(static_cast<float>(code) * step);
    const double wide = static_cast<double>(code) * static_cast<double>(step);
    differs_from_double = differs_from_double || single != wide;
    EXPECT_EQ(Get1("gain"), RenderReal(single));
  }
  // Without one code that separates the two products, a module multiplying in double would pass
  // the loop unnoticed.
  EXPECT_TRUE(differs_from_double) << "the codes do not tell the two precisions apart";
}

TEST_F(ParamsGetTest, NamesIgnoreCaseAndTextsStayValid) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  Slot().llGrabTimeout = 4321;
  EXPECT_EQ(Get1("GRAB_TIMEOUT"), "i:4321");
  EXPECT_EQ(Get1("Grab_Timeout"), "i:4321");
  EXPECT_EQ(Get1("in0mod"), "s:TriggerInput");

  Hcpar values[8];
  int32_t count = 0;
  ASSERT_EQ(handle_->GetParamRaw("Out0Mod", values, &count), tb::kOk);
  EXPECT_EQ(values[0].par.s, Slot().szIOMode[1]);  // the slot's own buffer, not a copy
  ASSERT_EQ(handle_->GetParamRaw("rotate", values, &count), tb::kOk);
  // The pointer is kept across the next read, which reuses the same values array. The text itself
  // has to stay intact, so it may not live in a buffer that each read overwrites.
  const char *text = values[0].par.s;
  ASSERT_EQ(handle_->GetParamRaw("contrast", values, &count), tb::kOk);
  EXPECT_STREQ(text, "disable");
}

TEST_F(ParamsGetTest, WriteOnlyAndHostNamesAreNotReadable) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  // A mix of actions that can only be set, names that belong to the host, an unknown name, an
  // empty one and a range query. All get the same error, still with a count of 1 and without an
  // SDK call.
  for (const char *name : {"camera_play", "camera_pause", "show_camera_settings", "software_trig", "bits_per_channel",
                           "start_row", "image_width", "no_such", "", "shutter_RANGE"}) {
    SCOPED_TRACE(name);
    const GetAnswer answer = Get(name);
    EXPECT_EQ(answer.status, tb::kErrUnknownParam);
    EXPECT_EQ(answer.count, 1);
  }
  EXPECT_TRUE(Calls().empty());

  // A refused name writes the count and no record (the entry called straight,
  // so that the records keep what the caller left in them).
  for (const char *name : {"camera_play", "no_such", "GPI0_range", "shutter_values", "shutter_RANGE"}) {
    SCOPED_TRACE(name);
    Hcpar values[8];
    // A recognisable filling and a copy of it: the byte comparison below finds any write to any of
    // the eight records.
    std::memset(static_cast<void *>(values), 0xA5, sizeof(values));
    Hcpar untouched[8];
    std::memcpy(static_cast<void *>(untouched), values, sizeof(values));
    // Starts at -1 so that the 1 checked below must have been written by the entry.
    int32_t count = -1;
    // The entry gets a writable buffer here, not the literal. The extra 1 copies the terminating
    // zero along.
    std::vector<char> host_name(name, name + std::strlen(name) + 1);
    ASSERT_EQ(module_->Class().GetParam(module_->Proc(), &Record(), host_name.data(), values, &count),
              tb::kErrUnknownParam);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::memcmp(values, untouched, sizeof(values)), 0);
  }
}

}  // namespace
}  // namespace paramstest
