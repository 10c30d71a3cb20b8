// Replay of a folder of PNG files as frames: name order, 8-bit and 16-bit
// files, sensor sampling and recordings, and the camera file of a recording.
#include <filesystem>
#include <fstream>

#include "PngFixtures.h"
#include "SimTestSupport.h"
#include "TempDirs.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

// A w x h gray picture whose pixel (x, y) is f(x, y), at 8 or 16 bits.
template <class F>
PngPicture Gray(int32_t w, int32_t h, int bits, F f) {
  PngPicture picture(w, h, bits, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) picture.At(x, y) = static_cast<uint16_t>(f(x, y));
  return picture;
}

uint16_t Value16(const std::vector<uint8_t> &pixels, size_t i) {
  return static_cast<uint16_t>(pixels[2 * i] | pixels[2 * i + 1] << 8);
}

class ReplayTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    dir_ = tbtest::MakeTempDir("replay");
  }

  // Loads one camera (JSON members besides the name) replaying `dir`, opens
  // it in `format` and streams frames without frame delay.
  TbCameraHandle Play(const fs::path &dir, const std::string &members, uint32_t format) {
    const std::string config = R"({"cameras": [{"friendly_name": "R", "serial": "R1", "images": ")" + dir.string() +
                               R"(", )" + members + "}]}";
    EXPECT_EQ(TbSimLoadConfigText(config.c_str()), 0) << TbSimLastError();
    const TbCameraHandle h = Open(0);
    EXPECT_EQ(CameraSetIspOutFormat(h, format), 0);
    EXPECT_EQ(TbSimSetFault(0, "zero_delay", 1), 0);
    EXPECT_EQ(CameraPlay(h), 0);
    return h;
  }

  fs::path dir_;
};

constexpr const char *kMono64x32 = R"("mono": true, "width": 64, "height": 32)";

TEST_F(ReplayTest, FramesCycleThroughTheFolderInNameOrder) {
  ASSERT_TRUE(WritePng((dir_ / "b.png").string(), Gray(64, 32, 8, [](int x, int y) { return (x * 3 + y) & 0xFF; })));
  ASSERT_TRUE(WritePng((dir_ / "a.png").string(), Gray(40, 20, 8, [](int x, int) { return 200 - x; })));  // padded
  std::ofstream(dir_ / "notes.txt") << "not a picture";
  const TbCameraHandle h = Play(dir_, kMono64x32, kTbPixelMono8);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Frame f = GrabProcessed(h, 0);
    ASSERT_EQ(f.pixels.size(), 64u * 32u);
    const bool first = (n % 2) == 0;  // a.png, b.png, a.png
    for (int y = 0; y < 32; ++y)
      for (int x = (y == 0 ? 4 : 0); x < 64; ++x) {
        const int expected = first ? (x < 40 && y < 20 ? 200 - x : 0) : (x * 3 + y) & 0xFF;
        ASSERT_EQ(f.pixels[static_cast<size_t>(y) * 64 + x], expected) << x << "," << y;
      }
    EXPECT_EQ(f.pixels[0], f.head.uiFrameNumber & 0xFF);
  }
}

TEST_F(ReplayTest, EmptyFolderFallsBackToTheTestPattern) {
  std::ofstream(dir_ / "notes.txt") << "no images";
  const TbCameraHandle h = Play(dir_, kMono64x32, kTbPixelMono8);
  const Frame f = GrabProcessed(h, 0);
  EXPECT_EQ(f.pixels[64 * 5 + 30], (30 + 5) & 0xFF);  // outside the bar of frame 1
}

