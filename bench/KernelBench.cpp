// The conversion kernels against the baselines of the same bytes (memcpy and
// a non-temporal streaming copy) and against the peers a user would call
// otherwise (libyuv's SplitRGBPlane with row reversal, OpenCV's split + flip),
// at three frame sizes with frames cold in memory, and at 1280 x 1024 and
// 2448 x 2048 with the frame hot in cache. Every form of the split and the
// gray copy the processor runs is measured as well. Throughput is the frame's source bytes per second, so
// within one frame kind (BGR or gray) every line moves the same bytes.
//
// The ratios scripts/bench prints come from the pair/... benchmarks: the two
// operations of a ratio in turns, frame by frame, on the same buffers (hot) or
// on the pool's next sets (cold), each timed on its own; the median of the
// per-pair ratios and its quartiles are the benchmark's counters.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "FramePool.h"
#include "PairedRatio.h"
#include "StreamCopy.h"
#include "acquisition/kernels/Kernels.h"

namespace {

using tb::kernels::LoopOrder;
using tb::kernels::StoreKind;
using tbbench::FramePool;
using tbbench::FrameSet;
using tbbench::FrameSize;
using tbbench::Regime;

enum class Frame { kBgr, kGray };

// One pool alive at a time; benchmarks are registered grouped by pool.
FramePool &PoolFor(FrameSize size, Frame frame, Regime regime) {
  using Key = std::tuple<int, int, Frame, Regime>;
  static Key current{};
  static std::unique_ptr<FramePool> pool;
  const Key key{size.width, size.height, frame, regime};
  if (!pool || key != current) {
    pool.reset();
    const size_t pixels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    // BGR: a 3-byte source and one destination of 3 planes (contiguous, so
    // the copies can move the same bytes into it). Gray: 1 byte each.
    const size_t src_bytes = frame == Frame::kBgr ? 3 * pixels : pixels;
    pool = std::make_unique<FramePool>(src_bytes, src_bytes, 1, regime);
    current = key;
  }
  return *pool;
}

using FrameOp = std::function<void(FrameSet &, size_t width, size_t height)>;

void RunFrames(benchmark::State &state, FrameSize size, Frame frame, Regime regime, const FrameOp &op) {
  FramePool &pool = PoolFor(size, frame, regime);
  const size_t w = static_cast<size_t>(size.width), h = static_cast<size_t>(size.height);
  const size_t src_bytes = (frame == Frame::kBgr ? 3 : 1) * w * h;
  for (auto _ : state) {
    FrameSet &set = pool.Next();
    op(set, w, h);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src_bytes));
  state.counters["pool_sets"] = static_cast<double>(pool.Sets());
}

struct Planes {
  uint8_t *red, *green, *blue;
};
Planes PlanesOf(FrameSet &set, size_t w, size_t h) {
  uint8_t *dst = set.planes[0].get();
  return {dst, dst + w * h, dst + 2 * w * h};
}

StoreKind AutoStoreSplit(size_t w, size_t h) {
  return tb::kernels::ChooseStoreKind(2 * 3 * w * h);
}
StoreKind AutoStoreGray(size_t w, size_t h) {
  return tb::kernels::ChooseStoreKind(2 * w * h);
}

constexpr tb::kernels::Isa kIsas[] = {tb::kernels::Isa::kScalar, tb::kernels::Isa::kSsse3, tb::kernels::Isa::kAvx2,
                                      tb::kernels::Isa::kAvx512Vbmi};

// Names of generated cases, kept alive for the whole run.
const char *Intern(const std::string &name) {
  static std::vector<std::unique_ptr<std::string>> names;
  names.push_back(std::make_unique<std::string>(name));
  return names.back()->c_str();
}

