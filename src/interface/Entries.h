// Every entry point the module hands to the host through the class record.
// None of them throws; each returns a host status (2 = success).
#pragma once

#include <cstdint>

#include "host/HalconTypes.h"

extern "C" {
// The module's one export.
#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
Herror FGInit(Hproc_handle proc_id, AcqClass *fgclass);
}

AcqInstance **FGOpenRequest(Hproc_handle proc_id, AcqInstance *fginst) noexcept;
Herror FGOpen(Hproc_handle proc_id, AcqInstance *fginst) noexcept;
Herror FGClose(Hproc_handle proc_id, AcqInstance *fginst) noexcept;
Herror FGGrab(Hproc_handle proc_id, AcqInstance *fginst, AcqImage *image, int32_t *num_image) noexcept;
Herror FGGrabStartAsync(Hproc_handle proc_id, AcqInstance *fginst, double max_delay) noexcept;
Herror FGGrabAsync(Hproc_handle proc_id, AcqInstance *fginst, double max_delay, AcqImage *image,
                   int32_t *num_image) noexcept;
Herror FGGrabData(Hproc_handle proc_id, AcqInstance *fginst, void *, void *, void *, void *, void *, void *) noexcept;
Herror FGGrabDataAsync(Hproc_handle proc_id, AcqInstance *fginst, double max_delay, void *, void *, void *, void *,
                       void *, void *) noexcept;
Herror FGInfo(Hproc_handle proc_id, int32_t query, const char **info, Hcpar **values, int32_t *num_values) noexcept;
Herror FGSetParam(Hproc_handle proc_id, AcqInstance *fginst, const char *param, Hcpar *value) noexcept;
Herror FGGetParam(Hproc_handle proc_id, AcqInstance *fginst, const char *param, Hcpar *values,
                  int32_t *num_values) noexcept;
// Empty hook: changes nothing and returns 2. It is also the set-LUT entry.
Herror SetInstParam(Hproc_handle proc_id, AcqInstance *fginst, int32_t *red, int32_t *green, int32_t *blue,
                    int32_t num) noexcept;
inline Herror SetInstParam(AcqInstance *fginst) noexcept {
  return SetInstParam(nullptr, fginst, nullptr, nullptr, nullptr, 0);
}
Herror FGGetLut(Hproc_handle proc_id, AcqInstance *fginst, int32_t *red, int32_t *green, int32_t *blue,
                int32_t *num) noexcept;
Herror FGReserved(Hproc_handle proc_id, AcqInstance *fginst) noexcept;
