// Shared pieces of the simulator's tests: a fixture that starts every test
// from the built-in cameras, helpers to open and grab, and an independent
// reference of the documented test pattern and processing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TbSimControl.h"
#include "tbcamsdk/TbSdkOperations.h"

// The exported operations, declared from the operation list.
#define TBSIM_TEST_DECLARE(name, params, args) extern "C" TbStatus name params;
TB_SDK_OPERATIONS(TBSIM_TEST_DECLARE)
#undef TBSIM_TEST_DECLARE

namespace simtest {

constexpr uint32_t kRawBayerRG8 = 0x01080009u;
constexpr uint32_t kRawMono8 = 0x01080001u;
constexpr uint32_t kRawMono16 = 0x01100007u;

// Built-in cameras.
constexpr int kUsbColour = 0;  // 1280 x 1024 colour
constexpr int kGigeMono = 1;   // 2448 x 2048 mono

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Enumerates and opens camera `index`; fails the test when it cannot.
  TbCameraHandle Open(int index);
  // Enumerated device records.
  std::vector<TbDeviceInfo> Enumerate();
  // Grabs one frame and processes it in the current output format.
  struct Frame {
    TbFrameHead head{};
    std::vector<uint8_t> pixels;
  };
  Frame GrabProcessed(TbCameraHandle h, uint32_t timeout_ms = 2000);

  std::vector<TbCameraHandle> open_;
};

std::vector<std::string> CallLog();

// Sets (or with null, removes) an environment variable.
void SetEnv(const char *name, const char *value);

// Writes a configuration file into a new temporary directory, removed after
// the test; returns its path.
std::string WriteTempFile(const std::string &name, const std::string &text);

// Reference of the documented pipeline, computed pixel by pixel, in the
// processed frame's row order (BGR8 bottom-up, Mono8 and Mono16 top-down).
struct Reference {
  int32_t sensor_w = 0, sensor_h = 0;
  bool mono_sensor = false;
  bool raw16 = false;
  uint32_t out_format = kTbPixelBgr8;
  int32_t hoff = 0, voff = 0, wfov = 0, hfov = 0;
  int32_t divisor = 1;
  bool average = false, sum = false;
  bool mirror_h = false, mirror_v = false;
  int32_t rotate = 0;
  bool monochrome = false, inverse = false;
  int32_t gain_r = 100, gain_g = 100, gain_b = 100;
  double analog = 1.0;
  uint32_t frame_number = 1;

  std::vector<uint8_t> Render(int32_t *width, int32_t *height) const;
};

}  // namespace simtest
