// The live path's image: the displayed size of a frame, its reduction by
// area average (exact at integer factors, weighted at the others, a region at
// 1:1 copied), 16-bit frames shown as 8 bits, the encoding the page reads, the
// region cut to the frame, and each frame's live image made once per region
// and size, however many clients ask at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "tbacq/view/LiveCamera.h"
#include "tbacq/view/LiveImage.h"

namespace {

using tbacq::ImageRegion;
using tbacq::ImageSize;
using tbacq::PngImage;

PngImage Frame(uint32_t width, uint32_t height, int channels, const std::vector<int> &values, int bit_depth = 8) {
  PngImage frame;
  frame.width = width;
  frame.height = height;
  frame.channels = channels;
  frame.bit_depth = bit_depth;
  for (int v : values) {
    if (bit_depth == 16) frame.samples.push_back(static_cast<uint8_t>(v >> 8));
    frame.samples.push_back(static_cast<uint8_t>(v));
  }
  return frame;
}

PngImage RandomFrame(uint32_t width, uint32_t height, int channels, int bit_depth, int max_value, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> values(static_cast<size_t>(width) * height * channels);
  for (int &v : values) v = static_cast<int>(random() % (static_cast<unsigned>(max_value) + 1));
  return Frame(width, height, channels, values, bit_depth);
}

ImageRegion Whole(const PngImage &frame) {
  return {0, 0, frame.width, frame.height};
}

int SampleOf(const PngImage &frame, uint32_t x, uint32_t y, int c) {
  const size_t bytes = static_cast<size_t>(frame.bit_depth / 8);
  const uint8_t *p = frame.samples.data() + ((static_cast<size_t>(y) * frame.width + x) * frame.channels + c) * bytes;
  return bytes == 2 ? (p[0] << 8) | p[1] : p[0];
}

std::vector<int> Samples(const tbacq::LiveImage &image) {
  return {image.samples.begin(), image.samples.end()};
}

TEST(LiveImageSize, FitsTheBoxKeepsTheShapeAndNeverEnlarges) {
  struct Case {
    ImageSize region, box, expected;
  } cases[] = {
      {{1280, 1024}, {1280, 1024}, {1280, 1024}},  // fits: 1:1
      {{640, 480}, {1920, 1080}, {640, 480}},      // smaller than the box: not enlarged
      {{2448, 2048}, {1224, 1024}, {1224, 1024}},  // 2:1 exactly
      {{2448, 2048}, {1280, 800}, {956, 800}},     // height limits: 2448 x 800 / 2048 = 956.25
      {{5472, 3648}, {1280, 800}, {1200, 800}},    // 3:2 sensor, height limits
      {{5472, 3648}, {1000, 1000}, {1000, 667}},   // width limits: 3648 x 1000 / 5472 = 666.7
      {{1280, 1024}, {0, 512}, {640, 512}},        // 0: no limit on that side
      {{1280, 1024}, {0, 0}, {1280, 1024}},
      {{16000, 16}, {100, 100}, {100, 1}},  // never below one pixel
      {{3, 1000}, {1, 1}, {1, 1}},
  };
  for (const Case &c : cases) {
    const ImageSize size = tbacq::DisplaySize(c.region, c.box);
    EXPECT_EQ(size.width, c.expected.width) << c.region.width << "x" << c.region.height << " in " << c.box.width;
    EXPECT_EQ(size.height, c.expected.height) << c.region.width << "x" << c.region.height << " in " << c.box.width;
  }
}

TEST(LiveImageReduce, OneToOneCopiesGrayAndMakesColourRgba) {
  const PngImage gray = RandomFrame(7, 5, 1, 8, 255, 1);
  EXPECT_EQ(tbacq::ReduceFrame(gray, 8, Whole(gray), {7, 5}).samples, gray.samples);

  const PngImage colour = RandomFrame(6, 3, 3, 8, 255, 2);
  const tbacq::LiveImage rgba = tbacq::ReduceFrame(colour, 8, Whole(colour), {6, 3});
  ASSERT_EQ(rgba.channels, 4);
  ASSERT_EQ(rgba.samples.size(), 6u * 3u * 4u);
  for (size_t i = 0; i < 18; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgba.samples[i * 4 + c], colour.samples[i * 3 + c]) << i;
    EXPECT_EQ(rgba.samples[i * 4 + 3], 255);
  }
}

