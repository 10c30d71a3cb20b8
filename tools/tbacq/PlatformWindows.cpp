// Windows side of the tool's platform services.
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/Platform.h"

namespace tbacq::platform {

const char *const kModuleFileName = "hAcqTalbrix.dll";
const char *const kHalconModuleDir = "bin/x64-win64";
const char *const kInstalledToolDir = "simulator/x64-win64";
const bool kRegistryIsFile = false;

std::string ExecutableDir() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(path).parent_path().string();
}

std::string HostLibraryPath() {
  HMODULE host = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&halcon::ResetHostState), &host))
    return {};
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(host, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return path;
}

bool IsTerminal(std::FILE *stream) {
  return _isatty(_fileno(stream)) != 0;
}

void SetEnvironment(const std::string &name, const std::string &value) {
  _putenv_s(name.c_str(), value.c_str());
}

std::string GetEnvironment(const std::string &name) {
  const char *value = std::getenv(name.c_str());
  return value ? value : "";
}

int ProcessId() {
  return _getpid();
}

bool CodePageToUtf8(const std::string &text, int code_page, std::string *utf8) {
  if (text.empty()) {
    utf8->clear();
    return true;
  }
  const int wide_length = MultiByteToWideChar(static_cast<UINT>(code_page), MB_ERR_INVALID_CHARS, text.data(),
                                              static_cast<int>(text.size()), nullptr, 0);
  if (wide_length <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(wide_length));
  MultiByteToWideChar(static_cast<UINT>(code_page), 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      wide_length);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  utf8->resize(static_cast<size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8->data(), length, nullptr, nullptr);
  return true;
}

}  // namespace tbacq::platform
