// Grabs of several handles on several threads against one handle on one
// thread: the aggregate frames per second of 4 handles, each grabbing on its
// own thread, over that of 1 handle on 1 thread, all through the module, the
// stand-in host's driver (which takes no lock for grabs) and the simulated
// SDK, with 1280 x 1024 gray frames made the moment they are taken and the
// call log off. scripts/bench prints the figure as grab_4threads/grab_1thread;
// with enough idle cores it stays close to 4, since the grabs of different
// handles share no lock of the module.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchModule.h"
#include "HalconStandin.h"
#include "TbSimControl.h"

namespace {

constexpr int kHandles = 4;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// Four identical monochrome cameras, frames on demand.
std::string CameraConfig() {
  std::string json = "{\"cameras\":[";
  for (int i = 0; i < kHandles; ++i) {
    if (i) json += ",";
    json += "{\"friendly_name\":\"Threads" + std::to_string(i) + "\",\"serial\":\"T" + std::to_string(i) +
            "\",\"width\":" + std::to_string(kWidth) + ",\"height\":" + std::to_string(kHeight) +
            ",\"mono\":true,\"fps\":1000,\"faults\":{\"zero_delay\":true}}";
  }
  return json + "]}";
}

std::vector<std::unique_ptr<halcon::Handle>> g_handles;

// One whole grab; the image goes back to the host at once, as HALCON drops it.
bool GrabOnce(halcon::Handle &handle) {
  AcqImage images[3] = {};
  int32_t count = 0;
  const bool ok = handle.GrabRaw(images, &count) == H_MSG_TRUE && count == 1 && images[0].width == kWidth;
  handle.ReleaseImages(images, count);
  return ok;
}

// Each benchmark thread grabs from its own handle.
void ThreadsGrab(benchmark::State &state) {
  halcon::Handle &handle = *g_handles[static_cast<size_t>(state.thread_index())];
  for (auto _ : state)
    if (!GrabOnce(handle)) return state.SkipWithError("grab failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ThreadsGrab)->Name("threads_grab")->Threads(1)->Threads(kHandles)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  std::unique_ptr<halcon::Module> module = tbbench::LoadModule("bench_threads", CameraConfig());
  if (!module) return 1;
  for (int i = 0; i < kHandles; ++i) {
    halcon::OpenOptions options;
    options.device = "Threads" + std::to_string(i);
    options.color_space = "Gray";
    Herror status = 0;
    g_handles.push_back(module->Open(options, &status));
    // The first grab switches the camera to software trigger, with its pause.
    if (!g_handles.back() || !GrabOnce(*g_handles.back())) {
      std::fprintf(stderr, "bench_threads: camera %d did not open or grab (%d)\n", i, status);
      return 1;
    }
  }
  std::fprintf(stderr, "bench_threads: %u hardware threads\n", std::thread::hardware_concurrency());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_handles.clear();
  return 0;
}
