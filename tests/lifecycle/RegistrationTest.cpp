// Registration: what FGInit writes into the host's class record, byte for
// byte, and that it writes nothing while the module is not ready.
#include <dlfcn.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "LifecycleSupport.h"

namespace {

using lifecycle::LoadedModule;
using lifecycle::LoadUnder;
using tbtest::RegistrySetup;

constexpr unsigned char kPattern = 0xA5;

// The class record as a host hands it over: 6520 bytes, every one of them
// holding the host's pattern.
constexpr size_t kClassRecordBytes = 6520;
struct HostClassRecord {
  alignas(8) unsigned char bytes[kClassRecordBytes];
  AcqClass *record() { return reinterpret_cast<AcqClass *>(bytes); }
};

std::unique_ptr<HostClassRecord> PatternRecord() {
  auto record = std::make_unique<HostClassRecord>();
  std::memset(record->bytes, kPattern, sizeof record->bytes);
  return record;
}

template <typename T>
T At(const HostClassRecord &record, size_t offset) {
  T value;
  std::memcpy(&value, record.bytes + offset, sizeof value);
  return value;
}

class LifecycleRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    tbtest::SetEnv("TBCAMSIM_CONFIG", std::nullopt);
    ASSERT_EQ(TbSimReset(), 0) << TbSimLastError();
    halcon::ResetHostState();
  }
};

TEST_F(LifecycleRegistration, RefusedWhileNotReadyWritesNothing) {
  for (const bool no_company : {true, false}) {
    RegistrySetup setup;
    if (no_company)
      setup.company = std::nullopt;
    else
      setup.sdk_path = tbtest::MakeTempDir("absent") + "/nowhere";
    LoadedModule loaded = LoadUnder(setup);
    ASSERT_TRUE(loaded.module);
    auto record = PatternRecord();
    EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, record->record()), 5);
    for (size_t i = 0; i < kClassRecordBytes; ++i)
      ASSERT_EQ(record->bytes[i], kPattern) << "byte " << i << " was written";
    // Still refused at a second attempt: the start is not retried.
    EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, record->record()), 5);
  }
}

TEST_F(LifecycleRegistration, NullRecordIsRefused) {
  LoadedModule loaded = LoadUnder(RegistrySetup{});
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, nullptr), 5);
  auto record = PatternRecord();
  EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, record->record()), 2);
}

// Ranges of the record that registration writes, [offset, offset + size), at
// the host's offsets: the registration values, the entry table and the
// defaults block's fields (texts up to their terminator).
constexpr size_t kDefaults = 3224;
const std::vector<std::pair<size_t, size_t>> kWrittenRanges = {
    {1032, 4},                          // registration value A (interface version)
    {1040, 1},                          // registration flag (available)
    {1044, 4},                          // registration value B (current instances)
    {1048, 4},                          // number of instance slots
    {3104, 15 * 8},                     // open request .. reserved entry 2
    {kDefaults + 0, 8 * 4},             // resolutions, image size, start, field, bits
    {kDefaults + 32, sizeof "Gray"},    // color space
    {kDefaults + 1056, 4},              // gain
    {kDefaults + 1060, 1},              // external trigger
    {kDefaults + 1061, sizeof "auto"},  // camera type
    {kDefaults + 2085, sizeof "0"},     // device
    {kDefaults + 3112, 4},              // port
    {kDefaults + 3116, 4},              // line in
};

