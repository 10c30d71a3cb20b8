#include "tbacq/view/LiveImage.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace tbacq {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// Division of many numerators by one divisor, exact, by a multiplication and a
// shift (a division per output sample would cost more than the rest of the
// reduction). With k = N + ceil(log2 d) and m = ceil(2^k / d), floor(n / d) =
// floor(n m / 2^k) for every n below 2^N (Granlund and Montgomery). For
// numerators below 2^31 the product fits 64 bits (`Narrow`), which a compiler
// vectorises; larger ones take a 128-bit product.
template <typename Sum>
class ExactDivider {
 public:
  ExactDivider(uint64_t divisor, uint64_t largest_numerator) {
    int n_bits = 1;
    while (n_bits < 64 && (largest_numerator >> n_bits) != 0) ++n_bits;
    int d_bits = 0;
    while ((uint64_t{1} << d_bits) < divisor) ++d_bits;
    shift_ = n_bits + d_bits;
    multiplier_ = static_cast<uint64_t>(((Uint128{1} << shift_) + divisor - 1) / divisor);
  }
  Sum operator()(Sum numerator) const {
    if constexpr (sizeof(Sum) == 4)
      return static_cast<Sum>((uint64_t{numerator} * multiplier_) >> shift_);
    else
      return static_cast<Sum>((static_cast<Uint128>(numerator) * multiplier_) >> shift_);
  }

 private:
  int shift_ = 0;
  uint64_t multiplier_ = 0;
};

// How the source pixels of one axis fall onto the output pixels. In units
// where a source pixel is `out / g` long and an output pixel `in / g`
// (g = gcd(in, out)), each output pixel's weights add up to in / g.
struct AxisWeights {
  std::vector<uint32_t> first;   // per output pixel: its first source pixel (from the region's start)
  std::vector<uint32_t> offset;  // per output pixel: where its weights start in `weight`; one more at the end
  std::vector<uint32_t> weight;  // the weights, source pixel by source pixel
  uint64_t total = 1;            // the sum of one output pixel's weights
};

// What one output pixel's weights add up to.
uint64_t AxisTotal(uint32_t in, uint32_t out) {
  return in / std::gcd(in, out);
}

AxisWeights Weights(uint32_t in, uint32_t out) {
  AxisWeights axis;
  const uint64_t g = std::gcd(in, out);
  const uint64_t source_length = out / g, output_length = in / g;
  axis.total = output_length;
  axis.first.reserve(out);
  axis.offset.reserve(out + 1);
  for (uint64_t i = 0; i < out; ++i) {
    const uint64_t begin = i * output_length, end = begin + output_length;  // the output pixel, in units
    const uint64_t first = begin / source_length;
    axis.first.push_back(static_cast<uint32_t>(first));
    axis.offset.push_back(static_cast<uint32_t>(axis.weight.size()));
    for (uint64_t j = first; j * source_length < end; ++j) {
      const uint64_t from = std::max(begin, j * source_length), to = std::min(end, (j + 1) * source_length);
      axis.weight.push_back(static_cast<uint32_t>(to - from));
    }
  }
  axis.offset.push_back(static_cast<uint32_t>(axis.weight.size()));
  return axis;
}

// One source row's samples of the region, as values.
template <int kBytes>
inline uint32_t Sample(const uint8_t *p) {
  if constexpr (kBytes == 1)
    return p[0];
  else
    return (uint32_t{p[0]} << 8) | p[1];  // PNG order: big-endian
}

// acc[s] (+)= weight x the row's sample s, for the region's samples of the row.
template <int kBytes>
void AccumulateRow(const uint8_t *row, size_t samples, uint32_t weight, bool first, uint32_t *acc) {
  if (first) {
    for (size_t s = 0; s < samples; ++s) acc[s] = weight * Sample<kBytes>(row + s * kBytes);
  } else {
    for (size_t s = 0; s < samples; ++s) acc[s] += weight * Sample<kBytes>(row + s * kBytes);
  }
}

// The largest numerator sum x scale + half of a reduction whose weights add
// up to `total`: samples above the significant bits' maximum are shown white,
// and the division stays exact for any sample the depth can hold.
uint64_t LargestNumerator(int bytes, uint64_t total, uint32_t max_value) {
  const uint64_t largest_sample = bytes == 1 ? 255 : 65535;
  const uint64_t scale = max_value == 255 ? 1 : 255;
  const uint64_t divisor = max_value == 255 ? total : total * max_value;
  return total * largest_sample * scale + divisor / 2;
}

