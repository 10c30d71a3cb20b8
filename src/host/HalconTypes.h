// Records exchanged with the HALCON host. Every layout here is fixed byte for
// byte (natural x86-64 alignment, no packing); the static_asserts keep it so.
// The module, the stand-in host and every test include this one declaration.
#pragma once

#include <cstddef>
#include <cstdint>

using Herror = int32_t;
using Hproc_handle = void *;
using Hkey = void *;

// Host status codes used at the boundary.
constexpr Herror H_MSG_TRUE = 2;  // success

// Value type tags of Hcpar.
constexpr int32_t LONG_PAR = 1;
constexpr int32_t DOUBLE_PAR = 2;
constexpr int32_t STRING_PAR = 4;

// Pixel type codes of AcqImage.
constexpr int32_t BYTE_IMAGE = 1;
constexpr int32_t UINT2_IMAGE = 1024;

// One tagged value. `type` tells which union member is valid, so a writer must set both: reading
// another member would reinterpret the same 8 bytes. The 4-byte tag after the 8-byte union is
// padded to 16 bytes in total, so an array of 3 values takes 48 bytes.
struct Hcpar {
  union {
    int64_t l;
    double d;
    // Holds an address only. The information entry points it at the module's own texts, so freeing
    // an array of values must not free the strings, and a text has to stay in place as long as the
    // array is read.
    char *s;
  } par;
  int32_t type;
};
static_assert(sizeof(Hcpar) == 16, "Hcpar layout");
static_assert(offsetof(Hcpar, type) == 8, "Hcpar layout");

// Sizes three fields of AcqOpenParams. Another value would move every field behind color_space and
// stop the build at the asserts.
constexpr size_t kTextFieldSize = 1024;

// The open parameters: the head of AcqInstance and the defaults block of AcqClass.
struct AcqOpenParams {
  int32_t horizontal_resolution;
  int32_t vertical_resolution;
  int32_t image_width;
  int32_t image_height;
  int32_t start_row;
  int32_t start_col;
  int32_t field;
  int32_t bits_per_channel;
  char color_space[kTextFieldSize];
  float gain;
  uint8_t external_trigger;
  // A char array needs no alignment, so it starts right after the one-byte flag, at the odd offset
  // 1061; device then follows at 1061 + 1024 = 2085.
  char camera_type[kTextFieldSize];
  char device[kTextFieldSize];
  // device ends at 2085 + 1024 = 3109, and 3 padding bytes bring this field to its 4-byte boundary
  // at 3112.
  int32_t port;
  int32_t line_in;
};
// Both host records embed this block by value, so its size fixes what comes after it: generic at
// 3120 in AcqInstance, and default_generic at 2184 + 3120 = 5304 in AcqClass.
static_assert(sizeof(AcqOpenParams) == 3120, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, horizontal_resolution) == 0, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, vertical_resolution) == 4, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, image_width) == 8, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, image_height) == 12, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, start_row) == 16, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, start_col) == 20, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, field) == 24, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, bits_per_channel) == 28, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, color_space) == 32, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, gain) == 1056, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, external_trigger) == 1060, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, camera_type) == 1061, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, device) == 2085, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, port) == 3112, "open parameter block layout");
static_assert(offsetof(AcqOpenParams, line_in) == 3116, "open parameter block layout");

// Declared without its members, which is enough for the pointer in AcqInstance. The record can
// therefore change without altering the layout shared with the host.
struct InstanceData;  // the module's per-slot record (opaque to hosts)
struct AcqClass;

