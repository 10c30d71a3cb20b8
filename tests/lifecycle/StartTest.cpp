// The module's start when it is loaded: finding the SDK through the registry,
// the load-failure message and its language, the language passed to the SDK,
// refused paths, and a start that happens once.
#include <dlfcn.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "LifecycleSupport.h"

namespace {

using lifecycle::LoadedModule;
using lifecycle::LoadUnder;
using tbtest::CaseName;
using tbtest::RegistrySetup;

class LifecycleStart : public ::testing::Test {
 protected:
  void SetUp() override {
    tbtest::SetEnv("TBCAMSIM_CONFIG", std::nullopt);
    ASSERT_EQ(TbSimReset(), 0) << TbSimLastError();
    halcon::ResetHostState();
  }
};

// The load-failure line: the prefix, a decimal code and nothing else.
::testing::AssertionResult IsLoadFailureLine(const std::string &line, const std::string &prefix,
                                             std::string *code = nullptr) {
  if (line.compare(0, prefix.size(), prefix) != 0)
    return ::testing::AssertionFailure() << "line\n  " << line << "\ndoes not start with\n  " << prefix;
  const std::string rest = line.substr(prefix.size());
  if (!std::regex_match(rest, std::regex("-?[0-9]+")))
    return ::testing::AssertionFailure() << "no error code after the text: \"" << rest << "\"";
  if (code) *code = rest;
  return ::testing::AssertionSuccess();
}

TEST_F(LifecycleStart, LoadsTheSdkNamedInTheRegistry) {
  LoadedModule loaded = LoadUnder(RegistrySetup{});
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.stderr_text, "");
  EXPECT_EQ(tbtest::SimCalls("CameraSdkInit("), std::vector<std::string>{"CameraSdkInit(0)"});
  EXPECT_EQ(loaded.module->Init(), 2);
}

// A trailing separator in the registry doubles it in the path; the loader
// takes such a path as it is.
TEST_F(LifecycleStart, TrailingSeparatorGivesADoubledOne) {
  RegistrySetup setup;
  setup.sdk_path = tbtest::SdkDir() + "/";
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.stderr_text, "");
  EXPECT_EQ(loaded.module->Init(), 2);
  EXPECT_EQ(tbtest::SimCalls("CameraSdkInit(").size(), 1u);

  const std::string absent = tbtest::MakeTempDir("absent") + "/none/";
  setup.sdk_path = absent;
  LoadedModule failed = LoadUnder(setup);
  ASSERT_TRUE(failed.module);
  const std::vector<std::string> lines = lifecycle::Lines(failed.stderr_text);
  ASSERT_GE(lines.size(), 1u) << failed.stderr_text;
  EXPECT_TRUE(IsLoadFailureLine(lines[0], lifecycle::EnglishLoadFailurePrefix(absent + "/libTBCAMSDK_X64.so")));
  EXPECT_EQ(failed.module->Init(), 5);
}

// The load-failure message names the full path and the system error; the
// loader's own explanation follows on the next line. Then the module is
// loaded but refuses registration.
TEST_F(LifecycleStart, LoadFailureMessageInEnglish) {
  RegistrySetup setup;
  const std::string absent = tbtest::MakeTempDir("absent") + "/nowhere";
  setup.sdk_path = absent;
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module) << "a failed start must not refuse the load here";
  const std::vector<std::string> lines = lifecycle::Lines(loaded.stderr_text);
  ASSERT_EQ(lines.size(), 2u) << loaded.stderr_text;
  const std::string path = lifecycle::SdkFileIn(absent);
  EXPECT_TRUE(IsLoadFailureLine(lines[0], lifecycle::EnglishLoadFailurePrefix(path)));
  EXPECT_NE(lines[1].find(path), std::string::npos) << lines[1];
  EXPECT_TRUE(tbtest::SimCalls("CameraSdkInit(").empty());
  EXPECT_EQ(loaded.module->Init(), 5);
}

// The Chinese message is converted to UTF-8; a byte the code page cannot
// read (here in the path) becomes U+FFFD and the rest of the line survives.
TEST_F(LifecycleStart, ChineseMessageWithUnreadableBytes) {
  RegistrySetup setup;
  const std::string absent = tbtest::MakeTempDir("absent") + "/x\xFFy";
  setup.sdk_path = absent;
  setup.load_language = "Chinese";
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  const std::vector<std::string> lines = lifecycle::Lines(loaded.stderr_text);
  ASSERT_GE(lines.size(), 1u) << loaded.stderr_text;
  const std::string shown = absent.substr(0, absent.size() - 2) + "\xEF\xBF\xBDy/libTBCAMSDK_X64.so";
  EXPECT_TRUE(IsLoadFailureLine(lines[0], lifecycle::ChineseLoadFailurePrefix(shown)));
}

