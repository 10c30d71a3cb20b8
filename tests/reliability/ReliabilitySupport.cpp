/*
 * Gives each reliability test a freshly loaded camera set and the probes it uses to judge the
 * module after a fault. SetUp runs the base fixture first and then LoadCameras, which also empties
 * the simulator's call log. ExpectRecovered combines the other helpers: it checks host memory,
 * asks NextSlot which slot is due, opens, grabs and closes, then checks memory again. The case and
 * fault counts are shared by the whole program and printed once when it ends.
 */
#include "ReliabilitySupport.h"

#include <atomic>
#include <cstdio>

#include "halcon/HostErrors.h"

namespace reliability {
namespace {

// The friendly names must match kColourCamera and kMonoCamera in the header, because the tests
// open the cameras by these names.
constexpr const char *kCameraSet = R"({"cameras":[
  {"friendly_name":"Rel Colour","width":64,"height":48,"bit_depths":[8,12],"faults":{"zero_delay":true}},
  {"friendly_name":"Rel Mono","width":32,"height":16,"mono":true,"bit_depths":[8,10,12],"trigger_modes":1,
   "faults":{"zero_delay":true}}
]})";

std::atomic<uint64_t> g_cases{0};
std::atomic<uint64_t> g_faults{0};

// Prints the figures when the test program ends.
class FigurePrinter : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("[figures] cases tried: %llu, faults injected: %llu\n", static_cast<unsigned long long>(g_cases.load()),
                static_cast<unsigned long long>(g_faults.load()));
  }
};
// Registered while globals are initialised, before main can start the tests. googletest takes
// ownership of the environment, so nothing here deletes it.
const ::testing::Environment *const g_printer = ::testing::AddGlobalTestEnvironment(new FigurePrinter);

}  // namespace

std::string GeneratedCameraSet(int count) {
  return R"({"generate":)" + std::to_string(count) +
         R"(,"template":{"friendly_name":"Load","width":16,"height":16,"faults":{"zero_delay":true}}})";
}

void Figures::AddCase(uint64_t n) {
  g_cases += n;
}
void Figures::AddFault(uint64_t n) {
  g_faults += n;
}
uint64_t Figures::Cases() {
  return g_cases;
}
uint64_t Figures::Faults() {
  return g_faults;
}

void ReliabilityTest::SetUp() {
  tbtest::ModuleTest::SetUp();
  // A fatal failure in the base SetUp returns from that function only. Without this check the
  // cameras would be loaded on a fixture that is not ready.
  if (HasFatalFailure()) return;
  LoadCameras(kCameraSet);
}

void ReliabilityTest::LoadCameras(const std::string &json) {
  ASSERT_EQ(TbSimLoadConfigText(json.c_str()), 0) << TbSimLastError();
  // Tests that read the call log afterwards find only the calls made since the set was loaded.
  tbtest::ClearSimCallLog();
}

halcon::OpenOptions ReliabilityTest::Options(const std::string &device, const std::string &color_space) {
  halcon::OpenOptions options;
  options.device = device;
  options.color_space = color_space;
  return options;
}

std::unique_ptr<halcon::Handle> ReliabilityTest::TryOpen(const halcon::OpenOptions &options, Herror *status) {
  return module_->Open(options, status);
}

void ReliabilityTest::QuickTrigger(halcon::Handle &handle, int64_t timeout_ms) {
  EXPECT_EQ(handle.SetParam("trigger_mode", halcon::Value::Int(1)), tb::kOk);
  EXPECT_EQ(handle.SetParam("grab_timeout", halcon::Value::Int(timeout_ms)), tb::kOk);
}

// Sends a bare open request without the open that normally follows. The request alone does not
// occupy the slot, so repeated calls give the same index and a following open lands there.
int ReliabilityTest::NextSlot() {
  AcqInstance probe{};
  probe.fgclass = &module_->Class();
  AcqInstance **cell = module_->Class().OpenRequest(module_->Proc(), &probe);
  if (cell == nullptr) return -1;
  // The probe started out zeroed, so this pointer was filled in by the request. It is read only
  // after the null check, since a refused request offers no slot.
  const InstanceData *slot = probe.currInst;
  EXPECT_EQ(slot->board, nullptr);
  EXPECT_EQ(slot->hCamera, 0);
  return slot->iSlotIndex;
}

void ReliabilityTest::ExpectNoHostMemory(const std::string &where) {
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u) << where;
  EXPECT_EQ(halcon::LiveImageCount(), 0u) << where;
  EXPECT_TRUE(halcon::UnknownFrees().empty()) << where;
}

// The default device is the colour camera, so a test that loads its own set must include "Rel
// Colour" or name another device.
void ReliabilityTest::ExpectRecovered(const std::string &where, const std::string &device) {
  ExpectNoHostMemory(where);
  // Must be asked before the open, which takes this slot.
  const int slot = NextSlot();
  Herror status = 0;
  auto handle = TryOpen(Options(device), &status);
  ASSERT_TRUE(handle) << where << ": the next open fails with " << status;
  EXPECT_EQ(Slot(*handle).iSlotIndex, slot) << where;
  QuickTrigger(*handle);
  std::vector<halcon::Image> images;
  EXPECT_EQ(handle->Grab(&images), tb::kOk) << where << ": the next grab";
  EXPECT_EQ(handle->Close(), tb::kOk) << where;
  ExpectNoHostMemory(where + ", after the next open and close");
}

}  // namespace reliability
