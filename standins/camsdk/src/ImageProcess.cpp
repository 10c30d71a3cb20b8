#include "ImageProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "tbcamsdk/TbSdkTypes.h"

namespace tbsim {

void OutputSize(const ProcessParams &p, int32_t *width, int32_t *height) {
  const int32_t d = std::max(1, p.divisor);
  const int32_t w = std::max(1, p.wfov / d), h = std::max(1, p.hfov / d);
  const bool swap = (p.rotate == 1 || p.rotate == 3);
  *width = swap ? h : w;
  *height = swap ? w : h;
}

namespace {

// Output formats as template arguments, so that the row loops carry no
// per-pixel branch on the format.
enum class OutKind { kMono8, kMono16, kBgr8 };

template <OutKind kOut>
using Out = std::integral_constant<OutKind, kOut>;

// Calls `f` with the OutKind of an output format (unknown formats are Mono8).
template <class F>
decltype(auto) WithOutKind(uint32_t out_format, F &&f) {
  switch (out_format) {
    case kTbPixelMono16:
      return f(Out<OutKind::kMono16>{});
    case kTbPixelBgr8:
      return f(Out<OutKind::kBgr8>{});
    default:
      return f(Out<OutKind::kMono8>{});
  }
}

template <OutKind kOut>
constexpr int kBytesPerPixel = kOut == OutKind::kBgr8     ? 3
                               : kOut == OutKind::kMono16 ? 2
                                                          : 1;

// Rows of the processed frame in memory, as a Windows device-independent
// bitmap has them: Mono8 and Mono16 top-down, BGR8 bottom-up (its first row in
// memory is the image's bottom row). The module's gray copy keeps the rows and
// its colour split reverses them, so the host gets every format upright.
template <OutKind kOut>
constexpr bool kBottomUp = kOut == OutKind::kBgr8;

// Where the image's rows lie in a buffer.
struct RowLayout {
  uint8_t *base;
  size_t stride;  // bytes a row
  int32_t height;
  bool bottom_up;
  // Image row y (0 the top).
  uint8_t *Row(int32_t y) const { return base + stride * static_cast<size_t>(bottom_up ? height - 1 - y : y); }
};

// What a raw frame holds: one sample a pixel, a Bayer RG mosaic, or RGB.
enum class RawKind { kGray, kBayer, kRgb };

RawKind KindOf(uint32_t raw_format) {
  if (raw_format == kRawBayerRG8) return RawKind::kBayer;
  if (raw_format == kRawRgb8 || raw_format == kRawRgb16) return RawKind::kRgb;
  return RawKind::kGray;
}

// Writes one output pixel from channel values of `k16` (16-bit) or 8-bit
// depth; gray formats take `r`, which equals g and b whenever the output is
// gray. 8-bit values become 16-bit ones times 257; 16-bit values go to 8-bit
// outputs shifted right by `shift` (their bits less 8).
template <OutKind kOut, bool k16 = false>
void PutPixel(uint8_t *dst, int r, int g, int b, int shift = 0) {
  if constexpr (kOut == OutKind::kMono16) {
    const uint16_t v = static_cast<uint16_t>(k16 ? r : r * 257);
    std::memcpy(dst, &v, 2);
  } else if constexpr (kOut == OutKind::kBgr8) {
    dst[0] = static_cast<uint8_t>(b >> shift);
    dst[1] = static_cast<uint8_t>(g >> shift);
    dst[2] = static_cast<uint8_t>(r >> shift);
  } else {
    dst[0] = static_cast<uint8_t>(r >> shift);
  }
}

// Everything one row loop needs, precomputed once per frame.
template <OutKind kOut, bool k16>
struct Pipeline {
  const RawFrame &raw;
  const ProcessParams &p;
  int max;               // largest value: 255, or 2^bits - 1 for 16-bit frames
  int shift;             // 16-bit values to 8-bit outputs: bits - 8
  int64_t fq[3];         // channel factors, Q16 (16-bit frames)
  uint16_t lut[3][256];  // channel factors as tables (8-bit frames)
  bool gray_out;         // output is gray or monochrome is on
  RawKind kind;
  bool colour;  // Bayer or RGB frame