// The frame with number n shows file (n - 1) mod count: after frames were
// lost to a full ring, and again from the first file after a new CameraInit.
TEST_F(ReplayTest, FrameNumberChoosesTheFile) {
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE(WritePng((dir_ / ("f" + std::to_string(k) + ".png")).string(),
                         Gray(64, 32, 8, [k](int, int) { return 10 * (k + 1); })));
  const std::string config = R"({"cameras": [{"friendly_name": "R", "mono": true, "width": 64, "height": 32,
    "fps": 1000, "images": ")" +
                             dir_.string() + R"("}]})";
  ASSERT_EQ(TbSimLoadConfigText(config.c_str()), 0) << TbSimLastError();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const TbCameraHandle h = Open(0);
    ASSERT_EQ(CameraPlay(h), 0);
    TbSimFrameStats stats{};
    ASSERT_EQ(TbSimGetFrameStats(0, &stats), 0);
    ASSERT_EQ(TbSimWaitFramesMade(0, stats.made + 10, 5000), 0);  // the ring of 3 overflowed
    for (int n = 0; n < 4; ++n) {
      const Frame f = GrabProcessed(h);
      const uint32_t number = f.head.uiFrameNumber;
      EXPECT_EQ(f.pixels[64 * 5 + 9], 10 * ((number - 1) % 3 + 1)) << "frame " << number;
    }
    ASSERT_EQ(CameraUnInit(h), 0);
    open_.clear();
  }
}

