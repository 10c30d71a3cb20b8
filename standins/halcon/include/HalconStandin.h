// The stand-in host's C++ API beside the host services: inspection and fault
// injection for tests, and a driver that plays the host the way HALCON plays it
// with an interface module (load, register, open, grab, parameters, close).
// Tools and tests drive the module only through this API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halcon/HalconServices.h"

namespace halcon {

// ---------------------------------------------------------------- inspection

struct AllocationRecord {
  const void *pointer;
  size_t size;
  std::string file;  // "" for the plain forms
  int64_t line;      // memory-check line; 0 for the plain forms
};

// Everything the host tracks, cleared: logs, fault switches, overrides,
// counters, variable 64 back to 1. Live allocations are kept (and still counted).
HALCON_API void ResetHostState();

// Module allocations (HXAlloc / HXAllocMemCheck) not yet freed.
HALCON_API size_t LiveAllocationCount();
HALCON_API size_t LiveAllocationBytes();
HALCON_API size_t PeakAllocationBytes();
HALCON_API std::vector<AllocationRecord> LiveAllocations();  // in allocation order
HALCON_API uint64_t AllocationCalls();                       // successful or not, since reset
HALCON_API uint64_t FreeCalls();

// Every HXFree / HXFreeMemCheck call since reset, in call order, with its
// memory-check file and line ("" and 0 for the plain form) and its status.
struct FreeRecord {
  const void *pointer;
  std::string file;
  int64_t line;
  Herror status;
};
HALCON_API std::vector<FreeRecord> FreeLog();
// Pointers freed that the host never handed out (or had freed already).
HALCON_API std::vector<const void *> UnknownFrees();

// Fault injection: the n-th call from now (1 = the next) fails with `error`;
// 0 switches it off.
HALCON_API void FailAllocation(uint64_t nth, Herror error = 6001);
HALCON_API void FailFree(uint64_t nth, Herror error = 6002);
HALCON_API void FailNewImage(uint64_t nth, Herror error = 6001);
// The n-th HAccessGlVar call from now fails.
HALCON_API void FailGlVarAccess(uint64_t nth, Herror error = 1301);
// The n-th HFgGetDefaults call from now fails (and hands out no values).
HALCON_API void FailFgGetDefaults(uint64_t nth, Herror error = 6001);
// Allocations larger than this fail with 6001 (0: no limit).
HALCON_API void SetAllocationLimit(size_t bytes);

HALCON_API void SetTraceMemory(bool on);  // HTraceMemory
HALCON_API void SetDoLowError(bool on);   // HDoLowError
HALCON_API void SetSpySwitch(bool on);    // IOGetSpyProcCallSwitch

struct SpyRecord {
  std::string text;
  int64_t line;
  std::string file;
};
HALCON_API std::vector<SpyRecord> SpyLog();

struct ProcessErrRecord {
  std::string text;
  Herror err;
  int64_t line;
  std::string file;
};
HALCON_API std::vector<ProcessErrRecord> ProcessErrLog();
// What HProcessErr answers (default: the error it was given).
HALCON_API void SetProcessErrAnswer(std::optional<Herror> answer);

HALCON_API std::vector<std::string> PrintedErrorMessages();  // IOPrintErrorMessage

// Global variable 64 (cleared-pixels switch of HNewImage), 1 by default.
HALCON_API int32_t GlobalVar64();
HALCON_API void SetGlobalVar64(int32_t value);
HALCON_API bool ImageCreatedWhileVar64Zero();
HALCON_API uint64_t ImagesCreated();
// Images made by HNewImage whose pixels were not released back to the host.
HALCON_API size_t LiveImageCount();
// Returns an image's pixel memory to the host (what HALCON does when it drops
// the image object); clears the record's pixel pointer. Unknown records are ignored.
HALCON_API void ReleaseImage(AcqImage *image);

// Compares an image record with what HNewImage made of it: every byte but the
// bit count of a 16-bit image, which the module sets. False for an image the
// host does not know.
HALCON_API bool ImageRecordIntact(const AcqImage &image);

// HGVGet_CPUCache answers this instead of the machine's figure.
HALCON_API void SetCpuCacheOverride(std::optional<int64_t> value);

// -------------------------------------------------------------------- values

struct HALCON_API Value {
  int32_t type = LONG_PAR;  // LONG_PAR, DOUBLE_PAR or STRING_PAR
  int64_t l = 0;
  double d = 0.0;
  std::string s;

