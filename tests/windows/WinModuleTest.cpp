// The real DLL under Windows (Wine): the start hook finds the SDK through the
// registry or the current directory, a start that fails refuses the load with
// the load-failure message, the languages are read from the registry, and the
// module keeps itself loaded.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
#include <windows.h>
#include <psapi.h>  // needs the declarations of windows.h
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WinMessageBoxHook.h"
#include "tbcamsdk/TbSdkOperations.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

HMODULE ModuleByPath(const std::string &path) {
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  EnumProcessModules(GetCurrentProcess(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                     &needed);
  modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
  for (HMODULE module : modules) {
    char loaded[MAX_PATH * 2] = {};
    if (GetModuleFileNameA(module, loaded, sizeof loaded) && Lower(loaded) == Lower(path)) return module;
  }
  return nullptr;
}

// A fresh copy of the built module (each copy runs its own start hook).
std::string CopyOfModule() {
  const fs::path source(tbtest::ModulePath());
  const fs::path copy = fs::path(tbtest::MakeTempDir("module")) / source.filename();
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

// A directory holding a copy of the simulated SDK: the module can only find it
// there through the registry or the current directory, and its call log is
// that copy's alone.
std::string DirWithSdkCopy(const std::string &leaf = "") {
  fs::path dir = tbtest::MakeTempDir("sdk");
  if (!leaf.empty()) fs::create_directories(dir /= leaf);
  fs::copy_file(fs::path(tbtest::SdkDir()) / "TBCAMSDK_X64.dll", dir / "TBCAMSDK_X64.dll");
  return dir.string();
}

// The call log of the SDK loaded from `dir`.
std::vector<std::string> SdkCallLog(const std::string &dir) {
  HMODULE sdk = ModuleByPath((fs::path(dir) / "TBCAMSDK_X64.dll").string());
  if (!sdk) return {};
  using CountFn = int32_t (*)();
  using EntryFn = int32_t (*)(int32_t, char *, int32_t);
  auto count = reinterpret_cast<CountFn>(reinterpret_cast<void *>(GetProcAddress(sdk, "TbSimCallLogCount")));
  auto entry = reinterpret_cast<EntryFn>(reinterpret_cast<void *>(GetProcAddress(sdk, "TbSimCallLogEntry")));
  if (!count || !entry) return {};
  std::vector<std::string> log;
  for (int32_t i = 0, n = count(); i < n; ++i) {
    char text[512] = {};
    entry(i, text, sizeof text);
    log.push_back(text);
  }
  return log;
}

std::vector<std::string> SdkInitCalls(const std::string &dir) {
  std::vector<std::string> calls;
  for (const std::string &call : SdkCallLog(dir))
    if (call.rfind("CameraSdkInit(", 0) == 0) calls.push_back(call);
  return calls;
}

// Restores the process's current directory when the test ends.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string &dir) {
    GetCurrentDirectoryA(sizeof saved_, saved_);
    EXPECT_TRUE(SetCurrentDirectoryA(dir.c_str())) << dir;
  }
  ~CurrentDirectory() { SetCurrentDirectoryA(saved_); }
  CurrentDirectory(const CurrentDirectory &) = delete;
  CurrentDirectory &operator=(const CurrentDirectory &) = delete;

 private:
  char saved_[MAX_PATH * 2] = {};
};

class WindowsLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tbtest::win::InstallMessageBoxHook());
    tbtest::win::TakeMessageBoxes();
  }
};

}  // namespace

TEST_F(WindowsLoadTest, FindsTheSdkBySdkPathAndRegisters) {
  // A directory as installers make them, with blanks in its name.
  const std::string sdk_dir = DirWithSdkCopy("Talbrix SDK (x64)");
  tbtest::RegistrySetup setup;
  setup.sdk_path = sdk_dir;
  tbtest::InstallRegistry(setup);

  std::string error;
  auto module = halcon::Module::Load(CopyOfModule(), &error);
  ASSERT_TRUE(module) << error;
  EXPECT_NE(ModuleByPath((fs::path(sdk_dir) / "TBCAMSDK_X64.dll").string()), nullptr)
      << "the SDK was not loaded from the SdkPath directory";
  EXPECT_EQ(SdkInitCalls(sdk_dir), std::vector<std::string>{"CameraSdkInit(0)"});

  ASSERT_EQ(module->Init(), 2);
  const AcqClass &record = module->Class();
  EXPECT_NE(record.OpenRequest, nullptr);
  EXPECT_NE(record.Open, nullptr);
  EXPECT_NE(record.Close, nullptr);
  EXPECT_NE(record.Grab, nullptr);
  EXPECT_NE(record.Info, nullptr);
  EXPECT_NE(record.SetParam, nullptr);
  EXPECT_NE(record.GetParam, nullptr);
  EXPECT_TRUE(tbtest::win::TakeMessageBoxes().empty());
}