// The reduction with sums of type Sum (uint32_t when the largest numerator
// stays below 2^31, else uint64_t) into `dst`: the live image's samples.
template <int kBytes, int kChannels, typename Sum>
void Reduce(const PngImage &frame, uint32_t max_value, const ImageRegion &region, ImageSize size, uint8_t *dst) {
  const AxisWeights columns = Weights(region.width, size.width);
  const AxisWeights rows = Weights(region.height, size.height);
  const uint64_t total = columns.total * rows.total;
  // out = round(mean x 255 / max) = floor((sum x 255 + total x max / 2) / (total x max)),
  // and for 8-bit values simply round(mean) = floor((sum + total / 2) / total).
  const bool identity = max_value == 255;
  const Sum scale = identity ? 1 : 255;
  const uint64_t divisor = identity ? total : total * max_value;
  const Sum half = static_cast<Sum>(divisor / 2);
  const ExactDivider<Sum> divide(divisor, LargestNumerator(kBytes, total, max_value));

  const size_t row_bytes = static_cast<size_t>(frame.width) * kChannels * kBytes;
  const size_t region_samples = static_cast<size_t>(region.width) * kChannels;
  const size_t out_samples = static_cast<size_t>(size.width) * kChannels;
  const uint8_t *origin = frame.samples.data() + static_cast<size_t>(region.x) * kChannels * kBytes;
  std::vector<uint32_t> acc(region_samples);
  std::vector<Sum> sums(out_samples);
  std::vector<uint8_t> shown(out_samples);

  for (uint32_t r = 0; r < size.height; ++r) {
    // The output row's source rows, weighted, into acc.
    const uint32_t first_row = rows.first[r];
    for (uint32_t k = rows.offset[r]; k < rows.offset[r + 1]; ++k) {
      const uint8_t *row = origin + (static_cast<size_t>(region.y) + first_row + (k - rows.offset[r])) * row_bytes;
      AccumulateRow<kBytes>(row, region_samples, rows.weight[k], k == rows.offset[r], acc.data());
    }
    // Each output pixel's source columns, weighted.
    Sum *sum = sums.data();
    for (uint32_t i = 0; i < size.width; ++i, sum += kChannels) {
      const uint32_t *a = acc.data() + static_cast<size_t>(columns.first[i]) * kChannels;
      for (int c = 0; c < kChannels; ++c) sum[c] = 0;
      for (uint32_t k = columns.offset[i]; k < columns.offset[i + 1]; ++k, a += kChannels) {
        const Sum w = columns.weight[k];
        for (int c = 0; c < kChannels; ++c) sum[c] += w * a[c];
      }
    }
    // The means as 8-bit values, in one loop the compiler can vectorise.
    for (size_t s = 0; s < out_samples; ++s) {
      const Sum value = divide(sums[s] * scale + half);
      shown[s] = static_cast<uint8_t>(value < 255 ? value : 255);
    }
    if constexpr (kChannels == 1) {
      std::memcpy(dst, shown.data(), out_samples);
      dst += out_samples;
    } else {
      for (size_t s = 0; s < out_samples; s += 3, dst += 4) {
        dst[0] = shown[s];
        dst[1] = shown[s + 1];
        dst[2] = shown[s + 2];
        dst[3] = 255;
      }
    }
  }
}

template <int kBytes, int kChannels>
void ReduceWithSums(const PngImage &frame, uint32_t max_value, const ImageRegion &region, ImageSize size,
                    uint8_t *dst) {
  const uint64_t total = AxisTotal(region.width, size.width) * AxisTotal(region.height, size.height);
  if (LargestNumerator(kBytes, total, max_value) < (uint64_t{1} << 31))
    Reduce<kBytes, kChannels, uint32_t>(frame, max_value, region, size, dst);
  else
    Reduce<kBytes, kChannels, uint64_t>(frame, max_value, region, size, dst);
}

// The checks of ReduceFrame; returns the live image's channels.
int LiveChannels(const PngImage &frame, const ImageRegion &region, ImageSize size) {
  if ((frame.bit_depth != 8 && frame.bit_depth != 16) || (frame.channels != 1 && frame.channels != 3))
    throw std::invalid_argument("live image: a frame of 8 or 16 bits and 1 or 3 channels is needed");
  const size_t bytes = static_cast<size_t>(frame.bit_depth / 8);
  if (frame.samples.size() != static_cast<size_t>(frame.width) * frame.height * frame.channels * bytes)
    throw std::invalid_argument("live image: the frame's samples do not match its size");
  if (region.width == 0 || region.height == 0 || region.x > frame.width || region.y > frame.height ||
      region.width > frame.width - region.x || region.height > frame.height - region.y)
    throw std::invalid_argument("live image: the region " + std::to_string(region.width) + " x " +
                                std::to_string(region.height) + " at " + std::to_string(region.x) + ", " +
                                std::to_string(region.y) + " is not inside the frame of " +
                                std::to_string(frame.width) + " x " + std::to_string(frame.height));
  if (size.width == 0 || size.height == 0 || size.width > region.width || size.height > region.height)
    throw std::invalid_argument("live image: the size must be 1 to the region's size in each direction");
  return frame.channels == 3 ? 4 : 1;
}

