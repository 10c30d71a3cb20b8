// Records exchanged with the HALCON host, laid out as HALCON's own 64-bit
// image-acquisition records of interface version 1300 (natural x86-64
// alignment, which is what HALCON's 8-byte packing gives); the static_asserts
// keep every field in place.
// The module, the stand-in host and every test include this one declaration.
#pragma once

#include <cstddef>
#include <cstdint>

using Herror = int32_t;
using Hproc_handle = void *;
using Hkey = void *;

// Host status codes used at the boundary.
constexpr Herror H_MSG_TRUE = 2;  // success

// The host's interface version the records are laid out for.
constexpr int32_t kHalconInterfaceVersion = 1300;

// Value type tags of Hcpar.
constexpr int32_t LONG_PAR = 1;
constexpr int32_t DOUBLE_PAR = 2;
constexpr int32_t STRING_PAR = 4;

// Pixel type codes of AcqImage.
constexpr int32_t BYTE_IMAGE = 1;
constexpr int32_t UINT2_IMAGE = 1024;

// Query codes of the information entry (HALCON's info_framegrabber queries,
// named as there in the comments).
constexpr int32_t kQueryPort = 0;                  // 'port'
constexpr int32_t kQueryCameraType = 1;            // 'camera_type'
constexpr int32_t kQueryGeneral = 2;               // 'general'
constexpr int32_t kQueryDefaults = 3;              // 'defaults'
constexpr int32_t kQueryParameters = 4;            // 'parameters'
constexpr int32_t kQueryInfoBoards = 5;            // 'info_boards'
constexpr int32_t kQueryRevision = 6;              // 'revision'
constexpr int32_t kQueryField = 8;                 // 'field'
constexpr int32_t kQueryBitsPerChannel = 9;        // 'bits_per_channel'
constexpr int32_t kQueryColorSpace = 10;           // 'color_space'
constexpr int32_t kQueryExternalTrigger = 11;      // 'external_trigger'
constexpr int32_t kQueryCameraList = 12;           // 'device'
constexpr int32_t kQueryParametersReadOnly = 13;   // 'parameters_readonly'
constexpr int32_t kQueryParametersWriteOnly = 14;  // 'parameters_writeonly'
constexpr int32_t kQueryStartRow = 19;             // 'start_row'
constexpr int32_t kQueryStartColumn = 20;          // 'start_column'
constexpr int32_t kQueryGeneric = 23;              // 'generic'

struct Hcpar {
  union {
    int64_t l;
    double d;
    char *s;
  } par;
  int32_t type;
};
static_assert(sizeof(Hcpar) == 16, "Hcpar layout");
static_assert(offsetof(Hcpar, type) == 8, "Hcpar layout");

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
  bool external_trigger;
  char camera_type[kTextFieldSize];
  char device[kTextFieldSize];
  int32_t port;
  int32_t line_in;
};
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

struct InstanceData;  // the module's per-slot record (opaque to hosts)
struct AcqClass;
struct AcqImage;

// The host's release function of an instance record or an image.
using HostReleaseFn = void (*)(void *);

// The host's per-handle record (fginst), made and owned by the host. The
// module writes the open parameters as opening requires, the fields from
// after_generic to currInst, and nothing the host keeps for itself.
struct AcqInstance {
  AcqClass *fgclass;           // 0    set by the host before the open request
  AcqOpenParams open;          // 8    image width at 16, image height at 20
  Hcpar *generic;              // 3128 generic parameter list
  int32_t num_generic;         // 3136
  int64_t after_generic;       // 3144 the host's operating mode; cleared by open
  int32_t delivered_width;     // 3152 the host's "maximum width": the sensor size
  int32_t delivered_height;    // 3156
  int32_t num_channels;        // 3160 1 or 3
  bool async_grab;             // 3164 asynchronous-grab flag
  AcqImage *host_image;        // 3168 host only
  InstanceData *currInst;      // 3176 the host's generic pointer for the interface
  bool host_own_alloc;         // 3184 host only
  HostReleaseFn host_release;  // 3192 host only
};
static_assert(sizeof(AcqInstance) == 3200, "AcqInstance layout");
static_assert(offsetof(AcqInstance, fgclass) == 0, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open) == 8, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.image_width) == 16, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.image_height) == 20, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.start_row) == 24, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.start_col) == 28, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.bits_per_channel) == 36, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.color_space) == 40, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.gain) == 1064, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.external_trigger) == 1068, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.camera_type) == 1069, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.device) == 2093, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.port) == 3120, "AcqInstance layout");
static_assert(offsetof(AcqInstance, open.line_in) == 3124, "AcqInstance layout");
static_assert(offsetof(AcqInstance, generic) == 3128, "AcqInstance layout");
static_assert(offsetof(AcqInstance, num_generic) == 3136, "AcqInstance layout");
static_assert(offsetof(AcqInstance, after_generic) == 3144, "AcqInstance layout");
static_assert(offsetof(AcqInstance, delivered_width) == 3152, "AcqInstance layout");
static_assert(offsetof(AcqInstance, delivered_height) == 3156, "AcqInstance layout");
static_assert(offsetof(AcqInstance, num_channels) == 3160, "AcqInstance layout");
static_assert(offsetof(AcqInstance, async_grab) == 3164, "AcqInstance layout");
static_assert(offsetof(AcqInstance, host_image) == 3168, "AcqInstance layout");
static_assert(offsetof(AcqInstance, currInst) == 3176, "AcqInstance layout");
static_assert(offsetof(AcqInstance, host_own_alloc) == 3184, "AcqInstance layout");
static_assert(offsetof(AcqInstance, host_release) == 3192, "AcqInstance layout");

