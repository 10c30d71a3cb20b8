// The value texts of the text parameters, each defined once: the catalogue
// answers them as the parameters' value lists, the set entry matches the
// caller's text against them, and the get entry answers them. A list's order
// is the order of its value-list answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/TextCompare.h"
#include "tbcamsdk/TbSdkTypes.h"

namespace tb::params {

// A setting with two texts, in the order its value list answers them; the
// entry at `on_index` is SDK code 1 (and any non-zero code read back), the
// other code 0.
struct BinaryChoice {
  const char *const texts[2];
  int32_t on_index;

  constexpr const char *On() const { return texts[on_index]; }
  constexpr const char *Off() const { return texts[1 - on_index]; }
};

inline constexpr BinaryChoice kEnableChoice{{"enable", "disable"}, 0};
inline constexpr BinaryChoice kTriggerShutterChoice{{"STANDARD", "GRR"}, 1};
inline constexpr BinaryChoice kStrobeModeChoice{{"AUTO", "MANUAL"}, 1};
inline constexpr BinaryChoice kStrobePolarityChoice{{"LowLevel", "HighLevel"}, 1};

// Code of a text (ignoring case): 1 for `on`, 0 for `off`, -1 for neither.
inline int32_t MatchChoice(const BinaryChoice &choice, const char *text) {
  if (EqualsIgnoreCase(text, choice.On())) return 1;
  if (EqualsIgnoreCase(text, choice.Off())) return 0;
  return -1;
}
inline const char *ChoiceText(const BinaryChoice &choice, int32_t code) {
  return code != 0 ? choice.On() : choice.Off();
}

// I/O line modes: the names a caller gives (the SDK's codes are kTbIoMode...).
inline constexpr const char *kIoModeNameGpInput = "GPInput";
inline constexpr const char *kIoModeNameTriggerInput = "TriggerInput";
inline constexpr const char *kIoModeNameGpOutput = "GPOutput";
inline constexpr const char *kIoModeNameStrobeOutput = "StrobeOutput";
inline constexpr const char *kIoModeNamePwmOutput = "PWMOutput";

// Texts with their codes, in the order of the value list.
template <size_t N>
struct CodedTexts {
  const char *const texts[N];
  const int32_t codes[N];
};

inline constexpr CodedTexts<2> kInputModes{{kIoModeNameGpInput, kIoModeNameTriggerInput},
                                           {kTbIoModeGpInput, kTbIoModeTriggerInput}};
// The modes both output lines accept when set. Out0Mod's value list is this
// list; Out1Mod's value list names only two of them (below). Setting Out1Mod
// still takes all three: the value list and the accepted modes are separate
// answers of the interface, and neither is derived from the other.
inline constexpr CodedTexts<3> kOutputModes{{kIoModeNameGpOutput, kIoModeNameStrobeOutput, kIoModeNamePwmOutput},
                                            {kTbIoModeGpOutput, kTbIoModeStrobeOutput, kTbIoModePwmOutput}};
inline constexpr const char *kOut1ModeValues[] = {kIoModeNameGpOutput, kIoModeNamePwmOutput};

// Rotation: index = the camera's rotation code 0..3. 3D noise reduction:
// index = frame count - 1, entry 0 meaning off. The set entry matches the
// caller's text against the same lists.
constexpr size_t kNumRotations = 4;
constexpr size_t kNumNoise3DSteps = 8;
inline constexpr const char *kRotationList[kNumRotations] = {"disable", "90", "180", "270"};
inline constexpr const char *kNoise3DList[kNumNoise3DSteps] = {"disable", "2", "3", "4", "5", "6", "7", "8"};

// Index of `text` in a list of texts (ignoring case); -1 when absent.
template <size_t N>
int32_t IndexOfText(const char *const (&list)[N], const char *text) {
  for (size_t i = 0; i < N; ++i)
    if (EqualsIgnoreCase(text, list[i])) return static_cast<int32_t>(i);
  return -1;
}

// The code of the first entry whose text equals `text` ignoring case; false when none.
template <size_t N>
bool MatchCodedText(const CodedTexts<N> &list, const char *text, int32_t *code) {
  const int32_t index = IndexOfText(list.texts, text);
  if (index < 0) return false;
  *code = list.codes[index];
  return true;
}

// Resolution modes, as the resolution_mod value list answers them.
inline constexpr const char *kResolutionModeNormal = "Normal";
inline constexpr const char *kResolutionModeBinSum2x = "BINSUM2X";
inline constexpr const char *kResolutionModeBinAverage2x = "BINAVR2X";
inline constexpr const char *kResolutionModeUnknown = "Unknown";
inline constexpr const char *kResolutionModes[] = {kResolutionModeNormal, kResolutionModeBinSum2x,
                                                   kResolutionModeBinAverage2x, kResolutionModeUnknown};

}  // namespace tb::params
