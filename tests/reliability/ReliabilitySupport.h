// Fixture of the reliability tests: the real module on a small simulated
// camera set, and the checks every fault and bad input must pass afterwards —
// no host memory left, the slot free again, and the next open working.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "state/InstanceData.h"

namespace reliability {

// The cameras of the fixture's set, in enumeration order. Small sensors keep
// an open cheap; zero-delay frames keep a grab from waiting for a frame clock.
constexpr const char *kColourCamera = "Rel Colour";  // 64 x 48, colour, 8 and 12 bits, 3 trigger modes
constexpr const char *kMonoCamera = "Rel Mono";      // 32 x 16, monochrome, 8/10/12 bits, continuous only
constexpr int32_t kColourWidth = 64;
constexpr int32_t kColourHeight = 48;

// A camera-set text for TbSimLoadConfigText with `count` generated cameras of
// 16 x 16 pixels ("Load-000", "Load-001", ...), zero delay.
std::string GeneratedCameraSet(int count);

// Counts of what the tests tried, printed once per test program so that the
// figures of a run can be read from its output.
struct Figures {
  static void AddCase(uint64_t n = 1);
  static void AddFault(uint64_t n = 1);
  static uint64_t Cases();
  static uint64_t Faults();
};

class ReliabilityTest : public tbtest::ModuleTest {
 protected:
  void SetUp() override;

  // Replaces the simulated camera set; fails the test when it is refused.
  void LoadCameras(const std::string &json);

  halcon::OpenOptions Options(const std::string &device, const std::string &color_space = "Gray");
  std::unique_ptr<halcon::Handle> TryOpen(const halcon::OpenOptions &options, Herror *status);

  // Puts the handle in software trigger (a grab then neither switches modes
  // nor pauses) with a short grab timeout.
  void QuickTrigger(halcon::Handle &handle, int64_t timeout_ms = 200);

  static InstanceData &Slot(halcon::Handle &handle) { return *handle.Instance().currInst; }

  // Index of the slot the next open request hands out (-1 for none); checks
  // that the slot is free (no board, no camera).
  int NextSlot();

  // No host allocation, no host image, no unknown free.
  void ExpectNoHostMemory(const std::string &where);
  // The whole after-fault check: nothing held, and a fresh open of `device`
  // succeeds in the lowest free slot, grabs, and closes leaving nothing.
  void ExpectRecovered(const std::string &where, const std::string &device = kColourCamera);
};

}  // namespace reliability
