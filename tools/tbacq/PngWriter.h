// A small PNG encoder for grabbed frames: 8- or 16-bit gray and 8-bit RGB.
// The container (signature, IHDR, IDAT, IEND, CRC) and the zlib framing are
// written here; the pixel stream is compressed by zlib where the build has it
// and otherwise kept in stored (uncompressed) deflate blocks, which every PNG
// reader accepts. So the same encoder serves the Linux and the Windows build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tbacq {

struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int bit_depth = 8;  // 8 or 16
  int channels = 1;   // 1 gray, 3 RGB
  // Rows packed, first row first; 16-bit samples in PNG byte order (big-endian).
  std::vector<uint8_t> samples;
};

enum class PngCompression {
  kDeflate,  // zlib when available, else stored
  kStored,   // always stored blocks
};

// How kDeflate makes the pixel stream. The default is the one that measures
// best for live frames (bench/ViewBench.cpp): zlib's fastest level with
// run-length matching only, after the row filters.
struct PngDeflateSetting {
  int level = 1;                // zlib's 1 (fastest) to 9
  bool run_length_only = true;  // zlib's run-length strategy, else its full match search
  bool row_filters = true;      // a filter chosen per row, else none
};

// True when kDeflate really compresses in this build.
bool PngDeflateAvailable();

// The complete PNG file. Throws std::invalid_argument for an empty image, an
// unsupported depth or channel count, or a sample buffer of the wrong size.
std::vector<uint8_t> EncodePng(const PngImage &image, PngCompression compression = PngCompression::kDeflate,
                               const PngDeflateSetting &setting = {});

// Checksums of the PNG and zlib formats (exposed for the tests).
uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t *data, size_t size, uint32_t adler = 1);

// A zlib stream of stored deflate blocks holding `data`.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t> &data);

}  // namespace tbacq
