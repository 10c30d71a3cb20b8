#include "tbacq/RegistryText.h"

#include <vector>

#include "AsciiCase.h"
#include "Languages.h"
#include "RegistryFile.h"
#include "RegistryNames.h"
#include "tbacq/Quoted.h"

namespace tbacq {
namespace {

using tb::platform::RegistryFile;

constexpr const char *kMachineRoot = "HKEY_LOCAL_MACHINE\\";

// A key path below HKEY_LOCAL_MACHINE from one of the module's key formats.
std::string MachineKey(const char *format, const std::string &company) {
  return kMachineRoot + tb::platform::CompanyKey(format, company);
}

const std::string *Company(const RegistryFile &file) {
  return file.FindValue(MachineKey(tb::platform::kRegCompanyKey, ""), tb::platform::kRegCompanyValue);
}

}  // namespace

std::string CanonicalLanguage(const std::string &name) {
  using tb::platform::LanguageOfIndex;
  const std::string lower = tb::text::AsciiLower(name);
  if (lower == "english" || lower == "en") return LanguageOfIndex(tb::platform::kLanguageEnglish).registry_text;
  if (lower == "chinese" || lower == "zh" || lower == "zh-cn" || lower == "simplified")
    return LanguageOfIndex(tb::platform::kLanguageSimplifiedChinese).registry_text;
  if (lower == "tradchinese" || lower == "zh-tw" || lower == "traditional")
    return LanguageOfIndex(tb::platform::kLanguageTraditionalChinese).registry_text;
  return {};
}

std::string WithLanguage(const std::string &registry_text, const std::string &language) {
  const RegistryFile file = RegistryFile::Parse(registry_text);
  // The copy is written as UTF-8 (the reader reads UTF-16 files as UTF-8),
  // with the line ends of the original; regedit's UTF-16 files use CR LF.
  const bool utf16 = registry_text.size() >= 2 && static_cast<unsigned char>(registry_text[0]) == 0xFF &&
                     static_cast<unsigned char>(registry_text[1]) == 0xFE;
  const std::string end = utf16 || registry_text.find("\r\n") != std::string::npos ? "\r\n" : "\n";

  // The maker's two keys that carry the language.
  std::vector<std::pair<std::string, bool>> language_keys;  // path, written
  if (const std::string *company = Company(file))
    for (const char *format : {tb::platform::kRegSdkKeyFormat, tb::platform::kRegSettingsKeyFormat})
      language_keys.emplace_back(MachineKey(format, *company), false);

  const std::string language_line = Quoted(tb::platform::kRegLanguageValue) + "=" + Quoted(language) + end;
  std::string text = "Windows Registry Editor Version 5.00" + end + end;
  for (const RegistryFile::Key &key : file.keys()) {
    bool carries_language = false;
    for (auto &[path, written] : language_keys)
      if (tb::text::EqualsNoCase(path, key.path)) carries_language = written = true;
    text += "[" + key.path + "]" + end;
    for (const RegistryFile::Value &value : key.values) {
      if (carries_language && tb::text::EqualsNoCase(value.name, tb::platform::kRegLanguageValue)) continue;
      text += (value.name.empty() ? std::string("@") : Quoted(value.name)) + "=" + Quoted(value.text) + end;
    }
    if (carries_language) text += language_line;
    text += end;
  }
  for (const auto &[path, written] : language_keys)
    if (!written) text += "[" + path + "]" + end + language_line + end;
  return text;
}

// Reads the settings key alone, although WithLanguage writes the SDK key too; "" means that the
// company or the language is not set.
std::string LanguageOf(const std::string &registry_text) {
  const RegistryFile file = RegistryFile::Parse(registry_text);
  const std::string *company = Company(file);
  if (!company) return {};
  const std::string *language =
      file.FindValue(MachineKey(tb::platform::kRegSettingsKeyFormat, *company), tb::platform::kRegLanguageValue);
  return language ? *language : std::string();
}

}  // namespace tbacq