// Without an SdkPath the SDK is looked for in the process's current
// directory; a missing Settings_X64 key is created on the way (create-or-open).
TEST_F(WindowsLoadTest, FindsTheSdkInTheCurrentDirectory) {
  struct Case {
    const char *name;
    bool sdk_key;
  };
  for (const Case &c : {Case{"no SdkPath value", true}, Case{"no Settings_X64 key", false}}) {
    SCOPED_TRACE(c.name);
    const std::string sdk_dir = DirWithSdkCopy();
    tbtest::RegistrySetup setup;
    setup.sdk_path.reset();
    setup.sdk_key = c.sdk_key;
    tbtest::InstallRegistry(setup);

    CurrentDirectory cwd(sdk_dir);
    HMODULE module = LoadLibraryA(CopyOfModule().c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_NE(ModuleByPath((fs::path(sdk_dir) / "TBCAMSDK_X64.dll").string()), nullptr)
        << "the SDK was not loaded from the current directory";
    EXPECT_EQ(SdkInitCalls(sdk_dir).size(), 1u);

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Talbrix\\Settings_X64", 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
    EXPECT_TRUE(tbtest::win::TakeMessageBoxes().empty());
  }
}

// An SDK that does not load refuses the module's own load: LoadLibrary of the
// module fails, and one message box names the full SDK path and the system's
// error code, in the load-failure language.
TEST_F(WindowsLoadTest, AnSdkThatDoesNotLoadRefusesTheModule) {
  const std::string english =
      "Failed to load file[%s] ,put the file on the directory or re-install the platform and try again!  Err %d";
  const std::string chinese = u8"文件[%s]加载失败 ,请确认该路径存在该文件或者重新进行安装! Err %d";
  const std::string broken_dir = tbtest::MakeTempDir("broken-sdk");
  std::ofstream(fs::path(broken_dir) / "TBCAMSDK_X64.dll") << "not a library";

  struct Case {
    const char *name;
    std::string sdk_path;
    std::optional<std::string> load_language;
    std::string expected_path;
    int expected_code;
    bool chinese;
  };
  const std::vector<Case> cases{
      {"missing directory", "C:\\nowhere", std::nullopt, "C:\\nowhere\\TBCAMSDK_X64.dll", ERROR_MOD_NOT_FOUND, false},
      {"trailing separator", "C:\\nowhere\\", "English", "C:\\nowhere\\\\TBCAMSDK_X64.dll", ERROR_MOD_NOT_FOUND, false},
      {"not a library", broken_dir, std::nullopt, broken_dir + "\\TBCAMSDK_X64.dll", ERROR_BAD_EXE_FORMAT, false},
      {"Chinese", "C:\\nowhere", "Chinese", "C:\\nowhere\\TBCAMSDK_X64.dll", ERROR_MOD_NOT_FOUND, true},
      {"TradChinese speaks English", "C:\\nowhere", "TradChinese", "C:\\nowhere\\TBCAMSDK_X64.dll", ERROR_MOD_NOT_FOUND,
       false},
      {"lower-case chinese", "C:\\nowhere", "chinese", "C:\\nowhere\\TBCAMSDK_X64.dll", ERROR_MOD_NOT_FOUND, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tbtest::RegistrySetup setup;
    setup.sdk_path = c.sdk_path;
    setup.load_language = c.load_language;
    setup.language = "Chinese";  // the module's language does not choose this message
    tbtest::InstallRegistry(setup);

    const std::string module_path = CopyOfModule();
    SetLastError(0);
    HMODULE module = LoadLibraryA(module_path.c_str());
    const DWORD load_error = GetLastError();
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(load_error, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(ModuleByPath(module_path), nullptr) << "the refused module stays in the process";

    const auto boxes = tbtest::win::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const auto &box = boxes[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, static_cast<uint32_t>(MB_OK));
    char expected[1024];
    if (c.chinese) {
      std::snprintf(expected, sizeof expected, chinese.c_str(), c.expected_path.c_str(), c.expected_code);
      EXPECT_EQ(tbtest::win::ToUtf8(box.text, 936), expected);
      EXPECT_EQ(tbtest::win::ToUtf8(box.caption, 936), u8"错误");
    } else {
      std::snprintf(expected, sizeof expected, english.c_str(), c.expected_path.c_str(), c.expected_code);
      EXPECT_EQ(box.text, expected);
      EXPECT_EQ(box.caption, "Error");
    }
  }
}

// Without the maker's company name nothing is looked for and nothing is said.
TEST_F(WindowsLoadTest, NoCompanyNameRefusesTheModuleSilently) {
  tbtest::RegistrySetup setup;
  setup.company.reset();
  tbtest::InstallRegistry(setup);
  HMODULE module = LoadLibraryA(CopyOfModule().c_str());
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_TRUE(tbtest::win::TakeMessageBoxes().empty());
}

// The module's language comes from the Settings key alone, matched exactly.
TEST_F(WindowsLoadTest, LanguageIndexPassedToTheSdk) {
  struct Case {
    std::optional<std::string> load_language;
    std::optional<std::string> language;
    const char *expected;
  };
  const std::vector<Case> cases{
      {"Chinese", "English", "CameraSdkInit(0)"},     {"TradChinese", "TradChinese", "CameraSdkInit(2)"},
      {std::nullopt, "Chinese", "CameraSdkInit(1)"},  {std::nullopt, "chinese", "CameraSdkInit(0)"},
      {std::nullopt, "Chinese ", "CameraSdkInit(0)"}, {std::nullopt, std::nullopt, "CameraSdkInit(0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.language.value_or("(none)"));
    const std::string sdk_dir = DirWithSdkCopy();
    tbtest::RegistrySetup setup;
    setup.sdk_path = sdk_dir;
    setup.load_language = c.load_language;
    setup.language = c.language;
    tbtest::InstallRegistry(setup);
    HMODULE module = LoadLibraryA(CopyOfModule().c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_EQ(SdkInitCalls(sdk_dir), std::vector<std::string>{c.expected});
  }
}

// The host's unloading of the interface leaves the module (and so the SDK) in
// the process, and loading it again does not start it again.
TEST_F(WindowsLoadTest, ModuleKeepsItselfLoaded) {
  const std::string sdk_dir = DirWithSdkCopy();
  tbtest::RegistrySetup setup;
  setup.sdk_path = sdk_dir;
  tbtest::InstallRegistry(setup);
  const std::string module_path = CopyOfModule();

  HMODULE module = LoadLibraryA(module_path.c_str());
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_EQ(ModuleByPath(module_path), module);
  EXPECT_NE(ModuleByPath((fs::path(sdk_dir) / "TBCAMSDK_X64.dll").string()), nullptr);

  HMODULE again = LoadLibraryA(module_path.c_str());
  EXPECT_EQ(again, module);
  EXPECT_EQ(SdkInitCalls(sdk_dir).size(), 1u);
}

// The module binds every operation by name; the Windows SDK must export each
// under its plain name (no decoration, no ordinal-only entries).
TEST(WindowsSdkLibrary, ExportsEveryOperationByName) {
  HMODULE sdk = LoadLibraryA((fs::path(tbtest::SdkDir()) / "TBCAMSDK_X64.dll").string().c_str());
  ASSERT_NE(sdk, nullptr) << "error " << GetLastError();
#define TB_EXPECT_EXPORTED(name, params, args) \
  EXPECT_NE(reinterpret_cast<void *>(GetProcAddress(sdk, #name)), nullptr) << #name;
  TB_SDK_OPERATIONS(TB_EXPECT_EXPORTED)
#undef TB_EXPECT_EXPORTED
}