size_t LiveSampleCount(ImageSize size, int channels) {
  return static_cast<size_t>(size.width) * size.height * static_cast<size_t>(channels);
}

// The reduction of a checked frame, region and size into `dst`.
void ReduceInto(const PngImage &frame, int bits, const ImageRegion &region, ImageSize size, uint8_t *dst) {
  const int significant = frame.bit_depth == 8 ? 8 : std::clamp(bits, 1, 16);
  const uint32_t max_value = (uint32_t{1} << significant) - 1;
  const bool wide = frame.bit_depth == 16;
  if (!wide && frame.channels == 1) ReduceWithSums<1, 1>(frame, max_value, region, size, dst);
  if (!wide && frame.channels == 3) ReduceWithSums<1, 3>(frame, max_value, region, size, dst);
  if (wide && frame.channels == 1) ReduceWithSums<2, 1>(frame, max_value, region, size, dst);
  if (wide && frame.channels == 3) ReduceWithSums<2, 3>(frame, max_value, region, size, dst);
}

void WriteLiveHeader(uint32_t width, uint32_t height, int channels, uint8_t *out) {
  std::memcpy(out, kLiveImageMagic, 4);
  for (int i = 0; i < 4; ++i) {
    out[4 + i] = static_cast<uint8_t>(width >> (8 * i));
    out[8 + i] = static_cast<uint8_t>(height >> (8 * i));
  }
  out[12] = static_cast<uint8_t>(channels);
  out[13] = 8;
  out[14] = out[15] = 0;
}

}  // namespace

ImageSize DisplaySize(ImageSize region, ImageSize box) {
  const uint64_t w = region.width, h = region.height;
  const uint64_t bw = box.width ? box.width : w, bh = box.height ? box.height : h;
  if (w == 0 || h == 0) return {0, 0};
  if (w <= bw && h <= bh) return region;
  // Limited by the side whose box is the tighter fit: w / bw against h / bh.
  uint64_t out_w, out_h;
  if (w * bh >= h * bw) {
    out_w = bw;
    out_h = (h * bw + w / 2) / w;
  } else {
    out_h = bh;
    out_w = (w * bh + h / 2) / h;
  }
  return {static_cast<uint32_t>(std::clamp<uint64_t>(out_w, 1, w)),
          static_cast<uint32_t>(std::clamp<uint64_t>(out_h, 1, h))};
}

ImageRegion ClipRegion(const ImageRegion &wanted, uint32_t width, uint32_t height) {
  const uint64_t x0 = wanted.x, y0 = wanted.y;
  const uint64_t x1 = std::min<uint64_t>(x0 + wanted.width, width), y1 = std::min<uint64_t>(y0 + wanted.height, height);
  if (x0 >= x1 || y0 >= y1) return {0, 0, width, height};
  return {wanted.x, wanted.y, static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
}

LiveImage ReduceFrame(const PngImage &frame, int bits, const ImageRegion &region, ImageSize size) {
  LiveImage image;
  image.channels = LiveChannels(frame, region, size);
  image.width = size.width;
  image.height = size.height;
  image.samples.resize(LiveSampleCount(size, image.channels));
  ReduceInto(frame, bits, region, size, image.samples.data());
  return image;
}

std::vector<uint8_t> EncodeLiveImage(const LiveImage &image) {
  std::vector<uint8_t> out(kLiveImageHeaderSize + image.samples.size());
  WriteLiveHeader(image.width, image.height, image.channels, out.data());
  std::copy(image.samples.begin(), image.samples.end(), out.begin() + kLiveImageHeaderSize);
  return out;
}

std::vector<uint8_t> ReduceAndEncode(const PngImage &frame, int bits, const ImageRegion &region, ImageSize size) {
  const int channels = LiveChannels(frame, region, size);
  std::vector<uint8_t> out(kLiveImageHeaderSize + LiveSampleCount(size, channels));
  WriteLiveHeader(size.width, size.height, channels, out.data());
  ReduceInto(frame, bits, region, size, out.data() + kLiveImageHeaderSize);
  return out;
}

}  // namespace tbacq
