#include "PngDecode.h"

#include <cstring>
#include <fstream>
#include <iterator>

#if defined(TBTEST_HAVE_LIBPNG)
#include <png.h>
#endif

namespace tooltest {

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
  if (reader->at + length > reader->data->size()) png_error(png, "read past the end of the data");
  std::memcpy(out, reader->data->data() + reader->at, length);
  reader->at += length;
}
void OnError(png_structp png, png_const_charp message) {
  *static_cast<std::string *>(png_get_error_ptr(png)) = message;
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
  for (uint32_t y = 0; y < out->height; ++y) rows[y] = out->samples.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
#else
  (void)data;
  (void)out;
  *error = "libpng is not available in this build";
  return false;
#endif
}

bool DecodePngFile(const std::string &path, DecodedPng *out, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(data, out, error);
}

}  // namespace tooltest
