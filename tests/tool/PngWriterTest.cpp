// The tool's PNG encoder, checked by decoding its files with libpng.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <stdexcept>

#include "PngDecode.h"
#include "tbacq/FrameFiles.h"
#include "tbacq/PngWriter.h"
#include "tbacq/ToolError.h"

namespace tbacq {
// Compression as a word in the names ctest shows.
void PrintTo(PngCompression compression, std::ostream *os) {
  *os << (compression == PngCompression::kDeflate ? "deflate" : "stored");
}
}  // namespace tbacq

namespace {

using tbacq::PngCompression;
using tbacq::PngImage;

// Builds an image whose bytes depend only on its shape, because the generator is seeded from the
// dimensions and format; a failing case therefore repeats exactly. Smooth images rise by one about
// every 7 bytes with a jitter of 0 to 2, so byte 700 has a value from 100 to 102; the others are
// noise.
PngImage RandomImage(uint32_t width, uint32_t height, int bit_depth, int channels, bool smooth) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.bit_depth = bit_depth;
  image.channels = channels;
  image.samples.resize(size_t{width} * height * static_cast<size_t>(channels) * static_cast<size_t>(bit_depth / 8));
  std::mt19937 random(width * 31 + height * 7 + static_cast<uint32_t>(bit_depth + channels));
  for (size_t i = 0; i < image.samples.size(); ++i)
    image.samples[i] = smooth ? static_cast<uint8_t>(i / 7 + (random() % 3)) : static_cast<uint8_t>(random());
  return image;
}

struct PngCase {
  uint32_t width, height;
  int bit_depth, channels;
  bool smooth;
};

// ctest shows each case by its shape, not by its bytes.
void PrintTo(const PngCase &c, std::ostream *os) {
  *os << c.width << "x" << c.height << "_" << c.bit_depth << "bit_" << c.channels << "ch"
      << (c.smooth ? "_smooth" : "");
}

// Every shape is combined with both compressions, so the six shapes below give twelve cases.
class ToolPngRoundTrip : public ::testing::TestWithParam<std::tuple<PngCase, PngCompression>> {};

TEST_P(ToolPngRoundTrip, LibpngReadsBackTheSamePixels) {
  const auto [c, compression] = GetParam();
  // Only the deflate cases can be skipped; stored files are readable by either decoder.
  if (compression == PngCompression::kDeflate && !tooltest::CanDecodeToolPngs())
    GTEST_SKIP() << "no PNG reader for compressed files in this build";
  const PngImage image = RandomImage(c.width, c.height, c.bit_depth, c.channels, c.smooth);
  const std::vector<uint8_t> png = tbacq::EncodePng(image, compression);
  tooltest::DecodedPng decoded;
  std::string error;
  // An assertion that stops the test, because the fields compared below mean nothing after a
  // failed decode.
  ASSERT_TRUE(tooltest::DecodePng(png, &decoded, &error)) << error;
  EXPECT_EQ(decoded.width, c.width);
  EXPECT_EQ(decoded.height, c.height);
  EXPECT_EQ(decoded.bit_depth, c.bit_depth);
  EXPECT_EQ(decoded.color_type, c.channels == 3 ? 2 : 0);
  // Samples are compared as raw bytes, so for 16 bits the byte order has to survive the round trip
  // as well.
  EXPECT_TRUE(decoded.samples == image.samples);
}

// Sizes chosen around the format's limits: one pixel, rows of odd length, a
// stream longer than one stored block (65535 bytes) and longer than one IDAT
// chunk (1 MiB).
INSTANTIATE_TEST_SUITE_P(
    Shapes, ToolPngRoundTrip,
    ::testing::Combine(::testing::Values(PngCase{1, 1, 8, 1, false}, PngCase{3, 2, 8, 3, false},
                                         PngCase{17, 5, 16, 1, false}, PngCase{300, 300, 8, 1, true},
                                         PngCase{640, 600, 8, 3, true}, PngCase{257, 129, 16, 1, true}),
                       ::testing::Values(PngCompression::kDeflate, PngCompression::kStored)));