TEST(LiveImageReduce, ARegionAtOneToOneIsThatPartOfTheFrame) {
  const PngImage frame = RandomFrame(9, 7, 3, 8, 255, 3);
  const tbacq::LiveImage part = tbacq::ReduceFrame(frame, 8, {2, 3, 5, 4}, {5, 4});
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(part.samples[(y * 5 + x) * 4 + c], SampleOf(frame, x + 2, y + 3, c)) << x << "," << y;
}

TEST(LiveImageReduce, IntegerFactorsGiveTheRoundedMeanOfEachBlock) {
  // 2:1: blocks of 2 x 2, halves rounded up.
  const PngImage two = Frame(4, 2, 1,
                             {1, 2, 0, 0,  //
                              2, 2, 1, 1});
  EXPECT_EQ(Samples(tbacq::ReduceFrame(two, 8, Whole(two), {2, 1})), (std::vector<int>{2, 1}));  // 7/4, 2/4
  // 3:1 on every sample of a random colour frame and of a 12-bit gray one.
  for (const auto &[channels, depth, max_value] : {std::tuple{3, 8, 255}, std::tuple{1, 16, 4095}}) {
    const PngImage frame = RandomFrame(12, 9, channels, depth, max_value, 4);
    const tbacq::LiveImage small = tbacq::ReduceFrame(frame, depth == 8 ? 8 : 12, Whole(frame), {4, 3});
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        for (int c = 0; c < channels; ++c) {
          uint64_t sum = 0;
          for (uint32_t dy = 0; dy < 3; ++dy)
            for (uint32_t dx = 0; dx < 3; ++dx)
              sum += static_cast<uint64_t>(SampleOf(frame, 3 * x + dx, 3 * y + dy, c));
          // round(sum / 9 x 255 / max)
          const uint64_t expected = (sum * 255 + 9 * static_cast<uint64_t>(max_value) / 2) / (9 * max_value);
          const int out_channels = channels == 3 ? 4 : 1;
          EXPECT_EQ(small.samples[(y * 4 + x) * out_channels + c], expected) << x << "," << y << "," << c;
        }
  }
}

TEST(LiveImageReduce, OtherFactorsWeightThePixelsByTheirCoveredPart) {
  // 3 -> 2: each output covers one source pixel and a half.
  const PngImage row = Frame(3, 1, 1, {0, 3, 6});
  EXPECT_EQ(Samples(tbacq::ReduceFrame(row, 8, Whole(row), {2, 1})), (std::vector<int>{1, 5}));  // 1.5/1.5, 7.5/1.5
  // 5 x 3 -> 2 x 1: output 0 covers columns 0, 1 and half of 2, all three rows.
  const PngImage odd = Frame(5, 3, 1,
                             {10, 20, 30, 40, 50,  //
                              10, 20, 30, 40, 50,  //
                              10, 20, 31, 40, 50});
  // Left: (10 + 20 + 30 / 2) twice and 10 + 20 + 31 / 2 once, 135.5 over 7.5 pixels = 18.07;
  // right: (30 / 2 + 40 + 50) twice and 31 / 2 + 40 + 50 once, 315.5 / 7.5 = 42.07.
  EXPECT_EQ(Samples(tbacq::ReduceFrame(odd, 8, Whole(odd), {2, 1})), (std::vector<int>{18, 42}));
  // A uniform frame stays uniform at any factor: the weights of every output add up.
  const PngImage flat = Frame(7, 5, 1, std::vector<int>(35, 200));
  for (const ImageSize size : {ImageSize{3, 2}, ImageSize{6, 4}, ImageSize{1, 1}, ImageSize{7, 1}}) {
    const tbacq::LiveImage reduced = tbacq::ReduceFrame(flat, 8, Whole(flat), size);
    EXPECT_EQ(reduced.samples, std::vector<uint8_t>(static_cast<size_t>(size.width) * size.height, 200))
        << size.width << "x" << size.height;
  }
}

