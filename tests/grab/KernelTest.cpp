// The conversion kernels: every form (scalar, SSSE3, AVX2, AVX-512 VBMI; a
// form the processor lacks is reported as skipped) against an independent
// reference, over every width up to and past the vector and block sizes,
// misaligned sources and destinations, both loop orders and both store kinds
// (each store kind has its own loop shape), with guard bytes around every
// destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "acquisition/kernels/Kernels.h"

namespace {

using tb::kernels::Isa;
using tb::kernels::KernelSet;
using tb::kernels::LoopOrder;
using tb::kernels::StoreKind;

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A destination with guard bytes before and after, placed at a chosen offset
// from a 64-byte boundary.
class GuardedBuffer {
 public:
  GuardedBuffer(size_t size, size_t misalign) : size_(size), storage_(size + 2 * kGuard + 128, kGuardByte) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data()) + kGuard;
    const uintptr_t aligned = (base + 63) & ~uintptr_t{63};
    offset_ = aligned - reinterpret_cast<uintptr_t>(storage_.data()) + misalign;
  }
  uint8_t *data() { return storage_.data() + offset_; }
  std::vector<uint8_t> Contents() const {
    return std::vector<uint8_t>(storage_.begin() + static_cast<std::ptrdiff_t>(offset_),
                                storage_.begin() + static_cast<std::ptrdiff_t>(offset_ + size_));
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < storage_.size(); ++i)
      if ((i < offset_ || i >= offset_ + size_) && storage_[i] != kGuardByte) return false;
    return true;
  }

 private:
  size_t size_;
  size_t offset_ = 0;
  std::vector<uint8_t> storage_;
};

// Random bytes with plenty of 255 and 254 among them.
std::vector<uint8_t> TestBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(count);
  for (auto &b : bytes) {
    const uint32_t v = rng();
    b = (v & 7) == 0 ? 255 : (v & 7) == 1 ? 254 : static_cast<uint8_t>(v >> 8);
  }
  return bytes;
}

struct Planes {
  std::vector<uint8_t> red, green, blue;
};

// Reference split written from the definition: source row r to row h - 1 - r,
// byte 2 red, byte 1 green, byte 0 blue.
Planes ReferenceSplit(const std::vector<uint8_t> &src, size_t w, size_t h) {
  Planes p{std::vector<uint8_t>(w * h), std::vector<uint8_t>(w * h), std::vector<uint8_t>(w * h)};
  for (size_t r = 0; r < h; ++r)
    for (size_t c = 0; c < w; ++c) {
      const size_t s = (r * w + c) * 3, d = (h - 1 - r) * w + c;
      p.blue[d] = src[s];
      p.green[d] = src[s + 1];
      p.red[d] = src[s + 2];
    }
  return p;
}

std::string IsaName(const testing::TestParamInfo<Isa> &info) {
  switch (info.param) {
    case Isa::kScalar:
      return "Scalar";
    case Isa::kSsse3:
      return "Ssse3";
    case Isa::kAvx2:
      return "Avx2";
    case Isa::kAvx512Vbmi:
      return "Avx512Vbmi";
  }
  return "Unknown";
}

class KernelIsaTest : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    kernels_ = tb::kernels::KernelsFor(GetParam());
    if (!kernels_) GTEST_SKIP() << "this processor or build does not offer the instruction set";
    ASSERT_EQ(kernels_->isa, GetParam());
  }
  const KernelSet *kernels_ = nullptr;
};

TEST_P(KernelIsaTest, SplitReversesTwoByTwoExample) {
  // Rows (B1 G1 R1, B2 G2 R2) then (B3 G3 R3, B4 G4 R4).
  const std::vector<uint8_t> src = {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43};
  for (LoopOrder order : {LoopOrder::kOnePass, LoopOrder::kThreePass}) {
    std::vector<uint8_t> r(4), g(4), b(4);
    kernels_->split(src.data(), r.data(), g.data(), b.data(), 2, 2, order, StoreKind::kNormal);
    EXPECT_EQ(r, (std::vector<uint8_t>{33, 43, 13, 23}));
    EXPECT_EQ(g, (std::vector<uint8_t>{32, 42, 12, 22}));
    EXPECT_EQ(b, (std::vector<uint8_t>{31, 41, 11, 21}));
  }
}

