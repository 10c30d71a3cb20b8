// The expected catalogue, typed by hand from the interface's published
// parameter tables and not derived from the module or from
// docs/parameters.md (which the module generates): the three name lists in
// host order, and every parameter's type, list, description, value list and
// range. From these rows come the expected answers of every "_description",
// "_values" and "_range" query and the queries no table answers.
//
// Records are written as in AnswerRecords.h: "i:1" an integer, "r:0.1" a
// real, "s:text" a string. The description of resolution_mod holds the two
// GBK bytes A3 AC (a full-width comma), as the module answers it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AnswerRecords.h"

namespace paramstest {

struct CatalogueCase {
  std::string query;
  std::vector<std::string> answer;  // rendered as in AnswerRecords.h
};

struct ParamRow {
  const char *name;
  const char *type;                 // "integer", "real" or "string"
  char list;                        // 'W' write-only, 'R' read-only, 'H' the host's own, ' ' the general list only
  const char *description;          // null: not answered
  std::vector<std::string> values;  // the "_values" answer; empty: not answered
  std::vector<std::string> range;   // minimum, maximum, step, default; empty: not answered
};

// clang-format off

// g_ParamsList, 54 names in this order.
inline const std::vector<std::string> kParamsListOrder = {
    "camera_play", "software_trig", "camera_pause", "grab_timeout", "show_camera_settings", "shutter",
    "contrast", "gamma", "exposure_mode", "auto_exposure_target", "frame_speed", "anti_flick",
    "horizontal_mirror_enable", "vertical_mirror_enable", "sharpness", "noise_reduction_2d", "noise_reduction_3d",
    "rotate", "monochrome_enable", "inverse_enable", "resolution", "resolution_mod", "offsetX", "offsetY", "width",
    "height", "trigger_mode", "trigger_level_jitter_time", "trigger_delay_time", "trigger_shutter_mode",
    "strobe_mode", "strobe_polarity", "strobe_delay_time", "strobe_pulse_width", "color_temperature", "red_gain",
    "green_gain", "blue_gain", "saturation", "gain", "color_space", "In0Mod", "Out0Mod", "Out1Mod", "GPI0", "GPI1",
    "GPO0", "GPO1", "GPO2", "GPO3", "PWMOut0Cycle", "PWMOut0Duty", "PWMOut1Cycle", "PWMOut1Duty",
};
inline const std::vector<std::string> kWriteOnlyListOrder = {"camera_play", "camera_pause", "show_camera_settings",
                                                             "software_trig"};
inline const std::vector<std::string> kReadOnlyListOrder = {"GPI0", "GPI1"};

inline const std::vector<std::string> kEnableDisable = {"s:enable", "s:disable"};

// The parameter table, in its own order.
inline const std::vector<ParamRow> kParamRows = {
    {"camera_play", "integer", 'W', "Resume or start the video", {"i:1"}, {}},
    {"software_trig", "integer", 'W',
     "When camera is set in software trigger mode ,call this to make a software trigger,the camera will output a "
     "frame in each software trigger", {"i:1"}, {}},
    {"camera_pause", "integer", 'W', "Pause the video", {"i:1"}, {}},
    {"show_camera_settings", "integer", 'W', "show the settings window of the camera", {"i:1"}, {}},
    {"grab_timeout", "integer", ' ', "Specifies the desired timeout for aborting a pending grab in milliseconds", {},
     {"i:1", "i:32767", "i:1", "i:1000"}},
    {"shutter", "integer", ' ', "The exposure time of the camera ,the unit is us", {},
     {"i:1", "i:5000000", "i:100", "i:100000"}},
    {"contrast", "integer", ' ', "The contrast of the camera", {}, {"i:1", "i:200", "i:1", "i:100"}},
    {"gamma", "integer", ' ', "The gamma of the camera", {}, {"i:1", "i:1000", "i:1", "i:100"}},
    {"exposure_mode", "integer", ' ', "The exposure mode of the camera, 0:manual  1:auto", {},
     {"i:0", "i:1", "i:1", "i:1"}},
    {"auto_exposure_target", "integer", ' ', "Automatic exposure target brightness", {},
     {"i:40", "i:160", "i:1", "i:120"}},
    {"frame_speed", "integer", ' ', "The frame speed of the camera,0 means lowest,2 means highest", {},
     {"i:0", "i:2", "i:1", "i:0"}},
    {"anti_flick", "integer", ' ',
     "The anti-flick mode of the camera,0 means not enable anti-flick,1 means 50hz anti-flick,2 means 60 hz "
     "anti-flick", {}, {"i:0", "i:2", "i:1", "i:0"}},
    {"horizontal_mirror_enable", "string", ' ', "Camera's horizontal mirroring enable status", kEnableDisable, {}},
    {"vertical_mirror_enable", "string", ' ', "Camera's vertical mirroring enabled state", kEnableDisable, {}},
    {"sharpness", "integer", ' ', "The sharpness of the camera", {}, {"i:0", "i:100", "i:1", "i:0"}},
    {"noise_reduction_2d", "string", ' ', "2d noise reduction status of the camera", kEnableDisable, {}},
    {"noise_reduction_3d", "string", ' ', "3d noise reduction parameters of the camera",
     {"s:disable", "s:2", "s:3", "s:4", "s:5", "s:6", "s:7", "s:8"}, {}},
    {"rotate", "string", ' ', "Camera rotation parameters", {"s:disable", "s:90", "s:180", "s:270"}, {}},
    {"monochrome_enable", "string", ' ', "The camera's mono mode enable status", kEnableDisable, {}},
    {"inverse_enable", "string", ' ', "Camera negative mode enable status", kEnableDisable, {}},
    {"resolution", "integer", ' ', "The resolution index of the camera, The 255 is ROI other preset", {},
     {"i:0", "i:255", "i:1", "i:0"}},
    {"resolution_mod", "string", ' ',
     "'Normal' full pixels" "\xA3\xAC" "'BINSUM2X' sum2x2 pixels, 'BINAVR2X' average2x2 pixels",
     {"s:Normal", "s:BINSUM2X", "s:BINAVR2X", "s:Unknown"}, {}},
    {"offsetX", "integer", ' ', "Image Offset Column", {}, {"i:0", "i:16384", "i:1", "i:0"}},
    {"offsetY", "integer", ' ', "Image Offset Row", {}, {"i:0", "i:16384", "i:1", "i:0"}},
    {"width", "integer", ' ', "Image width", {}, {"i:1", "i:16384", "i:1", "i:640"}},
    {"height", "integer", ' ', "Image height", {}, {"i:1", "i:16384", "i:1", "i:480"}},
    {"trigger_mode", "integer", ' ',
     "The trig mode of the camra,0 means continuas mode,1 means software trigger mode ,2 means hardware trigmode", {},
     {"i:0", "i:2", "i:1", "i:0"}},
    {"trigger_level_jitter_time", "integer", ' ', "The trig jitter time of the camra, in microseconds", {},
     {"i:0", "i:10000000", "i:1", "i:0"}},
    {"trigger_delay_time", "integer", ' ', "The trig delay time of the camra, in microseconds", {},
     {"i:0", "i:10000000", "i:1", "i:0"}},
    {"trigger_shutter_mode", "string", ' ', "The shutter mode of the camra", {"s:STANDARD", "s:GRR"}, {}},
    {"strobe_mode", "string", ' ', "The strobe mode of the camra", {"s:AUTO", "s:MANUAL"}, {}},
    {"strobe_polarity", "string", ' ', "The strobe polarity of the camra", {"s:LowLevel", "s:HighLevel"}, {}},
    {"strobe_delay_time", "integer", ' ', "The strobe delay time of the camra, in microseconds", {},
     {"i:0", "i:10000000", "i:1", "i:50"}},
    {"strobe_pulse_width", "integer", ' ', "The strobe width of the camra, in microseconds", {},
     {"i:0", "i:10000000", "i:1", "i:10"}},
    {"color_temperature", "integer", ' ', "The color temperature of the camera", {}, {"i:0", "i:3", "i:1", "i:2"}},
    {"red_gain", "real", ' ', "Red channel gain of the camera", {}, {"r:0.1", "r:4.0", "r:0.1", "r:1.0"}},
    {"green_gain", "real", ' ', "Green channel gain of the camera", {}, {"r:0.1", "r:4.0", "r:0.1", "r:1.0"}},
    {"blue_gain", "real", ' ', "Blue channel gain of the camera", {}, {"r:0.1", "r:4.0", "r:0.1", "r:1.0"}},
    {"saturation", "integer", ' ', "Saturation of the camera", {}, {"i:0", "i:200", "i:1", "i:100"}},
    {"gain", "real", ' ', "Analog gain of the camera", {}, {"r:1.0", "r:15.0", "r:0.1", "r:1.0"}},
    {"color_space", "string", ' ', "The color format of the image", {"s:BGR24", "s:Gray"}, {}},
    {"In0Mod", "string", ' ', nullptr, {"s:GPInput", "s:TriggerInput"}, {}},
    {"Out0Mod", "string", ' ', nullptr, {"s:GPOutput", "s:StrobeOutput", "s:PWMOutput"}, {}},
    {"Out1Mod", "string", ' ', nullptr, {"s:GPOutput", "s:PWMOutput"}, {}},
    {"GPI0", "integer", 'R', nullptr, {}, {}},
    {"GPI1", "integer", 'R', nullptr, {}, {}},
    {"GPO0", "integer", ' ', nullptr, {}, {}},
    {"GPO1", "integer", ' ', nullptr, {}, {}},
    {"GPO2", "integer", ' ', nullptr, {}, {}},
    {"GPO3", "integer", ' ', nullptr, {}, {}},
    {"PWMOut0Cycle", "integer", ' ', nullptr, {}, {}},
    {"PWMOut1Cycle", "integer", ' ', nullptr, {}, {}},
    {"PWMOut0Duty", "integer", ' ', nullptr, {}, {"i:1", "i:99", "i:1", "i:50"}},
    {"PWMOut1Duty", "integer", ' ', nullptr, {}, {"i:1", "i:99", "i:1", "i:50"}},
    // The host's own generic parameter, in no list, with catalogue entries of its own.
    {"bits_per_channel", "integer", 'H', "Specifies the desired bits per channel in the HALCON image",
     {"i:8", "i:10", "i:12"}, {}},
};

// clang-format on

// Queries no catalogue table answers besides the dashes of the table:
// suffixes in other cases (the suffix test is case-sensitive) and malformed
// names.
inline const std::vector<std::string> kFurtherUnansweredQueries = {
    "shutter_RANGE",
    "shutter_Range",
    "rotate_VALUES",
    "gain_DESCRIPTION",
    "_range",
    "_values",
    "_description",
    "range",
    "shutter",
    "shutter_range ",
    " shutter_range",
    "shutter_range_range",
    "shutterrange",
    "no_such_parameter_description",
    "",
};

struct ExpectedCatalogue {
  std::vector<CatalogueCase> descriptions, values, ranges;
  std::vector<std::string> unanswered;  // NAME_suffix queries the table leaves empty
};

// The answers the rows give, reals in the rendering of Render.
inline ExpectedCatalogue ExpectedAnswers() {
  ExpectedCatalogue expected;
  for (const ParamRow &row : kParamRows) {
    const std::string name = row.name;
    if (row.description != nullptr)
      expected.descriptions.push_back({name + "_description", {std::string("s:") + row.description}});
    else
      expected.unanswered.push_back(name + "_description");
    if (!row.values.empty())
      expected.values.push_back({name + "_values", Normalise(row.values)});
    else
      expected.unanswered.push_back(name + "_values");
    if (!row.range.empty())
      expected.ranges.push_back({name + "_range", Normalise(row.range)});
    else
      expected.unanswered.push_back(name + "_range");
  }
  return expected;
}

inline const ExpectedCatalogue &Expected() {
  static const ExpectedCatalogue expected = ExpectedAnswers();
  return expected;
}

}  // namespace paramstest
