/*
 * Turns PNG bytes into a size, a format and unfiltered samples by one of two routes. DecodePng
 * uses libpng where the build has it and otherwise DecodeStoredPng, which walks the chunks, joins
 * the IDAT bodies, unpacks the stored blocks and undoes the row filters. Both routes report
 * failure as false with a text in *error, and *out may then be partly filled. The file reader only
 * loads the bytes and passes them to DecodePng.
 */
#include "PngDecode.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tbacq/PngWriter.h"

#if defined(TBTEST_HAVE_LIBPNG)
#include <png.h>
#endif

namespace tooltest {

namespace {

// A reader of its own for PNG files whose zlib stream uses stored blocks only
// (what the encoder writes where it has no zlib, as in the Windows build), so
// that those files are checked where libpng is missing. Checksums are computed
// here bit by bit, independently of the encoder's tables.
uint32_t BitwiseCrc(const uint8_t *data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Big-endian read of four bytes, which the caller must know to be there: 0, 0, 1, 2 gives 258.
uint32_t Be32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int PaethPredict(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to left, then up, then corner, and encoder and decoder must agree on this order. With
  // a=10, b=20, c=12, p is 18 and the distances are 8, 2 and 6, so b is chosen.
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

bool DecodeStoredPng(const std::vector<uint8_t> &data, DecodedPng *out, std::string *error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) return *error = "no PNG signature", false;
  std::vector<uint8_t> stream;
  bool header = false, end = false;
  for (size_t at = 8; !end;) {
    // A chunk has 12 bytes besides its data: length, type and CRC, four each. Both size checks
    // come before the reads that rely on them.
    if (at + 12 > data.size()) return *error = "truncated chunk", false;
    const uint32_t length = Be32(&data[at]);
    if (at + 12 + length > data.size()) return *error = "truncated chunk data", false;
    const std::string type(reinterpret_cast<const char *>(&data[at + 4]), 4);
    const uint8_t *body = &data[at + 8];
    // The CRC covers the type and the data but not the length field, hence length + 4 bytes
    // starting at the type.
    if (BitwiseCrc(&data[at + 4], length + 4) != Be32(body + length)) return *error = "bad CRC in " + type, false;
    if (type == "IHDR") {
      if (length != 13) return *error = "bad IHDR", false;
      out->width = Be32(body);
      out->height = Be32(body + 4);
      out->bit_depth = body[8];
      out->color_type = body[9];
      if (body[10] || body[11] || body[12]) return *error = "unexpected IHDR methods", false;
      header = true;
    } else if (type == "IDAT") {
      // The zlib stream may be split over several IDAT chunks at any byte, so it is parsed only
      // once all are joined. Chunks of other types are skipped after their CRC check.
      stream.insert(stream.end(), body, body + length);
    } else if (type == "IEND") {
      end = true;
    }
    at += 12 + length;
  }
  if (!header) return *error = "no IHDR", false;
  // Six bytes are the two of the header plus the four of the checksum. The header read as a
  // big-endian number must divide by 31, as 0x7801 = 31 * 991 does, and a low nibble of 8 means
  // deflate.
  if (stream.size() < 6 || ((stream[0] << 8) | stream[1]) % 31 != 0 || (stream[0] & 0x0F) != 8)
    return *error = "bad zlib header", false;
  std::vector<uint8_t> lines;
  size_t at = 2;
  for (bool last = false; !last;) {
    if (at + 5 > stream.size()) return *error = "truncated deflate block", false;
    last = stream[at] & 1;
    // Bit 0 marks the last block and the next two bits give its type, where 0 is stored.
    if ((stream[at] >> 1) & 3) return *error = "compressed deflate block (needs libpng)", false;
    const size_t length = stream[at + 1] | (stream[at + 2] << 8);
    const size_t inverse = static_cast<size_t>(stream[at + 3]) | (static_cast<size_t>(stream[at + 4]) << 8);
    // The length is little-endian and followed by its complement: 3395 is 0x0D43, so the second
    // field must be 0xF2BC.
    if ((length ^ 0xFFFFu) != inverse) return *error = "bad stored length", false;
    if (at + 5 + length > stream.size()) return *error = "truncated stored block", false;
    lines.insert(lines.end(), stream.begin() + static_cast<std::ptrdiff_t>(at + 5),
                 stream.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
    at += 5 + length;
  }
  // Exactly the four checksum bytes must remain after the last block.
  if (at + 4 != stream.size()) return *error = "bad zlib trailer", false;
  uint32_t a = 1, b = 0;
  for (uint8_t v : lines) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  if (((b << 16) | a) != Be32(&stream[at])) return *error = "bad Adler-32", false;

  const size_t channels = out->color_type == 2 ? 3 : 1;
  const size_t bpp = channels * static_cast<size_t>(out->bit_depth / 8);
  const size_t row_bytes = bpp * out->width;
  // Each row is preceded by one filter byte. A 3 x 2 RGB image with 8 bits has rows of 9 bytes, so
  // 20 bytes are expected.
  if (lines.size() != (row_bytes + 1) * out->height) return *error = "image data of the wrong size", false;
  out->samples.assign(row_bytes * out->height, 0);
  for (size_t y = 0; y < out->height; ++y) {
    const uint8_t filter = lines[y * (row_bytes + 1)];
    const uint8_t *in = &lines[y * (row_bytes + 1) + 1];
    uint8_t *row = &out->samples[y * row_bytes];
    const uint8_t *prior = y ? row - row_bytes : nullptr;
    for (size_t i = 0; i < row_bytes; ++i) {
      // Neighbours are taken from the already decoded output, one whole pixel back or one row up,
      // and count as 0 outside the image.
      const int left = i >= bpp ? row[i - bpp] : 0, up = prior ? prior[i] : 0,
                corner = (prior && i >= bpp) ? prior[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          predicted = left;
          break;
        case 2:
          predicted = up;
          break;
        case 3:
          predicted = (left + up) / 2;
          break;
        case 4:
          predicted = PaethPredict(left, up, corner);
          break;
        default:
          return *error = "bad filter type", false;
      }
      // The sum wraps modulo 256, as the filters require: 250 with a prediction of 10 gives 4.
      row[i] = static_cast<uint8_t>(in[i] + predicted);
    }
  }
  return true;
}

}  // namespace

bool CanDecodeToolPngs() {
  // Without libpng only stored streams can be read, which is enough when the encoder has no
  // deflate either.
  return HaveLibpng() || !tbacq::PngDeflateAvailable();
}

bool HaveLibpng() {
#if defined(TBTEST_HAVE_LIBPNG)
  return true;
#else
  return false;
#endif
}

#if defined(TBTEST_HAVE_LIBPNG)
namespace {
struct Reader {
  const std::vector<uint8_t> *data;
  size_t at;
};
void ReadData(png_structp png, png_bytep out, png_size_t length) {
  auto *reader = static_cast<Reader *>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never runs past the data.
  if (reader->at + length > reader->data->size()) png_error(png, "read past the end of the data");
  std::memcpy(out, reader->data->data() + reader->at, length);
  reader->at += length;
}
void OnError(png_structp png, png_const_charp message) {
  *static_cast<std::string *>(png_get_error_ptr(png)) = message;
  // libpng does not allow an error handler to return; the jump lands at the setjmp in DecodePng,
  // after the message has been saved.
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}
}  // namespace
#endif

bool DecodePng(const std::vector<uint8_t> &data, DecodedPng *out, std::string *error) {
#if defined(TBTEST_HAVE_LIBPNG)
  std::string message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
  png_infop info = png_create_info_struct(png);
  Reader reader{&data, 0};
  std::vector<png_bytep> rows;
  // Reached first with 0, and again with 1 after an error. The string, the reader and the row
  // vector are constructed above it, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = "libpng: " + message;
    return false;
  }
  png_set_read_fn(png, &reader, ReadData);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->bit_depth = png_get_bit_depth(png, info);
  out->color_type = png_get_color_type(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  out->samples.assign(row_bytes * out->height, 0);
  rows.resize(out->height);
  // The row pointers lead into one packed buffer, so libpng writes the samples straight to their
  // final place.
  for (uint32_t y = 0; y < out->height; ++y) rows[y] = out->samples.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
#else
  return DecodeStoredPng(data, out, error);
#endif
}

bool DecodeStoredPngForTest(const std::vector<uint8_t> &png, DecodedPng *out, std::string *error) {
  return DecodeStoredPng(png, out, error);
}

bool DecodePngFile(const std::string &path, DecodedPng *out, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives an empty vector, which the decoder then rejects.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(data, out, error);
}

}  // namespace tooltest
