// Fuzzes the registry-file reader with any bytes: it must never read outside
// its input, never keep more than a small multiple of it, and every key and
// value it reports must be found again by its own look-ups.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "RegistryFile.h"

namespace {

using tb::platform::RegistryFile;

// UTF-16 input turns into at most 3 bytes of UTF-8 per 2 bytes; everything
// else is copied at most once into a key path, a name or a text.
constexpr size_t kGrowthFactor = 4;
constexpr size_t kGrowthSlack = 64;

[[noreturn]] void Broken(const char *what) {
  std::fprintf(stderr, "registry reader check failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const RegistryFile file = RegistryFile::Parse(text);
  if (!file.valid() && !file.keys().empty()) Broken("keys in a file without a header");

  size_t kept = 0;
  for (const RegistryFile::Key &key : file.keys()) {
    kept += key.path.size();
    if (key.path.empty()) Broken("empty key path");
    if (file.FindKey(key.path) != &key) Broken("a key is not found under its own path");
    if (!file.HasKey(key.path)) Broken("HasKey denies a listed key");
    for (const RegistryFile::Value &value : key.values) {
      kept += value.name.size() + value.text.size();
      if (file.FindValue(key.path, value.name) != &value.text) Broken("a value is not found under its own name");
    }
  }
  if (kept > kGrowthFactor * size + kGrowthSlack) Broken("the reader keeps far more than its input");

  // The look-ups the module makes, on whatever the input holds.
  (void)file.FindValue("HKEY_LOCAL_MACHINE\\Software\\Industry Camera", "Company");
  (void)file.HasKey("HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64");
  (void)file.FindValue("HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings", "Language");
  (void)file.FindValue(text, text);
  return 0;
}
