// The --language copy of a registry file, and the output folder handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "tbacq/FrameFiles.h"
#include "tbacq/RegistryText.h"
#include "tbacq/ToolError.h"

namespace fs = std::filesystem;

namespace {

TEST(ToolRegistryText, LanguageCopyChangesBothLanguageValuesAndKeepsTheRest) {
  tbtest::RegistrySetup setup;
  setup.sdk_path = "/opt/talbrix/lib";
  setup.load_language = "English";
  setup.language = "English";
  const std::string text = tbtest::RegistryText(setup);
  EXPECT_EQ(tbacq::LanguageOf(text), "English");

  const std::string chinese = tbacq::WithLanguage(text, "Chinese");
  EXPECT_EQ(tbacq::LanguageOf(chinese), "Chinese");
  EXPECT_EQ(chinese.find("English"), std::string::npos) << chinese;
  EXPECT_NE(chinese.find("\"SdkPath\"=\"/opt/talbrix/lib\""), std::string::npos) << chinese;
  EXPECT_NE(chinese.find("\"Company\"=\"Talbrix\""), std::string::npos);
  // Two Language lines, one under each key, and the file's CRLF line ends kept.
  size_t count = 0;
  for (size_t at = chinese.find("\"Language\"=\"Chinese\"\r\n"); at != std::string::npos;
       at = chinese.find("\"Language\"=\"Chinese\"\r\n", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << chinese;
}

TEST(ToolRegistryText, LanguageCopyAddsMissingValuesAndKeys) {
  tbtest::RegistrySetup no_values;  // keys without Language values
  const std::string added = tbacq::WithLanguage(tbtest::RegistryText(no_values), "TradChinese");
  EXPECT_EQ(tbacq::LanguageOf(added), "TradChinese");

  tbtest::RegistrySetup no_keys;
  no_keys.sdk_key = false;
  no_keys.settings_key = false;
  const std::string created = tbacq::WithLanguage(tbtest::RegistryText(no_keys), "Chinese");
  EXPECT_EQ(tbacq::LanguageOf(created), "Chinese");
  EXPECT_NE(created.find("[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]"), std::string::npos) << created;
}

TEST(ToolRegistryText, CanonicalLanguageNames) {
  EXPECT_EQ(tbacq::CanonicalLanguage("english"), "English");
  // Matching ignores case and also accepts a locale code. An unknown name gives an empty string
  // instead of an exception, so callers must test for it.
  EXPECT_EQ(tbacq::CanonicalLanguage("ZH-CN"), "Chinese");
  EXPECT_EQ(tbacq::CanonicalLanguage("TradChinese"), "TradChinese");
  EXPECT_EQ(tbacq::CanonicalLanguage("klingon"), "");
}

TEST(ToolOutputFolder, IsCreatedWhenMissingAndRefusedWhenItIsAFile) {
  const fs::path dir = tbtest::MakeTempDir("out");
  // Two levels are missing here, so creating just the last folder would fail.
  const fs::path nested = dir / "a" / "b";
  tbacq::PrepareOutputFolder(nested.string());
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(fs::is_empty(nested));  // the probe file is gone again

  const fs::path file = dir / "file.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next line uses it.
  std::ofstream(file) << "x";
  EXPECT_THROW(tbacq::PrepareOutputFolder(file.string()), tbacq::ToolError);
  EXPECT_THROW(tbacq::PrepareOutputFolder((file / "sub").string()), tbacq::ToolError);
}

TEST(ToolOutputFolder, AtomicWriteLeavesOnlyTheFinishedFile) {
  const fs::path dir = tbtest::MakeTempDir("atomic");
  const std::string path = (dir / "frame-000001.png").string();
  tbacq::WriteFileAtomically(path, {1, 2, 3});
  // The second content is shorter on purpose. Appending would give 5 bytes and overwriting without
  // truncation 3, so the size of 2 checked below proves a full replacement.
  tbacq::WriteFileAtomically(path, {4, 5});  // replaces an older file
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // The listing covers the whole folder, so a temporary file left by either write would show up as
  // an extra name.
  EXPECT_EQ(names, std::vector<std::string>{"frame-000001.png"});
  EXPECT_EQ(fs::file_size(path), 2u);
  // A folder that is gone: a clear error, nothing left behind.
  EXPECT_THROW(tbacq::WriteFileAtomically((dir / "missing" / "x.png").string(), {1}), tbacq::ToolError);
  EXPECT_EQ(tbacq::FrameFileName(12), "frame-000012.png");
}

}  // namespace
