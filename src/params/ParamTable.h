// Every parameter the set and get entries know, one row each: its name, the
// type of its own value, the name list it is offered in, its catalogue texts
// (description, value list, range), how it is set and how it is read. The
// catalogue, the set entry and the get entry each expand the rows with a
// macro of their own and take the columns they need; every list they use is
// derived from these rows, so a parameter is added, renamed or removed here
// alone.
//
// Columns, and what the entries make of them:
//   name         the parameter's name, compared ignoring ASCII case
//   type         kInteger, kReal or kText: the type of the parameter's value
//   list         kListed (g_ParamsList only), WriteOnly(n) (also the n-th entry
//                of g_WriteOnlyParamsList), kReadOnly (also in
//                g_ReadOnlyParamsList), kHostOwn (one of the host's own
//                parameters, in no list)
//   description  the "_description" answer; kNoDescription: none
//   values       the "_values" answer: Texts(list), Numbers(list) or kNoValues
//   range        the "_range" answer: IntRange or RealRange(minimum, maximum,
//                step, default), or kNoRange
//   set          Set(type tag insisted on or kAnyTag, kCamera or kNoCamera,
//                handler), or kNoSet: not settable (params/SetParam.cpp)
//   get          Get(handler), or kNoGet: not readable (params/GetParam.cpp)
//
// The texts are the interface's own, byte for byte: their misspellings
// ("camra", "continuas", "trigmode") are what hosts and their programs know
// and stay as they are.
//
// Names are unique ignoring case (checked below), so no row can shadow
// another and the order of the rows changes no answer; it is the order of
// g_ParamsList.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/AsciiCase.h"

