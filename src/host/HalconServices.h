// Host services the module imports from the host library (libhalcon.so /
// halcon.dll). The stand-in host defines them with HALCON_BUILDING_HOST set.
#pragma once

#include "host/HalconTypes.h"

#if defined(_WIN32)
#if defined(HALCON_BUILDING_HOST)
#define HALCON_API __declspec(dllexport)
#else
#define HALCON_API __declspec(dllimport)
#endif
#else
#define HALCON_API __attribute__((visibility("default")))
#endif

extern "C" {
HALCON_API Herror HXAlloc(Hproc_handle proc_id, size_t size, void **pointer);
// Asks for the same memory as HXAlloc but adds a source name, a line and a level for the memory
// check. The module passes its own fixed source name and a line from its table, not those of the
// calling C++ code.
HALCON_API Herror HXAllocMemCheck(Hproc_handle proc_id, size_t size, const char *file, int32_t line, int32_t level,
                                  void **pointer);
HALCON_API Herror HXFree(Hproc_handle proc_id, void *pointer);
HALCON_API Herror HXFreeMemCheck(Hproc_handle proc_id, void *pointer, const char *file, int32_t line);
HALCON_API extern int32_t HTraceMemory;
HALCON_API extern int32_t HDoLowError;
HALCON_API int32_t IOGetSpyProcCallSwitch(void);
HALCON_API void IOSpyProcCall(const char *call_text, int32_t line, const char *file);
// CheckedCall comes here only with a status above 2. An answer above 2 replaces that status and
// any other answer is dropped: 10 answered with 2 stays 10, 10 answered with 12 becomes 12.
HALCON_API Herror HProcessErr(const char *call_text, Herror err, int32_t line, const char *file);
HALCON_API void IOPrintErrorMessage(const char *text);
HALCON_API Herror HFgGetDefaults(Hproc_handle proc_id, AcqClass *fgclass, Hcpar **values, int32_t *num_values);
HALCON_API Herror HNewImage(Hproc_handle proc_id, AcqImage *image, int32_t pixel_type, int32_t width, int32_t height);
HALCON_API Herror HAccessGlVar(Hproc_handle proc_id, int32_t variable, int32_t mode, void *result, double value,
                               const char *text, Hkey key, int32_t index);
HALCON_API int64_t HGVGet_CPUCache(int32_t level);
}

// Global variable read and cleared around image creation.
constexpr int32_t kGlVarInitNewImage = 64;
// Reading stores through `result`, so the caller passes the address of its save variable there and
// 0 as `value`.
constexpr int32_t kGlVarModeGet = 1;
// Writing takes the new content from `value`, so the saved content is cast to double on its way
// back.
constexpr int32_t kGlVarModeSet = 0;
// Level passed to HXAllocMemCheck.
constexpr int32_t kMemCheckLevel = -112;