// The area average written out pixel by pixel: the overlap of source pixel
// s with output pixel i, in units where the source pixel is `out` long and the
// output pixel `in`, weights each value.
int ReferenceValue(const PngImage &frame, int max_value, ImageSize size, uint32_t i, uint32_t j, int c) {
  const auto overlap = [](uint64_t s, uint64_t source_length, uint64_t i, uint64_t output_length) -> uint64_t {
    const uint64_t from = std::max(s * source_length, i * output_length);
    const uint64_t to = std::min((s + 1) * source_length, (i + 1) * output_length);
    return to > from ? to - from : 0;
  };
  uint64_t sum = 0;
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x)
      sum += static_cast<uint64_t>(SampleOf(frame, x, y, c)) * overlap(x, size.width, i, frame.width) *
             overlap(y, size.height, j, frame.height);
  const uint64_t divisor = static_cast<uint64_t>(frame.width) * frame.height * static_cast<uint64_t>(max_value);
  return static_cast<int>(std::min<uint64_t>(255, (sum * 255 + divisor / 2) / divisor));
}

TEST(LiveImageReduce, EverySizeMatchesTheAreaAverageWrittenOut) {
  const struct {
    ImageSize frame, size;
    int channels, depth, bits;
  } cases[] = {
      {{13, 7}, {5, 3}, 1, 8, 8},    {{10, 10}, {3, 7}, 3, 8, 8},   {{17, 1}, {16, 1}, 1, 8, 8},
      {{31, 9}, {30, 2}, 3, 16, 12}, {{11, 13}, {4, 5}, 1, 16, 10}, {{64, 48}, {47, 35}, 3, 8, 8},
  };
  for (const auto &c : cases) {
    const PngImage frame = RandomFrame(c.frame.width, c.frame.height, c.channels, c.depth, (1 << c.bits) - 1, 6);
    const tbacq::LiveImage reduced = tbacq::ReduceFrame(frame, c.bits, Whole(frame), c.size);
    const int out_channels = c.channels == 3 ? 4 : 1;
    int wrong = 0;
    for (uint32_t j = 0; j < c.size.height; ++j)
      for (uint32_t i = 0; i < c.size.width; ++i)
        for (int ch = 0; ch < c.channels; ++ch)
          wrong += reduced.samples[(j * c.size.width + i) * out_channels + ch] !=
                   ReferenceValue(frame, (1 << c.bits) - 1, c.size, i, j, ch);
    EXPECT_EQ(wrong, 0) << c.frame.width << "x" << c.frame.height << " to " << c.size.width << "x" << c.size.height;
  }
}

TEST(LiveImageReduce, SixteenBitFramesAreShownAsEightBits) {
  struct Case {
    int bits, value, shown;
  } cases[] = {
      {12, 0, 0},      {12, 4095, 255},  {12, 2048, 128},                     // 2048 x 255 / 4095 = 127.53
      {10, 1023, 255}, {10, 512, 128},   {10, 2, 0},                          // 0.499 rounds down
      {10, 3, 1},      {16, 65535, 255}, {16, 32767, 127}, {12, 65535, 255},  // above the bits: white
  };
  for (const Case &c : cases) {
    const PngImage frame = Frame(2, 2, 1, {c.value, c.value, c.value, c.value}, 16);
    EXPECT_EQ(tbacq::ReduceFrame(frame, c.bits, Whole(frame), {1, 1}).samples[0], c.shown)
        << c.value << " of " << c.bits << " bits";
    EXPECT_EQ(tbacq::ReduceFrame(frame, c.bits, Whole(frame), {2, 2}).samples[3], c.shown);
  }
  // The largest sums of a large 16-bit region divide exactly.
  const PngImage wide = Frame(16384, 2, 1, std::vector<int>(32768, 65535), 16);
  EXPECT_EQ(Samples(tbacq::ReduceFrame(wide, 16, Whole(wide), {3, 1})), (std::vector<int>{255, 255, 255}));
  const PngImage almost = Frame(16384, 2, 1, std::vector<int>(32768, 65534), 16);
  EXPECT_EQ(Samples(tbacq::ReduceFrame(almost, 16, Whole(almost), {3, 1})), (std::vector<int>{255, 255, 255}));
}

