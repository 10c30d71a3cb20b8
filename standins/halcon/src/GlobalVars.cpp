// HAccessGlVar: the host's global variables. Variable 64 (clear the pixels of
// new images) is what the module uses; other integer variables are kept in a
// small map so that a read after a write answers the written value.
#include <atomic>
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

// Variable 64, read into an int32_t or set.
Herror AccessVar64(std::atomic<int32_t> &var64, uint8_t mode, void *result, double value) {
  using namespace halcon::detail;
  if (mode == kGlVarModeGet) {
    if (result == nullptr) return kHostErrBadArgument;
    *static_cast<int32_t *>(result) = var64.load();
    return kHostOk;
  }
  if (mode == kGlVarModeSet) {
    int32_t converted = 0;
    if (!ToInt32(value, &converted)) return kHostErrBadArgument;
    var64.store(converted);
    return kHostOk;
  }
  return kHostErrBadArgument;
}

}  // namespace

extern "C" HALCON_API Herror HAccessGlVar(Hproc_handle /*proc_id*/, int32_t variable, uint8_t mode, void *result,
                                          double value, char * /*text*/, Hkey /*key*/, int64_t /*index*/) {
  using namespace halcon::detail;
  auto &s = State();
  // Every grab comes here for variable 64: without an armed fault it takes no lock.
  if (variable == kGlVarInitNewImage && !s.glvar_fault_armed.load()) return AccessVar64(s.var64, mode, result, value);
  std::lock_guard<std::mutex> lock(s.mutex);
  const bool tripped = s.fail_glvar.Trip();
  s.glvar_fault_armed = s.fail_glvar.remaining != 0;
  if (tripped) return s.fail_glvar.error;
  if (variable == kGlVarInitNewImage) return AccessVar64(s.var64, mode, result, value);
  if (mode == kGlVarModeGet) {
    if (result == nullptr) return kHostErrBadArgument;
    int32_t current = 0;
    auto found = s.other_vars.find(variable);
    if (found != s.other_vars.end()) ToInt32(found->second, &current);
    *static_cast<int32_t *>(result) = current;
    return kHostOk;
  }
  if (mode == kGlVarModeSet) {
    int32_t converted = 0;
    if (!ToInt32(value, &converted)) return kHostErrBadArgument;
    s.other_vars[variable] = value;
    return kHostOk;
  }
  return kHostErrBadArgument;
}

namespace halcon {

int32_t GlobalVar64() {
  return detail::State().var64.load();
}

void SetGlobalVar64(int32_t value) {
  detail::State().var64.store(value);
}

void FailGlVarAccess(uint64_t nth, Herror error) {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.fail_glvar = {nth, error};
  s.glvar_fault_armed = nth != 0;
}

}  // namespace halcon
