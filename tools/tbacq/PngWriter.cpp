#include "tbacq/PngWriter.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#if defined(TBACQ_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace tbacq {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColorGray = 0;
constexpr uint8_t kColorRgb = 2;
constexpr size_t kStoredBlockMax = 65535;  // the largest stored deflate block
// Row filter types; the encoder picks None or, when compressing, the one of
// these that gives the smallest sum of absolute differences for the row.
enum Filter : uint8_t { kFilterNone = 0, kFilterSub = 1, kFilterUp = 2, kFilterAverage = 3, kFilterPaeth = 4 };

const std::array<uint32_t, 256> &CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutBe32(std::vector<uint8_t> &out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void PutChunk(std::vector<uint8_t> &out, const char type[4], const uint8_t *data, size_t size) {
  PutBe32(out, static_cast<uint32_t>(size));
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBe32(out, Crc32(out.data() + type_at, out.size() - type_at));
}

// The Paeth predictor: of left, above and upper left the one nearest to
// left + above - upper left (ties in that order).
inline int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Filters one row into `out` (without the filter byte). The first pixel of a
// row has no left neighbour and the first row no prior row (both count as 0);
// those cases get their own loops so that the long loops have no tests.
void FilterRow(Filter filter, const uint8_t *row, const uint8_t *prior, size_t length, size_t bpp, uint8_t *out) {
  const size_t head = bpp < length ? bpp : length;
  switch (filter) {
    case kFilterNone:
      std::memcpy(out, row, length);
      return;
    case kFilterSub:
      std::memcpy(out, row, head);
      for (size_t i = head; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
      return;
    case kFilterUp:
      if (!prior) {
        std::memcpy(out, row, length);
        return;
      }
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
      return;
    case kFilterAverage:
      if (!prior) {
        std::memcpy(out, row, head);
        for (size_t i = head; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp] / 2);
        return;
      }
      for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i] / 2);
      for (size_t i = head; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - (row[i - bpp] + prior[i]) / 2);
      return;
    case kFilterPaeth:
      // Without a prior row Paeth predicts the left neighbour, as Sub does.
      if (!prior) return FilterRow(kFilterSub, row, prior, length, bpp, out);
      for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
      for (size_t i = head; i < length; ++i)
        out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - bpp], prior[i], prior[i - bpp]));
      return;
  }
}

// Size of a residual for the filter choice: its distance from 0 modulo 256.
inline uint32_t Magnitude(int residual) {
  const int v = static_cast<int8_t>(static_cast<uint8_t>(residual));
  return static_cast<uint32_t>(v < 0 ? -v : v);
}

// The filter of one row that gives the smallest sum of absolute residuals (the
// usual heuristic), measured in one pass for all five filters. Long rows are
// measured on every 4th byte: the choice only decides how well a row
// compresses, and it is the costliest part of writing a frame.
Filter ChooseFilter(const uint8_t *row, const uint8_t *prior, size_t length, size_t bpp) {
  const size_t head = bpp < length ? bpp : length;
  const size_t step = length >= 256 ? 4 : 1;
  uint64_t cost[5] = {};
  if (!prior) {
    // Up is None here, and Paeth is Sub.
    for (size_t i = 0; i < head; ++i) cost[kFilterNone] += Magnitude(row[i]);
    cost[kFilterSub] = cost[kFilterAverage] = cost[kFilterNone];
    for (size_t i = head; i < length; i += step) {
      const int x = row[i], a = row[i - bpp];
      cost[kFilterNone] += Magnitude(x);
      cost[kFilterSub] += Magnitude(x - a);
      cost[kFilterAverage] += Magnitude(x - a / 2);
    }
    cost[kFilterUp] = cost[kFilterNone];
    cost[kFilterPaeth] = cost[kFilterSub];
  } else {
    for (size_t i = 0; i < head; ++i) {
      const int x = row[i], b = prior[i];
      cost[kFilterNone] += Magnitude(x);
      cost[kFilterSub] += Magnitude(x);
      cost[kFilterUp] += Magnitude(x - b);
      cost[kFilterAverage] += Magnitude(x - b / 2);
      cost[kFilterPaeth] += Magnitude(x - b);
    }
    for (size_t i = head; i < length; i += step) {
      const int x = row[i], a = row[i - bpp], b = prior[i], c = prior[i - bpp];
      cost[kFilterNone] += Magnitude(x);
      cost[kFilterSub] += Magnitude(x - a);
      cost[kFilterUp] += Magnitude(x - b);
      cost[kFilterAverage] += Magnitude(x - (a + b) / 2);
      cost[kFilterPaeth] += Magnitude(x - Paeth(a, b, c));
    }
  }
  Filter best = kFilterNone;
  for (Filter filter : {kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth})
    if (cost[filter] < cost[best]) best = filter;
  return best;
}