TEST(LiveImageReduce, RefusesWhatIsNotInsideTheFrame) {
  const PngImage frame = RandomFrame(8, 6, 1, 8, 255, 5);
  const struct {
    ImageRegion region;
    ImageSize size;
  } bad[] = {
      {{0, 0, 0, 6}, {1, 1}}, {{0, 0, 9, 6}, {1, 1}},           {{4, 0, 5, 6}, {1, 1}},
      {{0, 6, 8, 1}, {1, 1}}, {{0, 0, 8, 6}, {0, 1}},           {{0, 0, 8, 6}, {9, 6}},
      {{0, 0, 8, 6}, {8, 7}}, {{4294967295u, 0, 2, 2}, {1, 1}}, {{0, 0, 8, 6}, {1, 0}},
  };
  for (const auto &c : bad)
    EXPECT_THROW(tbacq::ReduceFrame(frame, 8, c.region, c.size), std::invalid_argument)
        << c.region.x << "," << c.region.y << " " << c.region.width << "x" << c.region.height;
  PngImage short_frame = frame;
  short_frame.samples.pop_back();
  EXPECT_THROW(tbacq::ReduceFrame(short_frame, 8, Whole(frame), {8, 6}), std::invalid_argument);
  PngImage two_channels = frame;
  two_channels.channels = 2;
  EXPECT_THROW(tbacq::ReduceFrame(two_channels, 8, Whole(frame), {8, 6}), std::invalid_argument);
}

TEST(LiveImageEncode, HeaderThenTheSamples) {
  tbacq::LiveImage image;
  image.width = 0x1234;
  image.height = 3;
  image.channels = 4;
  image.samples = {9, 8, 7};
  const std::vector<uint8_t> bytes = tbacq::EncodeLiveImage(image);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'T', 'B', 'L', 'F', 0x34, 0x12, 0, 0, 3, 0, 0, 0, 4, 8, 0, 0, 9, 8, 7}));
}

TEST(LiveImageRegion, CutToTheFrameOrTheWholeFrame) {
  const struct {
    ImageRegion wanted;
    ImageRegion shown;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 100, 80}},       // none asked for: the whole frame
      {{10, 20, 30, 40}, {10, 20, 30, 40}},  // inside
      {{90, 70, 30, 40}, {90, 70, 10, 10}},  // over the edge: cut
      {{100, 0, 5, 5}, {0, 0, 100, 80}},     // beside the frame: the whole frame
      {{0, 80, 5, 5}, {0, 0, 100, 80}},      // below it
      {{4294967295u, 4294967295u, 4294967295u, 4294967295u}, {0, 0, 100, 80}},
      {{99, 79, 4294967295u, 4294967295u}, {99, 79, 1, 1}},
  };
  for (const auto &c : cases) {
    const ImageRegion got = tbacq::ClipRegion(c.wanted, 100, 80);
    EXPECT_EQ(std::make_tuple(got.x, got.y, got.width, got.height),
              std::make_tuple(c.shown.x, c.shown.y, c.shown.width, c.shown.height))
        << c.wanted.x << "," << c.wanted.y << " " << c.wanted.width << "x" << c.wanted.height;
  }
}

TEST(LiveImageOfAFrame, MadeOncePerRegionAndSizeForEveryClient) {
  const tbacq::Frame frame(7, RandomFrame(64, 48, 3, 8, 255, 3), 8);
  const ImageRegion whole{0, 0, 64, 48};
  // Eight clients at once ask for the same size: one image for all of them.
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> got(8);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < got.size(); ++i) clients.emplace_back([&, i] { got[i] = frame.Live(whole, {32, 24}); });
  for (std::thread &client : clients) client.join();
  for (const auto &image : got) EXPECT_EQ(image.get(), got[0].get());
  EXPECT_EQ(*got[0], tbacq::EncodeLiveImage(tbacq::ReduceFrame(frame.image(), 8, whole, {32, 24})));
  // Another size or region is another image; more sizes than a frame keeps are
  // made for their request alone, and the kept ones stay.
  const auto smaller = frame.Live(whole, {16, 12});
  EXPECT_NE(smaller.get(), got[0].get());
  EXPECT_NE(frame.Live({1, 1, 32, 24}, {32, 24}).get(), got[0].get());
  const auto last_kept = frame.Live(whole, {8, 6});
  EXPECT_EQ(frame.Live(whole, {8, 6}).get(), last_kept.get());
  const auto beyond = frame.Live(whole, {4, 3});
  EXPECT_NE(frame.Live(whole, {4, 3}).get(), beyond.get());
  EXPECT_EQ(*frame.Live(whole, {4, 3}), *beyond);
  EXPECT_EQ(frame.Live(whole, {32, 24}).get(), got[0].get());
  EXPECT_EQ(frame.Live(whole, {16, 12}).get(), smaller.get());
  EXPECT_THROW(frame.Live({60, 0, 8, 8}, {8, 8}), std::invalid_argument);
}

}  // namespace
