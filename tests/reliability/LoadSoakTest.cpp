// Load and soak: every slot taken at once, and long runs of grabs and of
// open/close cycles, counted in operations (never in time). Host memory must
// not grow: the peak of a long run equals the peak of its first round.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "halcon/HostErrors.h"

namespace reliability {
namespace {

// Open numbers 0 to 255 must succeed and the 257th must be refused. The camera list check spells
// the count out as "Cameras available:256", so that text has to change together with this
// constant.
constexpr int kAllSlots = 256;
constexpr int kSoakGrabs = 10000;
constexpr int kSoakCycles = 1000;

using ReliabilityLoadSoak = ReliabilityTest;

// Generated cameras are named Load-000, Load-001, ...
std::string LoadCamera(int i) {
  // "Load-" takes 5 characters and a 32-bit int at most 10 digits, so a non-negative index fits in
  // the 16 bytes with its terminator. The index is padded to three digits: 7 gives "Load-007".
  char name[16];
  std::snprintf(name, sizeof name, "Load-%03d", i);
  return name;
}

TEST_F(ReliabilityLoadSoak, TwoHundredFiftySixCamerasThroughEverySlotAtOnce) {
  LoadCameras(GeneratedCameraSet(kAllSlots));
  // An ASSERT inside LoadCameras returns from that helper only, so the count is checked here to
  // end the test when the set was not loaded.
  ASSERT_EQ(TbSimCameraCount(), kAllSlots);
  // The camera list names all of them, in enumeration order.
  std::string text;
  std::vector<halcon::Value> names;
  ASSERT_EQ(module_->Info(12, &text, &names), tb::kOk);
  EXPECT_EQ(text, "Cameras available:256");
  ASSERT_EQ(names.size(), size_t(kAllSlots));
  for (int i = 0; i < kAllSlots; ++i) EXPECT_EQ(names[i].s, LoadCamera(i));
  ExpectNoHostMemory("after the camera list");
  // Twice: a second full round shows that closing gave every slot and the
  // open count back.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<halcon::Handle>> handles;
    for (int i = 0; i < kAllSlots; ++i) {
      Herror status = 0;
      auto handle = TryOpen(Options(LoadCamera(i)), &status);
      ASSERT_TRUE(handle) << "open " << i << " fails with " << status;
      // The request hands out the lowest free slot and nothing is closed while this loop runs, so
      // open number i must land in slot i.
      EXPECT_EQ(Slot(*handle).iSlotIndex, i);
      handles.push_back(std::move(handle));
    }
    // No slot is left for a 257th handle, whatever it asks for.
    Herror status = 0;
    // Load-000 is already open at this point, yet the expected status is that of the refused open
    // request: running out of slots is reported ahead of anything about the camera.
    EXPECT_FALSE(TryOpen(Options(LoadCamera(0)), &status));
    EXPECT_EQ(status, halcon::kOpenRequestRefused);
    EXPECT_EQ(NextSlot(), -1);
    // Each handle holds two blocks, its board and its frame buffer, so 256 handles hold 512. The
    // refused open must not have added one.
    EXPECT_EQ(halcon::LiveAllocationCount(), 2u * kAllSlots);

    // The grabs start only once the slots are full, so each handle delivers while the other 255
    // are still open.
    for (auto &handle : handles) {
      QuickTrigger(*handle);
      std::vector<halcon::Image> images;
      ASSERT_EQ(handle->Grab(&images), tb::kOk);
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(images[0].width, 16);
    }
    EXPECT_EQ(halcon::LiveImageCount(), 0u);
    // Closing explicitly, instead of leaving it to the destructors, lets the status of each close
    // be checked.
    for (auto &handle : handles) EXPECT_EQ(handle->Close(), tb::kOk);
    Figures::AddCase(kAllSlots);
    ExpectNoHostMemory("after every handle is closed");
    EXPECT_EQ(NextSlot(), 0);
    std::printf("[figures] %d handles open at once: peak host memory %llu bytes\n", kAllSlots,
                static_cast<unsigned long long>(halcon::PeakAllocationBytes()));
  }
}

TEST_F(ReliabilityLoadSoak, TenThousandGrabsOnOneHandle) {
  for (const char *color_space : {"Gray", "BGR24"}) {
    SCOPED_TRACE(color_space);
    auto handle = OpenOrFail(Options(kColourCamera, color_space));
    ASSERT_TRUE(handle);
    QuickTrigger(*handle);
    const size_t held = halcon::LiveAllocationCount();
    const size_t held_bytes = halcon::LiveAllocationBytes();
    std::vector<halcon::Image> images;
    // The first grab is made outside the loop so that the peak read next already covers the open,
    // the frame and the host images. Later grabs may reuse that much memory but not exceed it.
    ASSERT_EQ(handle->Grab(&images), tb::kOk);
    const size_t peak_after_first = halcon::PeakAllocationBytes();
    int failures = 0;
    // Starts at 1 because the first grab is already done, which makes 10000 in total.
    for (int i = 1; i < kSoakGrabs; ++i) {
      // Failed grabs are counted and reported once after the loop, so a broken run does not print
      // thousands of messages.
      if (handle->Grab(&images) != tb::kOk) ++failures;
      // The vector still holds the result of the last grab here, yet no host image may be live:
      // the images must already be released when Grab returns.
      if (halcon::LiveAllocationCount() != held || halcon::LiveImageCount() != 0) {
        ADD_FAILURE() << "host memory grows at grab " << i;
        break;
      }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(halcon::LiveAllocationBytes(), held_bytes);
    EXPECT_EQ(halcon::PeakAllocationBytes(), peak_after_first);
    // Gray makes one image per grab and BGR24 three, so the passes expect 10000 and 30000.
    EXPECT_EQ(halcon::ImagesCreated(), uint64_t(kSoakGrabs) * (std::string(color_space) == "Gray" ? 1 : 3));
    Figures::AddCase(kSoakGrabs);
    std::printf("[figures] %d %s grabs: peak host memory %llu bytes, %llu of them held by the open handle\n",
                kSoakGrabs, color_space, static_cast<unsigned long long>(halcon::PeakAllocationBytes()),
                static_cast<unsigned long long>(held_bytes));
    // Without this reset the BGR24 pass would also count the 10000 images of the Gray pass. The
    // blocks of the open handle outlast the reset and are freed by the close below.
    halcon::ResetHostState();
    EXPECT_EQ(handle->Close(), tb::kOk);
  }
  ExpectRecovered("after the grab soak");
}

TEST_F(ReliabilityLoadSoak, AThousandOpenCloseCycles) {
  size_t peak_after_first = 0;
  for (int i = 0; i < kSoakCycles; ++i) {
    Herror status = 0;
    // The choice repeats every six cycles: cycle 0 is colour with BGR24, 1 is mono with Gray, 2 is
    // colour with Gray and 3 is mono with BGR24, so the four combinations all occur.
    auto handle = TryOpen(Options(i % 2 ? kMonoCamera : kColourCamera, i % 3 ? "Gray" : "BGR24"), &status);
    ASSERT_TRUE(handle) << "cycle " << i << ": open fails with " << status;
    ASSERT_EQ(Slot(*handle).iSlotIndex, 0) << "cycle " << i;
    ASSERT_EQ(handle->Close(), tb::kOk) << "cycle " << i;
    ASSERT_EQ(halcon::LiveAllocationCount(), 0u) << "cycle " << i;
    // Read after cycle 1, when both cameras have been opened once. Mono with BGR24 first comes in
    // cycle 3, so the final comparison relies on that pair needing no more memory than the first
    // two cycles did.
    if (i == 1) peak_after_first = halcon::PeakAllocationBytes();
  }
  EXPECT_EQ(halcon::PeakAllocationBytes(), peak_after_first);
  Figures::AddCase(kSoakCycles);
  std::printf("[figures] %d open/close cycles: peak host memory %llu bytes\n", kSoakCycles,
              static_cast<unsigned long long>(halcon::PeakAllocationBytes()));
  ExpectRecovered("after the open/close soak");
}

}  // namespace
}  // namespace reliability
