// Replay of a folder of PNG files as frames.
#include <png.h>

#include <filesystem>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Writes a gray PNG of w x h whose pixel (x, y) is f(x, y).
template <class F>
void WriteGrayPng(const std::string &path, int w, int h, F f) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(f(x, y));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_GRAY;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

class ReplayTest : public SimTest {
 protected:
  // Loads one 64 x 32 mono camera replaying `dir`, opens it and streams
  // processed Mono8 frames without frame delay.
  void PlayFolder(const std::filesystem::path &dir, TbCameraHandle *h) {
    const std::string config = R"({"cameras": [{"friendly_name": "R", "serial": "R1", "mono": true,
      "width": 64, "height": 32, "images": ")" +
                               dir.string() + R"("}]})";
    ASSERT_EQ(TbSimLoadConfigText(config.c_str()), 0) << TbSimLastError();
    *h = Open(0);
    ASSERT_EQ(CameraSetIspOutFormat(*h, kTbPixelMono8), 0);
    ASSERT_EQ(TbSimSetFault(0, "zero_delay", 1), 0);
    ASSERT_EQ(CameraPlay(*h), 0);
  }
};

TEST_F(ReplayTest, FramesCycleThroughTheFolderInNameOrder) {
  const std::filesystem::path dir = std::filesystem::path(WriteTempFile("ignored.txt", "x")).parent_path();
  WriteGrayPng((dir / "b.png").string(), 64, 32, [](int x, int y) { return (x * 3 + y) & 0xFF; });
  WriteGrayPng((dir / "a.png").string(), 40, 20, [](int x, int) { return 200 - x; });  // smaller: padded
  TbCameraHandle h = 0;
  ASSERT_NO_FATAL_FAILURE(PlayFolder(dir, &h));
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
  const std::filesystem::path dir = std::filesystem::path(WriteTempFile("notes.txt", "no images")).parent_path();
  TbCameraHandle h = 0;
  ASSERT_NO_FATAL_FAILURE(PlayFolder(dir, &h));
  const Frame f = GrabProcessed(h, 0);
  EXPECT_EQ(f.pixels[64 * 5 + 30], (30 + 5) & 0xFF);  // outside the bar of frame 1
}

}  // namespace
}  // namespace simtest
