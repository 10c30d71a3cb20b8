#include "TempDirs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tbtest {
namespace {

// Removes the directories made during a test when it ends, and the rest when
// the program ends. Removal is best effort: a file still in use (a module copy
// that stays loaded, on Windows) keeps its directory, and the run goes on.
class TempDirCleaner : public ::testing::EmptyTestEventListener {
 public:
  void Add(const fs::path &dir, bool during_test) { (during_test ? test_dirs_ : program_dirs_).push_back(dir); }

  void OnTestEnd(const ::testing::TestInfo &) override { RemoveAll(test_dirs_); }

  void OnTestProgramEnd(const ::testing::UnitTest &) override {
    RemoveAll(test_dirs_);
    RemoveAll(program_dirs_);
  }

 private:
  static void RemoveAll(std::vector<fs::path> &dirs) {
    for (const fs::path &dir : dirs) {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
    dirs.clear();
  }

  std::vector<fs::path> test_dirs_;
  std::vector<fs::path> program_dirs_;
};

// Registered before any test runs; GoogleTest owns the listener from then on.
TempDirCleaner *const g_cleaner = [] {
  auto *cleaner = new TempDirCleaner;
  ::testing::UnitTest::GetInstance()->listeners().Append(cleaner);
  return cleaner;
}();

}  // namespace

std::string MakeTempDir(const std::string &tag) {
  static int counter = 0;
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = tag;
  if (info) name += std::string("-") + info->test_suite_name() + "-" + info->name();
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  fs::path dir = fs::temp_directory_path() / "tbtest";
#if defined(_WIN32)
  dir /= name + "-" + std::to_string(++counter);
#else
  dir /= name + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
#endif
  fs::remove_all(dir);
  fs::create_directories(dir);
  g_cleaner->Add(dir, info != nullptr);
  return dir.string();
}

}  // namespace tbtest
