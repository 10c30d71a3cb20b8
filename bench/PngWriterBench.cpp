// Cost of writing a grabbed frame as PNG, against copying the same bytes once
// (the baseline: read with --benchmark_counters_tabular and compare the
// per-frame times as ratios). Frames are the sizes of the simulated cameras,
// filled with a pattern like the simulator's (gradients and a bar) plus a little
// noise, as from a real sensor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "tbacq/PngWriter.h"

namespace {

tbacq::PngImage Frame(uint32_t width, uint32_t height, int channels) {
  tbacq::PngImage image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.samples.resize(size_t{width} * height * static_cast<size_t>(channels));
  std::mt19937 noise(7);
  size_t i = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const bool bar = x >= 64 && x < 80;
        image.samples[i++] = bar ? 255 : static_cast<uint8_t>(((x + y) * (c + 1) + noise() % 4) & 0xFF);
      }
  return image;
}

const tbacq::PngImage &Gray() {
  static const tbacq::PngImage image = Frame(2448, 2048, 1);
  return image;
}
const tbacq::PngImage &Rgb() {
  static const tbacq::PngImage image = Frame(1280, 1024, 3);
  return image;
}

void Copy(benchmark::State &state, const tbacq::PngImage &image) {
  std::vector<uint8_t> out(image.samples.size());
  for (auto _ : state) {
    std::memcpy(out.data(), image.samples.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.samples.size()));
}

void Encode(benchmark::State &state, const tbacq::PngImage &image, tbacq::PngCompression compression) {
  size_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> png = tbacq::EncodePng(image, compression);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.samples.size()));
  state.counters["ratio"] = static_cast<double>(image.samples.size()) / static_cast<double>(size);
}

BENCHMARK_CAPTURE(Copy, gray_2448x2048, Gray())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, gray_2448x2048_deflate, Gray(), tbacq::PngCompression::kDeflate)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, gray_2448x2048_stored, Gray(), tbacq::PngCompression::kStored)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy, rgb_1280x1024, Rgb())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, rgb_1280x1024_deflate, Rgb(), tbacq::PngCompression::kDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, rgb_1280x1024_stored, Rgb(), tbacq::PngCompression::kStored)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
