// The whole grab through the stand-in host and the simulated SDK, against the
// work it cannot avoid, at 5472 x 3648 (and 1280 x 1024, where the per-frame
// overhead weighs more).
//
//   grab/...       FGGrab through the host's driver (GrabRaw + ReleaseImages),
//                  the simulator in zero-delay mode, call log off.
//   reference/...  the same SDK calls the grab makes (trigger, get, process,
//                  release, overlay) on a second, identical camera, then the
//                  same conversion kernel into planes of the same size: the
//                  grab minus the module's own work (host calls, checks,
//                  image creation).
//   sdk/..., kernel/...  the two halves of the reference alone.
//
//   paired/...     the grab and the reference in turns, frame by frame; its
//                  counter grab_over_reference is what scripts/bench prints
//                  as grab/kernel.
//
// The simulator's own processing is the SDK's time, not the module's, so it
// is on both sides of the comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchModule.h"
#include "HalconStandin.h"
#include "PairedRatio.h"
#include "TbSimControl.h"
#include "acquisition/kernels/Kernels.h"
#include "state/InstanceData.h"
#include "tbcamsdk/TbSdkOperations.h"

extern "C" {
#define TB_BENCH_DECLARE_SDK(name, params, args) TbStatus name params;
TB_SDK_OPERATIONS(TB_BENCH_DECLARE_SDK)
#undef TB_BENCH_DECLARE_SDK
}