// Widths: every width up to two AVX-512 vectors (below one vector of every
// form, and every tail length), and every width from the narrowest streaming
// row on over a whole block and more, so that every tail after the streaming
// body is met; then a few wide rows.
std::vector<size_t> SplitWidths() {
  std::vector<size_t> widths;
  for (size_t w = 1; w <= 130; ++w) widths.push_back(w);
  for (size_t w = 180; w <= 330; ++w) widths.push_back(w);
  for (size_t w : {511u, 1001u, 1283u}) widths.push_back(w);
  return widths;
}

// Offsets from a 64-byte boundary of the source and of red, green and blue:
// all aligned, all alike, and the planes differing from each other (a plane
// aligned unlike the lead plane is written with ordinary stores when streaming).
struct Alignment {
  size_t src, red, green, blue;
};
constexpr Alignment kAlignments[] = {{0, 0, 0, 0},  {1, 1, 1, 1},   {7, 33, 33, 33},
                                     {3, 0, 5, 48}, {0, 3, 16, 32}, {13, 0, 0, 32}};

// The source at a chosen offset from a 64-byte boundary.
class Source {
 public:
  Source(const std::vector<uint8_t> &bytes, size_t misalign) : storage_(bytes.size() + 128) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data());
    offset_ = ((base + 63) & ~uintptr_t{63}) - base + misalign;
    std::copy(bytes.begin(), bytes.end(), storage_.begin() + static_cast<std::ptrdiff_t>(offset_));
  }
  const uint8_t *data() const { return storage_.data() + offset_; }

 private:
  std::vector<uint8_t> storage_;
  size_t offset_ = 0;
};

TEST_P(KernelIsaTest, SplitMatchesReferenceOverSizesAlignmentsOrdersAndStores) {
  uint32_t seed = 1;
  for (size_t w : SplitWidths())
    for (size_t h : {1u, 2u, 5u}) {
      const std::vector<uint8_t> bytes = TestBytes(w * h * 3, seed++);
      const Planes want = ReferenceSplit(bytes, w, h);
      for (const Alignment &a : kAlignments) {
        const Source src(bytes, a.src);
        for (LoopOrder order : {LoopOrder::kOnePass, LoopOrder::kThreePass})
          for (StoreKind store : {StoreKind::kNormal, StoreKind::kStreaming}) {
            GuardedBuffer r(w * h, a.red), g(w * h, a.green), b(w * h, a.blue);
            kernels_->split(src.data(), r.data(), g.data(), b.data(), w, h, order, store);
            SCOPED_TRACE(testing::Message()
                         << w << "x" << h << " misalign " << a.src << " -> " << a.red << "/" << a.green << "/" << a.blue
                         << " three-pass " << (order == LoopOrder::kThreePass) << " streaming "
                         << (store == StoreKind::kStreaming));
            ASSERT_EQ(r.Contents(), want.red);
            ASSERT_EQ(g.Contents(), want.green);
            ASSERT_EQ(b.Contents(), want.blue);
            ASSERT_TRUE(r.GuardsIntact() && g.GuardsIntact() && b.GuardsIntact());
          }
      }
    }
}

TEST_P(KernelIsaTest, SplitOfEmptyFrameWritesNothing) {
  const std::vector<uint8_t> src = TestBytes(300, 9);
  for (auto [w, h] : {std::pair<size_t, size_t>{0, 5}, {5, 0}, {0, 0}}) {
    GuardedBuffer r(0, 0), g(0, 0), b(0, 0);
    kernels_->split(src.data(), r.data(), g.data(), b.data(), w, h, LoopOrder::kOnePass, StoreKind::kStreaming);
    kernels_->split(src.data(), r.data(), g.data(), b.data(), w, h, LoopOrder::kThreePass, StoreKind::kNormal);
    EXPECT_TRUE(r.GuardsIntact() && g.GuardsIntact() && b.GuardsIntact());
  }
}

