/*
 * Forwards the module's allocations and frees to the host, reading HTraceMemory afresh on each
 * call and returning the host's status unchanged.
 */
#include "host/HostCall.h"

namespace tb::host {

Herror Alloc(Hproc_handle proc_id, size_t size, int32_t line, void **pointer) {
  if (HTraceMemory) return HXAllocMemCheck(proc_id, size, kSourceName, line, kMemCheckLevel, pointer);
  return HXAlloc(proc_id, size, pointer);
}

Herror Free(Hproc_handle proc_id, void *pointer, int32_t line) {
  if (HTraceMemory) return HXFreeMemCheck(proc_id, pointer, kSourceName, line);
  return HXFree(proc_id, pointer);
}

}  // namespace tb::host
