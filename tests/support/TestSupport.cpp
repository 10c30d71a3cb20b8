#include "TestSupport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "WinMessageBoxHook.h"

#if defined(_WIN32)
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#define TB_DUP _dup
#define TB_DUP2 _dup2
#define TB_CLOSE _close
#define TB_FILENO _fileno
#else
#include <unistd.h>
#define TB_DUP dup
#define TB_DUP2 dup2
#define TB_CLOSE close
#define TB_FILENO fileno
#endif

namespace fs = std::filesystem;

namespace tbtest {

#if defined(_WIN32)
// The build tree's paths are the build machine's; under Wine its root is the Z: drive.
static std::string BuildPath(const char *path) {
  std::string text(path);
  if (!text.empty() && text[0] == '/') text = "Z:" + text;
  for (char &c : text)
    if (c == '/') c = '\\';
  return text;
}
#else
static std::string BuildPath(const char *path) {
  return path;
}
#endif

std::string ModulePath() {
  return BuildPath(TB_MODULE_PATH);
}
std::string SdkDir() {
  return BuildPath(TB_SDK_DIR);
}
std::string BinDir() {
  return BuildPath(TB_BIN_DIR);
}
std::string SourceDir() {
  return BuildPath(TB_SOURCE_DIR);
}

std::string CaseName(const char *what) {
  std::string name;
  bool upper = true;
  for (const char *p = what; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c)) {
      name += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

void SetEnv(const std::string &name, const std::optional<std::string> &value) {
#if defined(_WIN32)
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
#endif
}

static std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string RegistryText(const RegistrySetup &setup) {
  std::ostringstream out;
  out << "Windows Registry Editor Version 5.00\r\n\r\n";
  out << "[HKEY_LOCAL_MACHINE\\Software\\Industry Camera]\r\n";
  if (setup.company) out << "\"Company\"=\"" << Escape(*setup.company) << "\"\r\n";
  out << "\r\n";
  const std::string company = setup.company ? *setup.company : "Talbrix";
  if (setup.sdk_key) {
    out << "[HKEY_LOCAL_MACHINE\\Software\\" << company << "\\Settings_X64]\r\n";
    if (setup.sdk_path) out << "\"SdkPath\"=\"" << Escape(*setup.sdk_path) << "\"\r\n";
    if (setup.load_language) out << "\"Language\"=\"" << Escape(*setup.load_language) << "\"\r\n";
    out << "\r\n";
  }
  if (setup.settings_key) {
    out << "[HKEY_LOCAL_MACHINE\\Software\\" << company << "\\Settings]\r\n";
    if (setup.language) out << "\"Language\"=\"" << Escape(*setup.language) << "\"\r\n";
    out << "\r\n";
  }
  return out.str();
}

#if defined(_WIN32)
// The language of the last registry installed: on Windows it tells the code
// page of the message boxes recorded by StderrCapture.
static std::optional<std::string> g_installed_language;

// On Windows the module reads the registry itself: the keys a test may have
// written before are removed, then the file is imported with reg.exe, just as
// a user configures a machine.
static void ImportIntoRegistry(const std::string &path, const RegistrySetup &setup) {
  static std::vector<std::string> companies{"Talbrix"};
  if (setup.company) companies.push_back(*setup.company);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Industry Camera");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Industry Camera");
  for (const std::string &company : companies) {
    for (const char *leaf : {"\\Settings_X64", "\\Settings"}) {
      const std::string key = "Software\\" + company + leaf;
      RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    }
  }
  std::string command = "reg.exe import \"" + path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start reg.exe: error " << GetLastError();
    return;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exit_code, 0u) << command;
}
#endif

std::string InstallRegistry(const RegistrySetup &setup) {
  const std::string path = (fs::path(MakeTempDir("reg")) / "registry.reg").string();
  std::ofstream(path, std::ios::binary) << RegistryText(setup);
  SetEnv("TALBRIX_REGISTRY", path);
#if defined(_WIN32)
  ImportIntoRegistry(path, setup);
  g_installed_language = setup.language;
#endif
  return path;
}