  Pipeline(const RawFrame &r, const ProcessParams &params) : raw(r), p(params) {
    max = k16 ? (1 << raw.bits) - 1 : 255;
    shift = k16 ? raw.bits - 8 : 0;
    kind = KindOf(raw.format);
    colour = kind != RawKind::kGray;
    const double f[3] = {colour ? p.gain_r / 100.0 * p.analog : p.analog,
                         colour ? p.gain_g / 100.0 * p.analog : p.analog,
                         colour ? p.gain_b / 100.0 * p.analog : p.analog};
    for (int c = 0; c < 3; ++c) {
      fq[c] = std::llround(f[c] * 65536.0);
      for (int v = 0; v < 256; ++v)
        lut[c][v] = static_cast<uint16_t>(std::min<int64_t>(255, (v * fq[c] + 32768) >> 16));
    }
    gray_out = kOut != OutKind::kBgr8 || p.monochrome;
  }

  int Sample(int32_t x, int32_t y, int c) const {
    const int32_t w = raw.width;
    const size_t pixel = static_cast<size_t>(y) * w + x;
    if (k16) {
      uint16_t v;
      const size_t at = kind == RawKind::kRgb ? pixel * 3 + static_cast<size_t>(c) : pixel;
      std::memcpy(&v, raw.data.data() + at * 2, 2);
      return v;
    }
    const uint8_t *d = raw.data.data();
    if (kind == RawKind::kGray) return d[pixel];
    if (kind == RawKind::kRgb) return d[pixel * 3 + static_cast<size_t>(c)];
    const int32_t cx = x & ~1, cy = y & ~1;
    const uint8_t *row0 = d + static_cast<size_t>(cy) * w;
    switch (c) {
      case 0:
        return row0[cx];
      case 1:
        return (row0[cx + 1] + row0[w + cx]) >> 1;
      default:
        return row0[w + cx + 1];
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
        rgb[c] =
            p.bin == BinKind::kSum ? static_cast<int>(std::min<int64_t>(max, sum)) : static_cast<int>(sum / (d * d));
      }
    }
    if (!colour) rgb[1] = rgb[2] = rgb[0];
    for (int c = 0; c < 3; ++c) {
      if (k16)
        rgb[c] = static_cast<int>(std::min<int64_t>(max, (rgb[c] * fq[c] + 32768) >> 16));
      else
        rgb[c] = lut[c][rgb[c]];
    }
  }

