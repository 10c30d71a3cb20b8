// The registry keys and values the module reads, below HKEY_LOCAL_MACHINE.
// The company key names the maker; its name fills the "%s" of the two
// settings keys. The "Language" texts are those of Languages.h.
#pragma once

#include <string>

namespace tb::platform {

// Machines without a registry keep it in a registry-export file: the one
// named by this environment variable, else the default file.
constexpr const char *kRegistryFileVariable = "TALBRIX_REGISTRY";
constexpr const char *kDefaultRegistryFile = "/etc/talbrix/registry.reg";

constexpr const char *kRegCompanyKey = "Software\\Industry Camera";
constexpr const char *kRegCompanyValue = "Company";
// Where the SDK is found, and the language of the message that it was not.
constexpr const char *kRegSdkKeyFormat = "Software\\%s\\Settings_X64";
// The module's language.
constexpr const char *kRegSettingsKeyFormat = "Software\\%s\\Settings";
constexpr const char *kRegLanguageValue = "Language";
constexpr const char *kRegSdkPathValue = "SdkPath";

// A settings key with the company's name in its "%s" (a key without one as it
// is), for the tools; the module fills fixed buffers with snprintf.
inline std::string CompanyKey(const char *format, const std::string &company) {
  std::string key = format;
  const size_t at = key.find("%s");
  if (at != std::string::npos) key.replace(at, 2, company);
  return key;
}

}  // namespace tb::platform
