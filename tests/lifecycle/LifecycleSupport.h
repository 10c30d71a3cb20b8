// Helpers of the lifecycle tests: loading a fresh module copy under a given
// registry with its standard error captured, calling FGInit on a record of
// the test's own, and the expected texts of the load-failure message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HalconStandin.h"
#include "TestSupport.h"
#include "state/InstanceData.h"

namespace lifecycle {

// A module copy loaded under a registry; what its start wrote to stderr.
struct LoadedModule {
  std::unique_ptr<halcon::Module> module;
  std::string stderr_text;
  std::string path;  // the copy's file
};

// Installs `setup`, clears the simulator's log, loads a fresh copy of the
// module and captures what it writes to standard error while it starts.
LoadedModule LoadUnder(const tbtest::RegistrySetup &setup);
// As LoadUnder, with the registry file as given (text written verbatim).
LoadedModule LoadUnderRegistryText(const std::string &text);
// Loads a fresh copy under whatever registry is installed now.
LoadedModule LoadWithCurrentRegistry();

// The module's FGInit, called on a record of the caller's.
Herror CallFGInit(halcon::Module &module, AcqClass *record);

// Lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string &text);

// The load-failure line as the message box writes it, up to "Err " (the
// error code follows). Chinese is converted to UTF-8.
std::string EnglishLoadFailurePrefix(const std::string &path);
std::string ChineseLoadFailurePrefix(const std::string &path);

// Open options for the first camera the SDK lists.
halcon::OpenOptions FirstCamera();

// The SDK file inside a directory.
std::string SdkFileIn(const std::string &directory);

// Directory of the SDK build that exports only a few operations.
std::string PartialSdkDir();

// The partial SDK as the module loaded it (the same file is the same
// library), and the counters it exports.
class PartialSdk {
 public:
  PartialSdk();
  ~PartialSdk();
  PartialSdk(const PartialSdk &) = delete;
  PartialSdk &operator=(const PartialSdk &) = delete;
  bool loaded() const { return library_ != nullptr; }
  int32_t Counter(const char *name) const;

 private:
  void *library_;
};

// Changes the current directory for the life of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string &directory);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory &) = delete;
  CurrentDirectory &operator=(const CurrentDirectory &) = delete;

 private:
  std::string saved_;
};

// A directory that does not exist, whose path is exactly `length` characters.
std::string AbsentDirectoryOfLength(size_t length);

}  // namespace lifecycle