// The start's message language comes from Settings_X64 only; only Simplified
// Chinese has a message of its own, and the texts compare exactly.
struct LoadMessageCase {
  const char *what;
  std::optional<std::string> load_language;  // Settings_X64
  std::optional<std::string> language;       // Settings
  bool chinese;
};

void PrintTo(const LoadMessageCase &c, std::ostream *out) {
  *out << c.what;
}

class LifecycleLoadMessageLanguage : public LifecycleStart, public ::testing::WithParamInterface<LoadMessageCase> {};

TEST_P(LifecycleLoadMessageLanguage, PicksTheMessage) {
  const LoadMessageCase &c = GetParam();
  RegistrySetup setup;
  const std::string absent = tbtest::MakeTempDir("absent") + "/nowhere";
  setup.sdk_path = absent;
  setup.load_language = c.load_language;
  setup.language = c.language;
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  const std::vector<std::string> lines = lifecycle::Lines(loaded.stderr_text);
  ASSERT_GE(lines.size(), 1u) << c.what;
  const std::string path = lifecycle::SdkFileIn(absent);
  const std::string prefix =
      c.chinese ? lifecycle::ChineseLoadFailurePrefix(path) : lifecycle::EnglishLoadFailurePrefix(path);
  EXPECT_TRUE(IsLoadFailureLine(lines[0], prefix)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LifecycleLoadMessageLanguage,
    ::testing::Values(LoadMessageCase{"no language", std::nullopt, std::nullopt, false},
                      LoadMessageCase{"Chinese", "Chinese", std::nullopt, true},
                      LoadMessageCase{"Chinese here, English in Settings", "Chinese", "English", true},
                      LoadMessageCase{"Chinese only in Settings", "English", "Chinese", false},
                      LoadMessageCase{"lower case", "chinese", std::nullopt, false},
                      LoadMessageCase{"trailing blank", "Chinese ", std::nullopt, false},
                      LoadMessageCase{"Traditional Chinese reads English", "TradChinese", "TradChinese", false}),
    [](const ::testing::TestParamInfo<LoadMessageCase> &info) { return CaseName(info.param.what); });

// The language passed to the SDK comes from the Settings key only.
struct SdkLanguageCase {
  const char *what;
  std::optional<std::string> load_language;  // Settings_X64
  std::optional<std::string> language;       // Settings
  bool settings_key;
  int expected;
};

void PrintTo(const SdkLanguageCase &c, std::ostream *out) {
  *out << c.what;
}

class LifecycleSdkLanguage : public LifecycleStart, public ::testing::WithParamInterface<SdkLanguageCase> {};

TEST_P(LifecycleSdkLanguage, IsPassedToTheSdk) {
  const SdkLanguageCase &c = GetParam();
  RegistrySetup setup;
  setup.load_language = c.load_language;
  setup.language = c.language;
  setup.settings_key = c.settings_key;
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(tbtest::SimCalls("CameraSdkInit("),
            std::vector<std::string>{"CameraSdkInit(" + std::to_string(c.expected) + ")"})
      << c.what;
  EXPECT_EQ(loaded.module->Init(), 2) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LifecycleSdkLanguage,
    ::testing::Values(SdkLanguageCase{"English", std::nullopt, "English", true, 0},
                      SdkLanguageCase{"Chinese", std::nullopt, "Chinese", true, 1},
                      SdkLanguageCase{"TradChinese", std::nullopt, "TradChinese", true, 2},
                      SdkLanguageCase{"TradChinese under both keys", "TradChinese", "TradChinese", true, 2},
                      SdkLanguageCase{"Chinese only in Settings_X64", "Chinese", "English", true, 0},
                      SdkLanguageCase{"lower case", std::nullopt, "chinese", true, 0},
                      SdkLanguageCase{"trailing blank", std::nullopt, "Chinese ", true, 0},
                      SdkLanguageCase{"no value", std::nullopt, std::nullopt, true, 0},
                      SdkLanguageCase{"no Settings key", "Chinese", std::nullopt, false, 0}),
    [](const ::testing::TestParamInfo<SdkLanguageCase> &info) { return CaseName(info.param.what); });

// Without the SDK key or its SdkPath value the SDK is looked for in the
// current directory.
TEST_F(LifecycleStart, SdkFromTheCurrentDirectory) {
  struct Case {
    const char *what;
    bool sdk_key;
    bool sdk_path;
  };
  for (const Case &c : {Case{"no Settings_X64 key", false, false}, Case{"no SdkPath value", true, false}}) {
    RegistrySetup setup;
    setup.sdk_key = c.sdk_key;
    if (!c.sdk_path) setup.sdk_path = std::nullopt;
    {
      lifecycle::CurrentDirectory in_sdk_dir(tbtest::SdkDir());
      tbtest::ClearSimCallLog();
      LoadedModule loaded = LoadUnder(setup);
      ASSERT_TRUE(loaded.module) << c.what;
      EXPECT_EQ(loaded.stderr_text, "") << c.what;
      EXPECT_EQ(tbtest::SimCalls("CameraSdkInit(").size(), 1u) << c.what;
      EXPECT_EQ(loaded.module->Init(), 2) << c.what;
    }
    {
      const std::string empty = tbtest::MakeTempDir("empty");
      lifecycle::CurrentDirectory in_empty_dir(empty);
      LoadedModule loaded = LoadUnder(setup);
      ASSERT_TRUE(loaded.module) << c.what;
      const std::vector<std::string> lines = lifecycle::Lines(loaded.stderr_text);
      ASSERT_GE(lines.size(), 1u) << c.what;
      EXPECT_TRUE(IsLoadFailureLine(lines[0], lifecycle::EnglishLoadFailurePrefix(lifecycle::SdkFileIn(empty))))
          << c.what;
      EXPECT_EQ(loaded.module->Init(), 5) << c.what;
    }
  }
}

// Without the maker's name the start fails silently.
TEST_F(LifecycleStart, WithoutCompanyFailsSilently) {
  struct Case {
    const char *what;
    std::optional<std::string> registry_text;  // else the RegistrySetup
    RegistrySetup setup;
  };
  RegistrySetup no_company;
  no_company.company = std::nullopt;
  RegistrySetup long_company;  // one byte more than its 64-byte buffer holds
  long_company.company = std::string(64, 'C');
  const std::vector<Case> cases = {
      {"no Company value", std::nullopt, no_company},
      {"company name too long for its buffer", std::nullopt, long_company},
      {"no Industry Camera key",
       std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]\r\n"
                   "\"SdkPath\"=\"") +
           tbtest::SdkDir() + "\"\r\n",
       {}},
      {"not a registry file",
       std::string("[HKEY_LOCAL_MACHINE\\Software\\Industry Camera]\r\n\"Company\"=\"Talbrix\"\r\n"),
       {}},
  };
  for (const Case &c : cases) {
    LoadedModule loaded = c.registry_text ? lifecycle::LoadUnderRegistryText(*c.registry_text) : LoadUnder(c.setup);
    ASSERT_TRUE(loaded.module) << c.what;
    EXPECT_EQ(loaded.stderr_text, "") << c.what;
    EXPECT_TRUE(tbtest::SimCalls("CameraSdkInit(").empty()) << c.what;
    EXPECT_EQ(loaded.module->Init(), 5) << c.what;
  }

  tbtest::SetEnv("TALBRIX_REGISTRY", tbtest::MakeTempDir("noreg") + "/missing.reg");
  LoadedModule loaded = lifecycle::LoadWithCurrentRegistry();
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.stderr_text, "");
  EXPECT_EQ(loaded.module->Init(), 5);
}

