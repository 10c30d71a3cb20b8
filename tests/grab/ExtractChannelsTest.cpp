// ExtractChannelsFromRGB24 on its own, with the stand-in host's cache figure
// choosing the loop order: the 2 x 2 example, both orders, empty frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "HalconStandin.h"
#include "acquisition/ExtractChannels.h"

namespace {

// Sets just the frame size; the remaining fields stay zero through the value initialisation, so a
// test controls the extraction with two numbers.
AcqInstance WithSize(int32_t width, int32_t height) {
  AcqInstance fginst{};
  fginst.open.image_width = width;
  fginst.open.image_height = height;
  return fginst;
}

class ExtractChannelsTest : public testing::Test {
 protected:
  void TearDown() override { halcon::SetCpuCacheOverride(std::nullopt); }
};

TEST_F(ExtractChannelsTest, TwoByTwoFrameInBothLoopOrders) {
  // Rows (B1 G1 R1, B2 G2 R2) then (B3 G3 R3, B4 G4 R4).
  const std::vector<uint8_t> src = {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43};
  const AcqInstance fginst = WithSize(2, 2);
  for (int64_t cache : {9, 64, 8, 0}) {  // above 8: one pass; else three passes
    SCOPED_TRACE(cache);
    halcon::SetCpuCacheOverride(cache);
    std::vector<uint8_t> red(4), green(4), blue(4);
    EXPECT_EQ(ExtractChannelsFromRGB24(&fginst, src.data(), red.data(), green.data(), blue.data()), 2);
    // The last source row comes first: R3 and R4 (33, 43) fill row 0 of the plane, R1 and R2 (13,
    // 23) row 1.
    EXPECT_EQ(red, (std::vector<uint8_t>{33, 43, 13, 23}));
    EXPECT_EQ(green, (std::vector<uint8_t>{32, 42, 12, 22}));
    EXPECT_EQ(blue, (std::vector<uint8_t>{31, 41, 11, 21}));
  }
}

TEST_F(ExtractChannelsTest, BothLoopOrdersGiveTheSamePlanesAnd255Stays) {
  const int32_t w = 301, h = 17;
  std::vector<uint8_t> src(size_t(w) * size_t(h) * 3);
  // Every seventh byte is 255. As 7 and 3 share no factor, these bytes fall in all three channels.
  for (size_t i = 0; i < src.size(); ++i) src[i] = i % 7 == 0 ? 255 : static_cast<uint8_t>(i * 31 + i / 3);
  const AcqInstance fginst = WithSize(w, h);
  std::vector<std::vector<uint8_t>> planes[2];
  for (int order = 0; order < 2; ++order) {
    // 32 lies above the limit of 8 and gives one pass, 4 gives three.
    halcon::SetCpuCacheOverride(order == 0 ? 32 : 4);
    planes[order].assign(3, std::vector<uint8_t>(size_t(w) * size_t(h)));
    ASSERT_EQ(ExtractChannelsFromRGB24(&fginst, src.data(), planes[order][0].data(), planes[order][1].data(),
                                       planes[order][2].data()),
              2);
  }
  EXPECT_EQ(planes[0], planes[1]);
  size_t kept = 0;
  for (const auto &plane : planes[0])
    for (uint8_t v : plane) kept += v == 255;
  // The split only moves bytes, so the count of 255 must match the source.
  EXPECT_EQ(kept, size_t(std::count(src.begin(), src.end(), 255)));
}

TEST_F(ExtractChannelsTest, EmptyFrameWritesNothing) {
  const std::vector<uint8_t> src(64, 1);
  for (auto [w, h] : {std::pair<int32_t, int32_t>{0, 4}, {4, 0}, {0, 0}, {-3, 4}}) {
    const AcqInstance fginst = WithSize(w, h);
    // The fill value 7 differs from the source's 1, so a single stray write shows.
    std::vector<uint8_t> red(16, 7), green(16, 7), blue(16, 7);
    EXPECT_EQ(ExtractChannelsFromRGB24(&fginst, src.data(), red.data(), green.data(), blue.data()), 2);
    EXPECT_EQ(red, std::vector<uint8_t>(16, 7));
    EXPECT_EQ(green, std::vector<uint8_t>(16, 7));
    EXPECT_EQ(blue, std::vector<uint8_t>(16, 7));
  }
}

}  // namespace
