// Host faults through the real module: every host allocation of open, grab
// (image creation, variable 64) and the information entry failing in turn,
// and every free of close and of a failed open refused in turn. After each:
// the status the host's error rule gives, the slot in its required state, no
// host memory left once the host has what it refused back, and a next open
// that works.
#include <algorithm>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "halcon/HostErrors.h"

namespace reliability {
namespace {

constexpr Herror kAllocFault = 6001;
constexpr Herror kFreeFault = 6002;
constexpr Herror kGlVarFault = 1301;

using ReliabilityHostAllocation = ReliabilityTest;
using ReliabilityHostFree = ReliabilityTest;

TEST_F(ReliabilityHostAllocation, EachAllocationOfOpenFailsInTurn) {
  for (const bool traced : {false, true}) {
    for (const char *color_space : {"Gray", "BGR24"}) {
      const std::string what = std::string(traced ? "traced " : "plain ") + color_space;
      halcon::ResetHostState();
      halcon::SetTraceMemory(traced);
      // How many allocations a successful open makes: the board and one frame buffer.
      {
        auto handle = OpenOrFail(Options(kColourCamera, color_space));
        ASSERT_TRUE(handle);
        ASSERT_EQ(halcon::AllocationCalls(), 2u) << what;
      }
      for (uint64_t nth = 1; nth <= 2; ++nth) {
        SCOPED_TRACE(what + ", allocation " + std::to_string(nth));
        halcon::ResetHostState();
        halcon::SetTraceMemory(traced);
        const int slot = NextSlot();
        halcon::FailAllocation(nth, kAllocFault);
        Herror status = 0;
        auto handle = TryOpen(Options(kColourCamera, color_space), &status);
        Figures::AddCase();
        Figures::AddFault();
        EXPECT_FALSE(handle);
        EXPECT_EQ(status, kAllocFault);
        EXPECT_EQ(NextSlot(), slot);
        ExpectRecovered("after the failed allocation");
      }
    }
  }
}

TEST_F(ReliabilityHostAllocation, EachImageCreationAndVariableAccessOfGrabFailsInTurn) {
  struct Fault {
    const char *what;
    uint64_t nth;
    bool glvar;  // else HNewImage
    bool var64_restored;
  };
  // Variable 64 is read, cleared, and restored after the images are made.
  const Fault faults[] = {
      {"reading variable 64", 1, true, true},
      {"clearing variable 64", 2, true, true},
      {"restoring variable 64", 3, true, false},
      {"image 1", 1, false, true},
      {"image 2", 2, false, true},
      {"image 3", 3, false, true},
  };
  for (const char *color_space : {"Gray", "BGR24"}) {
    auto handle = OpenOrFail(Options(kColourCamera, color_space));
    ASSERT_TRUE(handle);
    QuickTrigger(*handle);
    const size_t held = halcon::LiveAllocationCount();
    const uint64_t images = std::string(color_space) == "Gray" ? 1 : 3;
    for (const Fault &f : faults) {
      if (!f.glvar && f.nth > images) continue;
      SCOPED_TRACE(std::string(color_space) + ", " + f.what);
      halcon::ResetHostState();
      if (f.glvar)
        halcon::FailGlVarAccess(f.nth, kGlVarFault);
      else
        halcon::FailNewImage(f.nth, kAllocFault);
      std::vector<halcon::Image> grabbed;
      const Herror status = handle->Grab(&grabbed);
      Figures::AddCase();
      Figures::AddFault();
      EXPECT_EQ(status, f.glvar ? kGlVarFault : kAllocFault);
      if (f.var64_restored) {
        EXPECT_EQ(halcon::GlobalVar64(), 1);
      }
      // Images made before the failure are the host's; the driver released them.
      EXPECT_EQ(halcon::LiveImageCount(), 0u);
      EXPECT_EQ(halcon::LiveAllocationCount(), held);
      // The handle is unharmed: the next grab delivers.
      halcon::ResetHostState();
      EXPECT_EQ(handle->Grab(&grabbed), tb::kOk);
      EXPECT_EQ(grabbed.size(), images);
      EXPECT_EQ(halcon::GlobalVar64(), 1);
    }
    EXPECT_EQ(handle->Close(), tb::kOk);
  }
  ExpectRecovered("after the grab faults");
}

TEST_F(ReliabilityHostAllocation, EachValueArrayOfTheInformationEntryFails) {
  // Every query that answers values, and the camera list with cameras connected.
  const int32_t queries[] = {3, 4, 5, 6, 9, 10, 11, 12, 13, 14};
  for (const bool traced : {false, true}) {
    for (const int32_t query : queries) {
      SCOPED_TRACE("query " + std::to_string(query) + (traced ? ", traced" : ""));
      halcon::ResetHostState();
      halcon::SetTraceMemory(traced);
      // The defaults come from the host's defaults service, the rest from the allocator.
      if (query == 3)
        halcon::FailFgGetDefaults(1, kAllocFault);
      else
        halcon::FailAllocation(1, kAllocFault);
      const char *text = nullptr;
      Hcpar *values = nullptr;
      int32_t count = 0;
      const Herror status = module_->InfoRaw(query, &text, &values, &count);
      Figures::AddCase();
      Figures::AddFault();
      EXPECT_EQ(status, kAllocFault);
      EXPECT_EQ(values, nullptr);
      EXPECT_NE(text, nullptr);
      module_->ReleaseInfoValues(values);
      ExpectNoHostMemory("after the failed query");
      // The same query answers again once the host has memory.
      halcon::ResetHostState();
      std::vector<halcon::Value> answer;
      EXPECT_EQ(module_->Info(query, nullptr, &answer), tb::kOk);
      EXPECT_FALSE(answer.empty());
    }
  }
  ExpectRecovered("after the information faults");
}

// Close frees the frame buffer, then the board. A refused free ends the close
// with the host's error; the camera is already released, the slot keeps its
// board (so it is not handed out again) and a second close finishes the job.
TEST_F(ReliabilityHostFree, EachFreeOfCloseIsRefusedInTurn) {
  for (const bool traced : {false, true}) {
    for (uint64_t nth = 1; nth <= 2; ++nth) {
      SCOPED_TRACE(std::string(traced ? "traced" : "plain") + ", free " + std::to_string(nth));
      halcon::ResetHostState();
      halcon::SetTraceMemory(traced);
      auto handle = OpenOrFail(Options(kColourCamera));
      ASSERT_TRUE(handle);
      InstanceData &slot = Slot(*handle);
      const TbCameraHandle camera = slot.hCamera;
      const int index = slot.iSlotIndex;

      halcon::FailFree(nth, kFreeFault);
      Figures::AddCase();
      Figures::AddFault();
      EXPECT_EQ(handle->Close(), kFreeFault);
      EXPECT_EQ(slot.hCamera, 0);
      EXPECT_EQ(TbSimCameraIndexOfHandle(camera), -1) << "the camera is released";
      EXPECT_NE(slot.board, nullptr);
      EXPECT_NE(NextSlot(), index) << "a slot that still holds its board is not handed out";
      EXPECT_EQ(halcon::LiveAllocationCount(), nth == 1 ? 2u : 1u);

      // The host retries the close on the same record.
      halcon::ResetHostState();
      EXPECT_EQ(module_->Class().Close(module_->Proc(), &handle->Instance()), tb::kOk);
      EXPECT_EQ(slot.board, nullptr);
      EXPECT_EQ(NextSlot(), index);
      handle.reset();
      ExpectRecovered("after the retried close");
    }
  }
}

// A failed open releases what it took; frees in that path are not checked, so
// a block the host refuses to take back stays the host's. Everything else is
// freed, the slot is free and the camera released.
TEST_F(ReliabilityHostFree, TheFreeOfAFailedOpenIsRefused) {
  struct Case {
    const char *what;
    Herror expected;
    halcon::OpenOptions options;
    bool fail_buffer;
  };
  halcon::OpenOptions two_integers = Options(kColourCamera);
  two_integers.generic = {halcon::Value::Int(1), halcon::Value::Int(2)};
  halcon::OpenOptions too_wide = Options(kColourCamera);
  too_wide.start_col = 1;
  too_wide.image_width = kColourWidth;
  const Case cases[] = {
      {"generic list not of strings", tb::kErrWrongType, two_integers, false},
      {"region off the sensor", tb::kErrImagePart, too_wide, false},
      {"frame buffer not allocated", kAllocFault, Options(kColourCamera), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    halcon::ResetHostState();
    halcon::SetTraceMemory(true);
    const int slot = NextSlot();
    if (c.fail_buffer) halcon::FailAllocation(2, kAllocFault);
    halcon::FailFree(1, kFreeFault);
    Herror status = 0;
    auto handle = TryOpen(c.options, &status);
    Figures::AddCase();
    Figures::AddFault(c.fail_buffer ? 2 : 1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(NextSlot(), slot);
    // The one block left is the board the host refused to take back.
    const std::vector<halcon::AllocationRecord> live = halcon::LiveAllocations();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].line, 1131);
    halcon::ResetHostState();
    EXPECT_EQ(HXFree(module_->Proc(), const_cast<void *>(live[0].pointer)), tb::kOk);
    ExpectRecovered("after the failed open");
  }
}

}  // namespace
}  // namespace reliability
