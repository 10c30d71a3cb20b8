// Parameters read back after the camera's own rules: clamping, steps,
// region alignment, presets, and plain stored settings.
#include <cmath>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Writes camera parameters through the SDK and reads them back, to pin down what the camera makes
// of each value. Two behaviours recur: numeric settings out of range are accepted and clamped,
// while bad selectors, such as a preset, trigger mode or line number, are refused and leave the
// stored value alone. Most tests run a table of requested and expected values against a single
// open camera, so a row starts from the state the row before it left. TbSimGetIoLine gives a view
// from the simulator's side for line settings that the test does not read through the SDK.
class ParametersTest : public SimTest {};

TEST_F(ParametersTest, ExposureIsClampedToTheRangeAndTheStep) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "E", "serial": "E1",
      "exposure": {"min": 20, "max": 100000, "step": 10, "default": 5000}}]})"),
            0)
      << TbSimLastError();
  const TbCameraHandle h = Open(0);
  double us = 0;
  ASSERT_EQ(CameraGetExposureTime(h, &us), 0);
  EXPECT_DOUBLE_EQ(us, 5000.0);
  // Values go to the nearest step and stay within the range: 1234 is 121.4 steps of 10 above 20,
  // so 121 steps give 1230, while 1236 rounds up to 1240. 99999 rounds up to 100000, which is
  // still allowed because it equals the maximum.
  const struct {
    double set, expected;
  } cases[] = {{1234.0, 1230.0}, {1236.0, 1240.0}, {5.0, 20.0}, {-1.0, 20.0}, {1e9, 100000.0}, {99999.0, 100000.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(CameraSetExposureTime(h, c.set), 0);
    ASSERT_EQ(CameraGetExposureTime(h, &us), 0);
    EXPECT_DOUBLE_EQ(us, c.expected);
  }
  // NaN compares false with both limits, so clamping cannot place it, and the call must refuse it.
  EXPECT_NE(CameraSetExposureTime(h, std::nan("")), 0);
  ASSERT_EQ(CameraGetExposureTime(h, &us), 0);
  // This is the value the last table row left behind, so the refused call changed nothing.
  EXPECT_DOUBLE_EQ(us, 100000.0);
}

TEST_F(ParametersTest, AnalogGainAndChannelGainsAreClamped) {
  const TbCameraHandle h = Open(kUsbColour);
  TbCapability cap{};
  ASSERT_EQ(CameraGetCapability(h, &cap), 0);
  int32_t code = 0;
  ASSERT_EQ(CameraGetAnalogGain(h, &code), 0);
  EXPECT_EQ(code, 8);  // 1.0 at the step 0.125
  // The limits come from the capability, so these rows hold for whatever range the camera reports,
  // as long as code 20 lies inside it.
  const struct {
    int32_t set, expected;
  } cases[] = {{20, 20}, {0, cap.iAnalogGainMin}, {-5, cap.iAnalogGainMin}, {100000, cap.iAnalogGainMax}};
  for (const auto &c : cases) {
    ASSERT_EQ(CameraSetAnalogGain(h, c.set), 0);
    ASSERT_EQ(CameraGetAnalogGain(h, &code), 0);
    EXPECT_EQ(code, c.expected) << c.set;
  }
  int32_t r = 0, g = 0, b = 0;
  ASSERT_EQ(CameraGetGain(h, &r, &g, &b), 0);
  EXPECT_EQ(r, 100);
  EXPECT_EQ(g, 100);
  EXPECT_EQ(b, 100);
  // Each channel is clamped on its own to 0 to 400: 150 is kept, -3 becomes 0 and 9999 becomes
  // 400, and one bad channel does not fail the call.
  ASSERT_EQ(CameraSetGain(h, 150, -3, 9999), 0);
  ASSERT_EQ(CameraGetGain(h, &r, &g, &b), 0);
  EXPECT_EQ(r, 150);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 400);
}

