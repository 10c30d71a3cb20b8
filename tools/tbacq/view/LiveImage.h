// The live path's image: a frame (or a region of it) reduced in the server to
// the size the page displays, as 8-bit values, in a form the page draws at
// once. The full frame stays with the view for 1:1 zoom, pixel values and
// snapshots; the page asks for a region at 1:1 instead of the whole frame.
//
// Size rule: the region keeps its aspect ratio and is never enlarged; it is
// reduced until it fits the box the page gives (its displayed size in device
// pixels). Reduction is an area average: every output pixel is the mean of
// the source area it covers, each source pixel weighted by the part of it
// that lies inside, rounded to nearest (halves up). At an integer factor k
// that is exactly the rounded mean of k x k source pixels; at 1:1 the values
// are copied. A 16-bit frame with B significant bits is shown as
// round(mean x 255 / (2^B - 1)), so a 12-bit 4095 is white.
//
// Encoding ("TBLF", see EncodeLiveImage): a 16-byte header, then the 8-bit
// samples, rows top-down: RGBA for colour (what a canvas's ImageData holds,
// so the page copies it in one step) and one byte a pixel for gray.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tbacq/PngWriter.h"

namespace tbacq {

struct ImageRegion {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct ImageSize {
  uint32_t width = 0, height = 0;
};

// The largest size of the box's shape-preserving fit, at most the region's
// own size; each side at least 1. A box side of 0 means "no limit".
ImageSize DisplaySize(ImageSize region, ImageSize box);

// The part of `wanted` that lies in a frame of `width` x `height`; the whole
// frame when nothing of it does (or when `wanted` is empty): a page asks for
// a region of the frame it saw last, and the next frame may be smaller
// (a rotation, a change of resolution).
ImageRegion ClipRegion(const ImageRegion &wanted, uint32_t width, uint32_t height);

struct LiveImage {
  uint32_t width = 0, height = 0;
  int channels = 1;              // 1 gray, 4 RGBA (colour, alpha 255)
  std::vector<uint8_t> samples;  // rows packed, top-down
};

// The region of `frame` (8- or 16-bit, 1 or 3 channels, as PngImage holds it;
// 16-bit samples with `bits` significant bits) reduced to `size`. Throws
// std::invalid_argument for a region outside the frame, an empty one, a size
// larger than the region or zero, or a frame of another layout.
LiveImage ReduceFrame(const PngImage &frame, int bits, const ImageRegion &region, ImageSize size);

// Magic, little-endian width and height, channels, bits per sample (8), two
// zero bytes; then width x height x channels bytes.
constexpr size_t kLiveImageHeaderSize = 16;
constexpr char kLiveImageMagic[4] = {'T', 'B', 'L', 'F'};
std::vector<uint8_t> EncodeLiveImage(const LiveImage &image);

// EncodeLiveImage(ReduceFrame(...)), reduced into the encoded buffer itself:
// the live path makes each image once, without a copy of its samples.
std::vector<uint8_t> ReduceAndEncode(const PngImage &frame, int bits, const ImageRegion &region, ImageSize size);

}  // namespace tbacq
