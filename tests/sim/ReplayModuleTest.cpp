// Replayed pictures through the real module, the stand-in host and the
// simulated SDK: an asymmetric picture arrives upright in gray, 16-bit gray
// and colour, and the frames of a recording (a folder of PNG files and its
// camera file) arrive with exactly the recorded values, 16-bit gray at 10, 12
// and 16 bits included.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PngFixtures.h"
#include "TestSupport.h"

namespace {

using halcon::Image;
using simtest::PngPicture;
namespace fs = std::filesystem;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

int Luma(int r, int g, int b) {
  return (77 * r + 150 * g + 29 * b + 128) >> 8;
}

// One byte of a plane or a 16-bit gray value of a host image.
int Sample(const Image &image, int32_t x, int32_t y) {
  const size_t at = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
  if (image.kind == UINT2_IMAGE) return image.bytes[2 * at] | image.bytes[2 * at + 1] << 8;
  return image.bytes[at];
}

// Pixels of `image` that differ from `want(x, y)`, the first few named; the
// first four pixels of the top row are skipped where `skip_frame_number` (the
// camera writes its frame number there).
template <class Want>
std::string Differences(const Image &image, Want want, bool skip_frame_number) {
  if (image.width != kWidth || image.height != kHeight)
    return "image of " + std::to_string(image.width) + " x " + std::to_string(image.height);
  size_t count = 0;
  std::string first;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (skip_frame_number && y == 0 && x < 4) continue;
      const int seen = Sample(image, x, y), expected = want(x, y);
      if (seen == expected) continue;
      if (++count <= 4)
        first += " (" + std::to_string(x) + "," + std::to_string(y) + "): " + std::to_string(seen) + " not " +
                 std::to_string(expected) + ";";
    }
  return count == 0 ? std::string() : std::to_string(count) + " pixel(s) differ:" + first;
}

class ReplayModuleTest : public tbtest::ModuleTest {
 protected:
  void SetUp() override {
    tbtest::ModuleTest::SetUp();
    dir_ = tbtest::MakeTempDir("replay");
  }

  std::unique_ptr<halcon::Handle> Open(const std::string &device, const char *color_space, int32_t bits) {
    halcon::OpenOptions options;
    options.device = device;
    options.color_space = color_space;
    options.bits_per_channel = bits;
    return OpenOrFail(options);
  }

  fs::path dir_;
};

// ------------------------------------------------------------ upright

// An asymmetric picture, constant over 2 x 2 cells so that a colour sensor's
// Bayer mosaic keeps it: a red band over the top eight rows, a green marker in
// the top right corner below it, a blue one in the bottom left corner, and a
// gradient elsewhere.
PngPicture AsymmetricPicture() {
  PngPicture picture(kWidth, kHeight, 8, 3);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t cx = x & ~1, cy = y & ~1;
      int rgb[3] = {cx * 3, cy * 4, 60};
      if (cy < 8) {
        rgb[0] = 220, rgb[1] = 30, rgb[2] = 30;
      } else if (cx >= kWidth - 8 && cy < 16) {
        rgb[0] = 30, rgb[1] = 220, rgb[2] = 30;
      } else if (cx < 8 && cy >= kHeight - 8) {
        rgb[0] = 30, rgb[1] = 30, rgb[2] = 220;
      }
      for (int c = 0; c < 3; ++c) picture.At(x, y, c) = static_cast<uint16_t>(rgb[c]);
    }
  return picture;
}

