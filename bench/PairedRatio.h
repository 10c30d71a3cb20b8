// A ratio of two operations measured interleaved: first, second, first,
// second ... in one benchmark loop, each timed on its own, so that the speed
// changes of a shared or throttling machine reach both sides of every pair
// alike. Each pair gives one ratio; the benchmark reports their median and
// quartiles as counters, which bench_ratios prints with the spread:
//
//   ratio       median of the per-pair ratios
//   ratio_p25   first quartile of the per-pair ratios
//   ratio_p75   third quartile
//   pairs       number of pairs
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace tbbench {

class PairedRatio {
 public:
  using Clock = std::chrono::steady_clock;

  // Seconds one call of `op` takes.
  template <typename Op>
  static double Time(Op &&op) {
    const Clock::time_point start = Clock::now();
    op();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // One pair: the first side's throughput over the second's, for sides that
  // move the same bytes (the second side's time over the first's).
  void Add(double first_seconds, double second_seconds) {
    if (first_seconds > 0 && second_seconds > 0) ratios_.push_back(second_seconds / first_seconds);
  }

  size_t Count() const { return ratios_.size(); }

  // The counters of the pairs measured so far.
  void Report(benchmark::State &state) {
    if (ratios_.empty()) return;
    state.counters["ratio"] = Quantile(0.5);
    state.counters["ratio_p25"] = Quantile(0.25);
    state.counters["ratio_p75"] = Quantile(0.75);
    state.counters["pairs"] = static_cast<double>(ratios_.size());
  }

 private:
  // The q-quantile, the nearest rank of the sorted ratios.
  double Quantile(double q) {
    const size_t rank = static_cast<size_t>(q * static_cast<double>(ratios_.size() - 1) + 0.5);
    std::nth_element(ratios_.begin(), ratios_.begin() + static_cast<std::ptrdiff_t>(rank), ratios_.end());
    return ratios_[rank];
  }

  std::vector<double> ratios_;
};

}  // namespace tbbench
