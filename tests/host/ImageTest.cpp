// HNewImage and global variable 64: host-owned pixels, cleared only while the
// variable is non-zero; the pixel pool; refused sizes and fault injection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "HalconStandin.h"

namespace {

// Exercises the host services that hand pixel buffers to a module, calling HNewImage and
// HAccessGlVar directly with a null procedure handle and no module loaded. An image takes its
// block from a pool, and ReleaseImage returns it there; whether a reused block is cleared depends
// on global variable 64. That variable, the pool, the armed faults and the counters are shared by
// the whole process, so the host is reset before and after each test. Live counts are compared
// with values taken after the first reset.
class HostImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    halcon::ResetHostState();
    base_images_ = halcon::LiveImageCount();
    base_allocations_ = halcon::LiveAllocationCount();
  }
  void TearDown() override { halcon::ResetHostState(); }

  size_t base_images_ = 0;
  size_t base_allocations_ = 0;
};

// Takes a length in bytes, not pixels, so 16-bit images must pass twice their pixel count. It
// reads them through pixel.b, which shares its storage with the 16-bit pointer.
bool AllBytes(const AcqImage &image, size_t bytes, uint8_t value) {
  return std::all_of(image.pixel.b, image.pixel.b + bytes, [value](uint8_t b) { return b == value; });
}

TEST_F(HostImageTest, FillsTheRecordForEachPixelType) {
  struct Case {
    int32_t kind;
    uint8_t bits;
    size_t bytes_per_pixel;
  };
  for (const Case c : {Case{BYTE_IMAGE, 8, 1}, Case{UINT2_IMAGE, 16, 2}}) {
    SCOPED_TRACE(c.kind);
    AcqImage image{};
    ASSERT_EQ(HNewImage(nullptr, &image, c.kind, 33, 7), H_MSG_TRUE);
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.pixel.u.num_bits, c.bits);
    EXPECT_EQ(image.width, 33);
    EXPECT_EQ(image.height, 7);
    ASSERT_NE(image.pixel.b, nullptr);
    // 33 x 7 is 231 bytes for the 8-bit image and 462 for the 16-bit one. They are zero because
    // variable 64 is 1 after a reset.
    EXPECT_TRUE(AllBytes(image, 33 * 7 * c.bytes_per_pixel, 0));
    EXPECT_EQ(halcon::LiveImageCount(), base_images_ + 1);
    halcon::ReleaseImage(&image);
    // Release clears the pointer in the record, so a stale record no longer refers to a block that
    // the pool may hand out again.
    EXPECT_EQ(image.pixel.b, nullptr);
    EXPECT_EQ(halcon::LiveImageCount(), base_images_);
  }
  // One per case; releasing an image does not lower this count.
  EXPECT_EQ(halcon::ImagesCreated(), 2u);
  // Image pixels are the host's, not module allocations.
  EXPECT_EQ(halcon::LiveAllocationCount(), base_allocations_);
}

TEST_F(HostImageTest, ClearsPooledPixelsOnlyWhileVariable64IsSet) {
  constexpr int32_t kWidth = 64, kHeight = 48;
  constexpr size_t kBytes = size_t(kWidth) * kHeight;
  AcqImage first{};
  ASSERT_EQ(HNewImage(nullptr, &first, BYTE_IMAGE, kWidth, kHeight), H_MSG_TRUE);
  // Dirties the block so that zeros seen later can only come from clearing.
  std::memset(first.pixel.b, 0xAB, kBytes);
  // Saved now because ReleaseImage sets the pointer in the record to null.
  void *const block = first.pixel.b;
  halcon::ReleaseImage(&first);

  // Variable 64 set: a block from the pool comes back cleared.
  AcqImage cleared{};
  ASSERT_EQ(HNewImage(nullptr, &cleared, BYTE_IMAGE, kWidth, kHeight), H_MSG_TRUE);
  EXPECT_EQ(cleared.pixel.b, block);  // same size: reused from the pool
  EXPECT_TRUE(AllBytes(cleared, kBytes, 0));
  EXPECT_FALSE(halcon::ImageCreatedWhileVar64Zero());
  // A different pattern from 0xAB, so the final check proves that these last bytes survived and
  // not the first ones.
  std::memset(cleared.pixel.b, 0xCD, kBytes);
  halcon::ReleaseImage(&cleared);

  // Variable 64 clear: the same bytes come back untouched, and the host notes it.
  halcon::SetGlobalVar64(0);
  AcqImage stale{};
  ASSERT_EQ(HNewImage(nullptr, &stale, BYTE_IMAGE, kWidth, kHeight), H_MSG_TRUE);
  EXPECT_EQ(stale.pixel.b, block);
  EXPECT_TRUE(AllBytes(stale, kBytes, 0xCD));
  EXPECT_TRUE(halcon::ImageCreatedWhileVar64Zero());
  halcon::ReleaseImage(&stale);

  // A reset brings the variable back to 1 and drops the note, which keeps this test from affecting
  // the next.
  halcon::ResetHostState();
  EXPECT_EQ(halcon::GlobalVar64(), 1);
  EXPECT_FALSE(halcon::ImageCreatedWhileVar64Zero());
}