TEST_F(ReplayModuleTest, ReplayedPictureArrivesUprightInGraySixteenBitGrayAndColour) {
  const PngPicture picture = AsymmetricPicture();
  ASSERT_TRUE(simtest::WritePng((dir_ / "picture.png").string(), picture));
  const std::string config = R"({"cameras": [
    {"friendly_name": "Upright Mono", "mono": true, "width": 64, "height": 48, "bit_depths": [8, 12],
     "images": ")" + dir_.string() +
                             R"(", "faults": {"zero_delay": true}},
    {"friendly_name": "Upright Colour", "mono": false, "width": 64, "height": 48, "bit_depths": [8],
     "images": ")" + dir_.string() +
                             R"(", "faults": {"zero_delay": true}}]})";
  ASSERT_EQ(TbSimLoadConfigText(config.c_str()), 0) << TbSimLastError();
  const auto gray = [&](int32_t x, int32_t y) {
    return Luma(picture.At(x, y, 0), picture.At(x, y, 1), picture.At(x, y, 2));
  };

  struct Case {
    const char *what;
    const char *device;
    const char *color_space;
    int32_t bits;
  };
  for (const Case &c : {Case{"gray", "Upright Mono", "Gray", 8}, Case{"16-bit gray", "Upright Mono", "Gray", 12},
                        Case{"colour", "Upright Colour", "BGR24", 8}}) {
    SCOPED_TRACE(c.what);
    auto handle = Open(c.device, c.color_space, c.bits);
    ASSERT_TRUE(handle);
    std::vector<Image> images;
    ASSERT_EQ(handle->Grab(&images), 2);
    if (c.bits > 8) {
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(Differences(
                    images[0], [&](int32_t x, int32_t y) { return gray(x, y) * 257; }, true),
                "");
    } else if (images.size() == 1) {
      EXPECT_EQ(Differences(
                    images[0], [&](int32_t x, int32_t y) { return std::min(gray(x, y), 254); }, true),
                "");
    } else {
      ASSERT_EQ(images.size(), 3u);
      // The top row is the band's red, the bottom left corner blue.
      EXPECT_EQ(Sample(images[0], kWidth - 1, 0), 220);
      EXPECT_EQ(Sample(images[2], 0, kHeight - 1), 220);
      for (int c3 = 0; c3 < 3; ++c3)
        EXPECT_EQ(Differences(
                      images[static_cast<size_t>(c3)],
                      [&](int32_t x, int32_t y) { return static_cast<int>(picture.At(x, y, c3)); }, true),
                  "")
            << "plane " << c3;
    }
    ASSERT_EQ(handle->Close(), 2);
  }
}

// ------------------------------------------------------------ recordings

// A recording folder: the frame files and camera.json beside them, whose
// `images` names the folder relative to itself.
class Recording {
 public:
  explicit Recording(const fs::path &dir) : dir_(dir) { fs::create_directories(dir_); }

  void AddFrame(const PngPicture &picture) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", ++frames_);
    ASSERT_TRUE(simtest::WritePng((dir_ / name).string(), picture));
  }

  // Writes camera.json with the given camera members besides the name,
  // images and recorded ones; returns its path.
  std::string WriteCameraFile(const std::string &name, const std::string &members) const {
    const fs::path path = dir_ / "camera.json";
    std::ofstream(path, std::ios::binary) << R"({"cameras": [{"friendly_name": ")" << name
                                          << R"(", "images": ".", "recorded": true, )" << members << "}]}";
    return path.string();
  }

 private:
  fs::path dir_;
  int frames_ = 0;
};

// A 16-bit gray frame whose values use every bit of the depth: the maximum
// in the top left corner, 0 in the bottom right, a different value in every
// pixel otherwise, different per frame.
PngPicture DeepFrame(int bits, int frame) {
  const int max = (1 << bits) - 1;
  PngPicture picture(kWidth, kHeight, 16, 1);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      picture.At(x, y) = static_cast<uint16_t>((x * 37 + y * 1031 + frame * 7919) % (max + 1));
  picture.At(0, 0) = static_cast<uint16_t>(max);
  picture.At(kWidth - 1, kHeight - 1) = 0;
  return picture;
}

