// The registry of machines without one: the registry-export file named by
// kRegistryFileVariable, else kDefaultRegistryFile. Each key open reads the
// file anew; the module opens keys only while it is loaded, so a changed file
// takes effect at the module's next load. The file is never written, so
// create-or-open of a missing key simply fails.
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "RegistryFile.h"
#include "RegistryNames.h"
#include "text/AsciiCase.h"

namespace tb::platform {
namespace {

constexpr const char *kRootPrefix = "HKEY_LOCAL_MACHINE\\";
// Registry files are a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxRegistryFileSize = 4u << 20;

// An open key: a copy of its values taken when it was opened.
struct OpenKey {
  std::vector<RegistryFile::Value> values;
};

// Reads the whole registry file; false when it is missing, unreadable or too large.
bool ReadRegistryFile(std::string *text) {
  const char *named = std::getenv(kRegistryFileVariable);
  const char *path = (named && *named) ? named : kDefaultRegistryFile;
  std::FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  text->clear();
  char chunk[4096];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    if (text->size() + got > kMaxRegistryFileSize) {
      ok = false;
      break;
    }
    text->append(chunk, got);
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok;
}

}  // namespace

RegistryKey::~RegistryKey() {
  Close();
}

bool RegistryKey::Open(const char *path) {
  Close();
  if (!path) return false;
  try {
    std::string text;
    if (!ReadRegistryFile(&text)) return false;
    const RegistryFile file = RegistryFile::Parse(text);
    const std::string full_path = std::string(kRootPrefix) + path;
    if (!file.HasKey(full_path)) return false;
    auto *key = new OpenKey;
    if (const RegistryFile::Key *record = file.FindKey(full_path)) key->values = record->values;
    handle_ = key;
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool RegistryKey::CreateOrOpen(const char *path) {
  return Open(path);
}

bool RegistryKey::ReadString(const char *name, char *buffer, size_t size) const {
  if (!handle_ || !name || !buffer || size == 0) return false;
  const auto *key = static_cast<const OpenKey *>(handle_);
  for (const RegistryFile::Value &value : key->values) {
    if (!tb::text::EqualsNoCase(value.name, name)) continue;
    const size_t length = value.text.size() < size - 1 ? value.text.size() : size - 1;
    std::memcpy(buffer, value.text.data(), length);
    buffer[length] = '\0';
    return true;
  }
  return false;
}

void RegistryKey::Close() {
  delete static_cast<OpenKey *>(handle_);
  handle_ = nullptr;
}

}  // namespace tb::platform
