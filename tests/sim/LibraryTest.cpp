// The library as a file: every SDK operation is exported, and unloading it
// with streams running stops every thread it started.
#include <dlfcn.h>

#include <filesystem>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Loads the simulator at run time with dlopen, checks its exported names and unloads it while
// cameras stream. The name table is built by turning each entry of TB_SDK_OPERATIONS into a
// string, so an operation added to that list is checked without a change here. The unload test
// compares the process's thread count before loading and after dlclose.
const char *const kOperations[] = {
#define TBSIM_TEST_NAME(name, params, args) #name,
    TB_SDK_OPERATIONS(TBSIM_TEST_NAME)
#undef TBSIM_TEST_NAME
};

// A copy of the library under a new name is loaded as a separate instance.
std::string FreshCopy(int n) {
  // The marker file is written only to learn the temporary directory.
  const std::filesystem::path dir = std::filesystem::path(WriteTempFile("marker", "")).parent_path();
  const std::filesystem::path copy = dir / ("libTBCAMSDK_X64-" + std::to_string(n) + ".so");
  std::filesystem::copy_file(TBSIM_LIBRARY_PATH, copy, std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

size_t ThreadCount() {
  size_t n = 0;
  // On Linux this directory holds one entry per thread of the process.
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

template <class Fn>
Fn Bind(void *lib, const char *name) {
  // A missing symbol gives a null pointer, so callers must check the result before calling it.
  return reinterpret_cast<Fn>(dlsym(lib, name));
}

TEST(LibraryTest, ExportsEveryOperation) {
  void *lib = dlopen(TBSIM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char *name : kOperations) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  for (const char *name : {"TbSimReset", "TbSimCallLogEntry", "TbSimSetFault", "TbSimGetLastProcessed"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

TEST(LibraryTest, UnloadWithStreamsRunningStopsEveryThread) {
  const size_t threads_before = ThreadCount();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const std::string path = FreshCopy(round);
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Calling through pointers from this handle makes the calls act on the copy about to be
    // unloaded.
    auto reset = Bind<int32_t (*)()>(lib, "TbSimReset");
    auto load = Bind<int32_t (*)(const char *)>(lib, "TbSimLoadConfigText");
    auto enumerate = Bind<TbFn_CameraEnumerateDevice>(lib, "CameraEnumerateDevice");
    auto init = Bind<TbFn_CameraInit>(lib, "CameraInit");
    auto play = Bind<TbFn_CameraPlay>(lib, "CameraPlay");
    auto grab = Bind<TbFn_CameraGetImageBuffer>(lib, "CameraGetImageBuffer");
    ASSERT_TRUE(reset && load && enumerate && init && play && grab);
    ASSERT_EQ(load(R"({"generate": 4, "template": {"width": 64, "height": 32, "fps": 1000}})"), 0);
    TbDeviceInfo list[8];
    int32_t count = 8;
    ASSERT_EQ(enumerate(list, &count), 0);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
      TbCameraHandle h = 0;
      ASSERT_EQ(init(&list[i], -1, -1, &h), 0);
      ASSERT_EQ(play(h), 0);
      TbFrameHead head{};
      uint8_t *raw = nullptr;
      ASSERT_EQ(grab(h, &head, &raw, 5000), 0);  // one buffer stays out
    }
    // Each of the four streams must add at least one thread; otherwise the check after the unload
    // would prove nothing.
    EXPECT_GE(ThreadCount(), threads_before + 4);
    ASSERT_EQ(dlclose(lib), 0);
    // The count is read straight after dlclose, so the threads must have ended by the time it
    // returns, not merely been told to stop.
    EXPECT_EQ(ThreadCount(), threads_before);
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace simtest
