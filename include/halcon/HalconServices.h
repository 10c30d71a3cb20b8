// Host services the module imports from the host library (libhalcon.so /
// halcon.dll). The stand-in host defines them with HALCON_BUILDING_HOST set.
#pragma once

#include "halcon/HalconTypes.h"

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
// `pointer` is the address of the caller's pointer, which receives the block.
HALCON_API Herror HXAlloc(Hproc_handle proc_id, size_t size, void *pointer);
HALCON_API Herror HXAllocMemCheck(Hproc_handle proc_id, size_t size, const char *file, int64_t line, int32_t level,
                                  void *pointer);
HALCON_API Herror HXFree(Hproc_handle proc_id, void *memory);
HALCON_API Herror HXFreeMemCheck(Hproc_handle proc_id, void *memory, const char *file, int64_t line);
// One-byte switch: true selects the memory-checked allocator forms.
HALCON_API extern bool HTraceMemory;
HALCON_API extern int32_t HDoLowError;
HALCON_API bool IOGetSpyProcCallSwitch(void);
HALCON_API void IOSpyProcCall(const char *call_text, int64_t line, const char *file);
HALCON_API Herror HProcessErr(const char *call_text, Herror err, int64_t line, const char *file);
HALCON_API Herror IOPrintErrorMessage(char *text);
HALCON_API Herror HFgGetDefaults(Hproc_handle proc_id, AcqClass *fgclass, Hcpar **values, int32_t *num_values);
HALCON_API Herror HNewImage(Hproc_handle proc_id, AcqImage *image, int32_t pixel_type, int32_t width, int32_t height);
HALCON_API Herror HAccessGlVar(Hproc_handle proc_id, int32_t variable, uint8_t mode, void *result, double value,
                               char *text, Hkey key, int64_t index);
HALCON_API int64_t HGVGet_CPUCache(int32_t level);
}

// Global variable read and cleared around image creation.
constexpr int32_t kGlVarInitNewImage = 64;
constexpr uint8_t kGlVarModeGet = 1;
constexpr uint8_t kGlVarModeSet = 0;
// Level passed to HXAllocMemCheck.
constexpr int32_t kMemCheckLevel = -112;
