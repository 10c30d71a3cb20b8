// What both module files (HALCON's and HALCON XL's) ask of the machine they
// load on: they name as needed only libraries of the manylinux_2_28 policy
// (the system libraries of RHEL 8, Debian 10, Ubuntu 20.04 and later) and
// their own host library, need no symbol version newer than that policy
// allows, and name libdl.so.2 wherever they call the loader, because an older
// glibc defines the loader's functions there only. Read from the files' own
// dynamic sections and version needs (what `readelf -d` and `readelf -V` show).

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ElfDynamic.h"
#include "TestSupport.h"

namespace {

// The newest version of each symbol-version family the policy allows.
struct VersionLimit {
  const char *family;  // the name before the last '_', "GLIBC" of "GLIBC_2.28"
  std::vector<int> newest;
};

const std::vector<VersionLimit> &VersionLimits() {
  static const std::vector<VersionLimit> limits = {
      {"GLIBC", {2, 28}},
      {"GLIBCXX", {3, 4, 24}},
      {"CXXABI", {1, 3, 11}},
      {"GCC", {7, 0, 0}},
  };
  return limits;
}

// True when `version` ("GLIBCXX_3.4.21") is of a known family and not newer
// than its limit. Anything else (an unknown family, GLIBC_PRIVATE, a number
// that does not read) is beyond the policy.
bool WithinPolicy(const std::string &version) {
  const size_t separator = version.rfind('_');
  if (separator == std::string::npos) return false;
  const std::string family = version.substr(0, separator);
  std::vector<int> numbers;
  const std::string digits = version.substr(separator + 1);
  size_t start = 0;
  while (start <= digits.size()) {
    size_t end = digits.find('.', start);
    if (end == std::string::npos) end = digits.size();
    const std::string part = digits.substr(start, end - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    numbers.push_back(std::atoi(part.c_str()));
    start = end + 1;
  }
  for (const VersionLimit &limit : VersionLimits()) {
    if (family != limit.family) continue;
    // Missing trailing parts count as 0: GCC_3.0 is GCC 3.0.0.
    for (size_t i = 0; i < std::max(numbers.size(), limit.newest.size()); ++i) {
      const int have = i < numbers.size() ? numbers[i] : 0;
      const int most = i < limit.newest.size() ? limit.newest[i] : 0;
      if (have != most) return have < most;
    }
    return true;
  }
  return false;
}

// The policy's system libraries (the graphical ones it also lists are left
// out: the module must never need them) and the dynamic loader, which every
// glibc brings along.
const std::set<std::string> kPolicyLibraries = {
    "libc.so.6",    "libm.so.6",   "libdl.so.2",    "librt.so.1",     "libpthread.so.0",      "libresolv.so.2",
    "libutil.so.1", "libnsl.so.1", "libgcc_s.so.1", "libstdc++.so.6", "ld-linux-x86-64.so.2",
};

// The loader's functions, which glibc before 2.34 defines in libdl.so.2 only.
const char *const kLibdlFunctions[] = {"dlopen", "dlsym",   "dlvsym", "dlclose", "dlerror",
                                       "dladdr", "dladdr1", "dlinfo", "dlmopen"};

struct ModuleFile {
  const char *what;
  std::string path;
  const char *host;
};

std::vector<ModuleFile> ModuleFiles() {
  return {{"HALCON", tbtest::ModulePath(), "libhalcon.so"}, {"HALCON XL", TB_XL_MODULE_PATH, "libhalconxl.so"}};
}

TEST(LifecycleSymbolVersions, PolicyCheckReadsVersionsAsNumbers) {
  const struct {
    const char *version;
    bool within;
  } cases[] = {
      {"GLIBC_2.2.5", true},    {"GLIBC_2.17", true},      {"GLIBC_2.28", true},      {"GLIBC_2.29", false},
      {"GLIBC_2.34", false},    {"GLIBC_3.0", false},      {"GLIBC_PRIVATE", false},  {"GLIBCXX_3.4", true},
      {"GLIBCXX_3.4.24", true}, {"GLIBCXX_3.4.25", false}, {"GLIBCXX_3.4.29", false}, {"CXXABI_1.3.11", true},
      {"CXXABI_1.3.12", false}, {"CXXABI_TM_1", false},    {"GCC_3.0", true},         {"GCC_7.0.0", true},
      {"GCC_12.0.0", false},    {"GLIBC_2.", false},       {"LIBFOO_1.0", false},     {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(WithinPolicy(c.version), c.within) << c.version;
}

TEST(LifecycleSymbolVersions, EachModuleNeedsOnlyPolicyLibrariesAndItsHost) {
#ifndef TB_MODULE_AS_SHIPPED
  GTEST_SKIP() << "the limits hold for the optimised build without sanitizers, as the module ships";
#endif
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const tbtest::DynamicLinking linking = tbtest::ReadDynamicLinking(module.path);
    ASSERT_EQ(linking.error, "") << module.path;
    EXPECT_EQ(linking.needed.count(module.host), 1u);
    for (const std::string &library : linking.needed)
      EXPECT_TRUE(kPolicyLibraries.count(library) == 1 || library == module.host) << "needs " << library;
  }
}

TEST(LifecycleSymbolVersions, NoModuleNeedsASymbolVersionBeyondThePolicy) {
#ifndef TB_MODULE_AS_SHIPPED
  GTEST_SKIP() << "the limits hold for the optimised build without sanitizers, as the module ships";
#endif
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const tbtest::DynamicLinking linking = tbtest::ReadDynamicLinking(module.path);
    ASSERT_EQ(linking.error, "") << module.path;
    // The C library's versions are needed at all (a file without them was not read right).
    EXPECT_NE(std::find(linking.version_needs.begin(), linking.version_needs.end(), "libc.so.6: GLIBC_2.2.5"),
              linking.version_needs.end());
    for (const std::string &need : linking.version_needs) {
      const size_t colon = need.find(": ");
      // The host library's own versions, if it has any, are HALCON's affair.
      if (need.compare(0, colon, module.host) == 0) continue;
      EXPECT_TRUE(WithinPolicy(need.substr(colon + 2))) << "needs " << need;
    }
  }
}

TEST(LifecycleSymbolVersions, LoaderCallsComeWithLibdl) {
  for (const ModuleFile &module : ModuleFiles()) {
    SCOPED_TRACE(module.what);
    const tbtest::DynamicLinking linking = tbtest::ReadDynamicLinking(module.path);
    ASSERT_EQ(linking.error, "") << module.path;
    for (const char *function : kLibdlFunctions) {
      if (linking.undefined.count(function) == 0) continue;
      EXPECT_EQ(linking.needed.count("libdl.so.2"), 1u) << "calls " << function << " without naming libdl.so.2";
    }
  }
}

}  // namespace
