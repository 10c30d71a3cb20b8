// The host records at HALCON's offsets, checked from the other side: each
// field's value is placed into a zeroed byte buffer at its published offset
// and read back through the declarations every program here compiles against.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "halcon/HalconTypes.h"

namespace {

// One field: where HALCON keeps it, how wide it is, and how the declaration reads it.
template <typename Record>
struct Field {
  // Shown in the failure message, so a broken layout is reported by field.
  const char *name;
  // Counted in bytes from the start of the whole record, also for fields inside a nested block.
  size_t offset;
  // At most 8, since a value has to fit in a uint64_t. Longer text fields are probed through their
  // first 8 bytes.
  size_t size;
  // Returns the raw bits widened to 64, so integers, floats, flags and pointers can all be
  // compared the same way.
  std::function<uint64_t(const Record &)> read;
};

template <typename T>
uint64_t Bits(const T &value) {
  // Starts from zero because a narrow type fills only the low bytes on a little-endian machine. A
  // float is copied bit for bit, not converted, so its pattern survives. T must not be wider than
  // 8 bytes.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

// The first eight bytes of a text field.
uint64_t TextBits(const char *text) {
  uint64_t bits = 0;
  // Reads a fixed 8 bytes and looks for no terminator, so the field must be at least that long.
  std::memcpy(&bits, text, sizeof bits);
  return bits;
}

// The byte of a one-byte boolean, as stored.
uint64_t FlagBits(const bool &flag) {
  // The test stores 0x11 in the flag, which is neither true nor false. Copying the byte from the
  // reference avoids loading it as a bool, which could not give 0x11 back.
  uint8_t byte = 0;
  std::memcpy(&byte, &flag, 1);
  return byte;
}

// A value whose bytes differ from each other and from zero, `size` bytes wide.
uint64_t Distinct(size_t size) {
  uint64_t value = 0;
  // Byte i becomes 0x11 * (i + 1): size 1 gives 0x11, size 4 gives 0x44332211 and size 8 gives
  // 0x8877665544332211. Sizes above 8 are not allowed, because the shift would leave the 64-bit
  // range.
  for (size_t i = 0; i < size; ++i) value |= uint64_t(0x11 * (i + 1)) << (8 * i);
  return value;
}

template <typename Record>
void CheckFields(size_t record_bytes, const std::vector<Field<Record>> &fields) {
  // Checked first and fatal: the buffer is sized from record_bytes, so reading it as a larger
  // Record would run past the intended area. It also catches wrong padding at the end, which no
  // field entry covers.
  ASSERT_EQ(sizeof(Record), record_bytes);
  for (const Field<Record> &field : fields) {
    SCOPED_TRACE(field.name);
    // Guards the copy below against a mistyped table entry.
    ASSERT_LE(field.offset + field.size, record_bytes);
    // A fresh zeroed buffer for each field, so nothing written for one field can satisfy another.
    // The spare alignof(Record) bytes leave room to move the start up to an aligned address.
    std::vector<unsigned char> bytes(record_bytes + alignof(Record), 0);
    const size_t misalignment = reinterpret_cast<uintptr_t>(bytes.data()) % alignof(Record);
    // With an alignment of 8 and a start 3 bytes past a boundary, base moves on by 5. Viewing the
    // bytes as a Record needs this alignment.
    unsigned char *base = bytes.data() + (misalignment == 0 ? 0 : alignof(Record) - misalignment);
    const uint64_t value = Distinct(field.size);
    std::memcpy(base + field.offset, &value, field.size);
    // A field declared at the wrong place reads zeros or shifted bytes. If a 4-byte field were
    // declared one byte too early, it would read 0x33221100 instead of 0x44332211.
    EXPECT_EQ(field.read(*reinterpret_cast<const Record *>(base)), value);
  }
}

// Fields of the open parameter block at `base` inside a record.
template <typename Record>
std::vector<Field<Record>> OpenBlock(size_t base, const AcqOpenParams &(*block)(const Record &)) {
  // Describes the block once for both records that contain it, with base moving every offset:
  // image width lies at 8 + 8 = 16 in the instance and at 3224 + 8 = 3232 in the class. The block
  // pointer is captured by value, so the readers stay usable after this function returns. Text
  // fields have no alignment, which is why camera type starts at 1061, right behind the one-byte
  // flag.
  return {
      {"horizontal resolution", base + 0, 4, [block](const Record &r) { return Bits(block(r).horizontal_resolution); }},
      {"vertical resolution", base + 4, 4, [block](const Record &r) { return Bits(block(r).vertical_resolution); }},
      {"image width", base + 8, 4, [block](const Record &r) { return Bits(block(r).image_width); }},
      {"image height", base + 12, 4, [block](const Record &r) { return Bits(block(r).image_height); }},
      {"start row", base + 16, 4, [block](const Record &r) { return Bits(block(r).start_row); }},
      {"start column", base + 20, 4, [block](const Record &r) { return Bits(block(r).start_col); }},
      {"field", base + 24, 4, [block](const Record &r) { return Bits(block(r).field); }},
      {"bits per channel", base + 28, 4, [block](const Record &r) { return Bits(block(r).bits_per_channel); }},
      {"color space", base + 32, 8, [block](const Record &r) { return TextBits(block(r).color_space); }},
      {"gain", base + 1056, 4, [block](const Record &r) { return Bits(block(r).gain); }},
      {"external trigger", base + 1060, 1, [block](const Record &r) { return FlagBits(block(r).external_trigger); }},
      {"camera type", base + 1061, 8, [block](const Record &r) { return TextBits(block(r).camera_type); }},
      {"device", base + 2085, 8, [block](const Record &r) { return TextBits(block(r).device); }},
      {"port", base + 3112, 4, [block](const Record &r) { return Bits(block(r).port); }},
      {"line in", base + 3116, 4, [block](const Record &r) { return Bits(block(r).line_in); }},
  };
}

template <typename T>
uint64_t PointerBits(T *pointer) {
  // Converts the address and never follows it, since the pattern in the buffer points at nothing.
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

template <typename Fn>
uint64_t FunctionBits(Fn function) {
  uint64_t bits = 0;
  // Keeps the copy within the 8 bytes of bits and fails the build on a platform with another
  // pointer size, where these offsets would not hold either.
  static_assert(sizeof function == 8, "function pointers are 8 bytes");
  // Copies the representation, which works for any function type without calling or casting it.
  std::memcpy(&bits, &function, sizeof function);
  return bits;
}

TEST(HostLayout, ParameterRecord) {
  // The type ends at byte 12, so the total of 16 also fixes 4 bytes of padding, which matters when
  // values are passed as an array.
  CheckFields<Hcpar>(16, {
                             {"value", 0, 8, [](const Hcpar &p) { return Bits(p.par.l); }},
                             {"type", 8, 4, [](const Hcpar &p) { return Bits(p.type); }},
                         });
}

TEST(HostLayout, InstanceRecord) {
  // The entries skip the padding. The generic count ends at 3140 but the next field starts at
  // 3144, and the one-byte flag at 3164 is followed by a pointer at 3168. The open block is added
  // below.
  std::vector<Field<AcqInstance>> fields = {
      {"class record", 0, 8, [](const AcqInstance &i) { return PointerBits(i.fgclass); }},
      {"generic list", 3128, 8, [](const AcqInstance &i) { return PointerBits(i.generic); }},
      {"generic count", 3136, 4, [](const AcqInstance &i) { return Bits(i.num_generic); }},
      {"field after the generic count", 3144, 8, [](const AcqInstance &i) { return Bits(i.after_generic); }},
      {"delivered width", 3152, 4, [](const AcqInstance &i) { return Bits(i.delivered_width); }},
      {"delivered height", 3156, 4, [](const AcqInstance &i) { return Bits(i.delivered_height); }},
      {"channel count", 3160, 4, [](const AcqInstance &i) { return Bits(i.num_channels); }},
      {"asynchronous-grab flag", 3164, 1, [](const AcqInstance &i) { return FlagBits(i.async_grab); }},
      {"host image", 3168, 8, [](const AcqInstance &i) { return PointerBits(i.host_image); }},
      {"currInst", 3176, 8, [](const AcqInstance &i) { return PointerBits(i.currInst); }},
      {"own-allocation flag", 3184, 1, [](const AcqInstance &i) { return FlagBits(i.host_own_alloc); }},
      {"release function", 3192, 8, [](const AcqInstance &i) { return FunctionBits(i.host_release); }},
  };
  // The return type is spelled out because a lambda would otherwise return a copy of the block and
  // not convert to the function pointer that OpenBlock takes. The block fills 3120 bytes from 8,
  // ending at 3128 where the generic list begins.
  for (auto &f : OpenBlock<AcqInstance>(8, [](const AcqInstance &i) -> const AcqOpenParams & { return i.open; }))
    fields.push_back(f);
  CheckFields<AcqInstance>(3200, fields);
}

TEST(HostLayout, ClassRecord) {
  // Testing the first and last cell fixes the whole table: 1056 + 256 * 8 = 3104, where the entry
  // pointers start. The 15 entries of 8 bytes then end at 3224, the start of the defaults block.
  // The 20 reserved words are pinned the same way, from 6360 to the record's end at 6520.
  std::vector<Field<AcqClass>> fields = {
      {"name", 0, 8, [](const AcqClass &c) { return TextBits(c.name); }},
      {"library handle", 1024, 8, [](const AcqClass &c) { return PointerBits(c.library_handle); }},
      {"interface version", 1032, 4, [](const AcqClass &c) { return Bits(c.interface_version); }},
      {"interface flags", 1036, 4, [](const AcqClass &c) { return Bits(c.interface_flags); }},
      {"interface available", 1040, 1, [](const AcqClass &c) { return FlagBits(c.interface_available); }},
      {"current instances", 1044, 4, [](const AcqClass &c) { return Bits(c.current_instances); }},
      {"instance slots", 1048, 4, [](const AcqClass &c) { return Bits(c.num_instances); }},
      {"first instance cell", 1056, 8, [](const AcqClass &c) { return PointerBits(c.instance[0]); }},
      {"last instance cell", 1056 + 255 * 8, 8, [](const AcqClass &c) { return PointerBits(c.instance[255]); }},
      {"open request", 3104, 8, [](const AcqClass &c) { return FunctionBits(c.OpenRequest); }},
      {"open", 3112, 8, [](const AcqClass &c) { return FunctionBits(c.Open); }},
      {"close", 3120, 8, [](const AcqClass &c) { return FunctionBits(c.Close); }},
      {"grab", 3128, 8, [](const AcqClass &c) { return FunctionBits(c.Grab); }},
      {"grab start", 3136, 8, [](const AcqClass &c) { return FunctionBits(c.GrabStartAsync); }},
      {"asynchronous grab", 3144, 8, [](const AcqClass &c) { return FunctionBits(c.GrabAsync); }},
      {"data grab", 3152, 8, [](const AcqClass &c) { return FunctionBits(c.GrabData); }},
      {"asynchronous data grab", 3160, 8, [](const AcqClass &c) { return FunctionBits(c.GrabDataAsync); }},
      {"information", 3168, 8, [](const AcqClass &c) { return FunctionBits(c.Info); }},
      {"set parameter", 3176, 8, [](const AcqClass &c) { return FunctionBits(c.SetParam); }},
      {"get parameter", 3184, 8, [](const AcqClass &c) { return FunctionBits(c.GetParam); }},
      {"set LUT", 3192, 8, [](const AcqClass &c) { return FunctionBits(c.SetLut); }},
      {"get LUT", 3200, 8, [](const AcqClass &c) { return FunctionBits(c.GetLut); }},
      {"reserved entry 1", 3208, 8, [](const AcqClass &c) { return FunctionBits(c.Reserved1); }},
      {"reserved entry 2", 3216, 8, [](const AcqClass &c) { return FunctionBits(c.Reserved2); }},
      {"default generic list", 6344, 8, [](const AcqClass &c) { return PointerBits(c.default_generic); }},
      {"default generic count", 6352, 4, [](const AcqClass &c) { return Bits(c.num_default_generic); }},
      {"first reserved word", 6360, 8, [](const AcqClass &c) { return PointerBits(c.reserved[0]); }},
      {"last reserved word", 6360 + 19 * 8, 8, [](const AcqClass &c) { return PointerBits(c.reserved[19]); }},
  };
  // Same block, new base: 3224 + 3120 = 6344, the offset of the default generic list.
  for (auto &f : OpenBlock<AcqClass>(3224, [](const AcqClass &c) -> const AcqOpenParams & { return c.defaults; }))
    fields.push_back(f);
  CheckFields<AcqClass>(6520, fields);
}

TEST(HostLayout, ImageRecord) {
  // The two pixel pointers share offset 8 because they are members of one union, and the bit count
  // follows the 16-bit pointer at 16. The time fields are packed tightly, with single bytes
  // between 2-byte values that sit on even offsets, so a wrong type for one of them would shift
  // its neighbours.
  CheckFields<AcqImage>(
      64, {
              {"pixel type", 0, 4, [](const AcqImage &i) { return Bits(i.kind); }},
              {"8-bit pixels", 8, 8, [](const AcqImage &i) { return PointerBits(i.pixel.b); }},
              {"16-bit pixels", 8, 8, [](const AcqImage &i) { return PointerBits(i.pixel.u.p); }},
              {"bit count", 16, 1, [](const AcqImage &i) { return uint64_t(uint8_t(i.pixel.u.num_bits)); }},
              {"width", 32, 4, [](const AcqImage &i) { return Bits(i.width); }},
              {"height", 36, 4, [](const AcqImage &i) { return Bits(i.height); }},
              {"release function", 40, 8, [](const AcqImage &i) { return FunctionBits(i.host_release); }},
              {"release flag", 48, 1, [](const AcqImage &i) { return FlagBits(i.host_release_flag); }},
              {"milliseconds", 50, 2, [](const AcqImage &i) { return Bits(i.time_msec); }},
              {"seconds", 52, 1, [](const AcqImage &i) { return Bits(i.time_sec); }},
              {"minutes", 53, 1, [](const AcqImage &i) { return Bits(i.time_min); }},
              {"hours", 54, 1, [](const AcqImage &i) { return Bits(i.time_hour); }},
              {"day", 55, 1, [](const AcqImage &i) { return Bits(i.time_mday); }},
              {"day of year", 56, 2, [](const AcqImage &i) { return Bits(i.time_yday); }},
              {"month", 58, 1, [](const AcqImage &i) { return Bits(i.time_mon); }},
              {"year", 60, 2, [](const AcqImage &i) { return Bits(i.time_year); }},
          });
}

}  // namespace
