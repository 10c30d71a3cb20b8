// POSIX side of the tool's platform services.
#include <dlfcn.h>
#include <iconv.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "HalconStandin.h"
#include "Languages.h"
#include "tbacq/Platform.h"

namespace tbacq::platform {

const char *const kModuleFileName = "hAcqTalbrix.so";
const char *const kHalconModuleDir = "lib/x64-linux";
const char *const kInstalledToolDir = "simulator/x64-linux";
const bool kRegistryIsFile = true;

std::string ExecutableDir() {
  std::error_code error;
  // On Linux this link points to the running binary whatever the working directory is. The
  // error_code overload reports failure as an empty result instead of throwing.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

std::string HostLibraryPath() {
  Dl_info info{};
  // Any function that lives in the host library would do here: dladdr maps its address back to the
  // file it was loaded from, and returns 0 when it finds none.
  if (dladdr(reinterpret_cast<void *>(&halcon::ResetHostState), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
  // The loader's name may be relative or a symlink; if it cannot be resolved, it is returned as it
  // stands.
  return error ? std::string(info.dli_fname) : path.string();
}

bool IsTerminal(std::FILE *stream) {
  return isatty(fileno(stream)) == 1;
}

void SetEnvironment(const std::string &name, const std::string &value) {
  // The final 1 makes setenv replace an existing value.
  setenv(name.c_str(), value.c_str(), 1);
}

std::string GetEnvironment(const std::string &name) {
  const char *value = getenv(name.c_str());
  return value ? value : "";
}

int ProcessId() {
  return static_cast<int>(getpid());
}

std::string MachineRegistryLanguage() {
  return {};
}

// A terminal shows UTF-8 as it is.
void PrepareConsoleOutput() {}

bool CodePageToUtf8(const std::string &text, int code_page, std::string *utf8) {
  const char *from = tb::platform::IconvNameOfCodePage(code_page);
  if (!from) return false;
  iconv_t converter = iconv_open("UTF-8", from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> input(text.begin(), text.end());
  std::vector<char> output(text.size() * 4 + 16);
  char *in = input.data();
  size_t in_left = input.size();
  char *out = output.data();
  size_t out_left = output.size();
  const size_t result = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return false;
  utf8->assign(output.data(), output.size() - out_left);
  return true;
}

}  // namespace tbacq::platform
