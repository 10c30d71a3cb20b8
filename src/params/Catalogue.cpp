/*
 * Answers the host's "_range", "_values" and "_description" queries from one constant table of
 * rows. AnswerCatalogueQuery picks a look-up by the query's suffix, and the look-up scans for the
 * row whose name plus suffix equals the query, then fills the caller's records through the Put
 * functions. The name lists and the value-list order repeat the row names by hand, so two static
 * assertions compare them with the rows while compiling. Nothing here changes at run time, so the
 * look-ups share no mutable state and need no order of calls.
 */
#include "params/Catalogue.h"

#include "halcon/HostErrors.h"
#include "params/Answer.h"
#include "params/Choices.h"
#include "params/ColorSpaces.h"
#include "params/Defaults.h"
#include "params/TextCompare.h"

namespace tb::params {
namespace {

// Takes the length from the array type, so a list's count follows its array when a text is added
// or removed. Only the array's address is kept, so the array must have static storage.
template <size_t N>
constexpr ValueList Texts(const char *const (&texts)[N]) {
  return ValueList{static_cast<int32_t>(N), texts, nullptr};
}
template <size_t N>
constexpr ValueList Numbers(const int64_t (&numbers)[N]) {
  // Leaves the texts pointer null, which is how LookUpValues knows to answer integers instead of
  // strings.
  return ValueList{static_cast<int32_t>(N), nullptr, numbers};
}
// A count of zero marks a row without a value list. ValuesOrderCoversRows refuses such a row in
// kValuesOrder, so its "_values" query ends in kErrUnknownParam.
constexpr ValueList kNoValues{0, nullptr, nullptr};

// Integer limits are stored as doubles so that both kinds of range share one record. Whole numbers
// up to 2^53 survive this exactly, and the largest limit in the table is 10000000, so
// PutRangeValue gets the same integers back.
constexpr Range IntRange(int64_t minimum, int64_t maximum, int64_t step, int64_t fallback) {
  return Range{Range::kInteger, static_cast<double>(minimum), static_cast<double>(maximum), static_cast<double>(step),
               static_cast<double>(fallback)};
}
// The kind makes all four answers go out as reals, even whole ones: the minimum 1.0 of "gain" is
// answered as a DOUBLE_PAR.
constexpr Range RealRange(double minimum, double maximum, double step, double fallback) {
  return Range{Range::kReal, minimum, maximum, step, fallback};
}
// The kind kNone, not the zeros, says there is no range. LookUpRange skips these rows, so the
// zeros are never answered.
constexpr Range kNoRange{Range::kNone, 0.0, 0.0, 0.0, 0.0};

// A write-only parameter's one value: the value written to trigger it.
constexpr int64_t kTriggerValue[] = {1};

// The two bytes A3 AC are a full-width comma in the GBK code page; the text is
// answered as these bytes, whatever the host's code page.
constexpr const char *kResolutionModDescription =
    "'Normal' full pixels"
    "\xA3\xAC"
    "'BINSUM2X' sum2x2 pixels, 'BINAVR2X' average2x2 pixels";

namespace D = defaults;
using L = ParamList;

}  // namespace

// The position is the meaning here: "180" at index 2 is rotation code 2. Reordering the texts
// would change which code each stands for, not just the order of the "rotate_values" answer.
constexpr const char *kRotationList[kNumRotations] = {"disable", "90", "180", "270"};
// Entry 3 is "4", so four frames sit at index 3. With eight entries this list exactly fills
// kMaxCatalogueAnswer; a longer one needs that limit and the callers' buffers raised too, or
// ValuesOrderCoversRows fails.
constexpr const char *kNoise3DList[kNumNoise3DSteps] = {"disable", "2", "3", "4", "5", "6", "7", "8"};

// clang-format off
constexpr CatalogueEntry kCatalogue[kCatalogueSize] = {
  // name, list, description, values, range
  {"bits_per_channel", L::kHostGeneric,
   "Specifies the desired bits per channel in the HALCON image", Numbers(kOfferedBitsPerChannel), kNoRange},
  {"camera_play", L::kWriteOnly, "Resume or start the video", Numbers(kTriggerValue), kNoRange},
  {"software_trig", L::kWriteOnly,
   "When camera is set in software trigger mode ,call this to make a software trigger,the camera will output a "
   "frame in each software trigger", Numbers(kTriggerValue), kNoRange},
  {"camera_pause", L::kWriteOnly, "Pause the video", Numbers(kTriggerValue), kNoRange},
  {"grab_timeout", L::kGeneral,
   "Specifies the desired timeout for aborting a pending grab in milliseconds", kNoValues,
   IntRange(1, 32767, 1, D::kGrabTimeoutMs)},
  {"show_camera_settings", L::kWriteOnly, "show the settings window of the camera",
   Numbers(kTriggerValue), kNoRange},
  {"shutter", L::kGeneral, "The exposure time of the camera ,the unit is us", kNoValues,
   IntRange(1, 5000000, 100, D::kShutterRangeDefault)},
  {"contrast", L::kGeneral, "The contrast of the camera", kNoValues, IntRange(1, 200, 1, D::kContrast)},
  {"gamma", L::kGeneral, "The gamma of the camera", kNoValues, IntRange(1, 1000, 1, D::kGamma)},
  {"exposure_mode", L::kGeneral, "The exposure mode of the camera, 0:manual  1:auto", kNoValues,
   IntRange(0, 1, 1, D::kExposureMode)},
  {"auto_exposure_target", L::kGeneral, "Automatic exposure target brightness", kNoValues,
   IntRange(40, 160, 1, D::kAutoExposureTargetRangeDefault)},
  {"frame_speed", L::kGeneral, "The frame speed of the camera,0 means lowest,2 means highest",
   kNoValues, IntRange(0, 2, 1, D::kFrameSpeed)},
  // The range key of this row has always been spelled "Anti_flick_range"; keys
  // compare ignoring case, so the row's own name answers it.
  {"anti_flick", L::kGeneral,
   "The anti-flick mode of the camera,0 means not enable anti-flick,1 means 50hz anti-flick,2 means 60 hz "
   "anti-flick", kNoValues, IntRange(0, 2, 1, D::kAntiFlick)},
  {"horizontal_mirror_enable", L::kGeneral, "Camera's horizontal mirroring enable status",
   Texts(kEnableChoice.texts), kNoRange},
  {"vertical_mirror_enable", L::kGeneral, "Camera's vertical mirroring enabled state",
   Texts(kEnableChoice.texts), kNoRange},
  {"sharpness", L::kGeneral, "The sharpness of the camera", kNoValues, IntRange(0, 100, 1, D::kSharpness)},
  {"noise_reduction_2d", L::kGeneral, "2d noise reduction status of the camera",
   Texts(kEnableChoice.texts), kNoRange},
  {"noise_reduction_3d", L::kGeneral, "3d noise reduction parameters of the camera",
   Texts(kNoise3DList), kNoRange},
  {"rotate", L::kGeneral, "Camera rotation parameters", Texts(kRotationList), kNoRange},
  {"monochrome_enable", L::kGeneral, "The camera's mono mode enable status", Texts(kEnableChoice.texts),
   kNoRange},
  {"inverse_enable", L::kGeneral, "Camera negative mode enable status", Texts(kEnableChoice.texts),
   kNoRange},
  {"resolution", L::kGeneral, "The resolution index of the camera, The 255 is ROI other preset",
   kNoValues, IntRange(0, 255, 1, D::kResolution)},
  {"resolution_mod", L::kGeneral, kResolutionModDescription, Texts(kResolutionModes), kNoRange},
  {"offsetX", L::kGeneral, "Image Offset Column", kNoValues, IntRange(0, 16384, 1, D::kOffset)},
  {"offsetY", L::kGeneral, "Image Offset Row", kNoValues, IntRange(0, 16384, 1, D::kOffset)},
  {"width", L::kGeneral, "Image width", kNoValues, IntRange(1, 16384, 1, D::kWidthRangeDefault)},
  {"height", L::kGeneral, "Image height", kNoValues, IntRange(1, 16384, 1, D::kHeightRangeDefault)},
  {"trigger_mode", L::kGeneral,
   "The trig mode of the camra,0 means continuas mode,1 means software trigger mode ,2 means hardware trigmode",
   kNoValues, IntRange(0, 2, 1, D::kTriggerMode)},
  {"trigger_level_jitter_time", L::kGeneral, "The trig jitter time of the camra, in microseconds",
   kNoValues, IntRange(0, 10000000, 1, D::kTriggerJitterTimeUs)},
  {"trigger_delay_time", L::kGeneral, "The trig delay time of the camra, in microseconds", kNoValues,
   IntRange(0, 10000000, 1, D::kTriggerDelayTimeUs)},
  {"trigger_shutter_mode", L::kGeneral, "The shutter mode of the camra", Texts(kTriggerShutterChoice.texts),
   kNoRange},
  {"strobe_mode", L::kGeneral, "The strobe mode of the camra", Texts(kStrobeModeChoice.texts), kNoRange},
  {"strobe_polarity", L::kGeneral, "The strobe polarity of the camra", Texts(kStrobePolarityChoice.texts),
   kNoRange},
  {"strobe_delay_time", L::kGeneral, "The strobe delay time of the camra, in microseconds", kNoValues,
   IntRange(0, 10000000, 1, D::kStrobeDelayTimeRangeDefault)},
  {"strobe_pulse_width", L::kGeneral, "The strobe width of the camra, in microseconds", kNoValues,
   IntRange(0, 10000000, 1, D::kStrobePulseWidthRangeDefault)},
  {"color_temperature", L::kGeneral, "The color temperature of the camera", kNoValues,
   IntRange(0, 3, 1, D::kColorTemperatureRangeDefault)},
  {"red_gain", L::kGeneral, "Red channel gain of the camera", kNoValues,
   RealRange(0.1, 4.0, 0.1, D::kChannelGain)},
  {"green_gain", L::kGeneral, "Green channel gain of the camera", kNoValues,
   RealRange(0.1, 4.0, 0.1, D::kChannelGain)},
  {"blue_gain", L::kGeneral, "Blue channel gain of the camera", kNoValues,
   RealRange(0.1, 4.0, 0.1, D::kChannelGain)},
  {"saturation", L::kGeneral, "Saturation of the camera", kNoValues, IntRange(0, 200, 1, D::kSaturation)},
  {"gain", L::kGeneral, "Analog gain of the camera", kNoValues, RealRange(1.0, 15.0, 0.1, D::kGain)},
  {"color_space", L::kGeneral, "The color format of the image", Texts(kColorSpaceValues), kNoRange},
  {"In0Mod", L::kGeneral, nullptr, Texts(kInputModes.texts), kNoRange},
  {"Out0Mod", L::kGeneral, nullptr, Texts(kOutputModes.texts), kNoRange},
  {"Out1Mod", L::kGeneral, nullptr, Texts(kOut1ModeValues), kNoRange},
  {"GPI0", L::kReadOnly, nullptr, kNoValues, kNoRange},
  {"GPI1", L::kReadOnly, nullptr, kNoValues, kNoRange},
  {"GPO0", L::kGeneral, nullptr, kNoValues, kNoRange},
  {"GPO1", L::kGeneral, nullptr, kNoValues, kNoRange},
  {"GPO2", L::kGeneral, nullptr, kNoValues, kNoRange},
  {"GPO3", L::kGeneral, nullptr, kNoValues, kNoRange},
  {"PWMOut0Cycle", L::kGeneral, nullptr, kNoValues, kNoRange},
  {"PWMOut0Duty", L::kGeneral, nullptr, kNoValues, IntRange(1, 99, 1, D::kPwmDuty)},
  {"PWMOut1Cycle", L::kGeneral, nullptr, kNoValues, kNoRange},
  {"PWMOut1Duty", L::kGeneral, nullptr, kNoValues, IntRange(1, 99, 1, D::kPwmDuty)},
};

// Position i here must name row i + 1 of kCatalogue, because row 0 is the host's own parameter:
// g_ParamsList[3] and kCatalogue[4] are both "grab_timeout". A new parameter needs a row, a name
// at the matching place and a larger kNumParams.
constexpr const char *g_ParamsList[kNumParams] = {
  "camera_play", "software_trig", "camera_pause", "grab_timeout", "show_camera_settings", "shutter", "contrast",
  "gamma", "exposure_mode", "auto_exposure_target", "frame_speed", "anti_flick", "horizontal_mirror_enable",
  "vertical_mirror_enable", "sharpness", "noise_reduction_2d", "noise_reduction_3d", "rotate", "monochrome_enable",
  "inverse_enable", "resolution", "resolution_mod", "offsetX", "offsetY", "width", "height", "trigger_mode",
  "trigger_level_jitter_time", "trigger_delay_time", "trigger_shutter_mode", "strobe_mode", "strobe_polarity",
  "strobe_delay_time", "strobe_pulse_width", "color_temperature", "red_gain", "green_gain", "blue_gain",
  "saturation", "gain", "color_space", "In0Mod", "Out0Mod", "Out1Mod", "GPI0", "GPI1", "GPO0", "GPO1", "GPO2",
  "GPO3", "PWMOut0Cycle", "PWMOut0Duty", "PWMOut1Cycle", "PWMOut1Duty",
};
// This order is independent of the rows: "software_trig" comes last here but second among the
// module's parameters. Only membership is checked against the rows' marks.
constexpr const char *g_WriteOnlyParamsList[kNumWriteOnlyParams] = {
  "camera_play", "camera_pause", "show_camera_settings", "software_trig",
};
constexpr const char *g_ReadOnlyParamsList[kNumReadOnlyParams] = {"GPI0", "GPI1"};

// Look-up order of the value-list queries.
constexpr const char *kValuesOrder[] = {
  "bits_per_channel", "camera_play", "camera_pause", "show_camera_settings", "software_trig", "color_space",
  "resolution_mod", "In0Mod", "Out0Mod", "Out1Mod", "trigger_shutter_mode", "strobe_mode", "strobe_polarity",
  "horizontal_mirror_enable", "vertical_mirror_enable", "noise_reduction_2d", "monochrome_enable",
  "inverse_enable", "noise_reduction_3d", "rotate",
};
// clang-format on

namespace {

// Compares case-sensitively and works in constant expressions, which the static assertions need.
// The loop stops at the first difference or at the end of `a`, and the last comparison is true
// only if both texts ended together: "resolution" against "resolution_mod" stops at the terminator
// and '_', giving false.
constexpr bool SameText(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Returns the first row with exactly this name, or null. It serves the compile-time checks and
// also LookUpValues at run time.
constexpr const CatalogueEntry *FindRow(const char *name) {
  for (const CatalogueEntry &row : kCatalogue)
    if (SameText(row.name, name)) return &row;
  return nullptr;
}

// The name lists and the rows agree: the rows after the host's own parameter
// are g_ParamsList in order, and the write-only and read-only lists name rows
// marked so, and nothing else is marked.
constexpr bool ListsMatchRows() {
  // The offset of one used below holds only while the host's own parameter is the first row.
  if (kCatalogue[0].list != L::kHostGeneric) return false;
  size_t write_only = 0, read_only = 0;
  for (size_t i = 0; i < kNumParams; ++i) {
    const CatalogueEntry &row = kCatalogue[i + 1];
    // A row or name missing from an array that is too short would be a null pointer. Reading it
    // here is not a constant expression, so the build stops in that case as well.
    if (!SameText(row.name, g_ParamsList[i]) || row.list == L::kHostGeneric) return false;
    // Each comparison adds 0 or 1, counting the marked rows for the final test against the list
    // lengths.
    write_only += row.list == L::kWriteOnly;
    read_only += row.list == L::kReadOnly;
  }
  // This direction proves that each listed name has a row with the right mark. It can't notice a
  // marked row that the list leaves out; the counts do that.
  for (const char *name : g_WriteOnlyParamsList)
    if (FindRow(name) == nullptr || FindRow(name)->list != L::kWriteOnly) return false;
  for (const char *name : g_ReadOnlyParamsList)
    if (FindRow(name) == nullptr || FindRow(name)->list != L::kReadOnly) return false;
  // A fifth row marked write-only, for example, would make the count 5 against a list of 4 and
  // fail the build, even though each listed name is found.
  return write_only == kNumWriteOnlyParams && read_only == kNumReadOnlyParams;
}
static_assert(ListsMatchRows(), "the name lists and the catalogue rows disagree");

// The value-list order names every row with values exactly once.
constexpr bool ValuesOrderCoversRows() {
  size_t with_values = 0;
  // Counts the rows that have a value list, 20 in the present table, to be matched by the 20 names
  // in kValuesOrder.
  for (const CatalogueEntry &row : kCatalogue) with_values += row.values.count > 0;
  // Equal lengths also keep the index below within kValuesOrder.
  if (with_values != sizeof(kValuesOrder) / sizeof(kValuesOrder[0])) return false;
  for (size_t i = 0; i < with_values; ++i) {
    const CatalogueEntry *row = FindRow(kValuesOrder[i]);
    // Rejects names without a row or without values. The upper limit guarantees that LookUpValues
    // never writes beyond the kMaxCatalogueAnswer records a caller must provide.
    if (row == nullptr || row->values.count == 0 || row->values.count > kMaxCatalogueAnswer) return false;
    // With equal counts, names that are all different and all belong to rows with values must
    // cover each such row, so no separate search for omitted rows is needed.
    for (size_t j = 0; j < i; ++j)
      if (SameText(kValuesOrder[i], kValuesOrder[j])) return false;
  }
  return true;
}
static_assert(ValuesOrderCoversRows(), "the value-list order must name each row with values once");

// The range's kind decides the type the host sees. The cast back to an integer would drop a
// fraction, so integer ranges must hold whole numbers. Rows of kind kNone are filtered out before
// this is called.
void PutRangeValue(Hcpar &par, const Range &range, double value) {
  if (range.kind == Range::kReal)
    PutReal(par, value);
  else
    PutInteger(par, static_cast<int64_t>(value));
}

}  // namespace

Herror LookUpRange(const char *query, Hcpar *values, int32_t *num_values) {
  for (const CatalogueEntry &row : kCatalogue) {
    // Rows without a range are passed over before the names are compared, so "rotate_range" runs
    // to the end of the table and gets kErrUnknownParam.
    if (row.range.kind == Range::kNone || !EqualsIgnoreCase(query, row.name, kRangeSuffix)) continue;
    // The four positions are fixed as minimum, maximum, step and default. "shutter_range" gives
    // the integers 1, 5000000 and 100 followed by its default, while "gain_range" gives the reals
    // 1.0, 15.0 and 0.1 followed by its own.
    PutRangeValue(values[0], row.range, row.range.minimum);
    PutRangeValue(values[1], row.range, row.range.maximum);
    PutRangeValue(values[2], row.range, row.range.step);
    PutRangeValue(values[3], row.range, row.range.fallback);
    *num_values = 4;
    return kOk;
  }
  return kErrUnknownParam;
}

Herror LookUpValues(const char *query, Hcpar *values, int32_t *num_values) {
  for (const char *name : kValuesOrder) {
    // The row is used without a null test because ValuesOrderCoversRows has already proved that
    // each name in kValuesOrder has one. Removing that assertion would make a misspelt name a null
    // dereference here.
    const CatalogueEntry *row = FindRow(name);
    if (!EqualsIgnoreCase(query, row->name, kValuesSuffix)) continue;
    const ValueList &list = row->values;
    for (int32_t i = 0; i < list.count; ++i) {
      // The pointer that is set selects the record type: "rotate_values" answers the four strings
      // "disable", "90", "180" and "270", while "camera_play_values" answers the single integer 1.
      if (list.texts != nullptr)
        PutText(values[i], list.texts[i]);
      else
        PutInteger(values[i], list.numbers[i]);
    }
    *num_values = list.count;
    return kOk;
  }
  return kErrUnknownParam;
}

Herror LookUpDescription(const char *query, Hcpar *values, int32_t * /*num_values: stays as preset*/) {
  for (const CatalogueEntry &row : kCatalogue) {
    // The null test has to come first, as some rows carry no description: "GPI0_description"
    // matches nothing and gets kErrUnknownParam.
    if (row.description == nullptr || !EqualsIgnoreCase(query, row.name, kDescriptionSuffix)) continue;
    // The count is not set here, so a caller must have put 1 in it before the query, or the host
    // is told a wrong number of values.
    PutText(values[0], row.description);
    return kOk;
  }
  return kErrUnknownParam;
}

Herror AnswerCatalogueQuery(const char *query, Hcpar *values, int32_t *num_values) {
  // The first suffix that fits settles the result, with no second try in another look-up. No text
  // can end in two of these suffixes, so the order of the tests doesn't affect the answer.
  // "GAIN_range" is answered, but "gain_RANGE" passes all three tests by and is refused, as is a
  // bare "gain".
  if (EndsWith(query, kRangeSuffix)) return LookUpRange(query, values, num_values);
  if (EndsWith(query, kValuesSuffix)) return LookUpValues(query, values, num_values);
  if (EndsWith(query, kDescriptionSuffix)) return LookUpDescription(query, values, num_values);
  return kErrUnknownParam;
}

}  // namespace tb::params