TEST(ToolPngWriter, StoredFilesPassAnIndependentReaderThatChecksEveryChecksum) {
  const PngImage image = RandomImage(301, 233, 8, 3, false);  // several stored blocks and IDAT chunks
  // Not const, because a byte of the encoded file is changed further down.
  std::vector<uint8_t> png = tbacq::EncodePng(image, PngCompression::kStored);
  tooltest::DecodedPng decoded;
  std::string error;
  ASSERT_TRUE(tooltest::DecodeStoredPngForTest(png, &decoded, &error)) << error;
  EXPECT_TRUE(decoded.samples == image.samples);
  // One flipped bit anywhere in the pixel data is caught.
  png[png.size() / 2] ^= 0x10;
  EXPECT_FALSE(tooltest::DecodeStoredPngForTest(png, &decoded, &error));
  // The chunk CRC is verified before the zlib stream is opened, so the damage shows up as a CRC
  // error and not as a wrong Adler-32.
  EXPECT_NE(error.find("bad CRC"), std::string::npos) << error;
}

TEST(ToolPngWriter, StoredStreamIsValidZlibWithBlocksOfAtMost65535Bytes) {
  std::vector<uint8_t> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  const std::vector<uint8_t> stream = tbacq::ZlibStored(data);
  // Guards the indexing below: two header bytes and four checksum bytes are the least a stream can
  // have.
  ASSERT_GE(stream.size(), 6u);
  EXPECT_EQ(((stream[0] << 8) | stream[1]) % 31, 0);  // zlib header check bits
  // 200000 bytes: three full blocks and one of 3395 bytes, 5 bytes of head each.
  EXPECT_EQ(stream.size(), 2 + 4 * 5 + data.size() + 4);
  // Walks the blocks from just behind the zlib header, using each length to find the next head,
  // until a block has its last bit set. It ends at 2 + 4 * 5 + 200000 = 200022, where the checksum
  // starts.
  size_t at = 2, blocks = 0;
  bool last = false;
  while (!last) {
    last = stream[at] & 1;
    const size_t length = stream[at + 1] | (stream[at + 2] << 8);
    const size_t inverse = stream[at + 3] | (stream[at + 4] << 8);
    EXPECT_EQ(length ^ 0xFFFF, inverse);
    EXPECT_LE(length, 65535u);
    at += 5 + length;
    ++blocks;
  }
  EXPECT_EQ(blocks, 4u);
  const uint32_t adler = tbacq::Adler32(data.data(), data.size());
  // The checksum is stored big-endian, so its highest byte comes first and its lowest byte fourth.
  EXPECT_EQ(stream[at], adler >> 24);
  EXPECT_EQ(stream[at + 3], adler & 0xFF);
}

TEST(ToolPngWriter, ChecksumsMatchTheirPublishedCheckValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(tbacq::Crc32(reinterpret_cast<const uint8_t *>(digits.data()), digits.size()), 0xCBF43926u);
  const std::string word = "Wikipedia";
  EXPECT_EQ(tbacq::Adler32(reinterpret_cast<const uint8_t *>(word.data()), word.size()), 0x11E60398u);
  // Long input: the running sums are reduced often enough not to overflow.
  std::vector<uint8_t> ones(1 << 20, 0xFF);
  // The reference sums are reduced after every byte, so they stay far below 32 bits. Without any
  // reduction, b would overflow after fewer than 6000 bytes of 0xFF.
  uint32_t a = 1, b = 0;
  for (uint8_t v : ones) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(tbacq::Adler32(ones.data(), ones.size()), (b << 16) | a);
}

