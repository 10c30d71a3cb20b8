// The host's checked-call pattern and its allocator, in one place.
//
// A checked call reports its text and line (an entry of TracedCalls.h) to the
// host's spy when the spy switch is on, makes the call, and hands a result
// above kOk to HProcessErr, whose answer wins when it is an error too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halcon/HalconServices.h"
#include "halcon/HostErrors.h"
#include "host/TracedCalls.h"

namespace tb::host {

// Source name passed to every host service that takes one.
constexpr const char *kSourceName = "hAcqTalbrix";

// The two readings of a host status (kOk is success). A step whose output the
// module goes on to use (an allocation, an image, a step of its own) has
// failed on anything but 2. A result above 2 is a host error number: the
// checked call hands it to HProcessErr, and an entry answering through a
// checked call ends on it.
constexpr bool Failed(Herror status) {
  return status != kOk;
}
constexpr bool IsHostError(Herror status) {
  return status > kOk;
}

// The checked call of one traced host call: `call` makes it and returns its status.
template <typename Call>
Herror CheckedCall(const TracedCall &traced, Call &&call) {
  if (IOGetSpyProcCallSwitch()) IOSpyProcCall(traced.text, traced.line, kSourceName);
  const Herror result = call();
  if (IsHostError(result)) {
    const Herror replaced = HProcessErr(traced.text, result, traced.line, kSourceName);
    return IsHostError(replaced) ? replaced : result;
  }
  return result;
}

// Allocation and release through the host: the memory-checked forms with the
// given line when the host traces memory, the plain forms otherwise. These are
// not checked calls; CheckedAlloc and CheckedFree below are.
Herror Alloc(Hproc_handle proc_id, size_t size, int32_t line, void **pointer);
Herror Free(Hproc_handle proc_id, void *pointer, int32_t line);

template <typename T>
Herror AllocAs(Hproc_handle proc_id, size_t size, int32_t line, T **pointer) {
  void *raw = nullptr;
  const Herror result = Alloc(proc_id, size, line, &raw);
  *pointer = static_cast<T *>(raw);
  return result;
}

// Checked host allocation and release: the traced call's line is also the
// allocation's memory-check line.
template <typename T>
Herror CheckedAlloc(Hproc_handle proc_id, size_t size, const TracedCall &traced, T **pointer) {
  return CheckedCall(traced, [&] { return AllocAs(proc_id, size, traced.line, pointer); });
}

inline Herror CheckedFree(Hproc_handle proc_id, void *pointer, const TracedCall &traced) {
  return CheckedCall(traced, [&] { return Free(proc_id, pointer, traced.line); });
}

}  // namespace tb::host
