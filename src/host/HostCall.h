// The host's checked-call pattern and its allocator, in one place.
//
// A checked call reports its own source text and line to the host's spy when
// the spy switch is on, makes the call, and hands a result above H_MSG_TRUE to
// HProcessErr, whose answer wins when it is an error too. Line numbers are the
// fixed trace lines the host's diagnostics know the module by, not __LINE__.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/HalconServices.h"

namespace tb::host {

// Source name passed to every host service that takes one.
constexpr const char *kSourceName = "hAcqTalbrix";

template <typename Call>
Herror CheckedCall(const char *call_text, int32_t line, Call &&call) {
  if (IOGetSpyProcCallSwitch()) IOSpyProcCall(call_text, line, kSourceName);
  const Herror result = call();
  if (result > H_MSG_TRUE) {
    const Herror replaced = HProcessErr(call_text, result, line, kSourceName);
    return replaced > H_MSG_TRUE ? replaced : result;
  }
  return result;
}

// Allocation and release through the host: the memory-checked forms with the
// given line when the host traces memory, the plain forms otherwise. These are
// not checked calls; wrap them in TB_CHECKED where the result matters.
Herror Alloc(Hproc_handle proc_id, size_t size, int32_t line, void **pointer);
Herror Free(Hproc_handle proc_id, void *pointer, int32_t line);

template <typename T>
Herror AllocAs(Hproc_handle proc_id, size_t size, int32_t line, T **pointer) {
  void *raw = nullptr;
  const Herror result = Alloc(proc_id, size, line, &raw);
  *pointer = static_cast<T *>(raw);
  return result;
}

}  // namespace tb::host

// Checked call of an expression; its source text, as written, is the trace text.
#define TB_CHECKED(line, ...) ::tb::host::CheckedCall(#__VA_ARGS__, (line), [&]() -> Herror { return (__VA_ARGS__); })

// Checked host allocation and release; the trace text names the host's
// allocation macros as HALCON code writes them.
#define TB_HALLOC(proc, size, pointer, line)                                       \
  ::tb::host::CheckedCall("HAlloc(" #proc "," #size "," #pointer ")", (line), [&]() -> Herror { \
    return ::tb::host::AllocAs((proc), (size), (line), (pointer));                  \
  })
#define TB_HFREE(proc, pointer, line)                                              \
  ::tb::host::CheckedCall("HFree(" #proc "," #pointer ")", (line), [&]() -> Herror { \
    return ::tb::host::Free((proc), (pointer), (line));                            \
  })