// The 16-bit member of the pixel union: the pointer and the bit count behind it.
struct AcqUint2Pixels {
  uint16_t *p;
  int8_t num_bits;
};

// The pixel union: the host's union of per-type members, the largest of which
// is three pointer-sized words.
union AcqPixels {
  uint8_t *b;
  AcqUint2Pixels u;
  void *words[3];
};
static_assert(sizeof(AcqPixels) == 24, "pixel union layout");
static_assert(offsetof(AcqUint2Pixels, num_bits) == 8, "pixel union layout");

// A host image record, filled by HNewImage. The module writes only the pixels
// and, for 16-bit images, the bit count.
struct AcqImage {
  int32_t kind;                // 0  BYTE_IMAGE or UINT2_IMAGE
  AcqPixels pixel;             // 8
  int32_t width;               // 32
  int32_t height;              // 36
  HostReleaseFn host_release;  // 40 host only
  bool host_release_flag;      // 48 host only
  uint16_t time_msec;          // 50 creation time, host only
  uint8_t time_sec;            // 52
  uint8_t time_min;            // 53
  uint8_t time_hour;           // 54
  uint8_t time_mday;           // 55
  uint16_t time_yday;          // 56
  uint8_t time_mon;            // 58
  uint16_t time_year;          // 60
};
static_assert(sizeof(AcqImage) == 64, "AcqImage layout");
static_assert(offsetof(AcqImage, kind) == 0, "AcqImage layout");
static_assert(offsetof(AcqImage, pixel) == 8, "AcqImage layout");
static_assert(offsetof(AcqImage, pixel.b) == 8, "AcqImage layout");
static_assert(offsetof(AcqImage, pixel.u.p) == 8, "AcqImage layout");
static_assert(offsetof(AcqImage, pixel.u.num_bits) == 16, "AcqImage layout");
static_assert(offsetof(AcqImage, width) == 32, "AcqImage layout");
static_assert(offsetof(AcqImage, height) == 36, "AcqImage layout");
static_assert(offsetof(AcqImage, host_release) == 40, "AcqImage layout");
static_assert(offsetof(AcqImage, host_release_flag) == 48, "AcqImage layout");
static_assert(offsetof(AcqImage, time_msec) == 50, "AcqImage layout");
static_assert(offsetof(AcqImage, time_sec) == 52, "AcqImage layout");
static_assert(offsetof(AcqImage, time_min) == 53, "AcqImage layout");
static_assert(offsetof(AcqImage, time_hour) == 54, "AcqImage layout");
static_assert(offsetof(AcqImage, time_mday) == 55, "AcqImage layout");
static_assert(offsetof(AcqImage, time_yday) == 56, "AcqImage layout");
static_assert(offsetof(AcqImage, time_mon) == 58, "AcqImage layout");
static_assert(offsetof(AcqImage, time_year) == 60, "AcqImage layout");

// Entry points the module hands to the host, with the host's argument lists.
using FgOpenRequestFn = AcqInstance **(*)(Hproc_handle, AcqInstance *);
using FgOpenFn = Herror (*)(Hproc_handle, AcqInstance *);
using FgCloseFn = Herror (*)(Hproc_handle, AcqInstance *);
using FgGrabFn = Herror (*)(Hproc_handle, AcqInstance *, AcqImage *, int32_t *);
using FgGrabStartFn = Herror (*)(Hproc_handle, AcqInstance *, double);
using FgGrabAsyncFn = Herror (*)(Hproc_handle, AcqInstance *, double, AcqImage *, int32_t *);
using FgGrabDataFn = Herror (*)(Hproc_handle, AcqInstance *, AcqImage **image, int32_t **num_channel,
                                int32_t *num_image, void ***region, int32_t *num_region, void ***contour,
                                int32_t *num_contour, Hcpar **data, int32_t *num_data);
using FgGrabDataAsyncFn = Herror (*)(Hproc_handle, AcqInstance *, double max_delay, AcqImage **image,
                                     int32_t **num_channel, int32_t *num_image, void ***region, int32_t *num_region,
                                     void ***contour, int32_t *num_contour, Hcpar **data, int32_t *num_data);