// The filtered scanlines: one filter byte, then the row.
std::vector<uint8_t> Scanlines(const PngImage &image, bool choose_filters) {
  const size_t bpp = static_cast<size_t>(image.channels) * static_cast<size_t>(image.bit_depth / 8);
  const size_t row_bytes = bpp * image.width;
  std::vector<uint8_t> lines((row_bytes + 1) * image.height);
  for (size_t y = 0; y < image.height; ++y) {
    const uint8_t *row = image.samples.data() + y * row_bytes;
    const uint8_t *prior = y ? row - row_bytes : nullptr;
    uint8_t *line = lines.data() + y * (row_bytes + 1);
    const Filter filter = choose_filters ? ChooseFilter(row, prior, row_bytes, bpp) : kFilterNone;
    line[0] = filter;
    FilterRow(filter, row, prior, row_bytes, bpp, line + 1);
  }
  return lines;
}

#if defined(TBACQ_HAVE_ZLIB)
std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t> &data, const PngDeflateSetting &setting) {
  // Run-length matching only (the default): after the row filters most of
  // what repeats is runs, and it is several times faster than the full match
  // search on sensor noise, which frames being grabbed cannot wait for.
  z_stream stream{};
  const int level = setting.level < 1 ? 1 : setting.level > 9 ? 9 : setting.level;
  if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, setting.run_length_only ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib cannot start");
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef *>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const size_t size = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress the image");
  out.resize(size);
  return out;
}
#endif

}  // namespace

uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc) {
#if defined(TBACQ_HAVE_ZLIB)
  // zlib's is the same checksum, computed several bytes at a time.
  while (size) {
    const uInt n = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
    crc = static_cast<uint32_t>(crc32(crc, data, n));
    data += n;
    size -= n;
  }
  return crc;
#endif
  const auto &table = CrcTable();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t *data, size_t size, uint32_t adler) {
  constexpr uint32_t kMod = 65521;
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size) {
    // 5552 bytes keep the sums below 2^32 before the reduction.
    const size_t n = size < 5552 ? size : 5552;
    for (size_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    a %= kMod;
    b %= kMod;
    data += n;
    size -= n;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> ZlibStored(const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out;
  out.reserve(data.size() + data.size() / kStoredBlockMax * 5 + 16);
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // no preset dictionary, fastest; (0x7801 % 31 == 0)
  size_t at = 0;
  do {
    const size_t length = data.size() - at < kStoredBlockMax ? data.size() - at : kStoredBlockMax;
    const bool last = at + length == data.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < data.size());
  PutBe32(out, Adler32(data.data(), data.size()));
  return out;
}

bool PngDeflateAvailable() {
#if defined(TBACQ_HAVE_ZLIB)
  return true;
#else
  return false;
#endif
}

std::vector<uint8_t> EncodePng(const PngImage &image, PngCompression compression, const PngDeflateSetting &setting) {
  if (image.width == 0 || image.height == 0 || image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu)
    throw std::invalid_argument("PNG image size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                " cannot be written");
  if (image.bit_depth != 8 && image.bit_depth != 16) throw std::invalid_argument("PNG bit depth must be 8 or 16");
  if (image.channels != 1 && image.channels != 3) throw std::invalid_argument("PNG images have 1 or 3 channels");
  const uint64_t expected = uint64_t{image.width} * image.height * static_cast<uint64_t>(image.channels) *
                            static_cast<uint64_t>(image.bit_depth / 8);
  if (image.samples.size() != expected) throw std::invalid_argument("PNG sample buffer does not match the image size");

  const bool deflate = compression == PngCompression::kDeflate && PngDeflateAvailable();
  const std::vector<uint8_t> lines = Scanlines(image, deflate && setting.row_filters);
  std::vector<uint8_t> stream;
#if defined(TBACQ_HAVE_ZLIB)
  stream = deflate ? ZlibDeflate(lines, setting) : ZlibStored(lines);
#else
  (void)setting;
  stream = ZlibStored(lines);
#endif

  std::vector<uint8_t> header;
  PutBe32(header, image.width);
  PutBe32(header, image.height);
  header.push_back(static_cast<uint8_t>(image.bit_depth));
  header.push_back(image.channels == 1 ? kColorGray : kColorRgb);
  header.push_back(0);  // compression method: deflate
  header.push_back(0);  // filter method: adaptive
  header.push_back(0);  // no interlace

  std::vector<uint8_t> png(kSignature, kSignature + sizeof kSignature);
  png.reserve(stream.size() + 64);
  PutChunk(png, "IHDR", header.data(), header.size());
  // The stream is split over IDAT chunks of at most 1 MiB, as encoders usually do.
  constexpr size_t kIdatMax = size_t{1} << 20;
  for (size_t at = 0; at < stream.size(); at += kIdatMax)
    PutChunk(png, "IDAT", stream.data() + at, stream.size() - at < kIdatMax ? stream.size() - at : kIdatMax);
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace tbacq
