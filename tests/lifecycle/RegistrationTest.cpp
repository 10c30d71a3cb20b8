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
using tbtest::RegistrySpec;

constexpr unsigned char kPattern = 0xA5;

// The class record as a host hands it over: its own fields after ours.
struct HostClassRecord {
  AcqClass record;
  unsigned char host_tail[64];
};

std::unique_ptr<HostClassRecord> PatternRecord() {
  auto record = std::make_unique<HostClassRecord>();
  std::memset(static_cast<void *>(record.get()), kPattern, sizeof *record);
  return record;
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
    RegistrySpec spec;
    if (no_company)
      spec.company = std::nullopt;
    else
      spec.sdk_path = tbtest::MakeTempDir("absent") + "/nowhere";
    LoadedModule loaded = LoadUnder(spec);
    ASSERT_TRUE(loaded.module);
    auto record = PatternRecord();
    EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, &record->record), 5);
    const auto *bytes = reinterpret_cast<const unsigned char *>(record.get());
    for (size_t i = 0; i < sizeof *record; ++i) ASSERT_EQ(bytes[i], kPattern) << "byte " << i << " was written";
    // Still refused at a second attempt: the start is not retried.
    EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, &record->record), 5);
  }
}

TEST_F(LifecycleRegistration, NullRecordIsRefused) {
  LoadedModule loaded = LoadUnder(RegistrySpec{});
  ASSERT_TRUE(loaded.module);
  EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, nullptr), 5);
  auto record = PatternRecord();
  EXPECT_EQ(lifecycle::CallFGInit(*loaded.module, &record->record), 2);
}

// Ranges of the record that registration writes: [offset, offset + size).
std::vector<std::pair<size_t, size_t>> WrittenRanges() {
  const size_t d = offsetof(AcqClass, defaults);
  return {
      {offsetof(AcqClass, reg_value_a), 4},
      {offsetof(AcqClass, reg_flag), 1},
      {offsetof(AcqClass, reg_value_b), 4},
      {offsetof(AcqClass, num_instances), 4},
      {offsetof(AcqClass, OpenRequest), offsetof(AcqClass, defaults) - offsetof(AcqClass, OpenRequest)},
      {d + offsetof(AcqOpenParams, horizontal_resolution), 8 * 4},  // eight integers up to bits per channel
      {d + offsetof(AcqOpenParams, color_space), sizeof "Gray"},
      {d + offsetof(AcqOpenParams, gain), 4},
      {d + offsetof(AcqOpenParams, external_trigger), 1},
      {d + offsetof(AcqOpenParams, camera_type), sizeof "auto"},
      {d + offsetof(AcqOpenParams, device), sizeof "0"},
      {d + offsetof(AcqOpenParams, port), 4},
      {d + offsetof(AcqOpenParams, line_in), 4},
  };
}

TEST_F(LifecycleRegistration, FillsEveryFieldOfTheClassRecord) {
  LoadedModule loaded = LoadUnder(RegistrySpec{});
  ASSERT_TRUE(loaded.module);
  auto host = PatternRecord();
  ASSERT_EQ(lifecycle::CallFGInit(*loaded.module, &host->record), 2);
  const AcqClass &c = host->record;

  EXPECT_EQ(c.reg_value_a, 5);
  EXPECT_EQ(c.reg_flag, 1);
  EXPECT_EQ(c.reg_value_b, 0);
  EXPECT_EQ(c.num_instances, 256);

  const AcqOpenParams &d = c.defaults;
  EXPECT_EQ(d.horizontal_resolution, 1);
  EXPECT_EQ(d.vertical_resolution, 1);
  EXPECT_EQ(d.image_width, 0);
  EXPECT_EQ(d.image_height, 0);
  EXPECT_EQ(d.start_row, 0);
  EXPECT_EQ(d.start_col, 0);
  EXPECT_EQ(d.field, 4);
  EXPECT_EQ(d.bits_per_channel, 8);
  EXPECT_EQ(std::memcmp(d.color_space, "Gray", sizeof "Gray"), 0);
  EXPECT_EQ(d.gain, 1.0f);
  EXPECT_EQ(d.external_trigger, 0);
  EXPECT_EQ(std::memcmp(d.camera_type, "auto", sizeof "auto"), 0);
  EXPECT_EQ(std::memcmp(d.device, "0", sizeof "0"), 0);
  EXPECT_EQ(d.port, 0);
  EXPECT_EQ(d.line_in, 0);

  // Everything else keeps the host's bytes: the instance cells, padding, the
  // rest of each text field, the default generic list and the host's tail.
  std::vector<bool> written(sizeof *host, false);
  for (const auto &[offset, size] : WrittenRanges())
    for (size_t i = offset; i < offset + size; ++i) written[i] = true;
  const auto *bytes = reinterpret_cast<const unsigned char *>(host.get());
  for (size_t i = 0; i < sizeof *host; ++i) {
    if (!written[i]) {
      ASSERT_EQ(bytes[i], kPattern) << "byte " << i << " should be untouched";
    }
  }
}

TEST_F(LifecycleRegistration, EntryPointsAreTheModulesOwn) {
  LoadedModule loaded = LoadUnder(RegistrySpec{});
  ASSERT_TRUE(loaded.module);
  auto host = PatternRecord();
  ASSERT_EQ(lifecycle::CallFGInit(*loaded.module, &host->record), 2);
  const AcqClass &c = host->record;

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
  EXPECT_EQ(c.Reserved2, c.Reserved1) << "both reserved entries are the one reserved function";

  // The set-LUT entry is the empty hook: it answers success and changes nothing.
  AcqInstance instance{};
  EXPECT_EQ(c.SetLut(loaded.module->Proc(), &instance, nullptr, nullptr, nullptr, 0), 2);
}

}  // namespace