TEST_F(ParametersTest, CustomRegionIsAlignedAndKeptOnTheSensor) {
  const TbCameraHandle h = Open(kUsbColour);  // 1280 x 1024
  struct Case {
    // The first four numbers and the two bin masks are the request. The ex to eh values are the
    // region expected on the sensor, and out_w and out_h the image size after binning.
    int32_t x, y, w, hgt;
    uint32_t sum, avr;
    int32_t ex, ey, ew, eh, out_w, out_h;
  } const cases[] = {
      {100, 52, 320, 200, 0, 0, 100, 52, 320, 200, 320, 200},
      {103, 50, 321, 201, 0, 0, 100, 48, 320, 200, 320, 200},      // offsets to 4, sizes to 2
      {1200, 1000, 400, 300, 0, 0, 880, 724, 400, 300, 400, 300},  // pushed back onto the sensor
      {-8, -1, 5000, 5000, 0, 0, 0, 0, 1280, 1024, 1280, 1024},    // whole sensor at most
      {0, 0, 2, 0, 0, 0, 0, 0, 8, 8, 8, 8},                        // at least 8 x 8
      {0, 0, 1280, 1024, 1, 0, 0, 0, 1280, 1024, 640, 512},        // sum binning halves the output
      {0, 0, 640, 480, 0, 1, 0, 0, 640, 480, 320, 240},            // average binning too
      {0, 0, 600, 300, 0, 2, 0, 0, 600, 300, 200, 100},            // mask 2: a 3x mode
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.hgt);
    TbImageResolution res{};
    res.iIndex = kTbResolutionCustom;
    res.iHOffsetFOV = c.x;
    res.iVOffsetFOV = c.y;
    res.iWidthFOV = c.w;
    res.iHeightFOV = c.hgt;
    res.uBinSumMode = c.sum;
    res.uBinAverageMode = c.avr;
    // A non-zero zoom is sent on purpose, so that the 0 read back shows it was dropped and not
    // just left unset.
    res.iWidthZoomSw = 33;
    ASSERT_EQ(CameraSetImageResolution(h, &res), 0);
    TbImageResolution back{};
    ASSERT_EQ(CameraGetImageResolution(h, &back), 0);
    EXPECT_EQ(back.iIndex, kTbResolutionCustom);
    EXPECT_EQ(back.iHOffsetFOV, c.ex);
    EXPECT_EQ(back.iVOffsetFOV, c.ey);
    EXPECT_EQ(back.iWidthFOV, c.ew);
    EXPECT_EQ(back.iHeightFOV, c.eh);
    EXPECT_EQ(back.iWidth, c.out_w);
    EXPECT_EQ(back.iHeight, c.out_h);
    EXPECT_EQ(back.uBinSumMode, c.sum);
    EXPECT_EQ(back.uBinAverageMode, c.avr);
    EXPECT_EQ(back.iWidthZoomSw, 0);  // no software zoom on these cameras
  }
}

