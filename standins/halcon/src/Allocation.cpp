// Host allocator: HXAlloc / HXAllocMemCheck and their frees. Every block the
// module gets is tracked (pointer, size, memory-check file and line) until it
// is freed, so tests can demand that a close frees everything an open took.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "HostState.h"
#include "Switches.h"

namespace halcon::detail {

HostState &State() {
  // Never destroyed: modules may still call the host while the process exits.
  static HostState *state = new HostState;
  return *state;
}

namespace {

Herror Allocate(size_t size, const char *file, int64_t line, bool count_call, void **pointer) {
  if (pointer == nullptr) return kHostErrBadArgument;
  *pointer = nullptr;
  HostState &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (count_call) {
    ++s.allocation_calls;
    if (s.fail_allocation.Trip()) return s.fail_allocation.error;
  }
  if (s.allocation_limit != 0 && size > s.allocation_limit) return kHostErrNoMemory;
  // A zero-byte request still gets a distinct block, as malloc(1) would.
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return kHostErrNoMemory;
  s.live[block] =
      HostState::LiveBlock{AllocationRecord{block, size, file != nullptr ? file : "", line}, s.next_order++};
  s.live_bytes += size;
  if (s.live_bytes > s.peak_bytes) s.peak_bytes = s.live_bytes;
  *pointer = block;
  return kHostOk;
}

Herror Free(void *pointer, const char *file, int64_t line) {
  HostState &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.free_calls;
  Herror status = kHostOk;
  if (s.fail_free.Trip()) {
    // A refused free keeps the block live: the caller may not assume it is gone.
    status = s.fail_free.error;
  } else if (pointer == nullptr) {
    status = kHostOk;  // like free(NULL)
  } else {
    auto found = s.live.find(pointer);
    if (found == s.live.end()) {
      s.unknown_frees.push_back(pointer);
      status = kHostErrUnknownPointer;
    } else {
      s.live_bytes -= found->second.record.size;
      s.live.erase(found);
      std::free(pointer);
    }
  }
  s.free_log.push_back(FreeRecord{pointer, file != nullptr ? file : "", line, status});
  return status;
}

}  // namespace

void *AllocateOnBehalf(size_t size, const char *what) {
  void *block = nullptr;
  return Allocate(size, what, 0, false, &block) == kHostOk ? block : nullptr;
}

}  // namespace halcon::detail

using halcon::detail::HostState;
using halcon::detail::State;

extern "C" {

// HTraceMemory lives in Switches.cpp.
HALCON_API int32_t HDoLowError = 0;

// `pointer` is the address of the caller's pointer.
HALCON_API Herror HXAlloc(Hproc_handle /*proc_id*/, size_t size, void *pointer) {
  return halcon::detail::Allocate(size, nullptr, 0, true, static_cast<void **>(pointer));
}

HALCON_API Herror HXAllocMemCheck(Hproc_handle /*proc_id*/, size_t size, const char *file, int64_t line,
                                  int32_t /*level*/, void *pointer) {
  return halcon::detail::Allocate(size, file, line, true, static_cast<void **>(pointer));
}

HALCON_API Herror HXFree(Hproc_handle /*proc_id*/, void *pointer) {
  return halcon::detail::Free(pointer, nullptr, 0);
}

HALCON_API Herror HXFreeMemCheck(Hproc_handle /*proc_id*/, void *pointer, const char *file, int64_t line) {
  return halcon::detail::Free(pointer, file, line);
}

}  // extern "C"

namespace halcon {

size_t LiveAllocationCount() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.live.size();
}

size_t LiveAllocationBytes() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.live_bytes;
}

size_t PeakAllocationBytes() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.peak_bytes;
}

std::vector<AllocationRecord> LiveAllocations() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<const HostState::LiveBlock *> blocks;
  blocks.reserve(s.live.size());
  for (const auto &entry : s.live) blocks.push_back(&entry.second);
  std::sort(blocks.begin(), blocks.end(), [](const auto *a, const auto *b) { return a->order < b->order; });
  std::vector<AllocationRecord> records;
  records.reserve(blocks.size());
  for (const auto *block : blocks) records.push_back(block->record);
  return records;
}

uint64_t AllocationCalls() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.allocation_calls;
}

uint64_t FreeCalls() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.free_calls;
}

std::vector<FreeRecord> FreeLog() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.free_log;
}

std::vector<const void *> UnknownFrees() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.unknown_frees;
}

void FailAllocation(uint64_t nth, Herror error) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.fail_allocation = {nth, error};
}

void FailFree(uint64_t nth, Herror error) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.fail_free = {nth, error};
}

void SetAllocationLimit(size_t bytes) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.allocation_limit = bytes;
}

void SetTraceMemory(bool on) {
  detail::SetTraceMemorySwitch(on);
}
void SetDoLowError(bool on) {
  HDoLowError = on ? 1 : 0;
}

}  // namespace halcon
