// Windows side of the tool's platform services.
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <vector>

#include "HalconStandin.h"
#include "RegistryNames.h"
#include "tbacq/Platform.h"

namespace tbacq::platform {

const char *const kModuleFileName = "hAcqTalbrix.dll";
const char *const kHalconModuleDir = "bin/x64-win64";
const char *const kInstalledToolDir = "simulator/x64-win64";
const bool kRegistryIsFile = false;

std::string ExecutableDir() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A return of 0 means failure and one equal to the buffer size means a truncated path, so both
  // give "" rather than a wrong directory.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(path).parent_path().string();
}

std::string HostLibraryPath() {
  HMODULE host = nullptr;
  // The flags make the second argument an address inside the wanted module instead of a name, and
  // leave its reference count alone, so no FreeLibrary is owed.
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
  // On Windows an empty value removes the variable; GetEnvironment returns "" either way.
  _putenv_s(name.c_str(), value.c_str());
}

std::string GetEnvironment(const std::string &name) {
  const char *value = std::getenv(name.c_str());
  return value ? value : "";
}

int ProcessId() {
  return _getpid();
}

namespace {

// A string value under HKEY_LOCAL_MACHINE (the 64-bit view: the tool is a
// 64-bit program), "" when missing.
std::string MachineValue(const std::string &key, const char *name) {
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  return value;
}

// The length of `text` less a UTF-8 sequence cut off at its end.
size_t CompleteUtf8Length(const std::string &text) {
  size_t start = text.size();
  // Back over the continuation bytes (at most three) to the sequence's first byte.
  while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return text.size();
  const unsigned char first = static_cast<unsigned char>(text[start - 1]);
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return text.size() - (start - 1) < length ? start - 1 : text.size();
}

// Writes UTF-8 text to a console as characters (WriteConsoleW), keeping a
// sequence cut by a flush until its last byte comes. The view's threads may
// write at the same time: one lock orders them.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char *text, std::streamsize count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_.append(text, static_cast<size_t>(count));
    if (pending_.size() >= kFlushSize) WritePending();
    return count;
  }

  int sync() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return WritePending() ? 0 : -1;
  }

 private:
  bool WritePending() {
    const size_t whole = CompleteUtf8Length(pending_);
    if (whole == 0) return true;
    const int wide_length = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), nullptr, 0);
    bool written = wide_length > 0;
    if (written) {
      std::vector<wchar_t> wide(static_cast<size_t>(wide_length));
      MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), wide.data(), wide_length);
      DWORD done = 0;
      written = WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr) != 0;
    }
    pending_.erase(0, whole);
    return written;
  }

  static constexpr size_t kFlushSize = 4096;
  HANDLE console_;
  std::string pending_;
  std::mutex mutex_;
};

// The buffers of the streams that are consoles; on the way out they write
// what is left and give the streams their own buffers back.
struct ConsoleStreams {
  struct Stream {
    std::ostream *stream;
    std::streambuf *own;
    ConsoleBuffer *console;
  };
  std::vector<Stream> streams;

  ~ConsoleStreams() {
    for (Stream &stream : streams) {
      stream.stream->flush();
      stream.stream->rdbuf(stream.own);
      delete stream.console;
    }
  }
};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::string MachineRegistryLanguage() {
  const std::string company = MachineValue(tb::platform::kRegCompanyKey, tb::platform::kRegCompanyValue);
  if (company.empty()) return {};
  return MachineValue(tb::platform::CompanyKey(tb::platform::kRegSettingsKeyFormat, company),
                      tb::platform::kRegLanguageValue);
}

void PrepareConsoleOutput() {
  static ConsoleStreams streams;
  if (!streams.streams.empty()) return;
  const std::pair<DWORD, std::ostream *> outputs[] = {{STD_OUTPUT_HANDLE, &std::cout}, {STD_ERROR_HANDLE, &std::cerr}};
  for (const auto &[id, stream] : outputs) {
    const HANDLE handle = GetStdHandle(id);
    if (!IsConsole(handle)) continue;
    stream->flush();
    auto *console = new ConsoleBuffer(handle);
    streams.streams.push_back({stream, stream->rdbuf(console), console});
  }
}

bool CodePageToUtf8(const std::string &text, int code_page, std::string *utf8) {
  // MultiByteToWideChar treats a zero length as an error, so empty text must be answered here to
  // count as a success.
  if (text.empty()) {
    utf8->clear();
    return true;
  }
  // Windows converts through UTF-16, and each step runs twice: once without a buffer to get the
  // length, then to fill it. MB_ERR_INVALID_CHARS makes malformed input fail here, before *utf8 is
  // touched.
  const int wide_length = MultiByteToWideChar(static_cast<UINT>(code_page), MB_ERR_INVALID_CHARS, text.data(),
                                              static_cast<int>(text.size()), nullptr, 0);
  if (wide_length <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(wide_length));
  MultiByteToWideChar(static_cast<UINT>(code_page), 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      wide_length);
  // The lengths are passed explicitly, so no terminating null is counted or written into the
  // result.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  utf8->resize(static_cast<size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8->data(), length, nullptr, nullptr);
  return true;
}

}  // namespace tbacq::platform
