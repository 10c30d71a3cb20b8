// Grabs of several handles on several threads against one handle on one
// thread: the aggregate frames per second of 4 handles, each grabbing on its
// own thread, over that of 1 handle on 1 thread, all through the module, the
// stand-in host's driver (which takes no lock for grabs) and the simulated
// SDK, with 1280 x 1024 gray frames made the moment they are taken and the
// call log off. scripts/bench prints the figure as grab_4threads/grab_1thread
// from the interleaved pair (pair/grab_4threads/grab_1thread);
// with enough idle cores it stays close to 4, since the grabs of different
// handles share no lock of the module.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchModule.h"
#include "HalconStandin.h"
#include "PairedRatio.h"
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

// Frames each handle grabs in one round of the interleaved pair.
constexpr int kRoundFrames = 128;

// Worker threads that wait for a round, each grabbing from its own handle,
// so that a round costs no thread start.
class RoundWorkers {
 public:
  RoundWorkers() {
    for (int i = 0; i < kHandles; ++i) threads_.emplace_back([this, i] { Work(*g_handles[static_cast<size_t>(i)]); });
  }
  ~RoundWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    start_.notify_all();
    for (std::thread &thread : threads_) thread.join();
  }
  // One round on every handle at once; false when a grab failed.
  bool Round() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++round_;
    running_ = kHandles;
    start_.notify_all();
    done_.wait(lock, [this] { return running_ == 0; });
    return !failed_;
  }

 private:
  void Work(halcon::Handle &handle) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
      }
      bool ok = true;
      for (int f = 0; f < kRoundFrames && ok; ++f) ok = GrabOnce(handle);
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = failed_ || !ok;
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable start_, done_;
  uint64_t round_ = 0;
  int running_ = 0;
  bool failed_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// The same comparison interleaved: rounds of one handle on one thread and of
// four handles on four threads in turns, each timed on its own; one pair of
// rounds gives one ratio of aggregate frame rates (PairedRatio.h).
void ThreadsPair(benchmark::State &state) {
  RoundWorkers workers;
  tbbench::PairedRatio ratios;
  bool one_leads = true;  // every other pair starts with the four threads
  for (auto _ : state) {
    bool ok = true;
    auto one = [&] {
      for (int f = 0; f < kRoundFrames && ok; ++f) ok = GrabOnce(*g_handles[0]);
    };
    auto four = [&] { ok = workers.Round() && ok; };
    double one_s = 0, four_s = 0;
    if (one_leads) {
      one_s = tbbench::PairedRatio::Time(one);
      four_s = tbbench::PairedRatio::Time(four);
    } else {
      four_s = tbbench::PairedRatio::Time(four);
      one_s = tbbench::PairedRatio::Time(one);
    }
    one_leads = !one_leads;
    if (!ok) return state.SkipWithError("grab failed");
    // Four rounds' frames in four_s against one round's in one_s.
    ratios.Add(four_s / kHandles, one_s);
  }
  ratios.Report(state);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kHandles + 1) * kRoundFrames);
}
BENCHMARK(ThreadsPair)->Name("pair/grab_4threads/grab_1thread")->UseRealTime()->Unit(benchmark::kMillisecond);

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