namespace tb::params {

enum ParamType : uint8_t { kInteger, kReal, kText };

// The name list a parameter is offered in.
struct Listing {
  enum Kind : uint8_t { kGeneral, kWriteOnly, kReadOnly, kHostOwn } kind;
  int32_t write_only_position;  // 1-based place in g_WriteOnlyParamsList; 0 otherwise
};
inline constexpr Listing kListed{Listing::kGeneral, 0};
inline constexpr Listing kReadOnly{Listing::kReadOnly, 0};
inline constexpr Listing kHostOwn{Listing::kHostOwn, 0};
constexpr Listing WriteOnly(int32_t position) {
  return Listing{Listing::kWriteOnly, position};
}

inline constexpr const char *kNoDescription = nullptr;

// clang-format off

// The interface's parameters, in the order of g_ParamsList.
#define TB_INTERFACE_PARAMS(X)                                                                                         \
  X("camera_play", kInteger, WriteOnly(1),                                                                             \
    "Resume or start the video",                                                                                       \
    Numbers(kTriggerValue), kNoRange,                                                                                  \
    Set(kAnyTag, kNoCamera, CameraPlay), kNoGet)                                                                       \
  X("software_trig", kInteger, WriteOnly(4),                                                                           \
    "When camera is set in software trigger mode ,call this to make a software trigger,the camera will output a "      \
    "frame in each software trigger",                                                                                  \
    Numbers(kTriggerValue), kNoRange,                                                                                  \
    Set(kAnyTag, kCamera, SoftwareTrigger), kNoGet)                                                                    \
  X("camera_pause", kInteger, WriteOnly(2),                                                                            \
    "Pause the video",                                                                                                 \
    Numbers(kTriggerValue), kNoRange,                                                                                  \
    Set(kAnyTag, kNoCamera, CameraPause), kNoGet)                                                                      \
  X("grab_timeout", kInteger, kListed,                                                                                 \
    "Specifies the desired timeout for aborting a pending grab in milliseconds",                                       \
    kNoValues, IntRange(1, 32767, 1, D::kGrabTimeoutMs),                                                               \
    Set(LONG_PAR, kNoCamera, SetGrabTimeout), Get(GetGrabTimeout))                                                     \
  X("show_camera_settings", kInteger, WriteOnly(3),                                                                    \
    "show the settings window of the camera",                                                                          \
    Numbers(kTriggerValue), kNoRange,                                                                                  \
    Set(kAnyTag, kCamera, ShowCameraSettings), kNoGet)                                                                 \
  X("shutter", kInteger, kListed,                                                                                      \
    "The exposure time of the camera ,the unit is us",                                                                 \
    kNoValues, IntRange(1, 5000000, 100, D::kShutterRangeDefault),                                                     \
    Set(kAnyTag, kCamera, SetShutter), Get(GetShutter))                                                                \
  X("contrast", kInteger, kListed,                                                                                     \
    "The contrast of the camera",                                                                                      \
    kNoValues, IntRange(1, 200, 1, D::kContrast),                                                                      \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetContrast>),                                                          \
    Get(GetInteger<&S::CameraGetContrast, D::kContrast>))                                                              \
  X("gamma", kInteger, kListed,                                                                                        \
    "The gamma of the camera",                                                                                         \
    kNoValues, IntRange(1, 1000, 1, D::kGamma),                                                                        \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetGamma>),                                                             \
    Get(GetInteger<&S::CameraGetGamma, D::kGamma>))                                                                    \
  X("exposure_mode", kInteger, kListed,                                                                                \
    "The exposure mode of the camera, 0:manual  1:auto",                                                               \
    kNoValues, IntRange(0, 1, 1, D::kExposureMode),                                                                    \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetAeState>),                                                           \
    Get(GetInteger<&S::CameraGetAeState, D::kExposureMode>))                                                           \
  X("auto_exposure_target", kInteger, kListed,                                                                         \
    "Automatic exposure target brightness",                                                                            \
    kNoValues, IntRange(40, 160, 1, D::kAutoExposureTargetRangeDefault),                                               \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetAeTarget>),                                                          \
    Get(GetInteger<&S::CameraGetAeTarget, D::kAutoExposureTargetWithoutCamera>))                                       \
  X("frame_speed", kInteger, kListed,                                                                                  \
    "The frame speed of the camera,0 means lowest,2 means highest",                                                    \
    kNoValues, IntRange(0, 2, 1, D::kFrameSpeed),                                                                      \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetFrameSpeed>),                                                        \
    Get(GetInteger<&S::CameraGetFrameSpeed, D::kFrameSpeed>))                                                          \
  /* Callers ask for this range as "Anti_flick_range"; names compare ignoring case. */                                 \
  X("anti_flick", kInteger, kListed,                                                                                   \
    "The anti-flick mode of the camera,0 means not enable anti-flick,1 means 50hz anti-flick,2 means 60 hz "           \
    "anti-flick",                                                                                                      \
    kNoValues, IntRange(0, 2, 1, D::kAntiFlick),                                                                       \
    Set(kAnyTag, kCamera, SetAntiFlick), Get(GetAntiFlick))                                                            \
  X("horizontal_mirror_enable", kText, kListed,                                                                        \
    "Camera's horizontal mirroring enable status",                                                                     \
    Texts(kEnableChoice.texts), kNoRange,                                                                              \
    Set(STRING_PAR, kCamera, SetMirror<kTbMirrorHorizontal>), Get(GetMirror<kTbMirrorHorizontal>))                     \
  X("vertical_mirror_enable", kText, kListed,                                                                          \
    "Camera's vertical mirroring enabled state",                                                                       \
    Texts(kEnableChoice.texts), kNoRange,                                                                              \
    Set(STRING_PAR, kCamera, SetMirror<kTbMirrorVertical>), Get(GetMirror<kTbMirrorVertical>))                         \
  X("sharpness", kInteger, kListed,                                                                                    \
    "The sharpness of the camera",                                                                                     \
    kNoValues, IntRange(0, 100, 1, D::kSharpness),                                                                     \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetSharpness>),                                                         \
    Get(GetInteger<&S::CameraGetSharpness, D::kSharpness>))                                                            \
  X("noise_reduction_2d", kText, kListed,                                                                              \
    "2d noise reduction status of the camera",                                                                         \
    Texts(kEnableChoice.texts), kNoRange,                                                                              \
    Set(STRING_PAR, kCamera, SetChoice<&S::CameraSetNoiseFilter, kEnableChoice>),                                      \
    Get(GetChoice<&S::CameraGetNoiseFilterState, kEnableChoice>))                                                      \
  X("noise_reduction_3d", kText, kListed,                                                                              \
    "3d noise reduction parameters of the camera",                                                                     \
    Texts(kNoise3DList), kNoRange,                                                                                     \
    Set(STRING_PAR, kCamera, SetNoiseReduction3D), Get(GetNoiseReduction3D))                                           \
  X("rotate", kText, kListed,                                                                                          \
    "Camera rotation parameters",                                                                                      \
    Texts(kRotationList), kNoRange,                                                                                    \
    Set(STRING_PAR, kCamera, SetRotate), Get(GetRotate))                                                               \
  X("monochrome_enable", kText, kListed,                                                                               \
    "The camera's mono mode enable status",                                                                            \
    Texts(kEnableChoice.texts), kNoRange,                                                                              \
    Set(STRING_PAR, kCamera, SetChoice<&S::CameraSetMonochrome, kEnableChoice>),                                       \
    Get(GetChoice<&S::CameraGetMonochrome, kEnableChoice>))                                                            \
  X("inverse_enable", kText, kListed,                                                                                  \
    "Camera negative mode enable status",                                                                              \
    Texts(kEnableChoice.texts), kNoRange,                                                                              \
    Set(STRING_PAR, kCamera, SetChoice<&S::CameraSetInverse, kEnableChoice>),                                          \
    Get(GetChoice<&S::CameraGetInverse, kEnableChoice>))                                                               \
  X("resolution", kInteger, kListed,                                                                                   \
    "The resolution index of the camera, The 255 is ROI other preset",                                                 \
    kNoValues, IntRange(0, 255, 1, D::kResolution),                                                                    \
    Set(kAnyTag, kCamera, SetResolution), Get(GetResolution))                                                          \
  /* The two bytes A3 AC are a full-width comma in the GBK code page, answered as */                                   \
  /* these bytes whatever the host's code page. */                                                                     \
  X("resolution_mod", kText, kListed,                                                                                  \
    "'Normal' full pixels" "\xA3\xAC" "'BINSUM2X' sum2x2 pixels, 'BINAVR2X' average2x2 pixels",                        \
    Texts(kResolutionModes), kNoRange,                                                                                 \
    Set(STRING_PAR, kCamera, SetResolutionMod), Get(GetResolutionMod))                                                 \
  X("offsetX", kInteger, kListed,                                                                                      \
    "Image Offset Column",                                                                                             \
    kNoValues, IntRange(0, 16384, 1, D::kOffset),                                                                      \
    Set(kAnyTag, kCamera, SetRegionOffset<&R::iHOffsetFOV>), Get(GetRegionMember<&R::iHOffsetFOV, D::kOffset>))        \
  X("offsetY", kInteger, kListed,                                                                                      \
    "Image Offset Row",                                                                                                \
    kNoValues, IntRange(0, 16384, 1, D::kOffset),                                                                      \
    Set(kAnyTag, kCamera, SetRegionOffset<&R::iVOffsetFOV>), Get(GetRegionMember<&R::iVOffsetFOV, D::kOffset>))        \
  X("width", kInteger, kListed,                                                                                        \
    "Image width",                                                                                                     \
    kNoValues, IntRange(1, 16384, 1, D::kWidthRangeDefault),                                                           \
    Set(kAnyTag, kCamera, SetRegionSize<&R::iWidthFOV, &R::iWidth>),                                                   \
    Get(GetOutputSize<&R::iWidth, &R::iWidthZoomSw, D::kWidthWithoutCamera>))                                          \
  X("height", kInteger, kListed,                                                                                       \
    "Image height",                                                                                                    \
    kNoValues, IntRange(1, 16384, 1, D::kHeightRangeDefault),                                                          \
    Set(kAnyTag, kCamera, SetRegionSize<&R::iHeightFOV, &R::iHeight>),                                                 \
    Get(GetOutputSize<&R::iHeight, &R::iHeightZoomSw, D::kHeightWithoutCamera>))                                       \
  X("trigger_mode", kInteger, kListed,                                                                                 \
    "The trig mode of the camra,0 means continuas mode,1 means software trigger mode ,2 means hardware trigmode",      \
    kNoValues, IntRange(0, 2, 1, D::kTriggerMode),                                                                     \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetTriggerMode>),                                                       \
    Get(GetInteger<&S::CameraGetTriggerMode, D::kTriggerMode>))                                                        \
  X("trigger_level_jitter_time", kInteger, kListed,                                                                    \
    "The trig jitter time of the camra, in microseconds",                                                              \
    kNoValues, IntRange(0, 10000000, 1, D::kTriggerJitterTimeUs),                                                      \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetExtTrigJitterTime>),                                                 \
    Get(GetInteger<&S::CameraGetExtTrigJitterTime, D::kTriggerJitterTimeUs>))                                          \
  X("trigger_delay_time", kInteger, kListed,                                                                           \
    "The trig delay time of the camra, in microseconds",                                                               \
    kNoValues, IntRange(0, 10000000, 1, D::kTriggerDelayTimeUs),                                                       \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetTriggerDelayTime>),                                                  \
    Get(GetInteger<&S::CameraGetTriggerDelayTime, D::kTriggerDelayTimeUs>))                                            \
  X("trigger_shutter_mode", kText, kListed,                                                                            \
    "The shutter mode of the camra",                                                                                   \
    Texts(kTriggerShutterChoice.texts), kNoRange,                                                                      \
    Set(STRING_PAR, kCamera, SetChoice<&S::CameraSetExtTrigShutterType, kTriggerShutterChoice>),                       \
    Get(GetChoice<&S::CameraGetExtTrigShutterType, kTriggerShutterChoice>))                                            \
  X("strobe_mode", kText, kListed,                                                                                     \
    "The strobe mode of the camra",                                                                                    \
    Texts(kStrobeModeChoice.texts), kNoRange,                                                                          \
    Set(STRING_PAR, kCamera, SetChoice<&S::CameraSetStrobeMode, kStrobeModeChoice>),                                   \
    Get(GetChoice<&S::CameraGetStrobeMode, kStrobeModeChoice>))                                                        \
  X("strobe_polarity", kText, kListed,                                                                                 \
    "The strobe polarity of the camra",                                                                                \
    Texts(kStrobePolarityChoice.texts), kNoRange,                                                                      \
    Set(STRING_PAR, kCamera, SetChoice<&S::CameraSetStrobePolarity, kStrobePolarityChoice>),                           \
    Get(GetChoice<&S::CameraGetStrobePolarity, kStrobePolarityChoice>))                                                \
  X("strobe_delay_time", kInteger, kListed,                                                                            \
    "The strobe delay time of the camra, in microseconds",                                                             \
    kNoValues, IntRange(0, 10000000, 1, D::kStrobeDelayTimeRangeDefault),                                              \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetStrobeDelayTime>),                                                   \
    Get(GetInteger<&S::CameraGetStrobeDelayTime, D::kStrobeDelayTimeWithoutCamera>))                                   \
  X("strobe_pulse_width", kInteger, kListed,                                                                           \
    "The strobe width of the camra, in microseconds",                                                                  \
    kNoValues, IntRange(0, 10000000, 1, D::kStrobePulseWidthRangeDefault),                                             \
    Set(kAnyTag, kCamera, SetInteger<&S::CameraSetStrobePulseWidth>),                                                  \
    Get(GetInteger<&S::CameraGetStrobePulseWidth, D::kStrobePulseWidthWithoutCamera>))                                 \
  X("color_temperature", kInteger, kListed,                                                                            \
    "The color temperature of the camera",                                                                             \
    kNoValues, IntRange(0, 3, 1, D::kColorTemperatureRangeDefault),                                                    \
    Set(kAnyTag, kCamera, ColourSensorOnly<SetColorTemperature>),                                                      \
    Get(GetInteger<&S::CameraGetPresetClrTemp, D::kColorTemperatureWithoutCamera, kColourCamera>))                     \
  X("red_gain", kReal, kListed,                                                                                        \
    "Red channel gain of the camera",                                                                                  \
    kNoValues, RealRange(0.1, 4.0, 0.1, D::kChannelGain),                                                              \
    Set(kAnyTag, kCamera, ColourSensorOnly<SetChannelGain<kRed>>), Get(GetChannelGain<kRed>))                          \
  X("green_gain", kReal, kListed,                                                                                      \
    "Green channel gain of the camera",                                                                                \
    kNoValues, RealRange(0.1, 4.0, 0.1, D::kChannelGain),                                                              \
    Set(kAnyTag, kCamera, ColourSensorOnly<SetChannelGain<kGreen>>), Get(GetChannelGain<kGreen>))                      \
  X("blue_gain", kReal, kListed,                                                                                       \
    "Blue channel gain of the camera",                                                                                 \
    kNoValues, RealRange(0.1, 4.0, 0.1, D::kChannelGain),                                                              \
    Set(kAnyTag, kCamera, ColourSensorOnly<SetChannelGain<kBlue>>), Get(GetChannelGain<kBlue>))                        \
  X("saturation", kInteger, kListed,                                                                                   \
    "Saturation of the camera",                                                                                        \
    kNoValues, IntRange(0, 200, 1, D::kSaturation),                                                                    \
    Set(kAnyTag, kCamera, ColourSensorOnly<SetInteger<&S::CameraSetSaturation>>),                                      \
    Get(GetInteger<&S::CameraGetSaturation, D::kSaturation, kColourCamera>))                                           \
  X("gain", kReal, kListed,                                                                                            \
    "Analog gain of the camera",                                                                                       \
    kNoValues, RealRange(1.0, 15.0, 0.1, D::kGain),                                                                    \
    Set(kAnyTag, kCamera, SetAnalogGain), Get(GetAnalogGain))                                                          \
  X("color_space", kText, kListed,                                                                                     \
    "The color format of the image",                                                                                   \
    Texts(kColorSpaceValues), kNoRange,                                                                                \
    Set(STRING_PAR, kCamera, SetColorSpace), Get(GetColorSpace))                                                       \
  X("In0Mod", kText, kListed, kNoDescription,                                                                          \
    Texts(kInputModes.texts), kNoRange,                                                                                \
    Set(STRING_PAR, kCamera, SetInput0Mode), Get(GetIoMode<kIn0Mod>))                                                  \
  X("Out0Mod", kText, kListed, kNoDescription,                                                                         \
    Texts(kOutputModes.texts), kNoRange,                                                                               \
    Set(STRING_PAR, kCamera, SetOutputMode<0, kOut0Mod>), Get(GetIoMode<kOut0Mod>))                                    \
  X("Out1Mod", kText, kListed, kNoDescription,                                                                         \
    Texts(kOut1ModeValues), kNoRange,                                                                                  \
    Set(STRING_PAR, kCamera, SetOutputMode<1, kOut1Mod>), Get(GetIoMode<kOut1Mod>))                                    \
  X("GPI0", kInteger, kReadOnly, kNoDescription, kNoValues, kNoRange, kNoSet, Get(GetGpi<0>))                          \
  X("GPI1", kInteger, kReadOnly, kNoDescription, kNoValues, kNoRange, kNoSet, Get(GetGpi<1>))                          \
  X("GPO0", kInteger, kListed, kNoDescription, kNoValues, kNoRange,                                                    \
    Set(kAnyTag, kNoCamera, SetGpo<0>), Get(GetGpo<0>))                                                                \
  X("GPO1", kInteger, kListed, kNoDescription, kNoValues, kNoRange,                                                    \
    Set(kAnyTag, kNoCamera, SetGpo<1>), Get(GetGpo<1>))                                                                \
  X("GPO2", kInteger, kListed, kNoDescription, kNoValues, kNoRange,                                                    \
    Set(kAnyTag, kNoCamera, SetGpo<2>), Get(GetGpo<2>))                                                                \
  X("GPO3", kInteger, kListed, kNoDescription, kNoValues, kNoRange,                                                    \
    Set(kAnyTag, kNoCamera, SetGpo<3>), Get(GetGpo<3>))                                                                \
  X("PWMOut0Cycle", kInteger, kListed, kNoDescription, kNoValues, kNoRange,                                            \
    Set(kAnyTag, kNoCamera, SetPwm<0, &I::iPWMOut0Cycle>), Get(GetPwm<&I::iPWMOut0Cycle>))                             \
  X("PWMOut0Duty", kInteger, kListed, kNoDescription, kNoValues, IntRange(1, 99, 1, D::kPwmDuty),                      \
    Set(kAnyTag, kNoCamera, SetPwm<0, &I::iPWMOut0Duty>), Get(GetPwm<&I::iPWMOut0Duty>))                               \
  X("PWMOut1Cycle", kInteger, kListed, kNoDescription, kNoValues, kNoRange,                                            \
    Set(kAnyTag, kNoCamera, SetPwm<1, &I::iPWMOut1Cycle>), Get(GetPwm<&I::iPWMOut1Cycle>))                             \
  X("PWMOut1Duty", kInteger, kListed, kNoDescription, kNoValues, IntRange(1, 99, 1, D::kPwmDuty),                      \
    Set(kAnyTag, kNoCamera, SetPwm<1, &I::iPWMOut1Duty>), Get(GetPwm<&I::iPWMOut1Duty>))

