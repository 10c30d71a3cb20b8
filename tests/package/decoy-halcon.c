/* A decoy of HALCON's own host library, for the package tests: it exports
 * HALCON's service names and nothing of the stand-in host's driver API, the
 * way the real halcon.dll / libhalcon.so does. A tool that picks it up instead
 * of its stand-in host cannot start (the driver functions are missing), and a
 * module bound to it says so and stops at its first service call. */
#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#define DECOY_API __declspec(dllexport)
#else
#define DECOY_API __attribute__((visibility("default")))
#endif

static void Called(const char *name) {
  fprintf(stderr, "decoy HALCON host library called: %s\n", name);
  fflush(stderr);
  abort();
}

#define DECOY_SERVICE(name)  \
  DECOY_API int name(void) { \
    Called(#name);           \
    return 0;                \
  }

DECOY_API int HTraceMemory = 0;
DECOY_API int HDoLowError = 0;
DECOY_SERVICE(HXAlloc)
DECOY_SERVICE(HXAllocMemCheck)
DECOY_SERVICE(HXFree)
DECOY_SERVICE(HXFreeMemCheck)
DECOY_SERVICE(IOGetSpyProcCallSwitch)
DECOY_SERVICE(IOSpyProcCall)
DECOY_SERVICE(HProcessErr)
DECOY_SERVICE(IOPrintErrorMessage)
DECOY_SERVICE(HFgGetDefaults)
DECOY_SERVICE(HNewImage)
DECOY_SERVICE(HAccessGlVar)
DECOY_SERVICE(HGVGet_CPUCache)
