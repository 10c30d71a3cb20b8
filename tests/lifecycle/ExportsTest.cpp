// Both built module files (HALCON's and HALCON XL's) export FGInit and nothing
// else of their own, and each needs its own host library: their dynamic
// sections, read from the files themselves (and cross-checked with nm when the
// machine has it).
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ElfDynamic.h"
#include "TestSupport.h"

namespace {

// Each module file with the host library it must link and the one it must not.
struct ModuleFile {
  const char *what;
  std::string path;
  const char *host;
  const char *other_host;
};

std::vector<ModuleFile> ModuleFiles() {
  return {{"HALCON", tbtest::ModulePath(), "libhalcon.so", "libhalconxl.so"},
          {"HALCON XL", TB_XL_MODULE_PATH, "libhalconxl.so", "libhalcon.so"}};
}

TEST(LifecycleExports, OnlyFGInitLeavesEitherModule) {
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const tbtest::DynamicLinking linking = tbtest::ReadDynamicLinking(module.path);
    ASSERT_EQ(linking.error, "");
    EXPECT_EQ(linking.exported, std::set<std::string>{"FGInit"});
  }
}

TEST(LifecycleExports, EachModuleNeedsItsOwnHostLibrary) {
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const tbtest::DynamicLinking linking = tbtest::ReadDynamicLinking(module.path);
    ASSERT_EQ(linking.error, "") << module.path;
    const std::set<std::string> &needed = linking.needed;
    EXPECT_EQ(needed.count(module.host), 1u) << module.path;
    EXPECT_EQ(needed.count(module.other_host), 0u) << module.path;
    for (const std::string &name : needed) EXPECT_EQ(name.find("TBCAMSDK"), std::string::npos) << name;
  }
}

TEST(LifecycleExports, NmAgrees) {
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const std::string command = "nm -D --defined-only '" + module.path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) GTEST_SKIP() << "cannot run nm";
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    const int status = pclose(pipe.release());
    if (status != 0 && output.empty()) GTEST_SKIP() << "nm is not available";
    std::set<std::string> names;
    size_t start = 0;
    while (start < output.size()) {
      size_t end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      const std::string line = output.substr(start, end - start);
      start = end + 1;
      const size_t last_blank = line.rfind(' ');
      if (last_blank != std::string::npos) names.insert(line.substr(last_blank + 1));
    }
    EXPECT_EQ(names, std::set<std::string>{"FGInit"}) << output;
  }
}

}  // namespace