// 16-bit files hold the camera's values in their low `image_bits` bits: read
// sample for sample (chunks that would rescale them ignored), kept at depth in
// Mono16, shifted to their top 8 bits in Mono8, inverted within the depth.
TEST_F(ReplayTest, SixteenBitFilesReplayAtTheirDepthOnAMonoCamera) {
  const auto value = [](int x, int y) { return (x * 61 + y * 331) % 4096; };
  PngPicture picture = Gray(64, 32, 16, value);
  picture.At(63, 31) = 65535;  // above 12 bits: taken as 4095
  PngChunks chunks;
  chunks.gamma_linear = true;
  chunks.significant_bits = 12;
  ASSERT_TRUE(WritePng((dir_ / "deep.png").string(), picture, chunks));
  const auto want = [&](size_t i) {
    return i == 64 * 32 - 1 ? 4095 : value(static_cast<int>(i % 64), static_cast<int>(i / 64));
  };
  const TbCameraHandle h =
      Play(dir_, std::string(kMono64x32) + R"(, "image_bits": 12, "recorded": true)", kTbPixelMono16);

  const Frame deep = GrabProcessed(h, 0);
  ASSERT_EQ(deep.pixels.size(), 64u * 32u * 2u);
  for (size_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(Value16(deep.pixels, i), want(i)) << "pixel " << i;

  ASSERT_EQ(CameraSetInverse(h, 1), 0);
  const Frame inverse = GrabProcessed(h, 0);
  for (size_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(Value16(inverse.pixels, i), 4095 - want(i)) << "pixel " << i;
  ASSERT_EQ(CameraSetInverse(h, 0), 0);

  ASSERT_EQ(CameraSetIspOutFormat(h, kTbPixelMono8), 0);
  const Frame flat = GrabProcessed(h, 0);
  ASSERT_EQ(flat.pixels.size(), 64u * 32u);
  for (size_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(flat.pixels[i], want(i) >> 4) << "pixel " << i;
}

// A picture that varies from pixel to pixel, for telling sensor sampling and
// pixel-for-pixel replay apart.
PngPicture Colourful(int bits) {
  PngPicture picture(64, 32, bits, 3);
  const int scale = bits == 16 ? 257 : 1;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) picture.At(x, y, c) = static_cast<uint16_t>(((x * (c + 2) + y * 7) & 0xFF) * scale);
  return picture;
}

// On a colour camera a file is sampled as by a Bayer sensor, every 2 x 2 cell
// one colour (16-bit files first reduced to 8 bits); a recording keeps every
// pixel's colour and no frame number is written into it. Either way a BGR8
// frame is bottom-up.
TEST_F(ReplayTest, ColourCamerasSampleLikeASensorOrKeepARecordingPixelForPixel) {
  for (const bool recorded : {false, true}) {
    for (const int bits : {8, 16}) {
      SCOPED_TRACE(std::string(recorded ? "recorded " : "sensor ") + std::to_string(bits) + " bits");
      const fs::path dir = dir_ / (std::to_string(recorded) + std::to_string(bits));
      fs::create_directories(dir);
      const PngPicture picture = Colourful(bits);
      ASSERT_TRUE(WritePng((dir / "c.png").string(), picture));
      const TbCameraHandle h = Play(
          dir, std::string(R"("mono": false, "width": 64, "height": 32, "recorded": )") + (recorded ? "true" : "false"),
          kTbPixelBgr8);
      const Frame f = GrabProcessed(h, 0);
      ASSERT_EQ(f.pixels.size(), 64u * 32u * 3u);
      const int down = bits == 16 ? 8 : 0;
      const auto at = [&](int32_t x, int32_t y, int c) { return picture.At(x, y, c) >> down; };
      size_t wrong = 0;
      for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
          if (!recorded && y == 0 && x < 4) continue;  // the frame number
          const int cx = x & ~1, cy = y & ~1;
          const int want[3] = {recorded ? at(x, y, 0) : at(cx, cy, 0),
                               recorded ? at(x, y, 1) : (at(cx + 1, cy, 1) + at(cx, cy + 1, 1)) >> 1,
                               recorded ? at(x, y, 2) : at(cx + 1, cy + 1, 2)};
          const uint8_t *bgr = &f.pixels[(static_cast<size_t>(31 - y) * 64 + static_cast<size_t>(x)) * 3];
          wrong += bgr[0] != want[2] || bgr[1] != want[1] || bgr[2] != want[0];
        }
      EXPECT_EQ(wrong, 0u);
      ASSERT_EQ(CameraUnInit(h), 0);
      open_.clear();
    }
  }
}

// A recording's camera file names its folder relative to itself, so the
// folder can be moved whole; the gray output of a recorded colour camera at
// 16 bits keeps a 16-bit file's values.
TEST_F(ReplayTest, CameraFileNamesItsFramesRelativeToItself) {
  const fs::path moved = dir_ / "moved recording";
  fs::create_directories(moved / "frames");
  const auto value = [](int x, int y) { return (x * 1009 + y * 17) % 1024; };
  ASSERT_TRUE(WritePng((moved / "frames" / "frame-000001.png").string(), Gray(64, 32, 16, value)));
  std::ofstream(moved / "camera.json") << R"({"cameras": [{"friendly_name": "Moved", "mono": false, "width": 64,
    "height": 32, "bit_depths": [8, 10], "images": "frames", "image_bits": 10, "recorded": true}]})";
  const std::string file = (moved / "camera.json").string();
  for (const bool by_environment : {false, true}) {
    SCOPED_TRACE(by_environment ? "TBCAMSIM_CONFIG" : "TbSimLoadConfigFile");
    if (by_environment) {
      SetEnv("TBCAMSIM_CONFIG", file.c_str());
      ASSERT_EQ(TbSimReset(), 0) << TbSimLastError();
      SetEnv("TBCAMSIM_CONFIG", nullptr);
    } else {
      ASSERT_EQ(TbSimLoadConfigFile(file.c_str()), 0) << TbSimLastError();
    }
    const TbCameraHandle h = Open(0);
    ASSERT_EQ(CameraSetIspOutFormat(h, kTbPixelMono16), 0);
    ASSERT_EQ(TbSimSetFault(0, "zero_delay", 1), 0);
    ASSERT_EQ(CameraPlay(h), 0);
    const Frame f = GrabProcessed(h, 0);
    ASSERT_EQ(f.pixels.size(), 64u * 32u * 2u);
    size_t wrong = 0;
    for (size_t i = 0; i < 64 * 32; ++i)
      wrong += Value16(f.pixels, i) != value(static_cast<int>(i % 64), static_cast<int>(i / 64));
    EXPECT_EQ(wrong, 0u);
    ASSERT_EQ(CameraUnInit(h), 0);
    open_.clear();
  }
}

}  // namespace
}  // namespace simtest
