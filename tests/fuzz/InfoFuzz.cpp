// Fuzzes the information entry with any query code, with none, some or many
// cameras connected, with the enumeration failing, and with the allocation of
// the value array failing. The answer text must be readable, the values of a
// known type, and every array the entry hands out freed by the host leaves
// nothing behind; a failed allocation must hand out no values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "TbSimControl.h"
#include "halcon/HostErrors.h"

namespace {

constexpr int kMaxQueriesPerInput = 8;
constexpr size_t kLongestText = 4096;
constexpr int32_t kMaxValues = 256;

// Camera sets the input chooses from: none, the fuzz set, and more cameras
// than the module's camera-name buffers hold, some with names of the longest
// length the SDK record allows.
enum CameraSetChoice { kNoCameras, kFuzzSet, kManyCameras, kCameraSetCount };

std::string ManyCamerasConfig() {
  std::string cameras;
  const std::string long_name(63, 'N');
  for (int i = 0; i < 40; ++i) {
    if (i) cameras += ",";
    const std::string name = i % 3 == 0 ? long_name.substr(0, 60) + std::to_string(i) : "Many " + std::to_string(i);
    cameras += R"({"friendly_name":")" + name + R"(","width":16,"height":16)";
    if (i % 4 == 0) cameras += R"(,"connection":"NET-1000M-10.0.0.)" + std::to_string(i) + R"(@10.0.1.1")";
    cameras += "}";
  }
  return R"({"cameras":[)" + cameras + "]}";
}

int g_loaded_set = kFuzzSet;

void UseCameraSet(int choice) {
  if (choice == g_loaded_set) return;
  static const std::string many = ManyCamerasConfig();
  if (choice == kNoCameras)
    tbfuzz::LoadCameraSet(R"({"cameras":[]})");
  else if (choice == kManyCameras)
    tbfuzz::LoadCameraSet(many.c_str());
  else
    tbfuzz::LoadFuzzCameraSet();
  g_loaded_set = choice;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  (void)tbfuzz::TheModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  UseCameraSet(in.ConsumeIntegralInRange<int>(0, kCameraSetCount - 1));
  TbSimSetFault(-1, "enumerate_fails", in.ConsumeBool() ? 1 : 0);
  halcon::Module &module = tbfuzz::TheModule();

  const int queries = in.ConsumeIntegralInRange<int>(1, kMaxQueriesPerInput);
  for (int i = 0; i < queries && in.remaining_bytes() > 0; ++i) {
    const int32_t query = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 25) : in.ConsumeIntegral<int32_t>();
    const bool fail_allocation = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    if (fail_allocation) halcon::FailAllocation(1);
    const char *text = nullptr;
    Hcpar *values = nullptr;
    int32_t count = -1;
    const Herror status = module.InfoRaw(query, &text, &values, &count);
    halcon::FailAllocation(0);
    if (status != tb::kOk) {
      if (!fail_allocation)
        tbfuzz::Fail("information query " + std::to_string(query) + " answers " + std::to_string(status));
      if (values != nullptr) tbfuzz::Fail("a failed information query hands out values");
    } else {
      tbfuzz::CheckText(text, kLongestText, "information text");
      if (count < 0 || count > kMaxValues) tbfuzz::Fail("value count " + std::to_string(count));
      if ((count == 0) != (values == nullptr)) tbfuzz::Fail("value array and count disagree");
      for (int32_t v = 0; v < count; ++v) {
        tbfuzz::CheckStatus(values[v].type, {LONG_PAR, DOUBLE_PAR, STRING_PAR}, "value type tag");
        if (values[v].type == STRING_PAR) tbfuzz::CheckText(values[v].par.s, kLongestText, "value text");
      }
    }
    module.ReleaseInfoValues(values);
  }
  TbSimSetFault(-1, "enumerate_fails", 0);
  tbfuzz::CheckNothingLeft("information input");
  return 0;
}
