// The HALCON XL module file, loaded through the XL host the way HALCON XL loads
// it: it registers, opens the simulated cameras and grabs gray and colour
// frames, and every host service it calls is the XL host's (the allocations of
// an open handle show up in the XL host's books; the other host library is
// never loaded into the process).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "TestSupport.h"

namespace {

using halcon::Image;
using halcon::OpenOptions;

// True when the process has loaded the host library of that file name.
bool HostLibraryLoaded(const char *file) {
#if defined(_WIN32)
  return GetModuleHandleA(file) != nullptr;
#else
  void *library = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (library) dlclose(library);
  return library != nullptr;
#endif
}

#if defined(_WIN32)
constexpr const char *kXlHost = "halconxl.dll";
constexpr const char *kPlainHost = "halcon.dll";
constexpr const char *kXlModule = "hAcqTalbrixxl.dll";
#else
constexpr const char *kXlHost = "libhalconxl.so";
constexpr const char *kPlainHost = "libhalcon.so";
constexpr const char *kXlModule = "hAcqTalbrixxl.so";
#endif

class XlModule : public tbtest::ModuleTest {};

TEST_F(XlModule, IsTheXlFileAndRunsOnTheXlHostOnly) {
  EXPECT_EQ(std::filesystem::path(tbtest::ModulePath()).filename().string(), kXlModule);
  EXPECT_TRUE(HostLibraryLoaded(kXlHost));
  EXPECT_FALSE(HostLibraryLoaded(kPlainHost)) << "the XL module pulled in the other host library";
}

struct GrabCase {
  const char *color_space;
  size_t channels;
};

TEST_F(XlModule, OpensAndGrabsGrayAndColourThroughTheXlHost) {
  const GrabCase cases[] = {{"Gray", 1}, {"BGR24", 3}};
  for (const GrabCase &c : cases) {
    SCOPED_TRACE(c.color_space);
    OpenOptions options;
    options.device = "default";
    options.color_space = c.color_space;
    options.bits_per_channel = 8;
    auto handle = OpenOrFail(options);
    ASSERT_TRUE(handle);
    // The handle's records were allocated through this (the XL) host.
    EXPECT_GT(halcon::LiveAllocationCount(), 0u);
    for (int frame = 0; frame < 3; ++frame) {
      std::vector<Image> images;
      ASSERT_EQ(handle->Grab(&images), 2);
      ASSERT_EQ(images.size(), c.channels);
      for (const Image &image : images) {
        EXPECT_EQ(image.kind, BYTE_IMAGE);
        EXPECT_EQ(image.width, 1280);
        EXPECT_EQ(image.height, 1024);
        EXPECT_EQ(image.bytes.size(), size_t{1280} * 1024);
      }
    }
    EXPECT_GT(halcon::ImagesCreated(), 0u);
    EXPECT_EQ(handle->Close(), 2);
    EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  }
}

}  // namespace