// The longest company name that fits its buffer names the keys.
TEST_F(LifecycleStart, CompanyNameThatJustFits) {
  RegistrySetup setup;
  setup.company = std::string(63, 'C');
  setup.language = "Chinese";
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.stderr_text, "");
  EXPECT_EQ(tbtest::SimCalls("CameraSdkInit("), std::vector<std::string>{"CameraSdkInit(1)"});
}

// A directory or path too long for its buffer is refused with the message,
// never cut into the name of another file: the loader is not even asked.
struct LongPathCase {
  size_t directory_length;
  bool refused;
};

void PrintTo(const LongPathCase &c, std::ostream *out) {
  *out << "directory of " << c.directory_length;
}

class LifecycleLongSdkPath : public LifecycleStart, public ::testing::WithParamInterface<LongPathCase> {};

TEST_P(LifecycleLongSdkPath, IsRefusedNotCut) {
  const LongPathCase &c = GetParam();
  const std::string directory = lifecycle::AbsentDirectoryOfLength(c.directory_length);
  ASSERT_EQ(directory.size(), c.directory_length);
  RegistrySetup setup;
  setup.sdk_path = directory;
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.module->Init(), 5);

  const std::vector<std::string> lines = lifecycle::Lines(loaded.stderr_text);
  ASSERT_GE(lines.size(), 1u);
  const std::string caption = "Error: ";
  ASSERT_EQ(lines[0].compare(0, caption.size(), caption), 0) << lines[0];
  const std::string message = lines[0].substr(caption.size());
  // The message fits its 260-byte buffer and always ends with the code.
  EXPECT_LE(message.size(), 259u);
  const std::string shown_start = "Failed to load file[" + directory.substr(0, 40);
  EXPECT_EQ(message.compare(0, shown_start.size(), shown_start), 0) << message;
  if (c.refused) {
    EXPECT_TRUE(std::regex_search(message, std::regex("again!  Err 36$"))) << message;
    EXPECT_EQ(lines.size(), 1u) << "the loader must not have been asked:\n" << loaded.stderr_text;
  } else {
    EXPECT_FALSE(std::regex_search(message, std::regex("Err 36$"))) << message;
    ASSERT_EQ(lines.size(), 2u) << loaded.stderr_text;
    EXPECT_NE(lines[1].find(lifecycle::SdkFileIn(directory)), std::string::npos) << lines[1];
  }
}

