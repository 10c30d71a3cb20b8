// HNewImage: host-owned pixel memory for the module's images. Blocks come from
// a small pool keyed by size, as HALCON's memory cache keeps them, so repeated
// grabs of one size reuse warm memory instead of paying for fresh pages. Each
// thread has a pool of its own, as HALCON's per-thread caches: a thread grabbing
// from its camera gets back the blocks it released, still in its core's cache,
// and waits for no other thread's pool. The
// pixels are cleared only while global variable 64 is non-zero, which is why a
// grab that clears the variable must overwrite every pixel itself.
#include <chrono>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <vector>

#include "HostState.h"

namespace halcon::detail {
namespace {

constexpr std::size_t kPixelAlignment = 64;
constexpr std::size_t kMinBlockBytes = 64;  // a 0 x 0 image still gets a valid pointer
// Larger requests are refused: no camera frame comes near it, and it keeps a
// wrong width or height from turning into a huge allocation.
constexpr std::size_t kMaxImageBytes = std::size_t(1) << 31;
constexpr std::size_t kPoolBlocksPerSize = 8;
constexpr std::size_t kPoolMaxBytes = std::size_t(512) << 20;

void *NewBlock(std::size_t bytes) {
  return ::operator new(bytes, std::align_val_t(kPixelAlignment), std::nothrow);
}

void DeleteBlock(void *block) {
  ::operator delete(block, std::align_val_t(kPixelAlignment));
}

// Free pixel blocks of the calling thread, by size; freed with the thread.
struct ThreadPool {
  std::map<std::size_t, std::vector<void *>> blocks;
  std::size_t bytes = 0;
  ~ThreadPool() {
    for (auto &entry : blocks)
      for (void *block : entry.second) DeleteBlock(block);
  }
  void *Take(std::size_t size) {
    auto pooled = blocks.find(size);
    if (pooled == blocks.end() || pooled->second.empty()) return nullptr;
    void *block = pooled->second.back();
    pooled->second.pop_back();
    bytes -= size;
    return block;
  }
  void Give(void *block, std::size_t size) {
    auto &kept = blocks[size];
    if (kept.size() < kPoolBlocksPerSize && bytes + size <= kPoolMaxBytes) {
      kept.push_back(block);
      bytes += size;
    } else {
      DeleteBlock(block);
    }
  }
};

ThreadPool &Pool() {
  thread_local ThreadPool pool;
  return pool;
}

}  // namespace

void ReleasePixels(void *pixels) {
  if (pixels == nullptr) return;
  auto &s = State();
  std::size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(s.image_mutex);
    auto found = s.live_images.find(pixels);
    if (found == s.live_images.end()) return;
    bytes = found->second.bytes;
    s.live_images.erase(found);
  }
  Pool().Give(pixels, bytes);
}

std::size_t PixelBlockBytes(const void *pixels) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.image_mutex);
  auto found = s.live_images.find(pixels);
  return found != s.live_images.end() ? found->second.bytes : 0;
}

namespace {

// Creation time in the record's fields, from the local clock.
void StampCreationTime(AcqImage *image) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  image->time_msec = static_cast<uint16_t>(millis);
  image->time_sec = static_cast<uint8_t>(local.tm_sec);
  image->time_min = static_cast<uint8_t>(local.tm_min);
  image->time_hour = static_cast<uint8_t>(local.tm_hour);
  image->time_mday = static_cast<uint8_t>(local.tm_mday);
  image->time_yday = static_cast<uint16_t>(local.tm_yday);
  image->time_mon = static_cast<uint8_t>(local.tm_mon);
  image->time_year = static_cast<uint16_t>(local.tm_year + 1900);
}

}  // namespace

}  // namespace halcon::detail

extern "C" HALCON_API Herror HNewImage(Hproc_handle /*proc_id*/, AcqImage *image, int32_t pixel_type, int32_t width,
                                       int32_t height) {
  using namespace halcon::detail;
  if (image == nullptr) return kHostErrBadArgument;
  std::size_t bytes_per_pixel = 0;
  int8_t bits = 0;
  if (pixel_type == BYTE_IMAGE) {
    bytes_per_pixel = 1;
    bits = 8;
  } else if (pixel_type == UINT2_IMAGE) {
    bytes_per_pixel = 2;
    bits = 16;
  } else {
    return kHostErrBadArgument;
  }
  if (width < 0 || height < 0) return kHostErrNoMemory;
  const uint64_t wanted = uint64_t(width) * uint64_t(height) * bytes_per_pixel;  // no overflow: < 2^63
  if (wanted > kMaxImageBytes) return kHostErrNoMemory;
  const std::size_t block_bytes = wanted < kMinBlockBytes ? kMinBlockBytes : std::size_t(wanted);

  auto &s = State();
  void *block = Pool().Take(block_bytes);
  if (block == nullptr) block = NewBlock(block_bytes);
  if (block == nullptr) return kHostErrNoMemory;
  const bool clear = s.var64.load() != 0;
  if (clear) std::memset(block, 0, block_bytes);
  AcqImage made = *image;
  made.kind = pixel_type;
  made.pixel.b = static_cast<uint8_t *>(block);
  made.pixel.u.num_bits = bits;
  made.width = width;
  made.height = height;
  made.host_release = ReleasePixels;  // returns the pixels to the host, as HALCON's release does
  made.host_release_flag = true;
  StampCreationTime(&made);
  {
    std::lock_guard<std::mutex> lock(s.image_mutex);
    if (s.fail_new_image.Trip()) {
      Pool().Give(block, block_bytes);
      return s.fail_new_image.error;
    }
    if (!clear) s.image_while_var64_zero = true;
    s.live_images[block] = HostState::LiveImage{block_bytes, made};
    ++s.images_created;
  }
  *image = made;
  return kHostOk;
}

namespace halcon {

void ReleaseImage(AcqImage *image) {
  if (image == nullptr) return;
  detail::ReleasePixels(image->pixel.b);
  image->pixel.b = nullptr;
}

bool ImageRecordIntact(const AcqImage &image) {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.image_mutex);
  auto found = s.live_images.find(image.pixel.b);
  if (found == s.live_images.end()) return false;
  // Every byte but the bit count, which the module may set for 16-bit images.
  const auto *now = reinterpret_cast<const unsigned char *>(&image);
  const auto *made = reinterpret_cast<const unsigned char *>(&found->second.made);
  constexpr std::size_t kBits = offsetof(AcqImage, pixel.u.num_bits);
  return std::memcmp(now, made, kBits) == 0 &&
         std::memcmp(now + kBits + 1, made + kBits + 1, sizeof(AcqImage) - kBits - 1) == 0;
}

void FailNewImage(uint64_t nth, Herror error) {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.image_mutex);
  s.fail_new_image = {nth, error};
}

bool ImageCreatedWhileVar64Zero() {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.image_mutex);
  return s.image_while_var64_zero;
}

uint64_t ImagesCreated() {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.image_mutex);
  return s.images_created;
}

size_t LiveImageCount() {
  auto &s = detail::State();
  std::lock_guard<std::mutex> lock(s.image_mutex);
  return s.live_images.size();
}

}  // namespace halcon
