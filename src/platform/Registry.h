// Read access to the machine's registry (HKEY_LOCAL_MACHINE). On Windows this is
// the registry itself; elsewhere a registry-export text file (see RegistryFile.h).
#pragma once

#include <cstddef>

namespace tb::platform {

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey &) = delete;
  RegistryKey &operator=(const RegistryKey &) = delete;

  // Opens an existing key for reading.
  bool Open(const char *path);
  // Create-or-open for reading: a missing key is created where the process may
  // do so (Windows), and stays absent otherwise (the registry file is never written).
  bool CreateOrOpen(const char *path);
  // Reads a string value into buffer (size bytes), cut at the buffer's last byte
  // and always terminated. False when the key is not open or the value is missing.
  bool ReadString(const char *name, char *buffer, size_t size) const;
  void Close();

 private:
  void *handle_ = nullptr;
};

}  // namespace tb::platform