// The host's per-handle record (fginst). The module owns the first 3176 bytes;
// a host may append its own fields after them.
struct AcqInstance {
  AcqOpenParams open;          // 0
  Hcpar *generic;              // 3120 generic parameter list
  int32_t num_generic;         // 3128
  // num_generic ends at 3132; 4 padding bytes put this 8-byte field at 3136.
  int64_t after_generic;       // 3136 cleared by open
  int32_t width;               // 3144 delivered image width
  int32_t height;              // 3148 delivered image height
  int32_t num_channels;        // 3152 1 or 3
  uint8_t async_grab;          // 3156 asynchronous-grab flag
  // async_grab takes one byte at 3156, and the 3 padding bytes after it align this pointer at
  // 3160.
  InstanceData *currInst;      // 3160
  AcqClass *fgclass;           // 3168 set by the host
};
static_assert(sizeof(AcqInstance) == 3176, "AcqInstance layout");
static_assert(offsetof(AcqInstance, generic) == 3120, "AcqInstance layout");
static_assert(offsetof(AcqInstance, num_generic) == 3128, "AcqInstance layout");
static_assert(offsetof(AcqInstance, after_generic) == 3136, "AcqInstance layout");
// The size check alone would miss a reordering: width and height have the same type, so swapping
// them keeps 3176 bytes and only the offset checks fail.
static_assert(offsetof(AcqInstance, width) == 3144, "AcqInstance layout");
static_assert(offsetof(AcqInstance, height) == 3148, "AcqInstance layout");
static_assert(offsetof(AcqInstance, num_channels) == 3152, "AcqInstance layout");
static_assert(offsetof(AcqInstance, async_grab) == 3156, "AcqInstance layout");
static_assert(offsetof(AcqInstance, currInst) == 3160, "AcqInstance layout");
static_assert(offsetof(AcqInstance, fgclass) == 3168, "AcqInstance layout");

// A host image record.
struct AcqImage {
  int32_t kind;  // BYTE_IMAGE or UINT2_IMAGE
  // Three views of one address: `b` steps by one byte for BYTE_IMAGE, `u` by two for UINT2_IMAGE,
  // and `p` is untyped. Choose the view from `kind`, because the wrong one gives the wrong stride.
  union {
    uint8_t *b;
    uint16_t *u;
    void *p;
  } pixel;
  // A single byte at 16, followed by 3 padding bytes so that width starts at 20.
  uint8_t num_bits;  // the bit count that follows the pixel pointer
  int32_t width;
  int32_t height;
  void *host;  // the host's own
};
static_assert(sizeof(AcqImage) == 40, "AcqImage layout");
static_assert(offsetof(AcqImage, pixel) == 8, "AcqImage layout");
static_assert(offsetof(AcqImage, num_bits) == 16, "AcqImage layout");
static_assert(offsetof(AcqImage, width) == 20, "AcqImage layout");
static_assert(offsetof(AcqImage, height) == 24, "AcqImage layout");
static_assert(offsetof(AcqImage, host) == 32, "AcqImage layout");

// Entry points the module hands to the host.
using FgOpenRequestFn = AcqInstance **(*)(Hproc_handle, AcqInstance *);
using FgOpenFn = Herror (*)(Hproc_handle, AcqInstance *);
using FgCloseFn = Herror (*)(Hproc_handle, AcqInstance *);
using FgGrabFn = Herror (*)(Hproc_handle, AcqInstance *, AcqImage *, int32_t *);
using FgGrabStartFn = Herror (*)(Hproc_handle, AcqInstance *, double);
using FgGrabAsyncFn = Herror (*)(Hproc_handle, AcqInstance *, double, AcqImage *, int32_t *);
using FgGrabDataFn = Herror (*)(Hproc_handle, AcqInstance *, void *, void *, void *, void *, void *, void *);
using FgGrabDataAsyncFn = Herror (*)(Hproc_handle, AcqInstance *, double, void *, void *, void *, void *, void *,
                                     void *);
using FgInfoFn = Herror (*)(Hproc_handle, int32_t, const char **, Hcpar **, int32_t *);
using FgSetParamFn = Herror (*)(Hproc_handle, AcqInstance *, const char *, Hcpar *);
using FgGetParamFn = Herror (*)(Hproc_handle, AcqInstance *, const char *, Hcpar *, int32_t *);
using FgSetLutFn = Herror (*)(Hproc_handle, AcqInstance *, int32_t *, int32_t *, int32_t *, int32_t);
using FgGetLutFn = Herror (*)(Hproc_handle, AcqInstance *, int32_t *, int32_t *, int32_t *, int32_t *);
using FgReservedFn = Herror (*)(Hproc_handle, AcqInstance *);

