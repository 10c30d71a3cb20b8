// The module's three languages, shared by the module and tbacq: their index,
// the "Language" registry text that selects each, and the code page of its
// texts with the name of the iconv converter that reads it.
#pragma once

#include <cstdint>
#include <cstring>

namespace tb::platform {

constexpr int32_t kLanguageEnglish = 0;
constexpr int32_t kLanguageSimplifiedChinese = 1;
constexpr int32_t kLanguageTraditionalChinese = 2;

// Windows code pages. English texts are plain ASCII, which Western European
// (1252), the ANSI code page of English Windows, holds unchanged.
constexpr int kCodePageWesternEuropean = 1252;
constexpr int kCodePageSimplifiedChinese = 936;   // GBK
constexpr int kCodePageTraditionalChinese = 950;  // Big5

struct Language {
  int32_t index;
  const char *registry_text;  // the "Language" value that selects it
  int code_page;              // of its texts
  const char *iconv_name;     // converter from that code page; null: ASCII texts, nothing to convert
};

inline constexpr Language kLanguages[] = {
    {kLanguageEnglish, "English", kCodePageWesternEuropean, nullptr},
    {kLanguageSimplifiedChinese, "Chinese", kCodePageSimplifiedChinese, "GBK"},
    {kLanguageTraditionalChinese, "TradChinese", kCodePageTraditionalChinese, "BIG5"},
};
inline constexpr const Language &kEnglish = kLanguages[0];

// The language a "Language" text selects, compared exactly, terminator
// included: "chinese", "Chinese " and every text no language has are English.
inline const Language &LanguageOfRegistryText(const char *text) {
  if (text != nullptr)
    for (const Language &language : kLanguages)
      if (std::strcmp(text, language.registry_text) == 0) return language;
  return kEnglish;
}

// The language of an index; English for an index no language has.
constexpr const Language &LanguageOfIndex(int32_t index) {
  for (const Language &language : kLanguages)
    if (language.index == index) return language;
  return kEnglish;
}

// The iconv converter of a code page; null when its texts need no converting.
constexpr const char *IconvNameOfCodePage(int code_page) {
  for (const Language &language : kLanguages)
    if (language.code_page == code_page) return language.iconv_name;
  return nullptr;
}

}  // namespace tb::platform
