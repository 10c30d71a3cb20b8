// Value texts shared by the set and get entries: the two-way choices that map
// to an SDK code 0 or 1, and the I/O line modes with their SDK codes.
#pragma once

#include <cstdint>

#include "params/TextCompare.h"

namespace tb::params {

// A setting with two texts: `off` is SDK code 0, `on` is code 1 (and any
// non-zero code read back).
struct BinaryChoice {
  const char *off;
  const char *on;
};

constexpr BinaryChoice kEnableChoice{"disable", "enable"};
constexpr BinaryChoice kTriggerShutterChoice{"STANDARD", "GRR"};
constexpr BinaryChoice kStrobeModeChoice{"AUTO", "MANUAL"};
constexpr BinaryChoice kStrobePolarityChoice{"LowLevel", "HighLevel"};

// Code of a text (ignoring case): 1 for `on`, 0 for `off`, -1 for neither.
inline int32_t MatchChoice(const BinaryChoice &choice, const char *text) {
  if (EqualsIgnoreCase(text, choice.on)) return 1;
  if (EqualsIgnoreCase(text, choice.off)) return 0;
  return -1;
}
inline const char *ChoiceText(const BinaryChoice &choice, int32_t code) {
  return code != 0 ? choice.on : choice.off;
}

// I/O line mode codes of the SDK.
constexpr int32_t kIoModeTriggerInput = 0;
constexpr int32_t kIoModeStrobeOutput = 1;
constexpr int32_t kIoModeGpInput = 2;
constexpr int32_t kIoModeGpOutput = 3;
constexpr int32_t kIoModePwmOutput = 4;

struct CodedText {
  const char *text;
  int32_t code;
};

constexpr CodedText kInputModes[] = {{"GPInput", kIoModeGpInput}, {"TriggerInput", kIoModeTriggerInput}};
// Both output lines take every output mode.
constexpr CodedText kOutputModes[] = {
    {"GPOutput", kIoModeGpOutput}, {"StrobeOutput", kIoModeStrobeOutput}, {"PWMOutput", kIoModePwmOutput}};

// The first entry whose text equals `text` ignoring case; null when none.
template <size_t N>
const CodedText *MatchCodedText(const CodedText (&table)[N], const char *text) {
  for (const CodedText &entry : table)
    if (EqualsIgnoreCase(text, entry.text)) return &entry;
  return nullptr;
}

// Index of `text` in a list of texts (ignoring case); -1 when absent.
template <size_t N>
int32_t IndexOfText(const char *const (&list)[N], const char *text) {
  for (size_t i = 0; i < N; ++i)
    if (EqualsIgnoreCase(text, list[i])) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace tb::params