// Part of the binary layout and not a free tuning value: a change moves every entry point and the
// defaults in AcqClass.
constexpr int32_t kMaxInstances = 256;

// The host's interface-class record. The module owns the first 5320 bytes.
struct AcqClass {
  int32_t reg_value_a;   // 0
  uint8_t reg_flag;      // 4
  // reg_flag fills only byte 4; bytes 5 to 7 are padding, which puts this field at 8.
  int32_t reg_value_b;   // 8
  int32_t num_instances; // 12
  // 256 pointers of 8 bytes take 2048 bytes, so the entry points start at 16 + 2048 = 2064.
  AcqInstance *instance[kMaxInstances];  // 16
  // The host finds each entry point by its offset, so the order of these 15 pointers is part of
  // the interface. A new one cannot be inserted without moving `defaults`.
  FgOpenRequestFn OpenRequest;           // 2064
  FgOpenFn Open;                         // 2072
  FgCloseFn Close;                       // 2080
  FgGrabFn Grab;                         // 2088
  FgGrabStartFn GrabStartAsync;          // 2096
  FgGrabAsyncFn GrabAsync;               // 2104
  FgGrabDataFn GrabData;                 // 2112
  FgGrabDataAsyncFn GrabDataAsync;       // 2120
  FgInfoFn Info;                         // 2128
  FgSetParamFn SetParam;                 // 2136
  FgGetParamFn GetParam;                 // 2144
  FgSetLutFn SetLut;                     // 2152
  FgGetLutFn GetLut;                     // 2160
  FgReservedFn Reserved1;                // 2168
  FgReservedFn Reserved2;                // 2176
  // The 15 entry points before it take 120 bytes: 2064 + 120 = 2184.
  AcqOpenParams defaults;                // 2184
  Hcpar *default_generic;                // 5304 not written by the module
  // Ends at 5316; 4 bytes of tail padding round the record up to 5320, a multiple of its 8-byte
  // alignment.
  int32_t num_default_generic;           // 5312
};
static_assert(sizeof(AcqClass) == 5320, "AcqClass layout");
static_assert(offsetof(AcqClass, reg_flag) == 4, "AcqClass layout");
static_assert(offsetof(AcqClass, reg_value_b) == 8, "AcqClass layout");
static_assert(offsetof(AcqClass, num_instances) == 12, "AcqClass layout");
static_assert(offsetof(AcqClass, instance) == 16, "AcqClass layout");
static_assert(offsetof(AcqClass, OpenRequest) == 2064, "AcqClass layout");
// Open and Close have identical signatures, so exchanging the two members would still compile and
// keep the size. These offset checks are what stops it.
static_assert(offsetof(AcqClass, Open) == 2072, "AcqClass layout");
static_assert(offsetof(AcqClass, Close) == 2080, "AcqClass layout");
static_assert(offsetof(AcqClass, Grab) == 2088, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabStartAsync) == 2096, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabAsync) == 2104, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabData) == 2112, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabDataAsync) == 2120, "AcqClass layout");
static_assert(offsetof(AcqClass, Info) == 2128, "AcqClass layout");
static_assert(offsetof(AcqClass, SetParam) == 2136, "AcqClass layout");
static_assert(offsetof(AcqClass, GetParam) == 2144, "AcqClass layout");
static_assert(offsetof(AcqClass, SetLut) == 2152, "AcqClass layout");
static_assert(offsetof(AcqClass, GetLut) == 2160, "AcqClass layout");
static_assert(offsetof(AcqClass, Reserved1) == 2168, "AcqClass layout");
static_assert(offsetof(AcqClass, Reserved2) == 2176, "AcqClass layout");
static_assert(offsetof(AcqClass, defaults) == 2184, "AcqClass layout");
static_assert(offsetof(AcqClass, default_generic) == 5304, "AcqClass layout");
static_assert(offsetof(AcqClass, num_default_generic) == 5312, "AcqClass layout");

// The module's one export.
using FgInitFn = Herror (*)(Hproc_handle, AcqClass *);
