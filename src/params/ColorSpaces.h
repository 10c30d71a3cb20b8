// Bits per channel and colour spaces: the depths a handle may have and what
// each colour space asks of the camera. The open entry, the set entry, the get
// entry, the catalogue and the information entry all take them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tbcamsdk/TbSdkTypes.h"
#include "text/AsciiCase.h"

namespace tb::params {

// The bits per channel the catalogue's value list and the information entry
// offer; a gray handle is opened with one of them.
inline constexpr int64_t kOfferedBitsPerChannel[] = {8, 10, 12};
// The bits per channel the set entry accepts: two depths more than are
// offered. The two lists are separate answers of the interface: neither is
// derived from the other.
inline constexpr int64_t kSettableBitsPerChannel[] = {8, 10, 12, 14, 16};

// Colour is delivered with this many bits per channel only.
constexpr int32_t kColourBitsPerChannel = 8;
// Up to this depth a gray frame is delivered as 8-bit values, above it as
// 16-bit values, since the grab then copies two bytes per pixel into 16-bit
// host images.
constexpr int32_t kMaxByteBitsPerChannel = 8;

constexpr uint32_t BitsMask(int64_t bits) {
  return 1u << bits;
}

template <size_t N>
constexpr uint32_t BitsMask(const int64_t (&list)[N]) {
  uint32_t mask = 0;
  for (const int64_t bits : list) mask |= BitsMask(bits);
  return mask;
}

// What a colour space asks of the camera and what the SDK is asked to deliver.
struct ColorSpaceRule {
  const char *name;        // the colour space text, as the handle reports it
  uint32_t accepted_bits;  // bit n set: n bits per channel accepted at open
  int32_t channels;        // host images per frame
  uint32_t format_8bit;    // output format up to kMaxByteBitsPerChannel
  uint32_t format_deep;    // output format above it
};

// The colour spaces a camera can be opened with, compared ignoring case.
inline constexpr ColorSpaceRule kColorSpaceRules[] = {
    {"Gray", BitsMask(kOfferedBitsPerChannel), 1, kTbPixelMono8, kTbPixelMono16},
    {"RAW", BitsMask(kOfferedBitsPerChannel), 1, kTbPixelMono8, kTbPixelMono16},
    {"BGR24", BitsMask(kColourBitsPerChannel), 3, kTbPixelBgr8, kTbPixelBgr8},
};
inline constexpr const ColorSpaceRule &kGrayRule = kColorSpaceRules[0];
inline constexpr const ColorSpaceRule &kBgr24Rule = kColorSpaceRules[2];

// The colour spaces the catalogue's value list and the information entry
// offer, and the ones the set entry switches between.
inline constexpr const char *kColorSpaceValues[] = {kBgr24Rule.name, kGrayRule.name};

// The rule of a colour space named ignoring case; null when there is none.
inline const ColorSpaceRule *FindColorSpaceRule(std::string_view name) {
  for (const ColorSpaceRule &rule : kColorSpaceRules)
    if (tb::text::EqualsNoCase(name, rule.name)) return &rule;
  return nullptr;
}

constexpr bool AcceptsBits(const ColorSpaceRule &rule, int32_t bits) {
  return bits >= 0 && bits < 32 && (rule.accepted_bits & BitsMask(bits)) != 0;
}

// Whether a handle delivering `channels` host images per frame may be given
// `bits` per channel by the set entry: gray takes any settable depth, colour
// none deeper than its one.
constexpr bool ChannelsTakeBits(int32_t channels, int64_t bits) {
  return channels == kGrayRule.channels || bits <= kColourBitsPerChannel;
}

// The output format the SDK is asked to deliver for a colour space and depth.
constexpr uint32_t OutputFormat(const ColorSpaceRule &rule, int32_t bits_per_channel) {
  return bits_per_channel > kMaxByteBitsPerChannel ? rule.format_deep : rule.format_8bit;
}

// --- the way back: what a handle's channel count delivers

// The host record may ask for 4 channels, as another name for colour: the
// frame is delivered as 3 planes.
constexpr int32_t kChannelsAsColour = 4;

// Host images a grab delivers for the host record's channel count.
constexpr int32_t DeliveredChannels(int32_t channels) {
  return channels == kChannelsAsColour ? kBgr24Rule.channels : channels;
}

// The colour space a channel count reports; "" for a count no colour space has.
constexpr const char *ColorSpaceOfChannels(int32_t channels) {
  const int32_t delivered = DeliveredChannels(channels);
  if (delivered == kGrayRule.channels) return kGrayRule.name;
  if (delivered == kBgr24Rule.channels) return kBgr24Rule.name;
  return "";
}

// Bytes per pixel of the processed frame a handle reads back: 24-bit BGR for
// anything but one channel, 16-bit gray above kMaxByteBitsPerChannel, else
// 8-bit gray.
constexpr size_t ProcessedBytesPerPixel(int32_t channels, int32_t bits_per_channel) {
  if (channels != kGrayRule.channels) return 3;
  return bits_per_channel > kMaxByteBitsPerChannel ? 2 : 1;
}

}  // namespace tb::params