TEST_F(HostImageTest, PoolKeepsSizesApart) {
  AcqImage small{};
  ASSERT_EQ(HNewImage(nullptr, &small, BYTE_IMAGE, 100, 100), H_MSG_TRUE);
  void *const small_block = small.pixel.b;
  halcon::ReleaseImage(&small);
  AcqImage large{};
  ASSERT_EQ(HNewImage(nullptr, &large, BYTE_IMAGE, 200, 100), H_MSG_TRUE);
  // 10000 bytes were released and 20000 are wanted. Reusing the small block would let the fill
  // below run past its end.
  EXPECT_NE(large.pixel.b, small_block);
  std::memset(large.pixel.b, 1, 200 * 100);  // the whole block is writable
  halcon::ReleaseImage(&large);
}

TEST_F(HostImageTest, RefusesImpossibleRequestsWithoutCrashing) {
  struct Case {
    const char *what;
    int32_t kind, width, height;
  };
  // The sizes aim at arithmetic traps. 100000 x 100000 pixels of 2 bytes are 20,000,000,000 bytes,
  // too many for 32 bits. INT32_MIN squared is 2 to the 62nd, a positive number, so checking only
  // the sign of the product would miss it.
  const Case cases[] = {
      {"negative width", BYTE_IMAGE, -1, 10},
      {"negative height", UINT2_IMAGE, 10, -5},
      {"absurd size", UINT2_IMAGE, 100000, 100000},
      {"most negative", BYTE_IMAGE, INT32_MIN, INT32_MIN},
      {"unknown pixel type", 3, 10, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    AcqImage image{};
    EXPECT_NE(HNewImage(nullptr, &image, c.kind, c.width, c.height), H_MSG_TRUE);
    // A refused request leaves no pointer behind that a caller could write to or release.
    EXPECT_EQ(image.pixel.b, nullptr);
  }
  // A null record has to be refused too, not written through.
  EXPECT_NE(HNewImage(nullptr, nullptr, BYTE_IMAGE, 1, 1), H_MSG_TRUE);
  EXPECT_EQ(halcon::ImagesCreated(), 0u);
  EXPECT_EQ(halcon::LiveImageCount(), base_images_);
}

TEST_F(HostImageTest, EmptyImageGetsAValidPointer) {
  AcqImage image{};
  ASSERT_EQ(HNewImage(nullptr, &image, BYTE_IMAGE, 0, 0), H_MSG_TRUE);
  // Zero pixels count as success, unlike a negative size, and callers may take a non-null pointer
  // as the sign of a made image.
  EXPECT_NE(image.pixel.b, nullptr);
  halcon::ReleaseImage(&image);
}

TEST_F(HostImageTest, FailsTheNthImage) {
  // Arms one fault: the second request from here fails with the given status. It fires once, so
  // the third request succeeds again, and the failed one is not counted as created.
  halcon::FailNewImage(2, 6001);
  AcqImage images[3] = {};
  EXPECT_EQ(HNewImage(nullptr, &images[0], BYTE_IMAGE, 4, 4), H_MSG_TRUE);
  EXPECT_EQ(HNewImage(nullptr, &images[1], BYTE_IMAGE, 4, 4), 6001);
  EXPECT_EQ(images[1].pixel.b, nullptr);
  EXPECT_EQ(HNewImage(nullptr, &images[2], BYTE_IMAGE, 4, 4), H_MSG_TRUE);
  EXPECT_EQ(halcon::ImagesCreated(), 2u);
  // Includes the refused record, whose pointer is null; releasing it must change nothing.
  for (AcqImage &image : images) halcon::ReleaseImage(&image);
  EXPECT_EQ(halcon::LiveImageCount(), base_images_);
}

TEST_F(HostImageTest, ReleasingAnUnknownRecordIsHarmless) {
  int not_pixels = 0;
  AcqImage image{};
  // Points at a local variable that the host never handed out. Release has to recognise its own
  // blocks, because freeing or pooling this address would corrupt memory.
  image.pixel.b = reinterpret_cast<uint8_t *>(&not_pixels);
  halcon::ReleaseImage(&image);
  halcon::ReleaseImage(nullptr);
  EXPECT_EQ(halcon::LiveImageCount(), base_images_);
}

TEST_F(HostImageTest, GlobalVariablesReadWhatWasWritten) {
  // Starts at a value the host would not return here, so reading 1 proves the call wrote the
  // result.
  int32_t value = -7;
  ASSERT_EQ(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeGet, &value, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  EXPECT_EQ(value, 1);  // default
  // A set takes its value from the double argument and leaves the pointer unused, while a get
  // writes through the pointer.
  ASSERT_EQ(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeSet, nullptr, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  EXPECT_EQ(halcon::GlobalVar64(), 0);
  ASSERT_EQ(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeSet, nullptr, 5.0, nullptr, nullptr, 0), H_MSG_TRUE);
  ASSERT_EQ(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeGet, &value, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  // The number itself is kept and not reduced to a 0 or 1 flag.
  EXPECT_EQ(value, 5);

  // Other variables are kept apart from 64.
  ASSERT_EQ(HAccessGlVar(nullptr, 12, kGlVarModeSet, nullptr, 42.0, nullptr, nullptr, 0), H_MSG_TRUE);
  ASSERT_EQ(HAccessGlVar(nullptr, 12, kGlVarModeGet, &value, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  EXPECT_EQ(value, 42);
  // A variable that was never set reads as 0 and succeeds; 64 is different in starting at 1.
  ASSERT_EQ(HAccessGlVar(nullptr, 13, kGlVarModeGet, &value, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(halcon::GlobalVar64(), 5);
}

TEST_F(HostImageTest, GlobalVariableMisuseIsRefused) {
  // Three refusals: a get with nowhere to write, a mode that is neither get nor set, and 1e12,
  // which does not fit in an int32_t.
  EXPECT_NE(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeGet, nullptr, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  int32_t value = 0;
  EXPECT_NE(HAccessGlVar(nullptr, kGlVarInitNewImage, 7, &value, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  EXPECT_NE(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeSet, nullptr, 1e12, nullptr, nullptr, 0), H_MSG_TRUE);
  // None of the refused calls may leave a changed value behind.
  EXPECT_EQ(halcon::GlobalVar64(), 1);
}

TEST_F(HostImageTest, FailsTheNthGlobalVariableAccess) {
  // Gets and sets share one count. The get below is the first access and passes, the set is the
  // second and fails, and the repeated set works because the fault fires once.
  halcon::FailGlVarAccess(2, 1301);
  int32_t value = 0;
  EXPECT_EQ(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeGet, &value, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  EXPECT_EQ(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeSet, nullptr, 0.0, nullptr, nullptr, 0), 1301);
  EXPECT_EQ(halcon::GlobalVar64(), 1);  // the failed set changed nothing
  EXPECT_EQ(HAccessGlVar(nullptr, kGlVarInitNewImage, kGlVarModeSet, nullptr, 0.0, nullptr, nullptr, 0), H_MSG_TRUE);
  EXPECT_EQ(halcon::GlobalVar64(), 0);
}

}  // namespace