using FgInfoFn = Herror (*)(Hproc_handle, int32_t query, char **info, Hcpar **values, int32_t *num_values);
using FgSetParamFn = Herror (*)(Hproc_handle, AcqInstance *, char *name, Hcpar *value, int32_t num);
using FgGetParamFn = Herror (*)(Hproc_handle, AcqInstance *, char *name, Hcpar *value, int32_t *num);
using FgSetLutFn = Herror (*)(Hproc_handle, AcqInstance *, int64_t *red, int64_t *green, int64_t *blue, int32_t num);
using FgGetLutFn = Herror (*)(Hproc_handle, AcqInstance *, int64_t *red, int64_t *green, int64_t *blue, int32_t *num);
using FgSetCallbackFn = Herror (*)(Hproc_handle, AcqInstance *, char *type, void *function, void *context);
using FgGetCallbackFn = Herror (*)(Hproc_handle, AcqInstance *, char *type, void **function, void **context);

constexpr int32_t kMaxInstances = 256;
constexpr size_t kClassReservedWords = 20;

// The host's interface-class record, made and owned by the host. FGInit fills
// the registration values, the entries and the defaults block and leaves every
// other byte as the host set it.
struct AcqClass {
  char name[kTextFieldSize];             // 0    host only
  void *library_handle;                  // 1024 host only
  int32_t interface_version;             // 1032 the record layout the module was built for
  int32_t interface_flags;               // 1036 host only
  bool interface_available;              // 1040
  int32_t current_instances;             // 1044 instances open now
  int32_t num_instances;                 // 1048 number of instance slots
  AcqInstance *instance[kMaxInstances];  // 1056
  FgOpenRequestFn OpenRequest;           // 3104
  FgOpenFn Open;                         // 3112
  FgCloseFn Close;                       // 3120
  FgGrabFn Grab;                         // 3128
  FgGrabStartFn GrabStartAsync;          // 3136
  FgGrabAsyncFn GrabAsync;               // 3144
  FgGrabDataFn GrabData;                 // 3152
  FgGrabDataAsyncFn GrabDataAsync;       // 3160
  FgInfoFn Info;                         // 3168
  FgSetParamFn SetParam;                 // 3176
  FgGetParamFn GetParam;                 // 3184
  FgSetLutFn SetLut;                     // 3192
  FgGetLutFn GetLut;                     // 3200
  FgSetCallbackFn Reserved1;             // 3208 the host's set-callback slot
  FgGetCallbackFn Reserved2;             // 3216 the host's get-callback slot
  AcqOpenParams defaults;                // 3224
  Hcpar *default_generic;                // 6344 host only
  int32_t num_default_generic;           // 6352 host only
  void *reserved[kClassReservedWords];   // 6360 host only
};
static_assert(sizeof(AcqClass) == 6520, "AcqClass layout");
static_assert(offsetof(AcqClass, name) == 0, "AcqClass layout");
static_assert(offsetof(AcqClass, library_handle) == 1024, "AcqClass layout");
static_assert(offsetof(AcqClass, interface_version) == 1032, "AcqClass layout");
static_assert(offsetof(AcqClass, interface_flags) == 1036, "AcqClass layout");
static_assert(offsetof(AcqClass, interface_available) == 1040, "AcqClass layout");
static_assert(offsetof(AcqClass, current_instances) == 1044, "AcqClass layout");
static_assert(offsetof(AcqClass, num_instances) == 1048, "AcqClass layout");
static_assert(offsetof(AcqClass, instance) == 1056, "AcqClass layout");
static_assert(offsetof(AcqClass, OpenRequest) == 3104, "AcqClass layout");
static_assert(offsetof(AcqClass, Open) == 3112, "AcqClass layout");
static_assert(offsetof(AcqClass, Close) == 3120, "AcqClass layout");
static_assert(offsetof(AcqClass, Grab) == 3128, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabStartAsync) == 3136, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabAsync) == 3144, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabData) == 3152, "AcqClass layout");
static_assert(offsetof(AcqClass, GrabDataAsync) == 3160, "AcqClass layout");
static_assert(offsetof(AcqClass, Info) == 3168, "AcqClass layout");
static_assert(offsetof(AcqClass, SetParam) == 3176, "AcqClass layout");
static_assert(offsetof(AcqClass, GetParam) == 3184, "AcqClass layout");
static_assert(offsetof(AcqClass, SetLut) == 3192, "AcqClass layout");
static_assert(offsetof(AcqClass, GetLut) == 3200, "AcqClass layout");
static_assert(offsetof(AcqClass, Reserved1) == 3208, "AcqClass layout");
static_assert(offsetof(AcqClass, Reserved2) == 3216, "AcqClass layout");
static_assert(offsetof(AcqClass, defaults) == 3224, "AcqClass layout");
static_assert(offsetof(AcqClass, defaults.device) == 5309, "AcqClass layout");
static_assert(offsetof(AcqClass, defaults.port) == 6336, "AcqClass layout");
static_assert(offsetof(AcqClass, defaults.line_in) == 6340, "AcqClass layout");
static_assert(offsetof(AcqClass, default_generic) == 6344, "AcqClass layout");
static_assert(offsetof(AcqClass, num_default_generic) == 6352, "AcqClass layout");
static_assert(offsetof(AcqClass, reserved) == 6360, "AcqClass layout");

// The module's one export.
using FgInitFn = Herror (*)(Hproc_handle, AcqClass *);
