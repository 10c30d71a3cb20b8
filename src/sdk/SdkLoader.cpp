// Finding the camera SDK through the registry, loading it and binding its
// operations, and reading the module's language.
#include "sdk/SdkLoader.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "Languages.h"
#include "RegistryNames.h"
#include "messages/MessageTable.h"
#include "platform/DynamicLibrary.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "sdk/SdkEntryTable.h"

namespace {

using tb::platform::kRegCompanyKey;
using tb::platform::kRegCompanyValue;
using tb::platform::kRegLanguageValue;
using tb::platform::kRegSdkKeyFormat;
using tb::platform::kRegSdkPathValue;
using tb::platform::kRegSettingsKeyFormat;

constexpr size_t kCompanySize = 64;       // "Company"
constexpr size_t kKeyNameSize = 260;      // formatted key names
constexpr size_t kValueSize = 260;        // "Language", "SdkPath", the current directory
constexpr size_t kLibraryPathSize = 272;  // directory + SDK file name
constexpr size_t kMessageSize = 260;      // the formatted load-failure message
// Values are read into a larger buffer first, so that one too long for its
// buffer is recognised instead of being cut into a name of something else.
constexpr size_t kOversizeReadSize = 4096;

// Compared exactly, terminator included: "chinese" or "Chinese " are English.
int32_t LanguageOfText(const char *text) {
  return tb::platform::LanguageOfRegistryText(text).index;
}

// Reads a value that must fit `size` bytes, terminator included. False when
// it is missing or too long.
bool ReadFittingValue(const tb::platform::RegistryKey &key, const char *name, char *buffer, size_t size) {
  char whole[kOversizeReadSize] = {};
  if (!key.ReadString(name, whole, sizeof whole)) return false;
  const size_t length = std::strlen(whole);
  if (length >= size) return false;
  std::memcpy(buffer, whole, length + 1);
  return true;
}

// The maker's key name from "Software\Industry Camera"; false when the key or
// value is missing (or the name does not fit its 64 bytes).
bool ReadCompanyName(char (&company)[kCompanySize]) {
  tb::platform::RegistryKey key;
  if (!key.Open(kRegCompanyKey)) return false;
  const bool read = ReadFittingValue(key, kRegCompanyValue, company, sizeof company);
  key.Close();
  return read;
}

// Shows the load-failure message for `path` and the system error `code`. The
// path is shortened when the whole message would not fit its buffer, so the
// error code is always shown.
void ShowLoadFailure(const char *path, int32_t code) {
  const char *format = LoadFailureFormat(giLoadMsgLanguage);
  std::string shown(path);
  const int fixed_length = std::snprintf(nullptr, 0, format, "", static_cast<int>(code));
  if (fixed_length >= 0) {
    const size_t room =
        kMessageSize - 1 > static_cast<size_t>(fixed_length) ? kMessageSize - 1 - static_cast<size_t>(fixed_length) : 0;
    if (shown.size() > room) shown.resize(room);
  }
  char message[kMessageSize] = {};
  std::snprintf(message, sizeof message, format, shown.c_str(), static_cast<int>(code));
  tb::platform::ShowMessageBox(message, LoadFailureCaption(giLoadMsgLanguage),
                               CodePageOfLanguage(LoadFailureLanguage(giLoadMsgLanguage)));
}

// The SDK path from a directory; false (with the path cut to its buffer) when
// it does not fit.
bool FormLibraryPath(const char *directory, char (&path)[kLibraryPathSize]) {
  const int length = std::snprintf(path, sizeof path, "%s%s", directory, tb::platform::kSdkFileSuffix);
  return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

}  // namespace

int32_t LoadCameraSdk() {
  giLoadMsgLanguage = kLanguageEnglish;

  char company[kCompanySize] = {};
  if (!ReadCompanyName(company)) return kSdkLoadNoCompany;

  char key_name[kKeyNameSize] = {};
  std::snprintf(key_name, sizeof key_name, kRegSdkKeyFormat, company);

  // The directory holding the SDK, or why it cannot be used.
  char directory[kOversizeReadSize] = {};
  bool have_directory = false;
  bool directory_too_long = false;
  tb::platform::RegistryKey key;
  if (key.CreateOrOpen(key_name)) {
    char value[kValueSize] = {};
    if (key.ReadString(kRegLanguageValue, value, sizeof value)) {
      const int32_t language = LanguageOfText(value);
      if (language != kLanguageEnglish) giLoadMsgLanguage = language;
    }
    if (key.ReadString(kRegSdkPathValue, directory, sizeof directory)) {
      have_directory = true;
      directory_too_long = std::strlen(directory) >= kValueSize;
    }
    key.Close();
  }
  if (!have_directory) {
    if (!tb::platform::GetCurrentDirectoryText(directory, sizeof directory)) {
      std::strcpy(directory, ".");
      directory_too_long = true;
    } else {
      directory_too_long = std::strlen(directory) >= kValueSize;
    }
  }

  char path[kLibraryPathSize] = {};
  const bool path_fits = FormLibraryPath(directory, path);
  if (directory_too_long || !path_fits) {
    // Never cut into a path that names another file: refuse instead.
    ShowLoadFailure(path, tb::platform::kErrorPathTooLong);
    return kSdkLoadFailed;
  }

  int32_t error_code = 0;
  ghSdkModule = tb::platform::LoadLibraryFile(path, &error_code);
  if (!ghSdkModule) {
    ShowLoadFailure(path, error_code);
    // Where the loader explains itself, its words follow on the next line.
    if (const char *detail = tb::platform::LastLoadErrorText()) {
      std::fputs(detail, stderr);
      std::fputc('\n', stderr);
      std::fflush(stderr);
    }
    return kSdkLoadFailed;
  }

  tb::sdk::BindSdkEntries(ghSdkModule, &tb::platform::FindSymbol);
  return kSdkLoadOk;
}

int32_t ReadLanguageIndex() {
  char company[kCompanySize] = {};
  if (!ReadCompanyName(company)) return kLanguageEnglish;

  char key_name[kKeyNameSize] = {};
  std::snprintf(key_name, sizeof key_name, kRegSettingsKeyFormat, company);

  tb::platform::RegistryKey key;
  if (!key.CreateOrOpen(key_name)) return kLanguageEnglish;
  char value[kValueSize] = {};
  const bool read = key.ReadString(kRegLanguageValue, value, sizeof value);
  key.Close();
  return read ? LanguageOfText(value) : kLanguageEnglish;
}

int32_t FreeCameraSdk() {
  if (ghSdkModule) {
    tb::sdk::UnbindSdkEntries();
    tb::platform::FreeLibraryFile(ghSdkModule);
    ghSdkModule = nullptr;
  }
  return 0;
}
