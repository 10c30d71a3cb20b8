// An SDK that lacks operations: the module still starts and registers, and
// what the SDK lacks behaves as an SDK that refuses.
#include <algorithm>
#include <string>

#include "LifecycleSupport.h"

namespace {

TEST(LifecyclePartialSdk, StartsAndRegistersWithoutMostOperations) {
  tbtest::SetEnv("TBCAMSIM_CONFIG", std::nullopt);
  halcon::ResetHostState();
  tbtest::RegistrySetup setup;
  setup.sdk_path = lifecycle::PartialSdkDir();
  setup.language = "TradChinese";
  // Module copies loaded earlier in this process may share the library.
  const int32_t earlier_inits = std::max(lifecycle::PartialSdk().Counter("PartialSdkInitCalls"), 0);
  lifecycle::LoadedModule loaded = lifecycle::LoadUnder(setup);
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(loaded.stderr_text, "");
  ASSERT_EQ(loaded.module->Init(), 2);

  const lifecycle::PartialSdk sdk;
  ASSERT_TRUE(sdk.loaded()) << "the module did not load the partial SDK";
  EXPECT_EQ(sdk.Counter("PartialSdkInitCalls"), earlier_inits + 1);
  EXPECT_EQ(sdk.Counter("PartialSdkLastLanguage"), 2);
}

}  // namespace
