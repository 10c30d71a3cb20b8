#include "LifecycleSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lifecycle {

LoadedModule LoadWithCurrentRegistry() {
  tbtest::ClearSimCallLog();
  LoadedModule loaded;
  std::string error;
  {
    // The capture lives only in this block, so standard error is back to normal before the checks
    // below report anything.
    tbtest::StderrCapture capture;
    loaded.module = tbtest::LoadFreshModule(&error);
    loaded.stderr_text = capture.Finish();
  }
  EXPECT_TRUE(loaded.module) << error;
  if (loaded.module) {
    Dl_info info{};
    void *fginit = dlsym(loaded.module->Library(), "FGInit");
    // Asks the loader which file FGInit was mapped from. The path stays empty if any step of this
    // fails.
    if (fginit && dladdr(fginit, &info) && info.dli_fname) loaded.path = info.dli_fname;
  }
  return loaded;
}

LoadedModule LoadUnder(const tbtest::RegistrySetup &setup) {
  tbtest::InstallRegistry(setup);
  return LoadWithCurrentRegistry();
}

LoadedModule LoadUnderRegistryText(const std::string &text) {
  const std::string path = tbtest::MakeTempDir("reg") + "/registry.reg";
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // module reads it. Binary mode keeps line ends as given.
  std::ofstream(path, std::ios::binary) << text;
  tbtest::SetEnv("TALBRIX_REGISTRY", path);
  return LoadWithCurrentRegistry();
}

Herror CallFGInit(halcon::Module &module, AcqClass *record) {
  auto fginit = reinterpret_cast<FgInitFn>(dlsym(module.Library(), "FGInit"));
  if (!fginit) {
    ADD_FAILURE() << "the module has no FGInit";
    // ADD_FAILURE does not end the test, so the caller still gets a value back.
    return -1;
  }
  return fginit(module.Proc(), record);
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
  // and "b".
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string EnglishLoadFailurePrefix(const std::string &path) {
  return "Error: Failed to load file[" + path +
         "] ,put the file on the directory or re-install the platform and try again!  Err ";
}

std::string ChineseLoadFailurePrefix(const std::string &path) {
  return "错误: 文件[" + path + "]加载失败 ,请确认该路径存在该文件或者重新进行安装! Err ";
}

halcon::OpenOptions FirstCamera() {
  halcon::OpenOptions options;
  options.device = "default";
  return options;
}

std::string SdkFileIn(const std::string &directory) {
  return directory + "/libTBCAMSDK_X64.so";
}

std::string PartialSdkDir() {
  return TB_PARTIAL_SDK_DIR;
}

// RTLD_NOLOAD yields a handle only if the library is already in the process, so this cannot load
// it by itself. A handle obtained this way still adds a reference, which the destructor drops.
PartialSdk::PartialSdk() : library_(dlopen(SdkFileIn(PartialSdkDir()).c_str(), RTLD_NOW | RTLD_NOLOAD)) {}

PartialSdk::~PartialSdk() {
  if (library_) dlclose(library_);
}

int32_t PartialSdk::Counter(const char *name) const {
  auto counter = reinterpret_cast<int32_t (*)()>(library_ ? dlsym(library_, name) : nullptr);
  // Answers -1 both when the library is not loaded and when it does not export the name.
  return counter ? counter() : -1;
}

CurrentDirectory::CurrentDirectory(const std::string &directory) {
  saved_ = std::filesystem::current_path().string();
  std::filesystem::current_path(directory);
}

CurrentDirectory::~CurrentDirectory() {
  // A destructor must not throw, so a failure to change back is dropped.
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

// Grows the path one character at a time, starting a new component after about 200. The length
// must exceed that of the starting prefix, because the final resize would otherwise cut into it.
std::string AbsentDirectoryOfLength(size_t length) {
  std::string path = tbtest::MakeTempDir("absent") + "/missing-";
  while (path.size() < length) {
    // Path components stay below the file system's name limit.
    if ((path.size() - path.rfind('/')) >= 200)
      path += '/';
    else
      path += 'd';
  }
  // A trailing slash would leave the last component empty, so it becomes a letter, which keeps the
  // length.
  if (path.back() == '/') path.back() = 'e';
  path.resize(length);
  return path;
}

}  // namespace lifecycle