struct Case {
  const char *name;
  Frame frame;
  FrameOp op;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto split = [](LoopOrder order, int store) {  // store: -1 auto, else StoreKind
    return [order, store](FrameSet &s, size_t w, size_t h) {
      const Planes p = PlanesOf(s, w, h);
      const StoreKind kind = store < 0 ? AutoStoreSplit(w, h) : static_cast<StoreKind>(store);
      tb::kernels::SplitBgrRowsReversed(s.src.get(), p.red, p.green, p.blue, w, h, order, kind);
    };
  };
  auto gray = [](int store) {
    return [store](FrameSet &s, size_t w, size_t h) {
      const StoreKind kind = store < 0 ? AutoStoreGray(w, h) : static_cast<StoreKind>(store);
      tb::kernels::CopyGray8Clamp254(s.src.get(), s.planes[0].get(), w * h, kind);
    };
  };
  const int normal = static_cast<int>(StoreKind::kNormal), streaming = static_cast<int>(StoreKind::kStreaming);
  // Colour frames: the baselines move 3 x w x h bytes.
  cases.push_back({"memcpy/bgr", Frame::kBgr,
                   [](FrameSet &s, size_t w, size_t h) { std::memcpy(s.planes[0].get(), s.src.get(), 3 * w * h); }});
  cases.push_back({"streamcopy/bgr", Frame::kBgr, [](FrameSet &s, size_t w, size_t h) {
                     tbbench::StreamCopy(s.src.get(), s.planes[0].get(), 3 * w * h);
                   }});
  cases.push_back({"split", Frame::kBgr, split(LoopOrder::kOnePass, -1)});
  cases.push_back({"split_normal", Frame::kBgr, split(LoopOrder::kOnePass, normal)});
  cases.push_back({"split_streaming", Frame::kBgr, split(LoopOrder::kOnePass, streaming)});
  cases.push_back({"split_threepass", Frame::kBgr, split(LoopOrder::kThreePass, -1)});
  // Every form of the split and the gray copy the processor runs, with the
  // store kind the grab would choose.
  for (tb::kernels::Isa isa : kIsas) {
    const tb::kernels::KernelSet *set = tb::kernels::KernelsFor(isa);
    if (!set) continue;
    const std::string split_name = std::string("split_") + set->name;
    const std::string gray_name = std::string("gray_") + set->name;
    cases.push_back({Intern(split_name), Frame::kBgr, [set](FrameSet &s, size_t w, size_t h) {
                       const Planes p = PlanesOf(s, w, h);
                       set->split(s.src.get(), p.red, p.green, p.blue, w, h, LoopOrder::kOnePass, AutoStoreSplit(w, h));
                     }});
    cases.push_back({Intern(gray_name), Frame::kGray, [set](FrameSet &s, size_t w, size_t h) {
                       set->gray_clamp(s.src.get(), s.planes[0].get(), w * h, AutoStoreGray(w, h));
                     }});
  }
  cases.push_back({"libyuv", Frame::kBgr, [](FrameSet &s, size_t w, size_t h) {
                     const Planes p = PlanesOf(s, w, h);
                     const int iw = static_cast<int>(w), ih = static_cast<int>(h);
                     // libyuv names the source bytes r, g, b in memory order; a
                     // negative height reverses the rows.
                     libyuv::SplitRGBPlane(s.src.get(), 3 * iw, p.blue, iw, p.green, iw, p.red, iw, iw, -ih);
                   }});
  cases.push_back({"opencv", Frame::kBgr, [](FrameSet &s, size_t w, size_t h) {
                     const Planes p = PlanesOf(s, w, h);
                     const int iw = static_cast<int>(w), ih = static_cast<int>(h);
                     cv::Mat src(ih, iw, CV_8UC3, s.src.get());
                     cv::Mat planes[3] = {cv::Mat(ih, iw, CV_8UC1, p.blue), cv::Mat(ih, iw, CV_8UC1, p.green),
                                          cv::Mat(ih, iw, CV_8UC1, p.red)};
                     cv::split(src, planes);
                     for (cv::Mat &plane : planes) cv::flip(plane, plane, 0);
                   }});
  // Gray frames: w x h bytes.
  cases.push_back({"memcpy/gray", Frame::kGray,
                   [](FrameSet &s, size_t w, size_t h) { std::memcpy(s.planes[0].get(), s.src.get(), w * h); }});
  cases.push_back({"streamcopy/gray", Frame::kGray, [](FrameSet &s, size_t w, size_t h) {
                     tbbench::StreamCopy(s.src.get(), s.planes[0].get(), w * h);
                   }});
  cases.push_back({"gray", Frame::kGray, gray(-1)});
  cases.push_back({"gray_normal", Frame::kGray, gray(normal)});
  cases.push_back({"gray_streaming", Frame::kGray, gray(streaming)});
  return cases;
}

// The peers must produce the kernels' planes, or the comparison means nothing.
bool PeersAgree() {
  const size_t w = 333, h = 7;
  std::vector<uint8_t> src(3 * w * h);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + i / 5);
  std::vector<uint8_t> want(3 * w * h), got(3 * w * h);
  tb::kernels::SplitBgrRowsReversed(src.data(), want.data(), want.data() + w * h, want.data() + 2 * w * h, w, h,
                                    LoopOrder::kOnePass, StoreKind::kNormal);
  tbbench::FrameSet set;
  set.src = tbbench::Buffer(static_cast<uint8_t *>(std::malloc(src.size())));
  set.planes.emplace_back(static_cast<uint8_t *>(std::malloc(got.size())));
  std::memcpy(set.src.get(), src.data(), src.size());
  for (const Case &c : Cases()) {
    const bool baseline = std::strncmp(c.name, "memcpy", 6) == 0 || std::strncmp(c.name, "streamcopy", 10) == 0;
    if (c.frame != Frame::kBgr || baseline) continue;
    std::memset(set.planes[0].get(), 0, got.size());
    c.op(set, w, h);
    if (std::memcmp(set.planes[0].get(), want.data(), want.size()) != 0) {
      std::fprintf(stderr, "bench: %s does not produce the kernels' planes\n", c.name);
      return false;
    }
  }
  return true;
}

