// An SDK that lacks operations: the module still starts and registers, and
// what the SDK lacks behaves as an SDK that refuses.
#include <dlfcn.h>

#include <string>

#include "LifecycleSupport.h"

namespace {

std::string PartialSdkDir() { return TB_PARTIAL_SDK_DIR; }

// The partial SDK as the module loaded it (the same file is the same library).
class PartialSdk {
 public:
  PartialSdk() : library_(dlopen(lifecycle::SdkFileIn(PartialSdkDir()).c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
  ~PartialSdk() {
    if (library_) dlclose(library_);
  }
  PartialSdk(const PartialSdk &) = delete;
  PartialSdk &operator=(const PartialSdk &) = delete;
  bool loaded() const { return library_ != nullptr; }
  int32_t Counter(const char *name) const {
    auto counter = reinterpret_cast<int32_t (*)()>(dlsym(library_, name));
    return counter ? counter() : -1;
  }

 private:
  void *library_;
};

TEST(LifecyclePartialSdk, MissingOperationsRefuseInsteadOfCrashing) {
  tbtest::SetEnv("TBCAMSIM_CONFIG", std::nullopt);
  halcon::ResetHostState();
  tbtest::RegistrySpec spec;
  spec.sdk_path = PartialSdkDir();
  spec.language = "TradChinese";
  lifecycle::LoadedModule loaded = lifecycle::LoadUnder(spec);
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.stderr_text, "");
  ASSERT_EQ(loaded.module->Init(), 2);

  const PartialSdk sdk;
  ASSERT_TRUE(sdk.loaded()) << "the module did not load the partial SDK";
  EXPECT_EQ(sdk.Counter("PartialSdkInitCalls"), 1);
  EXPECT_EQ(sdk.Counter("PartialSdkLastLanguage"), 2);

  // The camera is listed, but CameraInit is missing: the open fails as when
  // the SDK refuses to initialise the camera, and the slot stays free.
  Herror status = 0;
  auto handle = loaded.module->Open(lifecycle::FirstCamera(), &status);
  EXPECT_FALSE(handle);
  EXPECT_EQ(status, 5302);
  EXPECT_GE(sdk.Counter("PartialSdkEnumerateCalls"), 1);
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);

  AcqClass &c = loaded.module->Class();
  AcqInstance next{};
  next.fgclass = &c;
  EXPECT_EQ(c.OpenRequest(loaded.module->Proc(), &next), &c.instance[0]);
}

}  // namespace