// Each case starts from a valid image and spoils one property, so the exception can be traced to
// that property.
TEST(ToolPngWriter, RefusesImagesItCannotWrite) {
  PngImage empty = RandomImage(4, 4, 8, 1, false);
  empty.width = 0;
  // The buffer is emptied too, so that it agrees with the zero width and only the empty size is
  // left to object to.
  empty.samples.clear();
  EXPECT_THROW(tbacq::EncodePng(empty), std::invalid_argument);
  PngImage depth = RandomImage(4, 4, 8, 1, false);
  depth.bit_depth = 4;
  EXPECT_THROW(tbacq::EncodePng(depth), std::invalid_argument);
  PngImage channels = RandomImage(4, 4, 8, 1, false);
  channels.channels = 2;
  EXPECT_THROW(tbacq::EncodePng(channels), std::invalid_argument);
  PngImage short_buffer = RandomImage(4, 4, 8, 3, false);
  // Leaves 47 of the 48 bytes that 4 x 4 RGB pixels need.
  short_buffer.samples.pop_back();
  EXPECT_THROW(tbacq::EncodePng(short_buffer), std::invalid_argument);
}

// Builds one host image plane. The byte count is not compared with the size, which lets the
// refusal test below make planes with too few pixels.
halcon::Image Plane(int32_t kind, int32_t width, int32_t height, std::vector<uint8_t> bytes) {
  halcon::Image image;
  image.kind = kind;
  image.width = width;
  image.height = height;
  // The bit count follows from the kind, so a caller cannot make the two disagree.
  image.num_bits = kind == UINT2_IMAGE ? 16 : 8;
  image.bytes = std::move(bytes);
  return image;
}

TEST(ToolFrameToPng, MergesPlanesAndOrdersSixteenBitSamplesForPng) {
  // Three planes become R G B triples, pixel by pixel.
  const PngImage rgb = tbacq::FrameToPng(
      {Plane(BYTE_IMAGE, 2, 1, {1, 2}), Plane(BYTE_IMAGE, 2, 1, {3, 4}), Plane(BYTE_IMAGE, 2, 1, {5, 6})});
  EXPECT_EQ(rgb.channels, 3);
  EXPECT_EQ(rgb.samples, (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
  // Host 16-bit pixels are little-endian; PNG samples big-endian.
  const PngImage gray16 = tbacq::FrameToPng({Plane(UINT2_IMAGE, 2, 1, {0x34, 0x12, 0xFF, 0x0F})});
  EXPECT_EQ(gray16.bit_depth, 16);
  // The first pixel is 0x1234, held by the host as 34 12, and the second is 0x0FFF, held as FF 0F;
  // each pair is swapped.
  EXPECT_EQ(gray16.samples, (std::vector<uint8_t>{0x12, 0x34, 0x0F, 0xFF}));
  const PngImage gray8 = tbacq::FrameToPng({Plane(BYTE_IMAGE, 1, 2, {7, 254})});
  EXPECT_EQ(gray8.channels, 1);
  // Single bytes have no order to change, so an 8-bit plane comes through as it is.
  EXPECT_EQ(gray8.samples, (std::vector<uint8_t>{7, 254}));
}

TEST(ToolFrameToPng, RefusesImageSetsThatAreNotAFrame) {
  EXPECT_THROW(tbacq::FrameToPng({}), tbacq::ToolError);
  EXPECT_THROW(tbacq::FrameToPng({Plane(BYTE_IMAGE, 0, 0, {})}), tbacq::ToolError);
  // Two planes are neither gray nor RGB.
  EXPECT_THROW(tbacq::FrameToPng({Plane(BYTE_IMAGE, 2, 1, {1, 2}), Plane(BYTE_IMAGE, 2, 1, {3, 4})}), tbacq::ToolError);
  // All three planes hold two bytes, but the middle one is 1 x 2 instead of 2 x 1, so comparing
  // buffer sizes alone would not reveal the mismatch.
  EXPECT_THROW(tbacq::FrameToPng(
                   {Plane(BYTE_IMAGE, 2, 1, {1, 2}), Plane(BYTE_IMAGE, 1, 2, {3, 4}), Plane(BYTE_IMAGE, 2, 1, {5, 6})}),
               tbacq::ToolError);
  EXPECT_THROW(tbacq::FrameToPng({Plane(BYTE_IMAGE, 2, 2, {1, 2})}), tbacq::ToolError);  // short pixel buffer
}

}  // namespace
