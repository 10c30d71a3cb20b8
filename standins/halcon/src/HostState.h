// The stand-in host's shared state: what it tracks for inspection and the
// fault switches tests set. One mutex guards all of it; the host services and
// the inspection functions take it for every access.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "HalconStandin.h"

namespace halcon::detail {

// Host status codes of the stand-in's own services.
constexpr Herror kHostOk = H_MSG_TRUE;
constexpr Herror kHostErrNoMemory = 6001;        // allocation refused, image size not possible
constexpr Herror kHostErrUnknownPointer = 6002;  // free of a pointer the host never handed out
constexpr Herror kHostErrBadArgument = 1302;     // null result place, unknown mode, unknown pixel type
constexpr Herror kHostErrGlVar = 1301;           // global variable access refused

// A fault switch: the n-th call from now fails with `error`.
struct FaultSwitch {
  uint64_t remaining = 0;  // 0: off
  Herror error = 0;
  // Counts one call; true when this call is the one to fail.
  bool Trip() {
    if (remaining == 0) return false;
    return --remaining == 0;
  }
};

struct HostState {
  std::mutex mutex;

  // Module allocations by pointer, each with its place in allocation order.
  struct LiveBlock {
    AllocationRecord record;
    uint64_t order;
  };
  std::unordered_map<const void *, LiveBlock> live;
  uint64_t next_order = 0;
  size_t live_bytes = 0;
  size_t peak_bytes = 0;
  uint64_t allocation_calls = 0;
  uint64_t free_calls = 0;
  FaultSwitch fail_allocation;
  FaultSwitch fail_free;
  size_t allocation_limit = 0;
  std::vector<const void *> unknown_frees;
  std::vector<FreeRecord> free_log;

  // Tracing and error services.
  std::vector<SpyRecord> spy_log;
  std::vector<ProcessErrRecord> process_err_log;
  std::optional<Herror> process_err_answer;
  std::vector<std::string> printed_messages;

  // Global variables: 64 kept apart (it is read and written on every grab:
  // an atomic, so that grabs of different handles do not queue for the
  // mutex while no fault is armed), the rest by number.
  std::atomic<int32_t> var64{1};
  std::atomic<bool> glvar_fault_armed{false};  // fail_glvar counts down
  std::map<int32_t, double> other_vars;
  FaultSwitch fail_glvar;

  // Images: guarded by image_mutex instead of mutex, so that making and
  // releasing images on several threads does not wait for the other services.
  std::mutex image_mutex;
  FaultSwitch fail_new_image;
  bool image_while_var64_zero = false;
  uint64_t images_created = 0;
  // A live pixel block: its size and the image record as HNewImage left it.
  struct LiveImage {
    size_t bytes = 0;
    AcqImage made{};
  };
  std::unordered_map<const void *, LiveImage> live_images;  // pixel block -> its image

  std::optional<int64_t> cpu_cache_override;
  FaultSwitch fail_defaults;
};

HostState &State();

// Pixel blocks of HNewImage go back to the pool through this (the driver's
// ReleaseImages); unknown blocks are ignored.
void ReleasePixels(void *pixels);

// Tracks a host-made array (HFgGetDefaults) as a live allocation so that the
// module's caller can free it with HXFree. Null when memory is short.
void *AllocateOnBehalf(size_t size, const char *what);

}  // namespace halcon::detail

namespace halcon::detail {
// Size of a live pixel block of HNewImage, 0 when the host did not make it.
std::size_t PixelBlockBytes(const void *pixels);
}  // namespace halcon::detail
