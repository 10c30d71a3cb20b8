// HGVGet_CPUCache(level): the size of the machine's level-`level` data cache
// (1 = L1 data, 2 = L2, 3 = L3) in KiB, 0 when the system does not tell.
// Tests may set a figure of their own instead.
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <unistd.h>
#endif

#include "HostState.h"

namespace {

#if defined(_WIN32)
int64_t MachineCacheBytes(int32_t level) {
  DWORD length = 0;
  // With no buffer this call is meant to fail; it only stores the needed byte count in length,
  // which stays 0 if even that is unavailable.
  GetLogicalProcessorInformation(nullptr, &length);
  if (length == 0) return 0;
  // The extra element makes up for the division rounding down, so the buffer holds at least length
  // bytes.
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
  if (!GetLogicalProcessorInformation(info.data(), &length)) return 0;
  const std::size_t count = length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION);
  for (std::size_t i = 0; i < count; ++i) {
    if (info[i].Relationship != RelationCache) continue;
    const CACHE_DESCRIPTOR &cache = info[i].Cache;
    // Instruction caches are passed over. The first match is returned, so the figure is one
    // cache's size, not a sum over cores.
    if (cache.Level == level && (cache.Type == CacheData || cache.Type == CacheUnified)) return cache.Size;
  }
  return 0;
}
#else
// sysfs describes every cache of cpu0; used when sysconf does not know.
int64_t SysfsCacheBytes(int32_t level) {
  for (int index = 0; index < 16; ++index) {
    const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
    std::ifstream level_file(dir + "level");
    if (!level_file) break;
    int file_level = 0;
    std::string type, size;
    level_file >> file_level;
    std::ifstream(dir + "type") >> type;
    std::ifstream(dir + "size") >> size;
    // A type or size file that cannot be read leaves its string empty, which skips the entry.
    if (file_level != level || (type != "Data" && type != "Unified") || size.empty()) continue;
    int64_t value = 0;
    std::size_t used = 0;
    try {
      // For "32K" the parse stops at index 2 with value 32, and the K shift below makes it 32768.
      // Text without leading digits, or out of range, throws and skips the entry.
      value = std::stoll(size, &used);
    } catch (...) {
      continue;
    }
    const char unit = used < size.size() ? size[used] : '\0';
    if (unit == 'K') value <<= 10;
    if (unit == 'M') value <<= 20;
    return value;
  }
  return 0;
}

int64_t MachineCacheBytes(int32_t level) {
  long bytes = -1;
#if defined(_SC_LEVEL1_DCACHE_SIZE)
  if (level == 1) bytes = sysconf(_SC_LEVEL1_DCACHE_SIZE);
  if (level == 2) bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
  if (level == 3) bytes = sysconf(_SC_LEVEL3_CACHE_SIZE);
#endif
  // Both -1 and 0 from sysconf mean no figure, as does a platform without these constants.
  return bytes > 0 ? bytes : SysfsCacheBytes(level);
}
#endif

}  // namespace

extern "C" HALCON_API int64_t HGVGet_CPUCache(int32_t level) {
  {
    // The override is returned as given, in KiB, for every level, even one outside 1 to 3. The
    // block ends the lock before the system is queried.
    auto &s = halcon::detail::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.cpu_cache_override) return *s.cpu_cache_override;
  }
  if (level < 1 || level > 3) return 0;
  return MachineCacheBytes(level) / 1024;
}

namespace halcon {

void SetCpuCacheOverride(std::optional<int64_t> value) {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An empty optional brings back the machine's figure.
  s.cpu_cache_override = value;
}

}  // namespace halcon
