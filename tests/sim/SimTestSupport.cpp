#include "SimTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "TempDirs.h"

namespace simtest {

void SetEnv(const char *name, const char *value) {
#if defined(_WIN32)
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

void SimTest::SetUp() {
  // Removed before the reset, so that a configuration named in the caller's environment cannot
  // replace the built-in cameras.
  SetEnv("TBCAMSIM_CONFIG", nullptr);
  ASSERT_EQ(TbSimReset(), 0) << TbSimLastError();
}

void SimTest::TearDown() {
  // A test that closes a handle itself must also take it out of open_, or it is closed a second
  // time here.
  for (TbCameraHandle h : open_) CameraUnInit(h);
  open_.clear();
  TbSimReset();
}

std::vector<TbDeviceInfo> SimTest::Enumerate() {
  std::vector<TbDeviceInfo> list(kTbMaxDevices);
  // Goes in as the capacity of the list and comes back as the number of devices found.
  int32_t count = kTbMaxDevices;
  EXPECT_EQ(CameraEnumerateDevice(list.data(), &count), 0);
  list.resize(static_cast<size_t>(std::max(0, count)));
  return list;
}

TbCameraHandle SimTest::Open(int index) {
  std::vector<TbDeviceInfo> list = Enumerate();
  // A negative index becomes a huge size_t and fails this check too. EXPECT is used because ASSERT
  // needs a function returning void; the next line returns 0 instead.
  EXPECT_LT(static_cast<size_t>(index), list.size());
  if (static_cast<size_t>(index) >= list.size()) return 0;
  TbCameraHandle h = 0;
  EXPECT_EQ(CameraInit(&list[static_cast<size_t>(index)], -1, -1, &h), 0);
  if (h != 0) open_.push_back(h);
  return h;
}

SimTest::Frame SimTest::GrabProcessed(TbCameraHandle h, uint32_t timeout_ms) {
  Frame frame;
  uint8_t *raw = nullptr;
  EXPECT_EQ(CameraGetImageBuffer(h, &frame.head, &raw, timeout_ms), 0);
  if (!raw) return frame;
  TbCapability cap{};
  CameraGetCapability(h, &cap);
  // Three bytes per pixel of the full sensor covers all three output formats. The 0xA5 fill makes
  // bytes that processing left unwritten stand out in a comparison.
  std::vector<uint8_t> out(static_cast<size_t>(cap.iMaxWidth) * cap.iMaxHeight * 3 + 1024, 0xA5);
  EXPECT_EQ(CameraImageProcess(h, raw, out.data(), &frame.head), 0);
  EXPECT_EQ(CameraReleaseImageBuffer(h, raw), 0);
  size_t size = 0;
  // With a null buffer the call only reports the size, for example 1310720 bytes for a full 1280 x
  // 1024 Mono8 image.
  EXPECT_EQ(TbSimGetLastProcessed(h, nullptr, 0, &size, nullptr), 0);
  out.resize(size);
  frame.pixels = out;
  return frame;
}

std::vector<std::string> CallLog() {
  std::vector<std::string> log;
  const int32_t count = TbSimCallLogCount();
  for (int32_t i = 0; i < count; ++i) {
    // The first call asks for the length only. The buffer gets one byte more for the terminator,
    // which the later resize cuts off again; a negative length ends as an empty string.
    const int32_t length = TbSimCallLogEntry(i, nullptr, 0);
    std::string entry(static_cast<size_t>(std::max(0, length)) + 1, '\0');
    TbSimCallLogEntry(i, entry.data(), static_cast<int32_t>(entry.size()));
    entry.resize(static_cast<size_t>(std::max(0, length)));
    log.push_back(entry);
  }
  return log;
}

std::string WriteTempFile(const std::string &name, const std::string &text) {
  const std::filesystem::path dir = tbtest::MakeTempDir("sim");
  const std::filesystem::path path = dir / name;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned. Binary mode keeps line ends as given.
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

namespace {

// Sensor sample at (x, y) in the frame's domain (8 or 16 bits), channel c.
int Scene(const Reference &r, int32_t x, int32_t y, int c) {
  // The bar is 16 pixels wide and moves 8 per frame: it starts at 8 in frame 1 and, on a 1280 wide
  // sensor, at 0 again in frame 160. The 64-bit product keeps large frame numbers from
  // overflowing.
  const int32_t bar = static_cast<int32_t>((static_cast<uint64_t>(r.frame_number) * 8) % r.sensor_w);
  const bool in_bar = x >= bar && x < bar + 16;
  int v;
  if (r.mono_sensor) {
    v = in_bar ? 255 : (x + y) & 0xFF;
  } else {
    // The pixels of a 2 x 2 cell share one colour: (5, 3) uses cx = 4 and cy = 2, giving 4, 2, 6.
    const int32_t cx = x & ~1, cy = y & ~1;
    const int rgb[3] = {cx & 0xFF, cy & 0xFF, (cx + cy) & 0xFF};
    v = in_bar ? 255 : rgb[c];
  }
  return r.raw16 ? v * 257 : v;
}

}  // namespace

std::vector<uint8_t> Reference::Render(int32_t *width, int32_t *height) const {
  const int max = raw16 ? 65535 : 255;
  const int32_t pw = wfov / divisor, ph = hfov / divisor;
  const int32_t ow = (rotate % 2) ? ph : pw, oh = (rotate % 2) ? pw : ph;
  const int bpp = out_format == kTbPixelBgr8 ? 3 : out_format == kTbPixelMono16 ? 2 : 1;
  std::vector<uint8_t> out(static_cast<size_t>(ow) * oh * bpp);
  const double f[3] = {mono_sensor ? analog : gain_r / 100.0 * analog, mono_sensor ? analog : gain_g / 100.0 * analog,
                       mono_sensor ? analog : gain_b / 100.0 * analog};
  for (int32_t oy = 0; oy < oh; ++oy) {
    for (int32_t ox = 0; ox < ow; ++ox) {
      int32_t px = ox, py = oy;
      if (rotate == 1) {
        px = oy;
        py = ph - 1 - ox;
      } else if (rotate == 2) {
        px = pw - 1 - ox;
        py = ph - 1 - oy;
      } else if (rotate == 3) {
        px = pw - 1 - oy;
        py = ox;
      }
      const int32_t mx = mirror_h ? pw - 1 - px : px;
      const int32_t my = mirror_v ? ph - 1 - py : py;
      const int32_t sx = hoff + mx * divisor, sy = voff + my * divisor;
      int v[3];
      for (int c = 0; c < 3; ++c) {
        int64_t total = 0;
        const int32_t n = (average || sum) ? divisor : 1;
        for (int32_t j = 0; j < n; ++j)
          for (int32_t i = 0; i < n; ++i) total += Scene(*this, sx + i, sy + j, c);
        int64_t value = sum ? std::min<int64_t>(max, total) : total / (n * n);
        const int64_t fq = std::llround(f[c] * 65536.0);
        value = std::min<int64_t>(max, (value * fq + 32768) >> 16);
        v[c] = static_cast<int>(value);
      }
      if (out_format != kTbPixelBgr8 || monochrome) {
        int y = mono_sensor ? v[0] : (77 * v[0] + 150 * v[1] + 29 * v[2] + 128) >> 8;
        if (inverse) y = max - y;
        v[0] = v[1] = v[2] = y;
      } else if (inverse) {
        for (int &c : v) c = max - c;
      }
      // BGR8 rows are bottom-up in memory, gray ones top-down.
      const int32_t row = out_format == kTbPixelBgr8 ? oh - 1 - oy : oy;
      uint8_t *p = out.data() + (static_cast<size_t>(row) * ow + ox) * bpp;
      const int shift = raw16 ? 8 : 0;
      if (out_format == kTbPixelMono16) {
        const uint16_t w = static_cast<uint16_t>(raw16 ? v[0] : v[0] * 257);
        std::memcpy(p, &w, 2);
      } else if (out_format == kTbPixelBgr8) {
        p[0] = static_cast<uint8_t>(v[2] >> shift);
        p[1] = static_cast<uint8_t>(v[1] >> shift);
        p[2] = static_cast<uint8_t>(v[0] >> shift);
      } else {
        p[0] = static_cast<uint8_t>(v[0] >> shift);
      }
    }
  }
  // Frame number, little-endian, in the first four pixels of the image's top row.
  const size_t top = out_format == kTbPixelBgr8 ? static_cast<size_t>(oh - 1) * ow * bpp : 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = static_cast<uint8_t>(frame_number >> (8 * i));
    for (int b = 0; b < bpp; ++b) out[top + static_cast<size_t>(i) * bpp + b] = byte;  // Mono16: byte x 257
  }
  *width = ow;
  *height = oh;
  return out;
}

}  // namespace simtest
