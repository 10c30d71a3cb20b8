// Reading and adjusting registry-export text (the file the module reads as its
// registry off Windows), with the module's own reader and key names: which
// language it selects, and a copy with another language for --language.
#pragma once

#include <string>

namespace tbacq {

// "English", "Chinese" or "TradChinese" for the user's spelling of a language
// (english/en, chinese/zh/zh-cn/simplified, tradchinese/zh-tw/traditional, in
// any case); "" when it is none of them.
std::string CanonicalLanguage(const std::string &name);

// The registry as a UTF-8 file whose "Language" values under the maker's
// Settings and Settings_X64 keys are `language`; a key without one gets it
// added, and missing keys are added when the maker's name ("Company") is
// known. Every other key and string value is kept; comments are not.
std::string WithLanguage(const std::string &registry_text, const std::string &language);

// The "Language" value under the maker's Settings key; "" when absent.
std::string LanguageOf(const std::string &registry_text);

}  // namespace tbacq
