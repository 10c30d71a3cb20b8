// The module's localised messages, indexed by message number and language.
#pragma once

#include <cstdint>

constexpr int kMsgNoDevice = 38;           // information entry: no camera found
constexpr int kMsgCamerasAvailable = 70;   // information entry: camera count (%d)
constexpr int kMsgNoExternalTrigger = 71;  // open: external trigger not available
constexpr int kMsgBadBitsPerChannel = 72;  // open: bits per channel refused

constexpr int kNumLanguages = 3;

// Text of message `message` in `language` (kLanguageEnglish,
// kLanguageSimplifiedChinese, kLanguageTraditionalChinese); the English text
// for an unknown language, "" for an unused number. Texts are in their
// language's code page (CodePageOfLanguage).
const char *GetMessageText(int message, int32_t language);
// Code page of a language's texts, for the message box.
int CodePageOfLanguage(int32_t language);

// The SDK loader's own message, formatted with the library path and error
// code, in the language its texts are written in for `load_msg_language`
// (LoadFailureLanguage, whose code page they are in).
int32_t LoadFailureLanguage(int32_t load_msg_language);
const char *LoadFailureFormat(int32_t load_msg_language);
const char *LoadFailureCaption(int32_t load_msg_language);
