// Expected answers of every catalogue query, as rendered records: "i:8" an
// integer, "r:0.1" a real, "s:text" a string. Shared by the catalogue's unit
// test and the tests through the module.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/HalconTypes.h"

namespace paramstest {

// Pairs a query with the records expected for it, in answer order. The tables below are lists of
// such pairs: a test passes the query to the catalogue, turns the answer into text with Render and
// compares the two lists, so a wrong type, value, count or order shows up as a plain text
// difference. Expected reals are written in short form and have to go through Normalise before the
// comparison.
struct CatalogueCase {
  const char *query;
  std::vector<std::string> answer;
};

// Seventeen significant digits are enough to tell any two different doubles apart, so equal texts
// mean equal values. 0.1 becomes "r:0.10000000000000001" and 4.0 becomes "r:4".
inline std::string RenderReal(double value) {
  // The longest text is the two-character prefix, a sign, 17 digits, a point, an exponent such as
  // "e-308" and the terminator: 27 bytes, well within 40.
  char text[40];
  std::snprintf(text, sizeof(text), "r:%.17g", value);
  return text;
}

// One answer record, rendered; reals exactly (17 digits).
inline std::string Render(const Hcpar &par) {
  // The type tag decides which member of the value is read. It also sets the prefix, so an integer
  // 1 ("i:1") never equals a real 1.0 ("r:1").
  switch (par.type) {
    case LONG_PAR:
      return "i:" + std::to_string(par.par.l);
    case DOUBLE_PAR:
      return RenderReal(par.par.d);
    case STRING_PAR:
      // Building a std::string from a null pointer is undefined, so null gets a text of its own. A
      // real string "<null>" would render the same.
      return par.par.s == nullptr ? std::string("s:<null>") : "s:" + std::string(par.par.s);
    default:
      // An unexpected tag is shown by its number. The "?:" prefix matches no expected record in
      // these tables, so the comparison fails and names the tag.
      return "?:" + std::to_string(par.type);
  }
}

// An expected record in the rendering of Render ("r:4.0" becomes the 17-digit form).
inline std::string Normalise(const std::string &expected) {
  // Comparing the first two characters is also fine for an empty or one-character text, which
  // simply does not match. "r:4.0" is parsed to 4.0 and printed again as "r:4", the same path a
  // real in an answer takes.
  if (expected.compare(0, 2, "r:") == 0) return RenderReal(std::strtod(expected.c_str() + 2, nullptr));
  // Integers and strings stay as written, so an expected integer needs its plain decimal form:
  // "i:08" would not match "i:8".
  return expected;
}

// Order and length are kept, so the result can be compared directly with a rendered answer. Lists
// without reals come out unchanged.
inline std::vector<std::string> Normalise(const std::vector<std::string> &expected) {
  std::vector<std::string> out;
  for (const std::string &item : expected) out.push_back(Normalise(item));
  return out;
}

// Exactly count records are read, so the caller must pass a count that fits its array. With a
// count of zero or less nothing is read and the list is empty.
inline std::vector<std::string> Render(const Hcpar *values, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(Render(values[i]));
  return out;
}

// clang-format off
inline const std::vector<CatalogueCase> kDescriptionCases = {
    {"bits_per_channel_description", {"s:Specifies the desired bits per channel in the HALCON image"}},
    {"camera_play_description", {"s:Resume or start the video"}},
    {"software_trig_description", {"s:When camera is set in software trigger mode ,call this to make a software trigger,the camera will output a frame in each software trigger"}},
    {"camera_pause_description", {"s:Pause the video"}},
    {"grab_timeout_description", {"s:Specifies the desired timeout for aborting a pending grab in milliseconds"}},
    {"show_camera_settings_description", {"s:show the settings window of the camera"}},
    {"shutter_description", {"s:The exposure time of the camera ,the unit is us"}},
    {"contrast_description", {"s:The contrast of the camera"}},
    {"gamma_description", {"s:The gamma of the camera"}},
    {"exposure_mode_description", {"s:The exposure mode of the camera, 0:manual  1:auto"}},
    {"auto_exposure_target_description", {"s:Automatic exposure target brightness"}},
    {"frame_speed_description", {"s:The frame speed of the camera,0 means lowest,2 means highest"}},
    {"anti_flick_description", {"s:The anti-flick mode of the camera,0 means not enable anti-flick,1 means 50hz anti-flick,2 means 60 hz anti-flick"}},
    {"horizontal_mirror_enable_description", {"s:Camera's horizontal mirroring enable status"}},
    {"vertical_mirror_enable_description", {"s:Camera's vertical mirroring enabled state"}},
    {"sharpness_description", {"s:The sharpness of the camera"}},
    {"noise_reduction_2d_description", {"s:2d noise reduction status of the camera"}},
    {"noise_reduction_3d_description", {"s:3d noise reduction parameters of the camera"}},
    {"rotate_description", {"s:Camera rotation parameters"}},
    {"monochrome_enable_description", {"s:The camera's mono mode enable status"}},
    {"inverse_enable_description", {"s:Camera negative mode enable status"}},
    {"resolution_description", {"s:The resolution index of the camera, The 255 is ROI other preset"}},
    {"resolution_mod_description", {"s:'Normal' full pixels" "\xA3\xAC" "'BINSUM2X' sum2x2 pixels, 'BINAVR2X' average2x2 pixels"}},
    {"offsetX_description", {"s:Image Offset Column"}},
    {"offsetY_description", {"s:Image Offset Row"}},
    {"width_description", {"s:Image width"}},
    {"height_description", {"s:Image height"}},
    {"trigger_mode_description", {"s:The trig mode of the camra,0 means continuas mode,1 means software trigger mode ,2 means hardware trigmode"}},
    {"trigger_level_jitter_time_description", {"s:The trig jitter time of the camra, in microseconds"}},
    {"trigger_delay_time_description", {"s:The trig delay time of the camra, in microseconds"}},
    {"trigger_shutter_mode_description", {"s:The shutter mode of the camra"}},
    {"strobe_mode_description", {"s:The strobe mode of the camra"}},
    {"strobe_polarity_description", {"s:The strobe polarity of the camra"}},
    {"strobe_delay_time_description", {"s:The strobe delay time of the camra, in microseconds"}},
    {"strobe_pulse_width_description", {"s:The strobe width of the camra, in microseconds"}},
    {"color_temperature_description", {"s:The color temperature of the camera"}},
    {"red_gain_description", {"s:Red channel gain of the camera"}},
    {"green_gain_description", {"s:Green channel gain of the camera"}},
    {"blue_gain_description", {"s:Blue channel gain of the camera"}},
    {"saturation_description", {"s:Saturation of the camera"}},
    {"gain_description", {"s:Analog gain of the camera"}},
    {"color_space_description", {"s:The color format of the image"}},
};
// The order of the records is part of the expectation. Choices that look like numbers can still be
// strings: rotate answers "s:90", whereas bits_per_channel answers the integer "i:8". The
// noise_reduction_3d list goes from "disable" straight to "2", so it has eight records.
// bits_per_channel has answers here although kExpectedParamsList does not name it. As an inline
// variable the table is one object, however many test sources include this header.
inline const std::vector<CatalogueCase> kValuesCases = {
    {"bits_per_channel_values", {"i:8", "i:10", "i:12"}},
    {"camera_play_values", {"i:1"}},
    {"software_trig_values", {"i:1"}},
    {"camera_pause_values", {"i:1"}},
    {"show_camera_settings_values", {"i:1"}},
    {"horizontal_mirror_enable_values", {"s:enable", "s:disable"}},
    {"vertical_mirror_enable_values", {"s:enable", "s:disable"}},
    {"noise_reduction_2d_values", {"s:enable", "s:disable"}},
    {"noise_reduction_3d_values", {"s:disable", "s:2", "s:3", "s:4", "s:5", "s:6", "s:7", "s:8"}},
    {"rotate_values", {"s:disable", "s:90", "s:180", "s:270"}},
    {"monochrome_enable_values", {"s:enable", "s:disable"}},
    {"inverse_enable_values", {"s:enable", "s:disable"}},
    {"resolution_mod_values", {"s:Normal", "s:BINSUM2X", "s:BINAVR2X", "s:Unknown"}},
    {"trigger_shutter_mode_values", {"s:STANDARD", "s:GRR"}},
    {"strobe_mode_values", {"s:AUTO", "s:MANUAL"}},
    {"strobe_polarity_values", {"s:LowLevel", "s:HighLevel"}},
    {"color_space_values", {"s:BGR24", "s:Gray"}},
    {"In0Mod_values", {"s:GPInput", "s:TriggerInput"}},
    {"Out0Mod_values", {"s:GPOutput", "s:StrobeOutput", "s:PWMOutput"}},
    {"Out1Mod_values", {"s:GPOutput", "s:PWMOutput"}},
};
// Each answer has four records: minimum, maximum, step and default. For shutter these are 1,
// 5000000, 100 and 100000; the default is not a whole number of steps above the minimum, so the
// step must not be read as a grid that starts there. The four gain rows and their neighbours
// differ in type: red, green, blue and gain are reals, while saturation is an integer. The reals
// need Normalise, since "r:4.0" as written here never equals the rendered "r:4".
inline const std::vector<CatalogueCase> kRangeCases = {
    {"grab_timeout_range", {"i:1", "i:32767", "i:1", "i:1000"}},
    {"shutter_range", {"i:1", "i:5000000", "i:100", "i:100000"}},
    {"contrast_range", {"i:1", "i:200", "i:1", "i:100"}},
    {"gamma_range", {"i:1", "i:1000", "i:1", "i:100"}},
    {"exposure_mode_range", {"i:0", "i:1", "i:1", "i:1"}},
    {"auto_exposure_target_range", {"i:40", "i:160", "i:1", "i:120"}},
    {"frame_speed_range", {"i:0", "i:2", "i:1", "i:0"}},
    {"anti_flick_range", {"i:0", "i:2", "i:1", "i:0"}},
    {"sharpness_range", {"i:0", "i:100", "i:1", "i:0"}},
    {"resolution_range", {"i:0", "i:255", "i:1", "i:0"}},
    {"offsetX_range", {"i:0", "i:16384", "i:1", "i:0"}},
    {"offsetY_range", {"i:0", "i:16384", "i:1", "i:0"}},
    {"width_range", {"i:1", "i:16384", "i:1", "i:640"}},
    {"height_range", {"i:1", "i:16384", "i:1", "i:480"}},
    {"trigger_mode_range", {"i:0", "i:2", "i:1", "i:0"}},
    {"trigger_level_jitter_time_range", {"i:0", "i:10000000", "i:1", "i:0"}},
    {"trigger_delay_time_range", {"i:0", "i:10000000", "i:1", "i:0"}},
    {"strobe_delay_time_range", {"i:0", "i:10000000", "i:1", "i:50"}},
    {"strobe_pulse_width_range", {"i:0", "i:10000000", "i:1", "i:10"}},
    {"color_temperature_range", {"i:0", "i:3", "i:1", "i:2"}},
    {"red_gain_range", {"r:0.1", "r:4.0", "r:0.1", "r:1.0"}},
    {"green_gain_range", {"r:0.1", "r:4.0", "r:0.1", "r:1.0"}},
    {"blue_gain_range", {"r:0.1", "r:4.0", "r:0.1", "r:1.0"}},
    {"saturation_range", {"i:0", "i:200", "i:1", "i:100"}},
    {"gain_range", {"r:1.0", "r:15.0", "r:0.1", "r:1.0"}},
    {"PWMOut0Duty_range", {"i:1", "i:99", "i:1", "i:50"}},
    {"PWMOut1Duty_range", {"i:1", "i:99", "i:1", "i:50"}},
};
// Queries no catalogue table answers.
inline const std::vector<const char *> kUnansweredQueries = {
    "GPI0_range", "GPI1_values", "GPO1_values", "GPO3_range", "PWMOut0Cycle_range", "PWMOut1Cycle_range",
    "In0Mod_description", "Out1Mod_range", "bits_per_channel_range", "camera_play_range",
    "PWMOut0Duty_values", "shutter_values", "rotate_range",
    "shutter_RANGE", "shutter_Range", "rotate_VALUES", "gain_DESCRIPTION",  // the suffix is case-sensitive
    "_range", "_values", "_description", "range", "shutter", "shutter_range ", " shutter_range",
    "shutter_range_range", "shutterrange", "no_such_parameter_description", "",
};
// clang-format on

// The name lists, in the order the host receives them.
inline const std::vector<std::string> kExpectedParamsList = {
    "camera_play",
    "software_trig",
    "camera_pause",
    "grab_timeout",
    "show_camera_settings",
    "shutter",
    "contrast",
    "gamma",
    "exposure_mode",
    "auto_exposure_target",
    "frame_speed",
    "anti_flick",
    "horizontal_mirror_enable",
    "vertical_mirror_enable",
    "sharpness",
    "noise_reduction_2d",
    "noise_reduction_3d",
    "rotate",
    "monochrome_enable",
    "inverse_enable",
    "resolution",
    "resolution_mod",
    "offsetX",
    "offsetY",
    "width",
    "height",
    "trigger_mode",
    "trigger_level_jitter_time",
    "trigger_delay_time",
    "trigger_shutter_mode",
    "strobe_mode",
    "strobe_polarity",
    "strobe_delay_time",
    "strobe_pulse_width",
    "color_temperature",
    "red_gain",
    "green_gain",
    "blue_gain",
    "saturation",
    "gain",
    "color_space",
    "In0Mod",
    "Out0Mod",
    "Out1Mod",
    "GPI0",
    "GPI1",
    "GPO0",
    "GPO1",
    "GPO2",
    "GPO3",
    "PWMOut0Cycle",
    "PWMOut0Duty",
    "PWMOut1Cycle",
    "PWMOut1Duty",
};
// This order is not that of kExpectedParamsList, where software_trig comes before camera_pause. A
// comparison that does not care about the order has to sort both sides.
inline const std::vector<std::string> kExpectedWriteOnlyList = {"camera_play", "camera_pause", "show_camera_settings",
                                                                "software_trig"};
// Both names also appear in kExpectedParamsList, as do the four write-only ones, so these two
// lists mark entries of the full list and do not add to it.
inline const std::vector<std::string> kExpectedReadOnlyList = {"GPI0", "GPI1"};

}  // namespace paramstest
