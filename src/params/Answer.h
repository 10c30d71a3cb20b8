// Writing one answer record for the host. Texts are borrowed: they point at
// the module's constant texts or at the slot's own buffers, which live as long
// as the handle; the host reads them and never frees them.
#pragma once

#include <cstdint>

#include "halcon/HalconTypes.h"

namespace tb::params {

inline void PutInteger(Hcpar &par, int64_t value) {
  par.par.l = value;
  par.type = LONG_PAR;
}

inline void PutReal(Hcpar &par, double value) {
  par.par.d = value;
  par.type = DOUBLE_PAR;
}

inline void PutText(Hcpar &par, const char *text) {
  par.par.s = const_cast<char *>(text);  // read-only for the host
  par.type = STRING_PAR;
}

}  // namespace tb::params
