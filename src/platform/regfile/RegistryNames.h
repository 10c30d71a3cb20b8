// The registry keys and values the module reads, below HKEY_LOCAL_MACHINE.
// The company key names the maker; its name fills the "%s" of the two
// settings keys.
#pragma once

namespace tb::platform {

constexpr const char *kRegCompanyKey = "Software\\Industry Camera";
constexpr const char *kRegCompanyValue = "Company";
// Where the SDK is found, and the language of the message that it was not.
constexpr const char *kRegSdkKeyFormat = "Software\\%s\\Settings_X64";
// The module's language.
constexpr const char *kRegSettingsKeyFormat = "Software\\%s\\Settings";
constexpr const char *kRegLanguageValue = "Language";
constexpr const char *kRegSdkPathValue = "SdkPath";

}  // namespace tb::platform
