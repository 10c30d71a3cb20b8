// Shared support of the integration tests: a registry file that points the
// module at the simulated SDK, fresh copies of the built module (each copy is
// a separate instance with its own start hook, so one test process can load
// it under several registries), and access to the simulator's call log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HalconStandin.h"
#include "TbSimControl.h"
#include "TempDirs.h"

namespace tbtest {

std::string ModulePath();  // the built module
std::string SdkDir();      // directory of the built simulated SDK
std::string BinDir();      // build tree's bin directory
std::string SourceDir();

// A test name from a case description: its letters and digits, words capitalised.
std::string CaseName(const char *what);

void SetEnv(const std::string &name, const std::optional<std::string> &value);

// Registry contents; an unset value is left out of the file.
struct RegistrySetup {
  std::optional<std::string> company = std::string("Talbrix");
  std::optional<std::string> sdk_path = SdkDir();
  std::optional<std::string> load_language;  // Settings_X64\Language
  std::optional<std::string> language;       // Settings\Language
  bool sdk_key = true;                       // write the Settings_X64 key
  bool settings_key = true;                  // write the Settings key
};
// Registry-export text of a registry setup (the same text configures Windows by reg import).
std::string RegistryText(const RegistrySetup &setup);
// Writes the registry contents to a new file and points TALBRIX_REGISTRY at it; returns the path.
std::string InstallRegistry(const RegistrySetup &setup);

// Copies the built module to a new file and loads it (its start hook runs).
std::unique_ptr<halcon::Module> LoadFreshModule(std::string *error = nullptr);

// Simulator call log.
std::vector<std::string> SimCallLog();
void ClearSimCallLog();
// Entries of the call log that start with `prefix` (e.g. "CameraSetRotate(").
std::vector<std::string> SimCalls(const std::string &prefix);

// Captures what the module writes to standard error (message boxes off Windows).
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  std::string Finish();  // stops capturing and returns the text

 private:
  int saved_fd_ = -1;
  std::string path_;
  bool finished_ = false;
};

// Fixture for tests against the simulated cameras: registry to the simulator,
// simulator and host reset, a fresh module loaded and registered.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens with the given options; fails the test when the open fails.
  std::unique_ptr<halcon::Handle> OpenOrFail(const halcon::OpenOptions &options = {});

  std::unique_ptr<halcon::Module> module_;
};

}  // namespace tbtest
