// The host allocator: tracking, memory-check records, fault injection and
// frees of pointers the host never handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "HalconStandin.h"

namespace {

// Each test drives the host's plain and memory-checked allocate and free calls, then compares the
// host's own records with what it did. Live counts and bytes are judged against a baseline taken
// in SetUp, because a reset clears counters but leaves earlier blocks live. A test must therefore
// free its own blocks, or they stay in the baseline of the tests that follow.
class HostAllocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    halcon::ResetHostState();
    base_count_ = halcon::LiveAllocationCount();
    base_bytes_ = halcon::LiveAllocationBytes();
  }
  // Disarms failures and switches a test left set, so they cannot reach the next test.
  void TearDown() override { halcon::ResetHostState(); }

  // The result points into records_, so it holds only until the next call or any other assignment
  // to records_. Null means the block is not live.
  const halcon::AllocationRecord *Find(const void *pointer) {
    records_ = halcon::LiveAllocations();
    for (const auto &record : records_)
      if (record.pointer == pointer) return &record;
    return nullptr;
  }

  size_t base_count_ = 0;
  size_t base_bytes_ = 0;
  std::vector<halcon::AllocationRecord> records_;
};

TEST_F(HostAllocationTest, TracksEveryLiveBlockWithItsMemoryCheckLine) {
  void *plain = nullptr;
  void *checked = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 100, &plain), H_MSG_TRUE);
  ASSERT_EQ(HXAllocMemCheck(nullptr, 250, "hAcqTalbrix", 1234, kMemCheckLevel, &checked), H_MSG_TRUE);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(halcon::LiveAllocationCount(), base_count_ + 2);
  EXPECT_EQ(halcon::LiveAllocationBytes(), base_bytes_ + 350);
  EXPECT_EQ(halcon::AllocationCalls(), 2u);

  // Listed in allocation order.
  records_ = halcon::LiveAllocations();
  ASSERT_GE(records_.size(), 2u);
  // Indexed from the end, since blocks that were live before the test come first in the list.
  EXPECT_EQ(records_[records_.size() - 2].pointer, plain);
  EXPECT_EQ(records_.back().pointer, checked);

  const halcon::AllocationRecord *record = Find(checked);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->size, 250u);
  EXPECT_EQ(record->file, "hAcqTalbrix");
  EXPECT_EQ(record->line, 1234);
  record = Find(plain);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->size, 100u);
  EXPECT_EQ(record->file, "");
  EXPECT_EQ(record->line, 0);

  // The blocks are usable memory.
  std::fill_n(static_cast<char *>(checked), 250, 'x');

  EXPECT_EQ(HXFreeMemCheck(nullptr, checked, "hAcqTalbrix", 1240), H_MSG_TRUE);
  EXPECT_EQ(HXFree(nullptr, plain), H_MSG_TRUE);
  EXPECT_EQ(halcon::LiveAllocationCount(), base_count_);
  EXPECT_EQ(halcon::LiveAllocationBytes(), base_bytes_);
  // The peak stays at 100 + 250 bytes above the baseline although both blocks are gone by now.
  EXPECT_EQ(halcon::PeakAllocationBytes(), base_bytes_ + 350);
  EXPECT_EQ(halcon::FreeCalls(), 2u);

  const auto log = halcon::FreeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].pointer, checked);
  EXPECT_EQ(log[0].file, "hAcqTalbrix");
  EXPECT_EQ(log[0].line, 1240);
  EXPECT_EQ(log[0].status, H_MSG_TRUE);
  EXPECT_EQ(log[1].pointer, plain);
  EXPECT_EQ(log[1].line, 0);
}

TEST_F(HostAllocationTest, ZeroBytesGiveDistinctBlocks) {
  void *a = nullptr;
  void *b = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 0, &a), H_MSG_TRUE);
  ASSERT_EQ(HXAlloc(nullptr, 0, &b), H_MSG_TRUE);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(HXFree(nullptr, a), H_MSG_TRUE);
  EXPECT_EQ(HXFree(nullptr, b), H_MSG_TRUE);
}

// Odd calls use the plain form and even calls the checked one, so nth = 2 hits the checked form
// while 1 and 3 hit the plain one. Both forms must share one call counter for this to hold.
TEST_F(HostAllocationTest, FailsExactlyTheNthAllocationOfEitherForm) {
  struct Case {
    uint64_t nth;
    Herror error;
  };
  for (const Case c : {Case{1, 6001}, Case{2, 6001}, Case{3, 4711}}) {
    SCOPED_TRACE(c.nth);
    // Restarts the call count, so nth is counted from the first call of this round.
    halcon::ResetHostState();
    halcon::FailAllocation(c.nth, c.error);
    std::vector<void *> made;
    for (uint64_t call = 1; call <= 4; ++call) {
      // Starts non-null so that the null check below proves the failing call cleared the result.
      void *block = reinterpret_cast<void *>(0x1);
      const Herror status = call % 2 ? HXAlloc(nullptr, 16, &block)
                                     : HXAllocMemCheck(nullptr, 16, "hAcqTalbrix", 7, kMemCheckLevel, &block);
      if (call == c.nth) {
        EXPECT_EQ(status, c.error);
        EXPECT_EQ(block, nullptr);
      } else {
        EXPECT_EQ(status, H_MSG_TRUE);
        made.push_back(block);
      }
    }
    EXPECT_EQ(halcon::AllocationCalls(), 4u);
    // The failure strikes once: four calls are counted and three blocks live.
    EXPECT_EQ(halcon::LiveAllocationCount(), base_count_ + 3);
    for (void *block : made) EXPECT_EQ(HXFree(nullptr, block), H_MSG_TRUE);
  }
}