// The ratios scripts/bench prints: the first operation's throughput over the
// second's, at one frame size and regime.
struct PairCase {
  const char *label;
  const char *first;
  const char *second;
  FrameSize size;
  Regime regime;
};
// Grouped by frame pool (size, frame kind, regime), so that each pool is made once.
constexpr FrameSize kLarge{5472, 3648}, kSmall{1280, 1024}, kMedium{2448, 2048};
constexpr PairCase kPairs[] = {
    // Frames cold in memory, as a camera stream delivers them.
    {"split/streamcopy", "split", "streamcopy/bgr", kLarge, Regime::kCold},
    {"split/memcpy", "split", "memcpy/bgr", kLarge, Regime::kCold},
    {"split/libyuv", "split", "libyuv", kLarge, Regime::kCold},
    {"split/opencv", "split", "opencv", kLarge, Regime::kCold},
    {"gray/streamcopy", "gray", "streamcopy/gray", kLarge, Regime::kCold},
    {"gray/memcpy", "gray", "memcpy/gray", kLarge, Regime::kCold},
    // Frames hot in cache, as the SDK has just written them.
    {"split_hot/memcpy_hot", "split", "memcpy/bgr", kSmall, Regime::kHot},
    {"split_hot/libyuv_hot", "split", "libyuv", kSmall, Regime::kHot},
    {"gray_hot/memcpy_hot", "gray", "memcpy/gray", kSmall, Regime::kHot},
    {"split_hot_2448/memcpy_hot", "split", "memcpy/bgr", kMedium, Regime::kHot},
    {"gray_hot_2448/memcpy_hot", "gray", "memcpy/gray", kMedium, Regime::kHot},
};

const Case *FindCase(const std::vector<Case> &cases, const char *name) {
  for (const Case &c : cases)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// The two operations in turns, each on a frame set of its own turn: hot, the
// one set both share; cold, the pool's next set, so that each finds its frame
// in memory. Every other pair starts with the second operation, so that
// neither side always follows the other.
void RunPair(benchmark::State &state, const PairCase &pair, Frame frame, const FrameOp &first, const FrameOp &second) {
  FramePool &pool = PoolFor(pair.size, frame, pair.regime);
  const size_t w = static_cast<size_t>(pair.size.width), h = static_cast<size_t>(pair.size.height);
  const size_t src_bytes = (frame == Frame::kBgr ? 3 : 1) * w * h;
  tbbench::PairedRatio ratios;
  bool first_leads = true;
  for (auto _ : state) {
    FrameSet &lead = pool.Next();
    FrameSet &follow = pool.Next();
    double first_s = 0, second_s = 0;
    if (first_leads) {
      first_s = tbbench::PairedRatio::Time([&] { first(lead, w, h); });
      second_s = tbbench::PairedRatio::Time([&] { second(follow, w, h); });
    } else {
      second_s = tbbench::PairedRatio::Time([&] { second(lead, w, h); });
      first_s = tbbench::PairedRatio::Time([&] { first(follow, w, h); });
    }
    first_leads = !first_leads;
    ratios.Add(first_s, second_s);
  }
  ratios.Report(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(src_bytes));
}

void Register() {
  const std::vector<Case> cases = Cases();
  auto add = [](const Case &c, FrameSize size, Regime regime) {
    const std::string name = std::string(c.name) + "/" + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + (regime == Regime::kCold ? "/cold" : "/hot");
    benchmark::RegisterBenchmark(
        name.c_str(), [c, size, regime](benchmark::State &state) { RunFrames(state, size, c.frame, regime, c.op); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  };
  for (const FrameSize &size : tbbench::kFrameSizes)
    for (Frame frame : {Frame::kBgr, Frame::kGray})
      for (const Case &c : cases)
        if (c.frame == frame) add(c, size, Regime::kCold);
  // Hot: one set reused every frame, as the SDK has just written the frame
  // into the board's buffer; at the sizes whose frames fit the cache.
  for (const FrameSize &size : tbbench::kHotFrameSizes)
    for (Frame frame : {Frame::kBgr, Frame::kGray})
      for (const Case &c : cases)
        if (c.frame == frame) add(c, size, Regime::kHot);
  for (const PairCase &pair : kPairs) {
    const Case *first = FindCase(cases, pair.first);
    const Case *second = FindCase(cases, pair.second);
    if (!first || !second || first->frame != second->frame) {
      std::fprintf(stderr, "bench: pair %s names no two operations of one frame kind\n", pair.label);
      continue;
    }
    const Frame frame = first->frame;
    const FrameOp first_op = first->op, second_op = second->op;
    benchmark::RegisterBenchmark(std::string("pair/").append(pair.label).c_str(),
                                 [pair, frame, first_op, second_op](benchmark::State &state) {
                                   RunPair(state, pair, frame, first_op, second_op);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (!tbbench::StreamCopyAvailable()) {
    std::fprintf(stderr, "bench: the streaming-copy baseline needs AVX2\n");
    return 77;
  }
  cv::setNumThreads(1);  // single-thread comparison, as the grab runs
  if (!PeersAgree()) return 1;
  benchmark::AddCustomContext("kernels", tb::kernels::ActiveKernels().name);
  benchmark::AddCustomContext("last_level_cache_bytes", std::to_string(tb::kernels::LastLevelCacheBytes()));
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