TEST_F(ParametersTest, PresetsSelectFixedResolutions) {
  const TbCameraHandle h = Open(kUsbColour);
  TbImageResolution back{};
  ASSERT_EQ(CameraGetImageResolution(h, &back), 0);
  EXPECT_EQ(back.iIndex, 0);  // full sensor after init
  EXPECT_EQ(back.iWidth, 1280);
  EXPECT_EQ(back.iHeight, 1024);
  // Presets 1 and 2 give the same output size, so only the index read back tells them apart.
  const struct { int32_t index, w, h; } cases[] = {{0, 1280, 1024}, {1, 640, 512}, {2, 640, 512}, {3, 320, 256}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    TbImageResolution preset{};
    preset.iIndex = c.index;
    preset.iHOffsetFOV = 999;  // ignored for a preset
    ASSERT_EQ(CameraSetImageResolution(h, &preset), 0);
    ASSERT_EQ(CameraGetImageResolution(h, &back), 0);
    EXPECT_EQ(back.iIndex, c.index);
    EXPECT_EQ(back.iWidth, c.w);
    EXPECT_EQ(back.iHeight, c.h);
    // An offset of 999 that was not ignored would fail here even for the narrowest preset: 999 +
    // 320 = 1319, which is more than 1280.
    EXPECT_LE(back.iHOffsetFOV + back.iWidthFOV, 1280);
    EXPECT_NE(back.acDescription[0], '\0');
  }
  TbImageResolution bad{};
  // The presets tested are 0 to 3, so 4 is the first index past them.
  bad.iIndex = 4;
  EXPECT_NE(CameraSetImageResolution(h, &bad), 0);
  EXPECT_NE(CameraSetImageResolution(h, nullptr), 0);
  ASSERT_EQ(CameraGetImageResolution(h, &back), 0);
  EXPECT_EQ(back.iIndex, 3);  // unchanged by the refused calls
  // The frame head reports the processed size.
  ASSERT_EQ(CameraSetRotate(h, 1), 0);
  // Without this, the grab below with timeout 0 would depend on whether a frame was already due.
  ASSERT_EQ(TbSimSetFault(kUsbColour, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  EXPECT_EQ(head.iWidth, 256);
  EXPECT_EQ(head.iHeight, 320);
  EXPECT_EQ(head.uBytes, 1280u * 1024u);  // the raw frame is the whole sensor
  CameraReleaseImageBuffer(h, raw);
}

// Set/Get pairs of plain integer settings: default, a value inside the range,
// and a value outside it (clamped).
struct IntSetting {
  const char *name;
  // The contrast types serve for every row, because all these setters and getters share one
  // signature. A setting with another signature would not compile here and needs a table of its
  // own.
  TbFn_CameraSetContrast set;
  TbFn_CameraGetContrast get;
  // initial is the value expected after opening, inside must read back unchanged, and outside must
  // be accepted but read back as clamped. For contrast, 500 reads back as 200.
  int32_t initial, inside, outside, clamped;
};

TEST_F(ParametersTest, IntegerSettingsReadBackAfterTheCameraRules) {
  const IntSetting cases[] = {
      {"contrast", CameraSetContrast, CameraGetContrast, 100, 150, 500, 200},
      {"gamma", CameraSetGamma, CameraGetGamma, 100, 220, -1, 0},
      {"ae state", CameraSetAeState, CameraGetAeState, 1, 0, 7, 1},
      {"ae target", CameraSetAeTarget, CameraGetAeTarget, 120, 90, 300, 255},
      {"frame speed", CameraSetFrameSpeed, CameraGetFrameSpeed, 0, 2, 9, 2},
      {"anti flick", CameraSetAntiFlick, CameraGetAntiFlick, 0, 1, 3, 1},
      {"light frequency", CameraSetLightFrequency, CameraGetLightFrequency, 0, 1, -2, 0},
      {"sharpness", CameraSetSharpness, CameraGetSharpness, 0, 50, 101, 100},
      {"noise filter", CameraSetNoiseFilter, CameraGetNoiseFilterState, 0, 1, 4, 1},
      {"rotate", CameraSetRotate, CameraGetRotate, 0, 2, 4, 3},
      {"monochrome", CameraSetMonochrome, CameraGetMonochrome, 0, 1, 2, 1},
      {"inverse", CameraSetInverse, CameraGetInverse, 0, 1, 2, 1},
      {"shutter type", CameraSetExtTrigShutterType, CameraGetExtTrigShutterType, 0, 1, 5, 1},
      {"strobe mode", CameraSetStrobeMode, CameraGetStrobeMode, 0, 1, 5, 1},
      {"strobe polarity", CameraSetStrobePolarity, CameraGetStrobePolarity, 0, 1, 5, 1},
      {"colour temperature", CameraSetPresetClrTemp, CameraGetPresetClrTemp, 0, 2, 99, 15},
      {"saturation", CameraSetSaturation, CameraGetSaturation, 100, 0, 201, 200},
  };
  const TbCameraHandle h = Open(kUsbColour);
  for (const IntSetting &c : cases) {
    SCOPED_TRACE(c.name);
    // No setting starts at -77, so a getter that reports success without writing its result is
    // caught.
    int32_t v = -77;
    ASSERT_EQ(c.get(h, &v), 0);
    EXPECT_EQ(v, c.initial);
    ASSERT_EQ(c.set(h, c.inside), 0);
    ASSERT_EQ(c.get(h, &v), 0);
    EXPECT_EQ(v, c.inside);
    ASSERT_EQ(c.set(h, c.outside), 0);
    ASSERT_EQ(c.get(h, &v), 0);
    EXPECT_EQ(v, c.clamped);
    EXPECT_NE(c.get(h, nullptr), 0);
  }
  EXPECT_EQ(CameraSetClrTempMode(h, 1), 0);
  // Settings start afresh at the next CameraInit.
  ASSERT_EQ(CameraUnInit(h), 0);
  open_.clear();
  const TbCameraHandle again = Open(kUsbColour);
  int32_t v = 0;
  ASSERT_EQ(CameraGetContrast(again, &v), 0);
  // The loop left contrast at its clamped value of 200, so reading 100 shows that the new open
  // restored the default.
  EXPECT_EQ(v, 100);
}

TEST_F(ParametersTest, TimesMirrorDenoiseAndTriggerModeAreStored) {
  const TbCameraHandle h = Open(kGigeMono);
  // These four settings take unsigned values and so cannot share the integer table above. The
  // strobe delay types fit all of them.
  const struct {
    TbFn_CameraSetStrobeDelayTime set;
    TbFn_CameraGetStrobeDelayTime get;
  } times[] = {{CameraSetExtTrigJitterTime, CameraGetExtTrigJitterTime},
               {CameraSetTriggerDelayTime, CameraGetTriggerDelayTime},
               {CameraSetStrobeDelayTime, CameraGetStrobeDelayTime},
               {CameraSetStrobePulseWidth, CameraGetStrobePulseWidth}};
  // Starting from 1 makes sure that the first 0 was really written by the getter.
  uint32_t us = 1;
  for (const auto &t : times) {
    ASSERT_EQ(t.get(h, &us), 0);
    EXPECT_EQ(us, 0u);
    ASSERT_EQ(t.set(h, 4321), 0);
    ASSERT_EQ(t.get(h, &us), 0);
    EXPECT_EQ(us, 4321u);
  }
  int32_t enable = -1;
  // The second argument selects the direction, and the 5 is stored as 1. Direction 0 must stay
  // off, since the two are kept separately, and directions other than 0 and 1 are refused.
  ASSERT_EQ(CameraSetMirror(h, 1, 5), 0);
  ASSERT_EQ(CameraGetMirror(h, 1, &enable), 0);
  EXPECT_EQ(enable, 1);
  ASSERT_EQ(CameraGetMirror(h, 0, &enable), 0);
  EXPECT_EQ(enable, 0);
  EXPECT_NE(CameraSetMirror(h, 2, 1), 0);
  EXPECT_NE(CameraGetMirror(h, -1, &enable), 0);

  float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  ASSERT_EQ(CameraSetDenoise3DParams(h, 1, 4, weights), 0);
  int32_t count = 0, supported = 0;
  // The getter takes no capacity for the weights, so the buffer must be large enough for any count
  // that can be stored. It has 16 slots, and the setter refuses 17.
  float back[16] = {};
  ASSERT_EQ(CameraGetDenoise3DParams(h, &enable, &count, &supported, back), 0);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(supported, 1);
  EXPECT_FLOAT_EQ(back[3], 0.4f);
  // Weights are optional: a null pointer with count 5 still stores the count. When reading, the
  // supported flag and the weights may be null as well, but the enable pointer may not.
  ASSERT_EQ(CameraSetDenoise3DParams(h, 1, 5, nullptr), 0);
  ASSERT_EQ(CameraGetDenoise3DParams(h, &enable, &count, nullptr, nullptr), 0);
  EXPECT_EQ(count, 5);
  EXPECT_NE(CameraSetDenoise3DParams(h, 1, 17, nullptr), 0);
  EXPECT_NE(CameraGetDenoise3DParams(h, nullptr, &count, nullptr, nullptr), 0);

  int32_t mode = -1;
  ASSERT_EQ(CameraGetTriggerMode(h, &mode), 0);
  EXPECT_EQ(mode, 0);
  ASSERT_EQ(CameraSetTriggerMode(h, 2), 0);
  ASSERT_EQ(CameraGetTriggerMode(h, &mode), 0);
  EXPECT_EQ(mode, 2);
  // A trigger mode outside 0 to 2 is refused, not clamped as the plain integer settings are.
  EXPECT_NE(CameraSetTriggerMode(h, 3), 0);
  EXPECT_NE(CameraSetTriggerMode(h, -1), 0);
}

TEST_F(ParametersTest, IoLinesAndSettingPage) {
  const TbCameraHandle h = Open(kUsbColour);
  // Starting from 9 shows that the 0 was written by the call.
  uint32_t state = 9;
  ASSERT_EQ(CameraGetIOState(h, 1, &state), 0);
  EXPECT_EQ(state, 0u);
  ASSERT_EQ(TbSimSetInputLine(kUsbColour, 1, 1), 0);
  ASSERT_EQ(CameraGetIOState(h, 1, &state), 0);
  EXPECT_EQ(state, 1u);
  ASSERT_EQ(CameraGetIOState(h, 0, &state), 0);
  EXPECT_EQ(state, 0u);
  // Lines run from 0 to 3, so 4 is the first one refused, by the control API and the SDK call
  // alike.
  EXPECT_NE(TbSimSetInputLine(kUsbColour, 4, 1), 0);
  EXPECT_NE(TbSimSetInputLine(9, 0, 1), 0);
  EXPECT_NE(CameraGetIOState(h, 4, &state), 0);
  EXPECT_NE(CameraGetIOState(h, 0, nullptr), 0);

  TbSimIoLine line{};
  ASSERT_EQ(TbSimGetIoLine(kUsbColour, 1, &line), 0);
  EXPECT_EQ(line.input_state, 1u);
  EXPECT_EQ(line.pwm_cycle, 1000u);
  EXPECT_EQ(line.pwm_duty, 50u);
  EXPECT_EQ(CameraSetIOState(h, 3, 1), 0);
  EXPECT_NE(CameraSetIOState(h, 4, 1), 0);
  ASSERT_EQ(TbSimGetIoLine(kUsbColour, 3, &line), 0);
  EXPECT_EQ(line.output_state, 1u);
  EXPECT_EQ(CameraSetInPutIOMode(h, 0, 2), 0);
  ASSERT_EQ(TbSimGetIoLine(kUsbColour, 0, &line), 0);
  EXPECT_EQ(line.input_mode, 2);
  // The mode goes back to 0 before 3 is tried, so the 0 read afterwards shows that the refused
  // call stored nothing.
  EXPECT_EQ(CameraSetInPutIOMode(h, 0, 0), 0);
  EXPECT_NE(CameraSetInPutIOMode(h, 0, 3), 0);
  ASSERT_EQ(TbSimGetIoLine(kUsbColour, 0, &line), 0);
  EXPECT_EQ(line.input_mode, 0);
  // The accepted output modes tested are not a continuous range: 2 lies between 1 and 3 and is
  // refused below, so a plain limit check would not be enough.
  for (int32_t mode : {1, 3, 4}) {
    EXPECT_EQ(CameraSetOutPutIOMode(h, 1, mode), 0);
    ASSERT_EQ(TbSimGetIoLine(kUsbColour, 1, &line), 0);
    EXPECT_EQ(line.output_mode, mode);
  }
  EXPECT_NE(CameraSetOutPutIOMode(h, 1, 2), 0);
  EXPECT_EQ(CameraSetOutPutPWM(h, 0, 2000, 30), 0);
  // The refused call uses the same cycle and duty as the valid one, so only the line number -1 can
  // be the cause.
  EXPECT_NE(CameraSetOutPutPWM(h, -1, 2000, 30), 0);
  ASSERT_EQ(TbSimGetIoLine(kUsbColour, 0, &line), 0);
  EXPECT_EQ(line.pwm_cycle, 2000u);
  EXPECT_EQ(line.pwm_duty, 30u);
  EXPECT_NE(TbSimGetIoLine(kUsbColour, 4, &line), 0);
  EXPECT_NE(TbSimGetIoLine(7, 0, &line), 0);

  EXPECT_EQ(TbSimSettingPageRequests(kUsbColour), 0);
  // Creating the page does not count as a request. The counter goes up only when the page is
  // shown, so it reads 1 after both calls.
  ASSERT_EQ(CameraCreateSettingPage(h, nullptr, "[cam]Camera Settings", nullptr, nullptr, 0), 0);
  ASSERT_EQ(CameraShowSettingPage(h, 1), 0);
  EXPECT_EQ(TbSimSettingPageRequests(kUsbColour), 1);
  ASSERT_EQ(CameraShowSettingPage(h, 0), 0);  // hiding is no request
  EXPECT_EQ(TbSimSettingPageRequests(kUsbColour), 1);
}

}  // namespace
}  // namespace simtest
