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
// a module allocation; whoever receives it frees it with HXFree. Texts point
// into the class record (bounded there) or at constant texts; they are not copies.
#include <cstring>

#include "HostState.h"

namespace {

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

Hcpar Text(char *field, std::size_t size) {
  // The module fills the block; a text that fills its field is cut at the
  // field's last byte so that nothing reads past it.
  field[size - 1] = '\0';
  Hcpar par{};
  par.par.s = field;
  par.type = STRING_PAR;
  return par;
}

}  // namespace

extern "C" HALCON_API Herror HFgGetDefaults(Hproc_handle /*proc_id*/, AcqClass *fgclass, Hcpar **values,
                                            int32_t *num_values) {
  using namespace halcon::detail;
  if (values != nullptr) *values = nullptr;
  if (num_values != nullptr) *num_values = 0;
  if (fgclass == nullptr || values == nullptr || num_values == nullptr) return kHostErrBadArgument;
  auto *list = static_cast<Hcpar *>(AllocateOnBehalf(sizeof(Hcpar) * kNumDefaults, "HFgGetDefaults"));
  if (list == nullptr) return kHostErrNoMemory;
  AcqOpenParams &d = fgclass->defaults;
  const Hcpar filled[kNumDefaults] = {
      Int(d.horizontal_resolution),
      Int(d.vertical_resolution),
      Int(d.image_width),
      Int(d.image_height),
      Int(d.start_row),
      Int(d.start_col),
      Int(d.field),
      Int(d.bits_per_channel),
      Text(d.color_space, sizeof d.color_space),
      Real(d.gain),
      Text(d.external_trigger != 0 ? kTrueText : kFalseText, d.external_trigger != 0 ? sizeof kTrueText
                                                                                       : sizeof kFalseText),
      Text(d.camera_type, sizeof d.camera_type),
      Text(d.device, sizeof d.device),
      Int(d.port),
      Int(d.line_in),
  };
  std::memcpy(list, filled, sizeof filled);
  *values = list;
  *num_values = kNumDefaults;
  return kHostOk;
}