  void Row(int32_t py, int32_t pw, int32_t ph, uint8_t *dst) const {
    const int32_t d = std::max(1, p.divisor);
    const int32_t my = p.mirror_v ? ph - 1 - py : py;
    const int32_t sy = p.voff + my * d;
    int rgb[3];
    for (int32_t px = 0; px < pw; ++px, dst += kBytesPerPixel<kOut>) {
      const int32_t mx = p.mirror_h ? pw - 1 - px : px;
      Fetch(p.hoff + mx * d, sy, rgb);
      if (gray_out) {
        int y = colour ? Luma(rgb[0], rgb[1], rgb[2]) : rgb[0];
        if (p.inverse) y = max - y;
        rgb[0] = rgb[1] = rgb[2] = y;
      } else if (p.inverse) {
        for (int &v : rgb) v = max - v;
      }
      PutPixel<kOut, k16>(dst, rgb[0], rgb[1], rgb[2], shift);
    }
  }
};

// Rows of 8-bit frames without binning, the common case of a stream: table
// look-ups only, no per-pixel branches on the settings.
template <OutKind kOut, RawKind kKind>
void FastRows8(const RawFrame &raw, const ProcessParams &p, const uint16_t (&lut)[3][256], const RowLayout &rows,
               int32_t pw, int32_t ph) {
  constexpr int bpp = kBytesPerPixel<kOut>;
  const bool gray = kOut != OutKind::kBgr8 || p.monochrome;
  // Inverse folded into the tables: after the channel tables for colour
  // output, after the gray value for gray output.
  uint8_t ch[3][256], inv[256];
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 3; ++c) ch[c][v] = static_cast<uint8_t>(!gray && p.inverse ? 255 - lut[c][v] : lut[c][v]);
    inv[v] = static_cast<uint8_t>(gray && p.inverse ? 255 - v : v);
  }
  bool identity = true;
  for (int v = 0; v < 256; ++v) identity = identity && ch[0][v] == v && inv[v] == v;
  const int32_t w = raw.width;
  const uint8_t *data = raw.data.data();
  // The colour of the 2 x 2 cell whose top-left sample is row0[cx].
  const auto cell_colour = [&](const uint8_t *row0, const uint8_t *row1, int32_t cx, int *r, int *g, int *b) {
    *r = ch[0][row0[cx]];
    *g = ch[1][(row0[cx + 1] + row1[cx]) >> 1];
    *b = ch[2][row1[cx + 1]];
    if (gray) *r = *g = *b = inv[Luma(*r, *g, *b)];
  };
  constexpr bool kBayer = kKind == RawKind::kBayer;
  std::vector<uint8_t> cells(kBayer ? (static_cast<size_t>(pw) / 2 + 2) * 3 : 0);
  for (int32_t py = 0; py < ph; ++py) {
    const int32_t sy = p.voff + (p.mirror_v ? ph - 1 - py : py);
    uint8_t *out = rows.Row(py);
    if constexpr (kKind == RawKind::kRgb) {
      const uint8_t *row = data + static_cast<size_t>(sy) * w * 3;
      for (int32_t px = 0; px < pw; ++px) {
        const uint8_t *s = row + static_cast<size_t>(p.hoff + (p.mirror_h ? pw - 1 - px : px)) * 3;
        int r = ch[0][s[0]], g = ch[1][s[1]], b = ch[2][s[2]];
        if (gray) r = g = b = inv[Luma(r, g, b)];
        PutPixel<kOut>(out + px * bpp, r, g, b);
      }
      continue;
    }
    const uint8_t *row0 = data + static_cast<size_t>(kBayer ? (sy & ~1) : sy) * w;
    const uint8_t *row1 = row0 + w;
    if (!kBayer && kOut == OutKind::kMono8 && !p.mirror_h && identity) {
      std::memcpy(out, row0 + p.hoff, static_cast<size_t>(pw));
      continue;
    }
    if (kBayer && !p.mirror_h && (p.hoff & 1) == 0) {
      // Unmirrored: pixel pairs are the cells, in order.
      for (int32_t px = 0; px < pw; px += 2) {
        int r, g, b;
        cell_colour(row0, row1, p.hoff + px, &r, &g, &b);
        const int n = px + 1 < pw ? 2 : 1;
        for (int k = 0; k < n; ++k) PutPixel<kOut>(out + (px + k) * bpp, r, g, b);
      }
      continue;
    }
    if (kBayer) {
      // Both pixels of a 2 x 2 cell get the same colour: work out each cell
      // of the row once, then place the pixels.
      const int32_t c0 = p.hoff >> 1, c1 = (p.hoff + pw + 1) >> 1;
      for (int32_t c = c0; c < c1 && 2 * c + 1 < w; ++c) {
        int r, g, b;
        cell_colour(row0, row1, 2 * c, &r, &g, &b);
        uint8_t *cell = &cells[static_cast<size_t>(c - c0) * 3];
        cell[0] = static_cast<uint8_t>(r);
        cell[1] = static_cast<uint8_t>(g);
        cell[2] = static_cast<uint8_t>(b);
      }
      for (int32_t px = 0; px < pw; ++px) {
        const int32_t sx = p.hoff + (p.mirror_h ? pw - 1 - px : px);
        const uint8_t *cell = &cells[static_cast<size_t>((sx >> 1) - c0) * 3];
        PutPixel<kOut>(out + px * bpp, cell[0], cell[1], cell[2]);
      }
      continue;
    }
    for (int32_t px = 0; px < pw; ++px) {
      const int32_t sx = p.hoff + (p.mirror_h ? pw - 1 - px : px);
      const int v = inv[ch[0][row0[sx]]];
      PutPixel<kOut>(out + px * bpp, v, v, v);
    }
  }
}

