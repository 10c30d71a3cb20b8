// The live path's cost per frame, as a part of the camera's frame period: the
// frame reduced to the page's displayed size (a 1280 x 800 image area) and
// encoded, for three cameras with sensor-like noise:
//   colour 1280 x 1024 at 60 fps, mono 2448 x 2048 at 25 fps, colour 5472 x 3648 at 10 fps.
// Encodings: the raw samples with a small header (what the view sends), the
// reduced frame as a PNG of stored blocks and with zlib's fastest setting, and
// for comparison the whole frame as PNG, which is what the view sent before.
// The counter per_frame_over_period is the fastest iteration times the frame
// rate (the cost on an idle core; a shared machine only adds to it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PairedRatio.h"
#include "tbacq/PngWriter.h"
#include "tbacq/view/LiveImage.h"

namespace {

constexpr tbacq::ImageSize kDisplayBox{1280, 800};

struct BenchCamera {
  const char *name;
  uint32_t width, height;
  int channels;
  double fps;
};

const BenchCamera kColour60{"colour_1280x1024_60fps", 1280, 1024, 3, 60};
const BenchCamera kMono25{"mono_2448x2048_25fps", 2448, 2048, 1, 25};
const BenchCamera kColour10{"colour_5472x3648_10fps", 5472, 3648, 3, 10};

// A frame like the simulator's pattern with sensor noise (0 to 3) on every sample.
tbacq::PngImage NoisyFrame(const BenchCamera &camera) {
  tbacq::PngImage frame;
  frame.width = camera.width;
  frame.height = camera.height;
  frame.channels = camera.channels;
  frame.samples.resize(static_cast<size_t>(camera.width) * camera.height * static_cast<size_t>(camera.channels));
  uint32_t seed = 7;
  uint8_t *p = frame.samples.data();
  for (uint32_t y = 0; y < camera.height; ++y)
    for (uint32_t x = 0; x < camera.width; ++x)
      for (int c = 0; c < camera.channels; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t base = camera.channels == 1 ? x + y : c == 0 ? x : c == 1 ? y : x + y;
        *p++ = static_cast<uint8_t>(std::min(255u, (base & 0xFF) + (seed >> 30)));
      }
  return frame;
}

enum class Encoding { kRaw, kPngStored, kPngRle1, kFullFramePng };

std::vector<uint8_t> RgbOf(const tbacq::LiveImage &image) {
  if (image.channels == 1) return image.samples;
  std::vector<uint8_t> rgb(image.samples.size() / 4 * 3);
  for (size_t i = 0, o = 0; i < image.samples.size(); i += 4, o += 3) {
    rgb[o] = image.samples[i];
    rgb[o + 1] = image.samples[i + 1];
    rgb[o + 2] = image.samples[i + 2];
  }
  return rgb;
}

std::vector<uint8_t> ShownFrame(const tbacq::PngImage &frame, Encoding encoding) {
  if (encoding == Encoding::kFullFramePng) return tbacq::EncodePng(frame);
  const tbacq::ImageSize size = tbacq::DisplaySize({frame.width, frame.height}, kDisplayBox);
  const tbacq::ImageRegion whole{0, 0, frame.width, frame.height};
  if (encoding == Encoding::kRaw) return tbacq::ReduceAndEncode(frame, 8, whole, size);
  const tbacq::LiveImage image = tbacq::ReduceFrame(frame, 8, whole, size);
  tbacq::PngImage png;
  png.width = image.width;
  png.height = image.height;
  png.channels = image.channels == 4 ? 3 : 1;
  png.samples = RgbOf(image);
  return tbacq::EncodePng(
      png, encoding == Encoding::kPngStored ? tbacq::PngCompression::kStored : tbacq::PngCompression::kDeflate);
}

void LiveImage(benchmark::State &state, const BenchCamera &camera, Encoding encoding) {
  const tbacq::PngImage frame = NoisyFrame(camera);
  double fastest = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const double seconds = tbbench::PairedRatio::Time([&] {
      const std::vector<uint8_t> shown = ShownFrame(frame, encoding);
      bytes = shown.size();
      benchmark::DoNotOptimize(shown.data());
    });
    if (fastest == 0 || seconds < fastest) fastest = seconds;
  }
  state.counters["per_frame_over_period"] = fastest * camera.fps;
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}

// "LiveImage/CAMERA/ENCODING"; the whole-frame PNG of the large sensor takes
// seconds, so it runs three times only.
const bool kRegistered = [] {
  const std::pair<const char *, Encoding> encodings[] = {{"raw", Encoding::kRaw},
                                                         {"png_stored", Encoding::kPngStored},
                                                         {"png_rle1", Encoding::kPngRle1},
                                                         {"full_png", Encoding::kFullFramePng}};
  for (const BenchCamera *camera : {&kColour60, &kMono25, &kColour10})
    for (const auto &[name, encoding] : encodings) {
      const std::string title = std::string("LiveImage/") + camera->name + "/" + name;
      benchmark::internal::Benchmark *bench = benchmark::RegisterBenchmark(title.c_str(), LiveImage, *camera, encoding);
      bench->Unit(benchmark::kMillisecond);
      if (encoding == Encoding::kFullFramePng) bench->Iterations(3);
    }
  return true;
}();

}  // namespace
