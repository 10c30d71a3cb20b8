// HAccessGlVar: the host's global variables. Variable 64 (clear the pixels of
// new images) is what the module uses; other integer variables are kept in a
// small map so that a read after a write answers the written value.
#include <cmath>
#include <limits>

#include "HostState.h"

using halcon::detail::State;

namespace {

// Converts a set value to the int32 the variable holds; out-of-range and NaN are refused.
bool ToInt32(double value, int32_t *out) {
  if (!std::isfinite(value) || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

extern "C" HALCON_API Herror HAccessGlVar(Hproc_handle /*proc_id*/, int32_t variable, uint8_t mode, void *result,
                                          double value, char * /*text*/, Hkey /*key*/, int64_t /*index*/) {
  using namespace halcon::detail;
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.fail_glvar.Trip()) return s.fail_glvar.error;
  if (mode == kGlVarModeGet) {
    if (result == nullptr) return kHostErrBadArgument;
    int32_t current = 0;
    if (variable == kGlVarInitNewImage) {
      current = s.var64;
    } else {
      auto found = s.other_vars.find(variable);
      if (found != s.other_vars.end()) ToInt32(found->second, &current);
    }
    *static_cast<int32_t *>(result) = current;
    return kHostOk;
  }
  if (mode == kGlVarModeSet) {
    int32_t converted = 0;
    if (!ToInt32(value, &converted)) return kHostErrBadArgument;
    if (variable == kGlVarInitNewImage)
      s.var64 = converted;
    else
      s.other_vars[variable] = value;
    return kHostOk;
  }
  return kHostErrBadArgument;
}

namespace halcon {

int32_t GlobalVar64() {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.var64;
}

void SetGlobalVar64(int32_t value) {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.var64 = value;
}

void FailGlVarAccess(uint64_t nth, Herror error) {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.fail_glvar = {nth, error};
}

}  // namespace halcon