TEST_F(LifecycleRegistration, FillsEveryFieldOfTheClassRecord) {
  LoadedModule loaded = LoadUnder(RegistrySetup{});
  ASSERT_TRUE(loaded.module);
  auto host = PatternRecord();
  ASSERT_EQ(lifecycle::CallFGInit(*loaded.module, host->record()), 2);
  const HostClassRecord &r = *host;

  EXPECT_EQ(At<int32_t>(r, 1032), 1300) << "the interface version of the record layout";
  EXPECT_EQ(At<uint8_t>(r, 1040), 1);
  EXPECT_EQ(At<int32_t>(r, 1044), 0);
  EXPECT_EQ(At<int32_t>(r, 1048), 256);
  for (size_t entry = 3104; entry <= 3216; entry += 8) EXPECT_NE(At<void *>(r, entry), nullptr) << entry;

  EXPECT_EQ(At<int32_t>(r, kDefaults + 0), 1);   // horizontal resolution
  EXPECT_EQ(At<int32_t>(r, kDefaults + 4), 1);   // vertical resolution
  EXPECT_EQ(At<int32_t>(r, kDefaults + 8), 0);   // image width
  EXPECT_EQ(At<int32_t>(r, kDefaults + 12), 0);  // image height
  EXPECT_EQ(At<int32_t>(r, kDefaults + 16), 0);  // start row
  EXPECT_EQ(At<int32_t>(r, kDefaults + 20), 0);  // start column
  EXPECT_EQ(At<int32_t>(r, kDefaults + 24), 4);  // field
  EXPECT_EQ(At<int32_t>(r, kDefaults + 28), 8);  // bits per channel
  EXPECT_EQ(std::memcmp(r.bytes + kDefaults + 32, "Gray", sizeof "Gray"), 0);
  EXPECT_EQ(At<float>(r, kDefaults + 1056), 1.0f);
  EXPECT_EQ(At<uint8_t>(r, kDefaults + 1060), 0);
  EXPECT_EQ(std::memcmp(r.bytes + kDefaults + 1061, "auto", sizeof "auto"), 0);
  EXPECT_EQ(std::memcmp(r.bytes + kDefaults + 2085, "0", sizeof "0"), 0);
  EXPECT_EQ(At<int32_t>(r, kDefaults + 3112), 0);  // port
  EXPECT_EQ(At<int32_t>(r, kDefaults + 3116), 0);  // line in

  // Everything else keeps the host's bytes: the interface's name, library
  // handle and flags, padding, the instance cells, the rest of each text
  // field, the default generic list and the reserved block.
  std::vector<bool> written(kClassRecordBytes, false);
  for (const auto &[offset, size] : kWrittenRanges)
    for (size_t i = offset; i < offset + size; ++i) written[i] = true;
  for (size_t i = 0; i < kClassRecordBytes; ++i) {
    if (!written[i]) {
      ASSERT_EQ(r.bytes[i], kPattern) << "byte " << i << " belongs to the host";
    }
  }
}

TEST_F(LifecycleRegistration, EntryPointsAreTheModulesOwn) {
  LoadedModule loaded = LoadUnder(RegistrySetup{});
  ASSERT_TRUE(loaded.module);
  auto host = PatternRecord();
  ASSERT_EQ(lifecycle::CallFGInit(*loaded.module, host->record()), 2);
  const AcqClass &c = *host->record();

  const std::vector<std::pair<const char *, void *>> entries = {
      {"open request", reinterpret_cast<void *>(c.OpenRequest)},
      {"open", reinterpret_cast<void *>(c.Open)},
      {"close", reinterpret_cast<void *>(c.Close)},
      {"grab", reinterpret_cast<void *>(c.Grab)},
      {"grab start", reinterpret_cast<void *>(c.GrabStartAsync)},
      {"asynchronous grab", reinterpret_cast<void *>(c.GrabAsync)},
      {"data grab", reinterpret_cast<void *>(c.GrabData)},
      {"asynchronous data grab", reinterpret_cast<void *>(c.GrabDataAsync)},
      {"information", reinterpret_cast<void *>(c.Info)},
      {"set parameter", reinterpret_cast<void *>(c.SetParam)},
      {"get parameter", reinterpret_cast<void *>(c.GetParam)},
      {"set LUT", reinterpret_cast<void *>(c.SetLut)},
      {"get LUT", reinterpret_cast<void *>(c.GetLut)},
      {"reserved 1", reinterpret_cast<void *>(c.Reserved1)},
  };
  Dl_info module_info{};
  ASSERT_NE(dladdr(dlsym(loaded.module->Library(), "FGInit"), &module_info), 0);
  std::set<void *> distinct;
  for (const auto &[name, address] : entries) {
    ASSERT_NE(address, nullptr) << name;
    Dl_info info{};
    ASSERT_NE(dladdr(address, &info), 0) << name;
    EXPECT_EQ(info.dli_fbase, module_info.dli_fbase) << name << " is not a function of the module";
    distinct.insert(address);
  }
  EXPECT_EQ(distinct.size(), entries.size()) << "each entry has a function of its own";
  EXPECT_EQ(reinterpret_cast<void *>(c.Reserved2), reinterpret_cast<void *>(c.Reserved1))
      << "both reserved entries are the one reserved function";

  // The set-LUT entry is the empty hook: it answers success and changes nothing.
  AcqInstance instance{};
  EXPECT_EQ(c.SetLut(loaded.module->Proc(), &instance, nullptr, nullptr, nullptr, 0), 2);
}

}  // namespace