TEST_F(HostAllocationTest, RefusesBlocksAboveTheLimit) {
  halcon::SetAllocationLimit(1000);
  void *block = nullptr;
  // The limit is inclusive: 1001 bytes fail and 1000 pass. Setting it to 0 lifts it, so 5000 pass
  // below.
  EXPECT_EQ(HXAlloc(nullptr, 1001, &block), 6001);
  EXPECT_EQ(block, nullptr);
  ASSERT_EQ(HXAlloc(nullptr, 1000, &block), H_MSG_TRUE);
  EXPECT_EQ(HXFree(nullptr, block), H_MSG_TRUE);
  halcon::SetAllocationLimit(0);
  ASSERT_EQ(HXAlloc(nullptr, 5000, &block), H_MSG_TRUE);
  EXPECT_EQ(HXFree(nullptr, block), H_MSG_TRUE);
}

TEST_F(HostAllocationTest, AFailedFreeKeepsTheBlockLive) {
  void *block = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 32, &block), H_MSG_TRUE);
  halcon::FailFree(1, 6002);
  EXPECT_EQ(HXFree(nullptr, block), 6002);
  EXPECT_NE(Find(block), nullptr);
  // The injected failure is used up, so the retry succeeds, here through the other form. Both
  // attempts count as free calls.
  EXPECT_EQ(HXFreeMemCheck(nullptr, block, "hAcqTalbrix", 9), H_MSG_TRUE);
  EXPECT_EQ(Find(block), nullptr);
  EXPECT_EQ(halcon::FreeCalls(), 2u);
}

TEST_F(HostAllocationTest, UnknownAndDoubleFreesAreRefusedAndRecorded) {
  int on_stack = 0;
  void *block = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 8, &block), H_MSG_TRUE);
  ASSERT_EQ(HXFree(nullptr, block), H_MSG_TRUE);

  EXPECT_NE(HXFree(nullptr, &on_stack), H_MSG_TRUE);
  // No allocation may come between the two frees, since the same address could be handed out again
  // and this free would then be valid.
  EXPECT_NE(HXFreeMemCheck(nullptr, block, "hAcqTalbrix", 3), H_MSG_TRUE);  // second free
  EXPECT_EQ(HXFree(nullptr, nullptr), H_MSG_TRUE);                          // like free(NULL)

  const auto unknown = halcon::UnknownFrees();
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0], &on_stack);
  EXPECT_EQ(unknown[1], block);
  EXPECT_EQ(halcon::LiveAllocationCount(), base_count_);
}

TEST_F(HostAllocationTest, NullResultPlaceIsRefused) {
  EXPECT_NE(HXAlloc(nullptr, 8, nullptr), H_MSG_TRUE);
  EXPECT_NE(HXAllocMemCheck(nullptr, 8, "hAcqTalbrix", 1, kMemCheckLevel, nullptr), H_MSG_TRUE);
  EXPECT_EQ(halcon::LiveAllocationCount(), base_count_);
}

TEST_F(HostAllocationTest, ResetKeepsLiveBlocksButClearsCountersAndSwitches) {
  void *block = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 64, &block), H_MSG_TRUE);
  halcon::FailAllocation(1);
  halcon::FailFree(1);
  halcon::SetTraceMemory(true);
  halcon::ResetHostState();
  EXPECT_EQ(HTraceMemory, 0);
  EXPECT_EQ(halcon::AllocationCalls(), 0u);
  EXPECT_NE(Find(block), nullptr);
  void *other = nullptr;
  // Succeeds only if the reset disarmed the failure set for the first allocation; the free after
  // it checks the same for FailFree.
  EXPECT_EQ(HXAlloc(nullptr, 8, &other), H_MSG_TRUE);
  EXPECT_EQ(HXFree(nullptr, other), H_MSG_TRUE);
  EXPECT_EQ(HXFree(nullptr, block), H_MSG_TRUE);
}

TEST_F(HostAllocationTest, TrackingIsSafeFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) {
        void *block = nullptr;
        // A failed allocation skips its free, so it would show up as a shortfall in FreeCalls
        // below.
        if (HXAllocMemCheck(nullptr, 24, "hAcqTalbrix", i, kMemCheckLevel, &block) == H_MSG_TRUE)
          HXFreeMemCheck(nullptr, block, "hAcqTalbrix", i);
      }
    });
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(halcon::LiveAllocationCount(), base_count_);
  // 8 threads of 2000 rounds must give exactly 16000 allocations and as many frees; a lost counter
  // update would break this.
  EXPECT_EQ(halcon::AllocationCalls(), uint64_t(kThreads) * kRounds);
  EXPECT_EQ(halcon::FreeCalls(), uint64_t(kThreads) * kRounds);
}

}  // namespace
