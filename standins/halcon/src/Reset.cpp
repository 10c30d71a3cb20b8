// ResetHostState: every log, switch, override and counter back to its start
// value. Live allocations and live images stay (they are real memory).
#include "HostState.h"
#include "Switches.h"

namespace halcon {

void ResetHostState() {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.peak_bytes = s.live_bytes;
  s.allocation_calls = 0;
  s.free_calls = 0;
  s.fail_allocation = {};
  s.fail_free = {};
  s.allocation_limit = 0;
  s.unknown_frees.clear();
  s.free_log.clear();
  s.spy_log.clear();
  s.process_err_log.clear();
  s.process_err_answer.reset();
  s.printed_messages.clear();
  s.var64 = 1;
  s.other_vars.clear();
  s.fail_glvar = {};
  s.glvar_fault_armed = false;
  {
    std::lock_guard<std::mutex> images(s.image_mutex);
    s.fail_new_image = {};
    s.image_while_var64_zero = false;
    s.images_created = 0;
  }
  s.cpu_cache_override.reset();
  s.fail_defaults = {};
  detail::SetTraceMemorySwitch(false);
  detail::SetSpySwitchValue(false);
  HDoLowError = 0;
}

}  // namespace halcon