std::unique_ptr<halcon::Module> LoadFreshModule(std::string *error) {
  const fs::path source(ModulePath());
  const fs::path copy = fs::path(MakeTempDir("module")) / source.filename();
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  std::string message;
  auto module = halcon::Module::Load(copy.string(), &message);
  if (error) *error = message;
  return module;
}

std::vector<std::string> SimCallLog() {
  std::vector<std::string> entries;
  const int32_t count = TbSimCallLogCount();
  for (int32_t i = 0; i < count; ++i) {
    char buffer[512];
    const int32_t length = TbSimCallLogEntry(i, buffer, sizeof buffer);
    if (length < 0) break;
    std::string entry(buffer);
    if (length >= static_cast<int32_t>(sizeof buffer)) {
      std::vector<char> big(static_cast<size_t>(length) + 1);
      TbSimCallLogEntry(i, big.data(), length + 1);
      entry = big.data();
    }
    entries.push_back(entry);
  }
  return entries;
}

void ClearSimCallLog() {
  TbSimClearCallLog();
}

std::vector<std::string> SimCalls(const std::string &prefix) {
  std::vector<std::string> matching;
  for (const std::string &entry : SimCallLog())
    if (entry.compare(0, prefix.size(), prefix) == 0) matching.push_back(entry);
  return matching;
}

#if defined(_WIN32)
// A message box as the module shows it elsewhere: caption ": " text (the text
// alone when the caption is empty), converted to UTF-8, one line. The
// load-failure box (the one with a caption) is in code page 936 when not in
// English; the module's other boxes follow its language.
static std::string MessageBoxLines() {
  std::string lines;
  for (const win::MessageBoxCall &box : win::TakeMessageBoxes()) {
    const unsigned code_page = (box.caption.empty() && g_installed_language == "TradChinese") ? 950 : 936;
    auto utf8 = [code_page](const std::string &text) {
      for (unsigned char c : text)
        if (c >= 0x80) return win::ToUtf8(text, code_page);
      return text;
    };
    lines += box.caption.empty() ? utf8(box.text) : utf8(box.caption) + ": " + utf8(box.text);
    lines += "\n";
  }
  return lines;
}
#endif

StderrCapture::StderrCapture() {
#if defined(_WIN32)
  // Message boxes write nothing on Windows: record them instead, as lines.
  win::InstallMessageBoxHook();
  win::TakeMessageBoxes();
#endif
  std::fflush(stderr);
  path_ = (fs::path(MakeTempDir("stderr")) / "stderr.txt").string();
  saved_fd_ = TB_DUP(TB_FILENO(stderr));
  if (!std::freopen(path_.c_str(), "w", stderr)) saved_fd_ = -1;
}

StderrCapture::~StderrCapture() {
  Finish();
}

std::string StderrCapture::Finish() {
  if (finished_) return {};
  finished_ = true;
  std::fflush(stderr);
  if (saved_fd_ >= 0) {
    TB_DUP2(saved_fd_, TB_FILENO(stderr));
    TB_CLOSE(saved_fd_);
  }
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
#if defined(_WIN32)
  // (An empty file leaves the stream failed, so the lines are added to the text.)
  return text.str() + MessageBoxLines();
#else
  return text.str();
#endif
}

void ModuleTest::SetUp() {
  SetEnv("TBCAMSIM_CONFIG", std::nullopt);
  InstallRegistry(RegistrySetup{});
  ASSERT_EQ(TbSimReset(), 0) << TbSimLastError();
  halcon::ResetHostState();
  std::string error;
  module_ = LoadFreshModule(&error);
  ASSERT_TRUE(module_) << error;
  ASSERT_EQ(module_->Init(), 2);
  ClearSimCallLog();
}

void ModuleTest::TearDown() {
  // Handles close themselves; the module copy stays loaded (it pins itself).
  module_.reset();
}

std::unique_ptr<halcon::Handle> ModuleTest::OpenOrFail(const halcon::OpenOptions &options) {
  Herror status = 0;
  auto handle = module_->Open(options, &status);
  EXPECT_TRUE(handle) << "open failed with " << status;
  return handle;
}

}  // namespace tbtest
