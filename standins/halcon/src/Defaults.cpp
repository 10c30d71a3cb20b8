// HFgGetDefaults: the class record's defaults block as a list of host values,
// in the block's order:
//    0 horizontal resolution   (integer)
//    1 vertical resolution     (integer)
//    2 image width             (integer)
//    3 image height            (integer)
//    4 start row               (integer)
//    5 start column            (integer)
//    6 field                   (integer)
//    7 bits per channel        (integer)
//    8 color space             (text)
//    9 gain                    (real)
//   10 external trigger        (text "true" / "false")
//   11 camera type             (text)
//   12 device                  (text)
//   13 port                    (integer)
//   14 line in                 (integer)
// The array is allocated by the host on the caller's behalf and tracked like
// a module allocation; whoever receives it frees it with HXFree. The three
// texts of the block are copied (cut to their field and terminated) into the
// same allocation, behind the values, so one free releases everything and the
// class record is only read; "true" / "false" are constant texts.
#include <cstddef>
#include <cstring>

#include "HostState.h"

namespace {

using halcon::detail::State;

constexpr int32_t kNumDefaults = 15;
char kTrueText[] = "true";
char kFalseText[] = "false";

Hcpar Int(int32_t value) {
  Hcpar par{};
  par.par.l = value;
  par.type = LONG_PAR;
  return par;
}

Hcpar Real(double value) {
  Hcpar par{};
  par.par.d = value;
  par.type = DOUBLE_PAR;
  return par;
}

Hcpar Text(char *text) {
  Hcpar par{};
  par.par.s = text;
  par.type = STRING_PAR;
  return par;
}

// Copies a field of the block into `copy`, which has room for kTextFieldSize
// bytes; a text that fills its field is cut at the field's last byte.
char *CopyField(const char (&field)[kTextFieldSize], char *copy) {
  std::size_t length = 0;
  while (length + 1 < kTextFieldSize && field[length] != '\0') ++length;
  std::memcpy(copy, field, length);
  copy[length] = '\0';
  return copy;
}

// The answer's layout: the values, then the copies of the three texts.
struct DefaultsAnswer {
  Hcpar values[kNumDefaults];
  char color_space[kTextFieldSize];
  char camera_type[kTextFieldSize];
  char device[kTextFieldSize];
};
// HXFree is given the values' address: it must be the block's.
static_assert(offsetof(DefaultsAnswer, values) == 0, "values open the answer block");

}  // namespace

extern "C" HALCON_API Herror HFgGetDefaults(Hproc_handle /*proc_id*/, AcqClass *fgclass, Hcpar **values,
                                            int32_t *num_values) {
  using namespace halcon::detail;
  if (values != nullptr) *values = nullptr;
  if (num_values != nullptr) *num_values = 0;
  if (fgclass == nullptr || values == nullptr || num_values == nullptr) return kHostErrBadArgument;
  {
    auto &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fail_defaults.Trip()) return s.fail_defaults.error;
  }
  auto *answer = static_cast<DefaultsAnswer *>(AllocateOnBehalf(sizeof(DefaultsAnswer), "HFgGetDefaults"));
  if (answer == nullptr) return kHostErrNoMemory;
  const AcqOpenParams &d = fgclass->defaults;
  const Hcpar filled[kNumDefaults] = {
      Int(d.horizontal_resolution),
      Int(d.vertical_resolution),
      Int(d.image_width),
      Int(d.image_height),
      Int(d.start_row),
      Int(d.start_col),
      Int(d.field),
      Int(d.bits_per_channel),
      Text(CopyField(d.color_space, answer->color_space)),
      Real(d.gain),
      Text(d.external_trigger != 0 ? kTrueText : kFalseText),
      Text(CopyField(d.camera_type, answer->camera_type)),
      Text(CopyField(d.device, answer->device)),
      Int(d.port),
      Int(d.line_in),
  };
  std::memcpy(answer->values, filled, sizeof filled);
  *values = answer->values;
  *num_values = kNumDefaults;
  return kHostOk;
}

namespace halcon {

void FailFgGetDefaults(uint64_t nth, Herror error) {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.fail_defaults = {nth, error};
}

}  // namespace halcon
