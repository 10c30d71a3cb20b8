// Every entry point the module hands to the host through the class record.
// None of them throws; each returns a host status (kOk = success).
//
// Threads. The host runs the open request with the open that follows it as one
// step, the close and the information entry exclusively: none of them runs
// while another does. The grabs, the grab start and the parameter entries run
// in parallel with everything outside that group, one handle's calls one at a
// time. Under that rule the module needs no lock: the exclusive entries alone
// write the module-wide state (slot table, open count, device list, camera-list
// texts); an entry of the parallel group reads and writes only its own slot,
// its own board and its own host record, and reads the SDK entry table and the
// language, which are written only while the module starts and stops.
#pragma once

#include <cstdint>

#include "halcon/HalconTypes.h"

extern "C" {
// The module's one export.
#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    Herror FGInit(Hproc_handle proc_id, AcqClass *fgclass) noexcept;
}

AcqInstance **FGOpenRequest(Hproc_handle proc_id, AcqInstance *fginst) noexcept;
Herror FGOpen(Hproc_handle proc_id, AcqInstance *fginst) noexcept;
Herror FGClose(Hproc_handle proc_id, AcqInstance *fginst) noexcept;
Herror FGGrab(Hproc_handle proc_id, AcqInstance *fginst, AcqImage *image, int32_t *num_image) noexcept;
Herror FGGrabStartAsync(Hproc_handle proc_id, AcqInstance *fginst, double max_delay) noexcept;
Herror FGGrabAsync(Hproc_handle proc_id, AcqInstance *fginst, double max_delay, AcqImage *image,
                   int32_t *num_image) noexcept;
// The data grabs take the host's full result lists and use none of them.
Herror FGGrabData(Hproc_handle proc_id, AcqInstance *fginst, AcqImage **image, int32_t **num_channel,
                  int32_t *num_image, void ***region, int32_t *num_region, void ***contour, int32_t *num_contour,
                  Hcpar **data, int32_t *num_data) noexcept;
Herror FGGrabDataAsync(Hproc_handle proc_id, AcqInstance *fginst, double max_delay, AcqImage **image,
                       int32_t **num_channel, int32_t *num_image, void ***region, int32_t *num_region, void ***contour,
                       int32_t *num_contour, Hcpar **data, int32_t *num_data) noexcept;
// The text answered in *info is the module's own constant or slot-owned text,
// borrowed by the host until the next information query; the host never writes it.
Herror FGInfo(Hproc_handle proc_id, int32_t query, char **info, Hcpar **values, int32_t *num_values) noexcept;
// `num` is the number of values the host passes in `value`; the entry reads one.
Herror FGSetParam(Hproc_handle proc_id, AcqInstance *fginst, char *param, Hcpar *value, int32_t num) noexcept;
Herror FGGetParam(Hproc_handle proc_id, AcqInstance *fginst, char *param, Hcpar *values, int32_t *num_values) noexcept;
// Empty hook: changes nothing and returns kOk. It is also the set-LUT entry.
Herror SetInstParam(Hproc_handle proc_id, AcqInstance *fginst, int64_t *red, int64_t *green, int64_t *blue,
                    int32_t num) noexcept;
Herror FGGetLut(Hproc_handle proc_id, AcqInstance *fginst, int64_t *red, int64_t *green, int64_t *blue,
                int32_t *num) noexcept;
// Both reserved entries are this one function, cast to each slot's type; the
// arguments after the instance are ignored.
Herror FGReserved(Hproc_handle proc_id, AcqInstance *fginst, char *type, void *function, void *context) noexcept;