template <OutKind kOut, bool k16>
void RunPipeline(const RawFrame &raw, const ProcessParams &p, const RowLayout &rows, int32_t pw, int32_t ph) {
  const Pipeline<kOut, k16> pipe(raw, p);
  if (!k16 && p.divisor <= 1) {
    switch (pipe.kind) {
      case RawKind::kBayer:
        return FastRows8<kOut, RawKind::kBayer>(raw, p, pipe.lut, rows, pw, ph);
      case RawKind::kRgb:
        return FastRows8<kOut, RawKind::kRgb>(raw, p, pipe.lut, rows, pw, ph);
      case RawKind::kGray:
        return FastRows8<kOut, RawKind::kGray>(raw, p, pipe.lut, rows, pw, ph);
    }
  }
  for (int32_t py = 0; py < ph; ++py) pipe.Row(py, pw, ph, rows.Row(py));
}

// Rotates a pw x ph image (top-down, rows packed) clockwise by 90 degrees
// times `rotate` into the rows of `out`.
void Rotate(const uint8_t *src, int32_t pw, int32_t ph, int bpp, int32_t rotate, const RowLayout &out) {
  const int32_t ow = (rotate == 2) ? pw : ph;
  const int32_t oh = (rotate == 2) ? ph : pw;
  for (int32_t oy = 0; oy < oh; ++oy) {
    uint8_t *row = out.Row(oy);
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

// The frame number, little-endian, in the first four pixels of the image's
// first row (every channel of a pixel holds the same byte; 16-bit output byte
// x 257).
template <OutKind kOut>
void StampFrameNumber(const RowLayout &rows, int32_t width, int32_t height, uint32_t frame_number) {
  if (static_cast<int64_t>(width) * height < 4) return;
  // Fewer than four pixels a row: the number goes on into the next rows.
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = static_cast<uint8_t>(frame_number >> (8 * i));
    PutPixel<kOut>(rows.Row(i / width) + (i % width) * kBytesPerPixel<kOut>, byte, byte, byte);
  }
}

template <OutKind kOut>
void Process(const RawFrame &raw, const ProcessParams &p, uint8_t *out, std::vector<uint8_t> *scratch) {
  constexpr int bpp = kBytesPerPixel<kOut>;
  const int32_t d = std::max(1, p.divisor);
  const int32_t pw = std::max(1, p.wfov / d), ph = std::max(1, p.hfov / d);
  int32_t ow, oh;
  OutputSize(p, &ow, &oh);
  const RowLayout frame{out, static_cast<size_t>(ow) * bpp, oh, kBottomUp<kOut>};
  // A rotated frame is made upright in the scratch buffer first.
  RowLayout made = frame;
  if (p.rotate != 0) {
    scratch->resize(static_cast<size_t>(pw) * ph * bpp);
    made = RowLayout{scratch->data(), static_cast<size_t>(pw) * bpp, ph, false};
  }
  if (IsDeepRaw(raw.format))
    RunPipeline<kOut, true>(raw, p, made, pw, ph);
  else
    RunPipeline<kOut, false>(raw, p, made, pw, ph);
  if (p.rotate != 0) Rotate(scratch->data(), pw, ph, bpp, p.rotate, frame);
  if (p.frame_number_pixels) StampFrameNumber<kOut>(frame, ow, oh, p.frame_number);
}

}  // namespace

int BytesPerOutputPixel(uint32_t out_format) {
  return WithOutKind(out_format, [](auto kind) { return kBytesPerPixel<decltype(kind)::value>; });
}

bool OutputBottomUp(uint32_t out_format) {
  return WithOutKind(out_format, [](auto kind) { return kBottomUp<decltype(kind)::value>; });
}

void ProcessFrame(const RawFrame &raw, const ProcessParams &p, uint8_t *out, std::vector<uint8_t> *scratch) {
  WithOutKind(p.out_format, [&](auto kind) { Process<decltype(kind)::value>(raw, p, out, scratch); });
}

}  // namespace tbsim