TEST_P(KernelIsaTest, SplitKeeps255) {
  const size_t w = 70, h = 3;
  const std::vector<uint8_t> src(w * h * 3, 255);
  std::vector<uint8_t> r(w * h), g(w * h), b(w * h);
  kernels_->split(src.data(), r.data(), g.data(), b.data(), w, h, LoopOrder::kOnePass, StoreKind::kNormal);
  EXPECT_EQ(r, std::vector<uint8_t>(w * h, 255));
  EXPECT_EQ(g, std::vector<uint8_t>(w * h, 255));
  EXPECT_EQ(b, std::vector<uint8_t>(w * h, 255));
}

TEST_P(KernelIsaTest, GrayCopyTurns255Into254AndKeepsTheRest) {
  // Every value once: only 255 changes.
  std::vector<uint8_t> src(256);
  for (int v = 0; v < 256; ++v) src[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
  std::vector<uint8_t> want = src;
  want[255] = 254;
  for (StoreKind store : {StoreKind::kNormal, StoreKind::kStreaming}) {
    std::vector<uint8_t> dst(256);
    kernels_->gray_clamp(src.data(), dst.data(), src.size(), store);
    EXPECT_EQ(dst, want);
  }
}

TEST_P(KernelIsaTest, GrayCopyAndByteCopyMatchReferenceOverCountsAndAlignments) {
  // Every count up to past the streaming threshold plus a whole streaming step
  // and more (every tail of either store kind), then a few larger ones.
  std::vector<size_t> counts;
  for (size_t n = 0; n <= 600; ++n) counts.push_back(n);
  for (size_t n : {4095u, 4097u, 100003u}) counts.push_back(n);
  const size_t misaligns[][2] = {{0, 0}, {0, 1}, {5, 31}, {1, 40}, {63, 0}};  // source, destination
  uint32_t seed = 100;
  for (size_t n : counts) {
    const std::vector<uint8_t> bytes = TestBytes(n, seed++);
    std::vector<uint8_t> clamped = bytes;
    for (auto &v : clamped)
      if (v == 255) v = 254;
    for (const auto &m : misaligns) {
      const Source src(bytes, m[0]);
      for (StoreKind store : {StoreKind::kNormal, StoreKind::kStreaming}) {
        SCOPED_TRACE(testing::Message() << "count " << n << " misalign " << m[0] << " -> " << m[1] << " streaming "
                                        << (store == StoreKind::kStreaming));
        GuardedBuffer gray(n, m[1]), copy(n, m[1]);
        kernels_->gray_clamp(src.data(), gray.data(), n, store);
        kernels_->copy(src.data(), copy.data(), n, store);
        ASSERT_EQ(gray.Contents(), clamped);
        ASSERT_EQ(copy.Contents(), bytes);
        ASSERT_TRUE(gray.GuardsIntact() && copy.GuardsIntact());
      }
    }
  }
}

// A frame larger than any vector path's head and tail, from an unaligned source.
TEST_P(KernelIsaTest, LargeUnalignedFrameMatchesScalar) {
  const KernelSet *scalar = tb::kernels::KernelsFor(Isa::kScalar);
  const size_t w = 1283, h = 37;
  std::vector<uint8_t> storage = TestBytes(w * h * 3 + 1, 77);
  const uint8_t *src = storage.data() + 1;
  for (LoopOrder order : {LoopOrder::kOnePass, LoopOrder::kThreePass})
    for (StoreKind store : {StoreKind::kNormal, StoreKind::kStreaming}) {
      std::vector<uint8_t> r(w * h), g(w * h), b(w * h), rs(w * h), gs(w * h), bs(w * h);
      kernels_->split(src, r.data(), g.data(), b.data(), w, h, order, store);
      scalar->split(src, rs.data(), gs.data(), bs.data(), w, h, LoopOrder::kOnePass, StoreKind::kNormal);
      EXPECT_EQ(r, rs);
      EXPECT_EQ(g, gs);
      EXPECT_EQ(b, bs);
    }
}

INSTANTIATE_TEST_SUITE_P(AllInstructionSets, KernelIsaTest,
                         testing::Values(Isa::kScalar, Isa::kSsse3, Isa::kAvx2, Isa::kAvx512Vbmi), IsaName);

TEST(KernelDispatch, ActiveKernelsAreTheBestOffered) {
  const KernelSet &active = tb::kernels::ActiveKernels();
  const KernelSet *best = tb::kernels::KernelsFor(Isa::kAvx512Vbmi);
  if (!best) best = tb::kernels::KernelsFor(Isa::kAvx2);
  if (!best) best = tb::kernels::KernelsFor(Isa::kSsse3);
  if (!best) best = tb::kernels::KernelsFor(Isa::kScalar);
  EXPECT_EQ(&active, best) << active.name;
}

TEST(KernelDispatch, DispatchersMatchTheReference) {
  const size_t w = 97, h = 5;
  const std::vector<uint8_t> src = TestBytes(w * h * 3, 5);
  const Planes want = ReferenceSplit(src, w, h);
  std::vector<uint8_t> r(w * h), g(w * h), b(w * h), gray(w * h), copy(w * h);
  tb::kernels::SplitBgrRowsReversed(src.data(), r.data(), g.data(), b.data(), w, h, LoopOrder::kThreePass,
                                    StoreKind::kStreaming);
  EXPECT_EQ(r, want.red);
  EXPECT_EQ(g, want.green);
  EXPECT_EQ(b, want.blue);
  tb::kernels::CopyGray8Clamp254(src.data(), gray.data(), w * h, StoreKind::kNormal);
  tb::kernels::CopyBytes(src.data(), copy.data(), w * h, StoreKind::kNormal);
  for (size_t i = 0; i < w * h; ++i) {
    ASSERT_EQ(gray[i], src[i] == 255 ? 254 : src[i]);
    ASSERT_EQ(copy[i], src[i]);
  }
}

TEST(KernelDispatch, StoreKindFollowsTheCacheSize) {
  EXPECT_EQ(tb::kernels::ChooseStoreKind(1000, 4096), StoreKind::kNormal);
  EXPECT_EQ(tb::kernels::ChooseStoreKind(2048, 4096), StoreKind::kNormal);
  EXPECT_EQ(tb::kernels::ChooseStoreKind(2049, 4096), StoreKind::kStreaming);
  EXPECT_EQ(tb::kernels::ChooseStoreKind(4097, 4096), StoreKind::kStreaming);
  const size_t cache = tb::kernels::LastLevelCacheBytes();
  EXPECT_GE(cache, size_t{256} << 10);
  EXPECT_LE(cache, size_t{1} << 30);
  EXPECT_EQ(tb::kernels::ChooseStoreKind(cache / 2 + 1), StoreKind::kStreaming);
  EXPECT_EQ(tb::kernels::ChooseStoreKind(cache / 2), StoreKind::kNormal);
}

// The camera frames the grab meets, against a 32 MiB cache: a frame whose
// source and planes take up to half of it is split in cache with ordinary
// stores; a larger one is streamed.
TEST(KernelDispatch, StoreKindOfCameraFrames) {
  constexpr size_t kCache = size_t{32} << 20;
  struct FrameCase {
    size_t width, height, bytes_per_pixel;
    StoreKind want;
  };
  const FrameCase cases[] = {
      {1280, 1024, 3, StoreKind::kNormal},     // colour, 7.5 MiB read and written
      {2448, 2048, 1, StoreKind::kNormal},     // gray, 9.6 MiB
      {2448, 2048, 3, StoreKind::kStreaming},  // colour, 28.7 MiB
      {5472, 3648, 1, StoreKind::kStreaming},  // gray, 38 MiB
      {5472, 3648, 3, StoreKind::kStreaming},  // colour, 114 MiB
  };
  for (const FrameCase &c : cases) {
    const size_t source = c.width * c.height * c.bytes_per_pixel;
    EXPECT_EQ(tb::kernels::ChooseStoreKind(2 * source, kCache), c.want) << c.width << "x" << c.height;
  }
}

}  // namespace
