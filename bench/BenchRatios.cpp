// Reads Google Benchmark JSON files and prints the ratios that matter, one
// "ratio NAME VALUE" line each: the throughput of the first benchmark over the
// second's, both measured in the same run. The median of repetitions is used
// where there are repetitions.
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Benchmark name without the "/real_time" suffix -> bytes per second, and
// -> the grab-over-reference counter of the paired grab benchmarks.
std::map<std::string, double> g_throughput;
std::map<std::string, double> g_grab_over_reference;

void Read(const char *path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "bench_ratios: cannot read %s\n", path);
    return;
  }
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("benchmarks")) {
    std::fprintf(stderr, "bench_ratios: %s is not benchmark JSON\n", path);
    return;
  }
  for (const auto &b : doc["benchmarks"]) {
    if (!b.contains("bytes_per_second") && !b.contains("grab_over_reference")) continue;
    std::string name = b.value("run_name", b.value("name", ""));
    const std::string kind = b.value("run_type", "iteration");
    const std::string aggregate = b.value("aggregate_name", "");
    if (kind == "aggregate" && aggregate != "median") continue;
    const std::string suffix = "/real_time";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      name.resize(name.size() - suffix.size());
    // A median replaces single runs of the same name.
    const bool replace = kind == "aggregate" || !g_throughput.count(name);
    if (replace && b.contains("bytes_per_second")) g_throughput[name] = b["bytes_per_second"].get<double>();
    if (replace && b.contains("grab_over_reference"))
      g_grab_over_reference[name] = b["grab_over_reference"].get<double>();
  }
}

void Ratio(const char *label, const std::string &first, const std::string &second) {
  auto a = g_throughput.find(first), b = g_throughput.find(second);
  if (a == g_throughput.end() || b == g_throughput.end() || b->second <= 0) {
    std::printf("ratio %s n/a\n", label);
    return;
  }
  std::printf("ratio %s %.2f\n", label, a->second / b->second);
}

void Paired(const char *label, const std::string &name) {
  auto found = g_grab_over_reference.find(name);
  if (found == g_grab_over_reference.end()) {
    std::printf("ratio %s n/a\n", label);
    return;
  }
  std::printf("ratio %s %.2f\n", label, found->second);
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) Read(argv[i]);
  // Frames cold in memory, as a camera stream delivers them.
  const std::string size = "/5472x3648/cold";
  Ratio("split/streamcopy", "split" + size, "streamcopy/bgr" + size);
  Ratio("gray/streamcopy", "gray" + size, "streamcopy/gray" + size);
  Ratio("split/memcpy", "split" + size, "memcpy/bgr" + size);
  Ratio("gray/memcpy", "gray" + size, "memcpy/gray" + size);
  Ratio("split/libyuv", "split" + size, "libyuv" + size);
  Ratio("split/opencv", "split" + size, "opencv" + size);
  // Frames hot in cache, as the SDK has just written them.
  const std::string hot = "/1280x1024/hot";
  Ratio("split_hot/memcpy_hot", "split" + hot, "memcpy/bgr" + hot);
  Ratio("split_hot/libyuv_hot", "split" + hot, "libyuv" + hot);
  Ratio("gray_hot/memcpy_hot", "gray" + hot, "memcpy/gray" + hot);
  const std::string hot_large = "/2448x2048/hot";
  Ratio("split_hot_2448/memcpy_hot", "split" + hot_large, "memcpy/bgr" + hot_large);
  Ratio("gray_hot_2448/memcpy_hot", "gray" + hot_large, "memcpy/gray" + hot_large);
  // The grab against the work it runs (SDK calls and kernel), frame by frame.
  Paired("grab/kernel", "paired/bgr/5472x3648");
  Paired("grab_gray/kernel", "paired/gray/5472x3648");
  // 1280 x 1024 colour: the processed frame is still in cache for the split.
  Paired("grab_hot/kernel_hot", "paired/bgr/1280x1024");
  // Aggregate grabs of 4 handles on 4 threads over 1 handle on 1 thread (bench_threads).
  Ratio("grab_4threads/grab_1thread", "threads_grab/real_time/threads:4", "threads_grab/real_time/threads:1");
  return 0;
}
