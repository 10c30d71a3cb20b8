#include "ImageProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdk/TbSdkTypes.h"

namespace tbsim {

int BytesPerOutputPixel(uint32_t out_format) {
  switch (out_format) {
    case kTbPixelMono16: return 2;
    case kTbPixelBgr8: return 3;
    default: return 1;
  }
}

void OutputSize(const ProcessParams &p, int32_t *width, int32_t *height) {
  const int32_t d = std::max(1, p.divisor);
  const int32_t w = std::max(1, p.wfov / d), h = std::max(1, p.hfov / d);
  const bool swap = (p.rotate == 1 || p.rotate == 3);
  *width = swap ? h : w;
  *height = swap ? w : h;
}

namespace {

// Everything one row loop needs, precomputed once per frame.
template <bool k16>
struct Pipeline {
  static constexpr int kMax = k16 ? 65535 : 255;
  const RawFrame &raw;
  const ProcessParams &p;
  int64_t fq[3];          // channel factors, Q16 (16-bit frames)
  uint16_t lut[3][256];   // channel factors as tables (8-bit frames)
  bool gray_out;          // output is gray or monochrome is on
  bool colour;            // Bayer frame

  Pipeline(const RawFrame &r, const ProcessParams &params) : raw(r), p(params) {
    colour = (raw.format == kRawBayerRG8);
    const double f[3] = {colour ? p.gain_r / 100.0 * p.analog : p.analog,
                         colour ? p.gain_g / 100.0 * p.analog : p.analog,
                         colour ? p.gain_b / 100.0 * p.analog : p.analog};
    for (int c = 0; c < 3; ++c) {
      fq[c] = std::llround(f[c] * 65536.0);
      for (int v = 0; v < 256; ++v)
        lut[c][v] = static_cast<uint16_t>(std::min<int64_t>(255, (v * fq[c] + 32768) >> 16));
    }
    gray_out = p.out_format != kTbPixelBgr8 || p.monochrome;
  }

  int Sample(int32_t x, int32_t y, int c) const {
    const int32_t w = raw.width;
    if (k16) {
      uint16_t v;
      std::memcpy(&v, raw.data.data() + (static_cast<size_t>(y) * w + x) * 2, 2);
      return v;
    }
    const uint8_t *d = raw.data.data();
    if (!colour) return d[static_cast<size_t>(y) * w + x];
    const int32_t cx = x & ~1, cy = y & ~1;
    const uint8_t *row0 = d + static_cast<size_t>(cy) * w;
    switch (c) {
      case 0: return row0[cx];
      case 1: return (row0[cx + 1] + row0[w + cx]) >> 1;
      default: return row0[w + cx + 1];
    }
  }

  // Channel values at sensor position (sx, sy) after binning.
  void Fetch(int32_t sx, int32_t sy, int *rgb) const {
    const int32_t d = p.divisor;
    const int channels = colour ? 3 : 1;
    if (d <= 1 || p.bin == BinKind::kSkip) {
      for (int c = 0; c < channels; ++c) rgb[c] = Sample(sx, sy, c);
    } else {
      for (int c = 0; c < channels; ++c) {
        int64_t sum = 0;
        for (int32_t j = 0; j < d; ++j)
          for (int32_t i = 0; i < d; ++i)
            sum += Sample(std::min(sx + i, raw.width - 1), std::min(sy + j, raw.height - 1), c);
        rgb[c] = p.bin == BinKind::kSum ? static_cast<int>(std::min<int64_t>(kMax, sum))
                                        : static_cast<int>(sum / (d * d));
      }
    }
    if (!colour) rgb[1] = rgb[2] = rgb[0];
    for (int c = 0; c < 3; ++c) {
      if (k16)
        rgb[c] = static_cast<int>(std::min<int64_t>(kMax, (rgb[c] * fq[c] + 32768) >> 16));
      else
        rgb[c] = lut[c][rgb[c]];
    }
  }