namespace {

struct BenchCamera {
  const char *name;  // friendly name = display name (USB)
  int width;
  int height;
};

// Cameras 0/1 and 2/3 are identical pairs: the module opens the first of a
// pair, the reference drives the second directly.
constexpr BenchCamera kCameras[] = {{"BenchLarge", 5472, 3648},
                                    {"BenchLargeRef", 5472, 3648},
                                    {"BenchSmall", 1280, 1024},
                                    {"BenchSmallRef", 1280, 1024}};

std::string CameraConfig() {
  std::string json = "{\"cameras\":[";
  for (size_t i = 0; i < sizeof(kCameras) / sizeof(kCameras[0]); ++i) {
    const BenchCamera &c = kCameras[i];
    if (i) json += ",";
    json += "{\"friendly_name\":\"" + std::string(c.name) + "\",\"product_name\":\"TB-BENCH\",\"serial\":\"B" +
            std::to_string(i) + "\",\"connection\":\"USB3\",\"width\":" + std::to_string(c.width) +
            ",\"height\":" + std::to_string(c.height) +
            ",\"mono\":false,\"bit_depths\":[8],\"trigger_modes\":3,\"fps\":1000}";
  }
  return json + "]}";
}

halcon::Module *g_module = nullptr;

int CameraIndexOf(const char *name) {
  for (size_t i = 0; i < sizeof(kCameras) / sizeof(kCameras[0]); ++i)
    if (std::strcmp(kCameras[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

// One handle of the module on a simulated camera in zero-delay mode, past its
// first grab (which switches the camera to software trigger, with its pause).
class ModuleGrabber {
 public:
  ModuleGrabber(int camera, bool colour) {
    halcon::OpenOptions options;
    options.device = kCameras[camera].name;
    options.color_space = colour ? "BGR24" : "Gray";
    options.bits_per_channel = 8;
    handle_ = g_module->Open(options, &status_);
    if (!handle_) return;
    sim_index_ = TbSimCameraIndexOfHandle(handle_->Instance().currInst->hCamera);
    TbSimSetFault(sim_index_, "zero_delay", 1);
    if (!Grab()) handle_.reset();
  }
  ~ModuleGrabber() {
    if (handle_) TbSimSetFault(sim_index_, "zero_delay", 0);
  }
  bool ok() const { return handle_ != nullptr; }
  Herror status() const { return status_; }
  // One whole grab; the images go back to the host at once.
  bool Grab() {
    if (handle_->GrabRaw(images_, &count_) != 2) return false;
    bytes_ =
        static_cast<size_t>(images_[0].width) * static_cast<size_t>(images_[0].height) * static_cast<size_t>(count_);
    handle_->ReleaseImages(images_, count_);
    return true;
  }
  size_t bytes() const { return bytes_; }

 private:
  std::unique_ptr<halcon::Handle> handle_;
  Herror status_ = 0;
  int sim_index_ = -1;
  AcqImage images_[3] = {};
  int32_t count_ = 0;
  size_t bytes_ = 0;
};

void GrabThroughModule(benchmark::State &state, int camera, bool colour) {
  ModuleGrabber grabber(camera, colour);
  if (!grabber.ok())
    return state.SkipWithError(("open or first grab failed: " + std::to_string(grabber.status())).c_str());
  for (auto _ : state)
    if (!grabber.Grab()) return state.SkipWithError("grab failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(grabber.bytes()));
}

// What the grab cannot avoid, done directly: the SDK's calls and the kernel.
class Reference {
 public:
  Reference(int camera, bool colour) : colour_(colour) {
    std::vector<TbDeviceInfo> list(kTbMaxDevices);
    int32_t count = kTbMaxDevices;
    if (CameraEnumerateDevice(list.data(), &count) != kTbOk) return;
    for (int32_t i = 0; i < count; ++i)
      if (std::strcmp(list[static_cast<size_t>(i)].acFriendlyName, kCameras[camera].name) == 0 &&
          CameraInit(&list[static_cast<size_t>(i)], -1, -1, &handle_) == kTbOk)
        break;
    if (handle_ <= 0) return;
    CameraSetIspOutFormat(handle_, colour ? kTbPixelBgr8 : kTbPixelMono8);
    CameraSetTriggerMode(handle_, kTbTriggerSoftware);
    CameraPlay(handle_);
    TbSimSetFault(TbSimCameraIndexOfHandle(handle_), "zero_delay", 1);
    const size_t pixels = static_cast<size_t>(kCameras[camera].width) * static_cast<size_t>(kCameras[camera].height);
    frame_.assign(pixels * 3 + 1024, 0);
    processed_ = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(frame_.data()) + 15) & ~uintptr_t{15});
    planes_.assign(colour ? 3 * pixels + 64 : pixels + 64, 0);
    plane_base_ = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(planes_.data()) + 63) & ~uintptr_t{63});
  }
  ~Reference() {
    if (handle_ > 0) CameraUnInit(handle_);
  }
  bool ok() const { return handle_ > 0; }

  // The SDK calls of one synchronous grab on a camera in software trigger.
  bool TakeFrame() {
    int32_t mode = 0;
    CameraGetTriggerMode(handle_, &mode);
    CameraClearBuffer(handle_);
    CameraSoftTrigger(handle_);
    uint8_t *raw = nullptr;
    if (CameraGetImageBuffer(handle_, &head_, &raw, 1000) != kTbOk) return false;
    CameraImageProcess(handle_, raw, processed_, &head_);
    CameraReleaseImageBuffer(handle_, raw);
    CameraImageOverlay(handle_, processed_, &head_);
    return true;
  }
  size_t Convert() {
    const size_t w = static_cast<size_t>(head_.iWidth), h = static_cast<size_t>(head_.iHeight);
    if (colour_) {
      tb::kernels::SplitBgrRowsReversed(processed_, plane_base_, plane_base_ + w * h, plane_base_ + 2 * w * h, w, h,
                                        tb::kernels::LoopOrder::kOnePass, tb::kernels::ChooseStoreKind(6 * w * h));
      return 3 * w * h;
    }
    tb::kernels::CopyGray8Clamp254(processed_, plane_base_, w * h, tb::kernels::ChooseStoreKind(2 * w * h));
    return w * h;
  }

 private:
  bool colour_;
  TbCameraHandle handle_ = 0;
  TbFrameHead head_{};
  std::vector<uint8_t> frame_, planes_;
  uint8_t *processed_ = nullptr;
  uint8_t *plane_base_ = nullptr;
};

enum class Part { kBoth, kSdk, kKernel };

void RunReference(benchmark::State &state, int camera, bool colour, Part part) {
  Reference ref(camera, colour);
  if (!ref.ok() || !ref.TakeFrame()) return state.SkipWithError("reference camera did not open");
  size_t bytes = ref.Convert();
  for (auto _ : state) {
    if (part != Part::kKernel && !ref.TakeFrame()) return state.SkipWithError("frame failed");
    if (part != Part::kSdk) bytes = ref.Convert();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The grab and its reference in turns, frame by frame, so that both see the
// same machine: on a shared machine a load burst then hits both sides alike.
// Counter grab_over_reference: the grab's throughput over the reference's,
// over all frames; ratio and its quartiles: the same per pair (PairedRatio.h).
void Paired(benchmark::State &state, int camera, int reference_camera, bool colour) {
  ModuleGrabber grabber(camera, colour);
  if (!grabber.ok()) return state.SkipWithError("open or first grab failed");
  Reference ref(reference_camera, colour);
  if (!ref.ok() || !ref.TakeFrame()) return state.SkipWithError("reference camera did not open");
  ref.Convert();
  double grab_s = 0, reference_s = 0;
  tbbench::PairedRatio ratios;
  bool grab_leads = true;  // every other pair starts with the reference
  for (auto _ : state) {
    bool grabbed = true, taken = true;
    auto grab = [&] { grabbed = grabber.Grab(); };
    auto reference = [&] {
      taken = ref.TakeFrame();
      if (taken) ref.Convert();
    };
    double grab_pair_s = 0, reference_pair_s = 0;
    if (grab_leads) {
      grab_pair_s = tbbench::PairedRatio::Time(grab);
      reference_pair_s = tbbench::PairedRatio::Time(reference);
    } else {
      reference_pair_s = tbbench::PairedRatio::Time(reference);
      grab_pair_s = tbbench::PairedRatio::Time(grab);
    }
    grab_leads = !grab_leads;
    if (!grabbed) return state.SkipWithError("grab failed");
    if (!taken) return state.SkipWithError("frame failed");
    grab_s += grab_pair_s;
    reference_s += reference_pair_s;
    ratios.Add(grab_pair_s, reference_pair_s);
  }
  ratios.Report(state);
  const double frames = static_cast<double>(state.iterations());
  state.counters["grab_ms"] = 1e3 * grab_s / frames;
  state.counters["reference_ms"] = 1e3 * reference_s / frames;
  state.counters["overhead_ms"] = 1e3 * (grab_s - reference_s) / frames;
  state.counters["grab_over_reference"] = grab_s > 0 ? reference_s / grab_s : 0;
}

void Register() {
  struct Size {
    const char *label;
    const char *camera;
    const char *reference;
  };
  const Size sizes[] = {{"5472x3648", "BenchLarge", "BenchLargeRef"}, {"1280x1024", "BenchSmall", "BenchSmallRef"}};
  for (const Size &size : sizes)
    for (bool colour : {true, false}) {
      const std::string kind = colour ? "bgr/" : "gray/";
      const int camera = CameraIndexOf(size.camera), reference = CameraIndexOf(size.reference);
      auto add = [](const std::string &name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->UseRealTime()->Unit(benchmark::kMillisecond);
      };
      add("paired/" + kind + size.label,
          [camera, reference, colour](benchmark::State &s) { Paired(s, camera, reference, colour); });
      add("grab/" + kind + size.label, [camera, colour](benchmark::State &s) { GrabThroughModule(s, camera, colour); });
      add("reference/" + kind + size.label,
          [reference, colour](benchmark::State &s) { RunReference(s, reference, colour, Part::kBoth); });
      add("sdk/" + kind + size.label,
          [reference, colour](benchmark::State &s) { RunReference(s, reference, colour, Part::kSdk); });
      add("kernel/" + kind + size.label,
          [reference, colour](benchmark::State &s) { RunReference(s, reference, colour, Part::kKernel); });
    }
}

}  // namespace

int main(int argc, char **argv) {
  std::unique_ptr<halcon::Module> module = tbbench::LoadModule("bench_grab", CameraConfig());
  if (!module) return 1;
  g_module = module.get();
  benchmark::AddCustomContext("kernels", tb::kernels::ActiveKernels().name);
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_module = nullptr;
  return 0;
}