  static Value Int(int64_t v);
  static Value Real(double v);
  static Value Str(std::string v);
  static Value FromHcpar(const Hcpar &par);  // copies a text
  std::string ToString() const;              // 1000, 0.5, "Gray"
  bool operator==(const Value &other) const;
};

// A host image copied out of the host's record.
struct Image {
  int32_t kind = 0;  // BYTE_IMAGE or UINT2_IMAGE
  int32_t width = 0;
  int32_t height = 0;
  uint8_t num_bits = 0;
  std::vector<uint8_t> bytes;  // rows packed, first row first
};

// -------------------------------------------------------------------- driver

// Open parameters; unset fields take the class record's defaults block.
struct OpenOptions {
  std::optional<int32_t> horizontal_resolution, vertical_resolution, image_width, image_height, start_row, start_col,
      field, bits_per_channel, port, line_in;
  std::optional<std::string> color_space, camera_type, device;
  std::optional<float> gain;
  std::optional<bool> external_trigger;
  // Generic parameters; HALCON passes the single integer -1 when none are given.
  std::vector<Value> generic{Value::Int(-1)};
};

// What the driver puts into the host's own fields of the records it makes,
// so that a module writing them is seen: this byte in every host-only byte
// (padding included), the interface's name at the start of the class record,
// and recognisable interface flags and reserved words.
constexpr unsigned char kHostFieldByte = 0xC3;
constexpr const char *kHostInterfaceName = "Talbrix";
constexpr int32_t kHostInterfaceFlags = 0x48414C43;  // "HALC"
constexpr uintptr_t kHostReservedWord = 0x5EED0000u;

// Status the driver answers when the open request gives no slot.
constexpr Herror kOpenRequestRefused = -1;
// Status the driver answers when the class record lacks the entry it needs
// (the module is not registered, or left the entry empty).
constexpr Herror kEntryMissing = -2;
// Status the driver answers for a call on a handle that is not open.
constexpr Herror kHandleNotOpen = -3;
// Status the driver answers when it runs out of memory itself.
constexpr Herror kDriverOutOfMemory = 6001;

class Handle;

// A loaded interface module. Its handles must be destroyed before it.
//
// Threads follow HALCON's rule: Open, OpenRaw, Handle::Close, Info and InfoRaw
// are exclusive (one lock of the module; they block one another); the grabs,
// grab start and the parameter calls of a Handle take no lock and run in
// parallel with everything else. One handle's calls are not to be made from
// two threads at once.
class HALCON_API Module {
 public:
  // Loads the module by path; null with *error set when it does not load or
  // has no FGInit.
  static std::unique_ptr<Module> Load(const std::string &path, std::string *error);
  ~Module();  // unloads the library
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  // FGInit with the module's class record. The record is made once, at load:
  // host-only fields carry the host's bytes, the module's fields are cleared.
  Herror Init();
  AcqClass &Class();
  // The class record as the host made it, before any FGInit.
  const AcqClass &ClassAsMade() const;
  Hproc_handle Proc() const;
  void *Library() const;

  // Information query; the value array is copied and released to the host.
  Herror Info(int32_t query, std::string *text, std::vector<Value> *values);
  // Raw form: the caller gets the module's array and frees it with ReleaseInfoValues.
  Herror InfoRaw(int32_t query, const char **text, Hcpar **values, int32_t *num_values);
  void ReleaseInfoValues(Hcpar *values);

  // Opens a handle: makes an AcqInstance with fgclass, fills the open
  // parameters, calls the open request, stores the record into the returned
  // cell and calls open. Null on failure with *status the module's code (or
  // kOpenRequestRefused).
  std::unique_ptr<Handle> Open(const OpenOptions &options, Herror *status);
  // As Open, from a raw parameter block and generic list (used as given).
  std::unique_ptr<Handle> OpenRaw(const AcqOpenParams &params, const Hcpar *generic, int32_t num_generic,
                                  Herror *status);

 private:
  Module();
  // The information query without the lock (the caller holds it).
  Herror InfoUnlocked(int32_t query, const char **text, Hcpar **values, int32_t *num_values);
  // Ties a new handle's record to a slot and opens it (the steps of Open), in
  // one exclusive step.
  Herror OpenInto(Handle &handle, const AcqOpenParams &params, Hcpar *generic, int32_t num_generic);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend class Handle;
};

// One open handle. Destroying it closes it when it is still open.
class HALCON_API Handle {
 public:
  ~Handle();
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;

  Herror Close();
  bool IsOpen() const;

  // Grab into copied images (the host's pixel memory is released again).
  Herror Grab(std::vector<Image> *images);
  Herror GrabStart(double max_delay);
  Herror GrabAsync(double max_delay, std::vector<Image> *images);
  // Raw forms: the driver clears images[0..2] before the call (release earlier
  // images first); what the module made stays the host's until ReleaseImages.
  Herror GrabRaw(AcqImage *images, int32_t *num_images);
  Herror GrabAsyncRaw(double max_delay, AcqImage *images, int32_t *num_images);
  void ReleaseImages(AcqImage *images, int32_t num_images);
  Herror GrabData();
  Herror GrabDataAsync(double max_delay);

  Herror SetParam(const std::string &name, const Value &value);
  // The driver passes a copy of the name, as the host's own text.
  Herror SetParamRaw(const char *name, Hcpar *value, int32_t num_values = 1);
  // As get_framegrabber_param: a general open parameter the interface does not
  // know (image_width, start_row, device, ...) is answered from the record.
  Herror GetParam(const std::string &name, std::vector<Value> *values);
  // values must hold at least 8 records.
  Herror GetParamRaw(const char *name, Hcpar *values, int32_t *num_values);

  Herror SetLut(int64_t *red, int64_t *green, int64_t *blue, int32_t num);
  Herror GetLut(int32_t *num);
  Herror Reserved1();
  Herror Reserved2();

  AcqInstance &Instance();  // the host record handed to the module
  // The record as the host filled it just before the open request.
  const AcqInstance &InstanceAsMade() const;

 private:
  Handle(Module &module);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend class Module;
};

}  // namespace halcon
