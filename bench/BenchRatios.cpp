// Reads Google Benchmark JSON files and prints the ratios that matter, one
// line each, the ratio first and its spread beside it:
//
//   ratio NAME VALUE ±SPREAD% (how VALUE and SPREAD were found)
//
// Every ratio is the throughput of a first operation over a second's, the two
// measured interleaved in one benchmark (PairedRatio.h): in turns, each pair
// timed on its own, one ratio per pair. VALUE is the median of the per-pair
// ratios (the median over repetitions of each repetition's median), SPREAD
// half the distance between the quartiles of the per-pair ratios, in percent
// of VALUE; the line also gives the range of the repetitions' medians.
//
// Every benchmark named pair/NAME is printed as ratio NAME, in the order of
// the files and of the benchmarks in them, so that a program's new pair needs
// no line here. The grab's paired benchmarks keep names of their own, which
// kAliases maps to their ratio names. NAME n/a: a ratio the benchmarks were
// expected to give is not in the files (a filter, a failed program).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// One repetition of one benchmark: its ratio counters (0 when absent).
struct Repetition {
  double ratio = 0, ratio_p25 = 0, ratio_p75 = 0, pairs = 0;
};

constexpr const char *kPairPrefix = "pair/";

// Benchmarks of other names that are ratio lines: the grab against the work
// it runs (SDK calls and kernel), frame by frame (bench_grab).
struct Alias {
  const char *benchmark;
  const char *label;
};
constexpr Alias kAliases[] = {
    {"paired/bgr/5472x3648", "grab/kernel"},
    {"paired/gray/5472x3648", "grab_gray/kernel"},
    // 1280 x 1024 colour: the processed frame is still in cache for the split.
    {"paired/bgr/1280x1024", "grab_hot/kernel_hot"},
};

// Ratio name -> the repetitions of its benchmark; the medians of benchmarks
// reported as aggregates only.
std::map<std::string, std::vector<Repetition>> g_runs;
std::map<std::string, Repetition> g_medians;
// Ratio names in the order they were read.
std::vector<std::string> g_labels;

std::string WithoutRealTime(std::string name) {
  const std::string suffix = "/real_time";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

// The ratio name of a benchmark, or "" when it is no ratio line.
std::string LabelOf(const std::string &name) {
  if (name.rfind(kPairPrefix, 0) == 0) return name.substr(std::string(kPairPrefix).size());
  for (const Alias &alias : kAliases)
    if (name == alias.benchmark) return alias.label;
  return "";
}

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
    const std::string label = LabelOf(WithoutRealTime(b.value("run_name", b.value("name", ""))));
    const std::string kind = b.value("run_type", "iteration");
    const std::string aggregate = b.value("aggregate_name", "");
    if (label.empty() || (kind == "aggregate" && aggregate != "median")) continue;
    if (b.value("error_occurred", false) || !b.contains("ratio")) continue;
    Repetition r;
    r.ratio = b.value("ratio", 0.0);
    r.ratio_p25 = b.value("ratio_p25", 0.0);
    r.ratio_p75 = b.value("ratio_p75", 0.0);
    r.pairs = b.value("pairs", 0.0);
    if (std::find(g_labels.begin(), g_labels.end(), label) == g_labels.end()) g_labels.push_back(label);
    if (kind == "aggregate")
      g_medians[label] = r;
    else
      g_runs[label].push_back(r);
  }
}

// The repetitions of a benchmark; its median alone when only aggregates were written.
std::vector<Repetition> RunsOf(const std::string &label) {
  auto found = g_runs.find(label);
  if (found != g_runs.end()) return found->second;
  auto median = g_medians.find(label);
  if (median != g_medians.end()) return {median->second};
  return {};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double SpreadPercent(double low, double high, double value) {
  return value > 0 ? 100.0 * (high - low) / 2 / value : 0;
}

// One ratio's line, from its ratio counters.
void Print(const std::string &label) {
  std::vector<double> medians, lows, highs;
  double pairs = 0;
  for (const Repetition &r : RunsOf(label)) {
    if (r.pairs <= 0) continue;
    medians.push_back(r.ratio);
    lows.push_back(r.ratio_p25);
    highs.push_back(r.ratio_p75);
    pairs += r.pairs;
  }
  if (medians.empty()) {
    std::printf("ratio %s n/a\n", label.c_str());
    return;
  }
  const double value = Median(medians), low = Median(lows), high = Median(highs);
  const auto range = std::minmax_element(medians.begin(), medians.end());
  std::printf("ratio %s %.2f ±%.1f%% (median of %.0f pairs, quartiles %.2f-%.2f; %zu repetition(s) %.2f-%.2f)\n",
              label.c_str(), value, SpreadPercent(low, high, value), pairs, low, high, medians.size(), *range.first,
              *range.second);
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) Read(argv[i]);
  for (const std::string &label : g_labels) Print(label);
  for (const Alias &alias : kAliases)
    if (std::find(g_labels.begin(), g_labels.end(), alias.label) == g_labels.end())
      std::printf("ratio %s n/a\n", alias.label);
  return 0;
}