TEST_F(ReplayModuleTest, SixteenBitRecordingReplaysWithExactValuesAtTenTwelveAndSixteenBits) {
  for (const int bits : {10, 12, 16}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    Recording recording(dir_ / ("deep" + std::to_string(bits)));
    std::vector<PngPicture> frames;
    for (int n = 0; n < 3; ++n) {
      frames.push_back(DeepFrame(bits, n));
      recording.AddFrame(frames.back());
    }
    const std::string camera = recording.WriteCameraFile(
        "Deep", R"("mono": true, "width": 64, "height": 48, "bit_depths": [8, 10, 12], "image_bits": )" +
                    std::to_string(bits) + R"(, "faults": {"zero_delay": true})");
    ASSERT_EQ(TbSimLoadConfigFile(camera.c_str()), 0) << TbSimLastError();

    // The module takes 16 bits by the set entry only; its frames are the same 16-bit gray.
    auto handle = Open("Deep", "Gray", bits == 16 ? 12 : bits);
    ASSERT_TRUE(handle);
    if (bits == 16) {
      ASSERT_EQ(handle->SetParam("bits_per_channel", halcon::Value::Int(16)), 2);
    }
    // Twice round the folder: the files in order, over and over.
    for (int n = 0; n < 6; ++n) {
      SCOPED_TRACE("frame " + std::to_string(n + 1));
      std::vector<Image> images;
      ASSERT_EQ(handle->Grab(&images), 2);
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(images[0].kind, UINT2_IMAGE);
      const PngPicture &file = frames[static_cast<size_t>(n % 3)];
      EXPECT_EQ(Differences(
                    images[0], [&](int32_t x, int32_t y) { return static_cast<int>(file.At(x, y)); }, false),
                "");
    }
    ASSERT_EQ(handle->Close(), 2);

    // At 8 bits the camera gives the values' top 8 bits (255 delivered as 254).
    handle = Open("Deep", "Gray", 8);
    ASSERT_TRUE(handle);
    std::vector<Image> images;
    ASSERT_EQ(handle->Grab(&images), 2);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(
        Differences(
            images[0], [&](int32_t x, int32_t y) { return std::min(frames[0].At(x, y) >> (bits - 8), 254); }, false),
        "");
    ASSERT_EQ(handle->Close(), 2);
  }
}

TEST_F(ReplayModuleTest, EightBitGrayAndColourRecordingsReplayPixelForPixel) {
  // Pictures that vary from pixel to pixel (not per 2 x 2 cell), with the
  // values a frame number would take in the top left corner.
  PngPicture gray(kWidth, kHeight, 8, 1), colour(kWidth, kHeight, 8, 3);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      gray.At(x, y) = static_cast<uint16_t>((x * 7 + y * 13) % 254);
      for (int c = 0; c < 3; ++c)
        colour.At(x, y, c) = static_cast<uint16_t>((x * (c + 3) + y * (5 - c) + c * 40) % 256);
    }
  for (int32_t x = 0; x < 4; ++x) gray.At(x, 0) = colour.At(x, 0, 1) = static_cast<uint16_t>(200 + x);

  struct Case {
    const char *what;
    const PngPicture &picture;
    const char *members;
    const char *color_space;
  };
  const Case cases[] = {
      {"gray on a mono camera", gray, R"("mono": true, "width": 64, "height": 48)", "Gray"},
      {"gray on a colour camera", gray, R"("mono": false, "width": 64, "height": 48)", "Gray"},
      {"colour", colour, R"("mono": false, "width": 64, "height": 48)", "BGR24"},
  };
  int folder = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Recording recording(dir_ / ("flat" + std::to_string(++folder)));
    recording.AddFrame(c.picture);
    const std::string camera = recording.WriteCameraFile("Flat", c.members);
    ASSERT_EQ(TbSimLoadConfigFile(camera.c_str()), 0) << TbSimLastError();
    auto handle = Open("Flat", c.color_space, 8);
    ASSERT_TRUE(handle);
    std::vector<Image> images;
    ASSERT_EQ(handle->Grab(&images), 2);
    ASSERT_EQ(images.size(), static_cast<size_t>(c.picture.channels));
    for (size_t p = 0; p < images.size(); ++p)
      EXPECT_EQ(
          Differences(
              images[p], [&](int32_t x, int32_t y) { return static_cast<int>(c.picture.At(x, y, int(p))); }, false),
          "")
          << "plane " << p;
    ASSERT_EQ(handle->Close(), 2);
  }
}

}  // namespace