// The library path has 272 bytes: a directory of 252 characters and the
// 19 of "/libTBCAMSDK_X64.so" fit, one more does not; the directory itself
// has 260 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, LifecycleLongSdkPath,
                         ::testing::Values(LongPathCase{252, false}, LongPathCase{253, true}, LongPathCase{259, true},
                                           LongPathCase{260, true}, LongPathCase{5000, true}),
                         [](const ::testing::TestParamInfo<LongPathCase> &info) {
                           return "Directory" + std::to_string(info.param.directory_length);
                         });

// A current directory too long for its buffer is refused the same way.
TEST_F(LifecycleStart, LongCurrentDirectoryIsRefused) {
  std::string deep = tbtest::MakeTempDir("deep");
  while (deep.size() < 300) deep += "/" + std::string(60, 'd');
  std::filesystem::create_directories(deep);
  RegistrySetup setup;
  setup.sdk_path = std::nullopt;
  lifecycle::CurrentDirectory in_deep_dir(deep);
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.module->Init(), 5);
  const std::vector<std::string> lines = lifecycle::Lines(loaded.stderr_text);
  ASSERT_EQ(lines.size(), 1u) << loaded.stderr_text;
  EXPECT_TRUE(std::regex_search(lines[0], std::regex("^Error: Failed to load file\\[/.*Err 36$"))) << lines[0];
}

// The start runs once per loaded module: loading the same file again, even
// after the host let go of it, neither reloads the SDK nor initialises it
// again, because the module keeps itself loaded.
TEST_F(LifecycleStart, StartsOnceAndStaysLoaded) {
  LoadedModule loaded = LoadUnder(RegistrySetup{});
  ASSERT_TRUE(loaded.module);
  ASSERT_FALSE(loaded.path.empty());
  EXPECT_EQ(loaded.module->Init(), 2);
  loaded.module.reset();  // the host unloads the interface

  void *still_there = dlopen(loaded.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still_there, nullptr) << "the module must keep itself loaded";
  if (still_there) dlclose(still_there);

  std::string error;
  auto again = halcon::Module::Load(loaded.path, &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->Init(), 2);
  EXPECT_EQ(tbtest::SimCalls("CameraSdkInit(").size(), 1u);
}

// A module whose start failed holds nothing and is unloaded with the host's
// reference.
TEST_F(LifecycleStart, FailedStartDoesNotPin) {
  RegistrySetup setup;
  setup.company = std::nullopt;
  LoadedModule loaded = LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  ASSERT_FALSE(loaded.path.empty());
  loaded.module.reset();
  void *still_there = dlopen(loaded.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still_there, nullptr);
  if (still_there) dlclose(still_there);
}

// A module whose own path is too long to read still becomes ready; it just
// cannot keep itself loaded, so unloading it runs the stop hook, which
// releases the SDK.
TEST_F(LifecycleStart, UnreadableOwnPathSkipsThePinAndStopReleasesTheSdk) {
  const bool sdk_loaded_before = lifecycle::PartialSdk().loaded();
  std::string deep = tbtest::MakeTempDir("deepmodule");
  while (deep.size() < 300) deep += "/" + std::string(60, 'm');
  std::filesystem::create_directories(deep);
  const std::string copy = deep + "/hAcqTalbrix.so";
  std::filesystem::copy_file(tbtest::ModulePath(), copy);

  RegistrySetup setup;
  setup.sdk_path = lifecycle::PartialSdkDir();
  tbtest::InstallRegistry(setup);
  std::string error;
  auto module = halcon::Module::Load(copy, &error);
  ASSERT_TRUE(module) << error;
  EXPECT_EQ(module->Init(), 2);
  EXPECT_TRUE(lifecycle::PartialSdk().loaded());
  module.reset();

  void *still_there = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still_there, nullptr) << "nothing pinned the module";
  if (still_there) dlclose(still_there);
  if (!sdk_loaded_before) {
    EXPECT_FALSE(lifecycle::PartialSdk().loaded()) << "the stop hook releases the SDK";
  }
}

}  // namespace