  void Row(int32_t py, int32_t pw, int32_t ph, uint8_t *dst) const {
    const int32_t d = std::max(1, p.divisor);
    const int32_t my = p.mirror_v ? ph - 1 - py : py;
    const int32_t sy = p.voff + my * d;
    int rgb[3];
    for (int32_t px = 0; px < pw; ++px) {
      const int32_t mx = p.mirror_h ? pw - 1 - px : px;
      Fetch(p.hoff + mx * d, sy, rgb);
      if (gray_out) {
        int y = colour ? (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8 : rgb[0];
        if (p.inverse) y = kMax - y;
        rgb[0] = rgb[1] = rgb[2] = y;
      } else if (p.inverse) {
        for (int &v : rgb) v = kMax - v;
      }
      const int shift = k16 ? 8 : 0;
      switch (p.out_format) {
        case kTbPixelMono16: {
          const uint16_t v = static_cast<uint16_t>(k16 ? rgb[0] : rgb[0] * 257);
          std::memcpy(dst, &v, 2);
          dst += 2;
          break;
        }
        case kTbPixelBgr8:
          dst[0] = static_cast<uint8_t>(rgb[2] >> shift);
          dst[1] = static_cast<uint8_t>(rgb[1] >> shift);
          dst[2] = static_cast<uint8_t>(rgb[0] >> shift);
          dst += 3;
          break;
        default:
          *dst++ = static_cast<uint8_t>(rgb[0] >> shift);
          break;
      }
    }
  }
};

template <bool k16>
void RunPipeline(const RawFrame &raw, const ProcessParams &p, uint8_t *dst, int32_t pw, int32_t ph) {
  const Pipeline<k16> pipe(raw, p);
  const size_t stride = static_cast<size_t>(pw) * BytesPerOutputPixel(p.out_format);
  for (int32_t py = 0; py < ph; ++py) pipe.Row(py, pw, ph, dst + static_cast<size_t>(py) * stride);
}

// Rotates a pw x ph image clockwise by 90 degrees times `rotate`.
void Rotate(const uint8_t *src, int32_t pw, int32_t ph, int bpp, int32_t rotate, uint8_t *out) {
  const int32_t ow = (rotate == 2) ? pw : ph;
  const int32_t oh = (rotate == 2) ? ph : pw;
  for (int32_t oy = 0; oy < oh; ++oy) {
    uint8_t *row = out + static_cast<size_t>(oy) * ow * bpp;
    for (int32_t ox = 0; ox < ow; ++ox) {
      int32_t sx, sy;
      if (rotate == 1) {
        sx = oy;
        sy = ph - 1 - ox;
      } else if (rotate == 2) {
        sx = pw - 1 - ox;
        sy = ph - 1 - oy;
      } else {
        sx = pw - 1 - oy;
        sy = ox;
      }
      std::memcpy(row + static_cast<size_t>(ox) * bpp, src + (static_cast<size_t>(sy) * pw + sx) * bpp,
                  static_cast<size_t>(bpp));
    }
  }
}

// The frame number, little-endian, in the first four pixels of the first row
// (every channel of a pixel holds the same byte; 16-bit output byte x 257).
void StampFrameNumber(uint8_t *out, int32_t width, int32_t height, uint32_t out_format,
                      uint32_t frame_number) {
  if (static_cast<int64_t>(width) * height < 4) return;
  const int bpp = BytesPerOutputPixel(out_format);
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = static_cast<uint8_t>(frame_number >> (8 * i));
    if (out_format == kTbPixelMono16) {
      const uint16_t v = static_cast<uint16_t>(byte * 257);
      std::memcpy(out + i * 2, &v, 2);
    } else {
      std::memset(out + i * bpp, byte, static_cast<size_t>(bpp));
    }
  }
}

}  // namespace

void ProcessFrame(const RawFrame &raw, const ProcessParams &p, uint8_t *out,
                  std::vector<uint8_t> *scratch) {
  const int32_t d = std::max(1, p.divisor);
  const int32_t pw = std::max(1, p.wfov / d), ph = std::max(1, p.hfov / d);
  const int bpp = BytesPerOutputPixel(p.out_format);
  uint8_t *dst = out;
  if (p.rotate != 0) {
    scratch->resize(static_cast<size_t>(pw) * ph * bpp);
    dst = scratch->data();
  }
  if (raw.format == kRawMono16)
    RunPipeline<true>(raw, p, dst, pw, ph);
  else
    RunPipeline<false>(raw, p, dst, pw, ph);
  if (p.rotate != 0) Rotate(dst, pw, ph, bpp, p.rotate, out);
  int32_t ow, oh;
  OutputSize(p, &ow, &oh);
  StampFrameNumber(out, ow, oh, p.out_format, p.frame_number);
}

}  // namespace tbsim