// The host's own parameters that the interface also handles: bits per channel
// (with catalogue texts) and the image part of the host record.
#define TB_HOST_PARAMS(X)                                                                                              \
  X("bits_per_channel", kInteger, kHostOwn,                                                                            \
    "Specifies the desired bits per channel in the HALCON image",                                                      \
    Numbers(kOfferedBitsPerChannel), kNoRange,                                                                         \
    Set(LONG_PAR, kNoCamera, SetBitsPerChannel), kNoGet)                                                               \
  X("start_column", kInteger, kHostOwn, kNoDescription, kNoValues, kNoRange,                                           \
    Set(kAnyTag, kNoCamera, SetImagePart<&P::start_col, &P::image_width, &P::horizontal_resolution>), kNoGet)          \
  X("start_row", kInteger, kHostOwn, kNoDescription, kNoValues, kNoRange,                                              \
    Set(kAnyTag, kNoCamera, SetImagePart<&P::start_row, &P::image_height, &P::vertical_resolution>), kNoGet)           \
  X("image_width", kInteger, kHostOwn, kNoDescription, kNoValues, kNoRange,                                            \
    Set(kAnyTag, kNoCamera, SetImagePart<&P::image_width, &P::start_col, &P::horizontal_resolution>), kNoGet)          \
  X("image_height", kInteger, kHostOwn, kNoDescription, kNoValues, kNoRange,                                           \
    Set(kAnyTag, kNoCamera, SetImagePart<&P::image_height, &P::start_row, &P::vertical_resolution>), kNoGet)

// clang-format on

// Name and list of every row, for the lists and the checks below.
struct ParamName {
  const char *name;
  Listing list;
};
#define TB_PARAM_NAME(name, type, list, ...) ParamName{name, list},
inline constexpr ParamName kInterfaceParamNames[] = {TB_INTERFACE_PARAMS(TB_PARAM_NAME)};
inline constexpr ParamName kHostParamNames[] = {TB_HOST_PARAMS(TB_PARAM_NAME)};
#undef TB_PARAM_NAME

namespace param_table_checks {

template <size_t N, size_t M>
constexpr bool NamesUniqueIgnoringCase(const ParamName (&a)[N], const ParamName (&b)[M]) {
  for (size_t i = 0; i < N + M; ++i)
    for (size_t j = i + 1; j < N + M; ++j) {
      const char *first = i < N ? a[i].name : b[i - N].name;
      const char *second = j < N ? a[j].name : b[j - N].name;
      if (tb::text::EqualsNoCase(first, second)) return false;
    }
  return true;
}
static_assert(NamesUniqueIgnoringCase(kInterfaceParamNames, kHostParamNames),
              "two parameters share a name ignoring case: one would shadow the other");

}  // namespace param_table_checks

}  // namespace tb::params
