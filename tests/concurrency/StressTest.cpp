// Eight cameras grabbing on eight threads while one thread queries the
// interface and another opens and closes a ninth camera, under the host's
// threading rule: open, close and the information query are exclusive, grabs
// and parameter calls of different handles run at the same time.
//
// Every delivered frame is checked against the identity stamp of its camera
// (camera index and frame number written over the whole frame), so a frame of
// another handle, a repeated frame or a frame torn between two fails. The
// checks are the same however the threads interleave; nothing is timed.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TbSimFrameStamp.h"
#include "TestSupport.h"
#include "halcon/HostErrors.h"
#include "state/InstanceData.h"

namespace {

constexpr int kGrabbingCameras = 8;
constexpr int kCycledCamera = 8;  // the ninth camera, opened and closed in a loop
constexpr int kFramesPerThread = 300;
constexpr int kFramesPerRun = 25;  // runs alternate between synchronous and asynchronous grabs
constexpr int kMinInfoRounds = 20;
constexpr int kMinOpenCloseCycles = 10;
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kTriggerContinuous = 0;
constexpr int32_t kTriggerSoftware = 1;
constexpr size_t kMaxFailuresKept = 5;

std::string CameraName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "SimCam-%03d", index);
  return name;
}

// Waits until `count` threads have arrived.
class Barrier {
 public:
  explicit Barrier(int count) : remaining_(count) {}
  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--remaining_ == 0) {
      all_.notify_all();
      return;
    }
    all_.wait(lock, [&] { return remaining_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int remaining_;
};

// What one thread saw: its failures (the first few) and its counts.
struct Report {
  std::vector<std::string> failures;
  size_t failure_count = 0;
  int frames = 0;
  int rounds = 0;
  int32_t slot = -1;
  TbCameraHandle sdk_handle = 0;

  void Fail(const std::string &what) {
    if (failures.size() < kMaxFailuresKept) failures.push_back(what);
    ++failure_count;
  }
  void Expect(bool ok, const std::string &what) {
    if (!ok) Fail(what);
  }
  std::string Text() const {
    std::string text = std::to_string(failure_count) + " failure(s):";
    for (const std::string &f : failures) text += "\n  " + f;
    return text;
  }
};

// The processed frame the camera wrote, in image order, as delivered: one
// gray plane, or the red, green and blue planes of a BGR24 frame put back into
// BGR order.
std::vector<uint8_t> DeliveredBytes(const std::vector<halcon::Image> &images) {
  if (images.size() == 1) return images[0].bytes;
  std::vector<uint8_t> bgr;
  if (images.size() != 3) return bgr;
  const size_t width = static_cast<size_t>(images[0].width);
  const size_t height = static_cast<size_t>(images[0].height);
  for (const halcon::Image &plane : images)
    if (plane.bytes.size() != width * height) return bgr;
  bgr.resize(3 * width * height);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      const size_t from = y * width + x;
      uint8_t *to = &bgr[3 * (y * width + x)];
      to[0] = images[2].bytes[from];
      to[1] = images[1].bytes[from];
      to[2] = images[0].bytes[from];
    }
  return bgr;
}

// Checks one delivered frame of camera `camera`; the frame number must be
// above the last one this handle saw.
void CheckFrame(Report &report, const std::vector<halcon::Image> &images, uint32_t camera, bool colour,
                uint32_t *last_frame, const char *how) {
  const std::string at = std::string(how) + " grab " + std::to_string(report.frames);
  const size_t planes = colour ? 3 : 1;
  if (images.size() != planes) return report.Fail(at + ": " + std::to_string(images.size()) + " image(s)");
  for (const halcon::Image &image : images)
    if (image.width != kWidth || image.height != kHeight || image.kind != BYTE_IMAGE)
      return report.Fail(at + ": image of " + std::to_string(image.width) + " x " + std::to_string(image.height));
  const std::vector<uint8_t> bytes = DeliveredBytes(images);
  uint32_t stamped_camera = 0, frame = 0;
  if (!tbsim::ReadStampHeader(bytes.data(), bytes.size(), &stamped_camera, &frame))
    return report.Fail(at + ": no stamp");
  if (stamped_camera != camera) return report.Fail(at + ": frame of camera " + std::to_string(stamped_camera));
  if (frame <= *last_frame)
    return report.Fail(at + ": frame " + std::to_string(frame) + " after " + std::to_string(*last_frame));
  *last_frame = frame;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != tbsim::StampByte(i, camera, frame))
      return report.Fail(at + ": byte " + std::to_string(i) + " of frame " + std::to_string(frame) + " is not its own");
}

bool Integer(const std::vector<halcon::Value> &values, int64_t expected) {
  return values.size() == 1 && values[0].type == LONG_PAR && values[0].l == expected;
}

bool Real(const std::vector<halcon::Value> &values, double expected) {
  return values.size() == 1 && values[0].type == DOUBLE_PAR && values[0].d == expected;
}

class ConcurrencyStress : public tbtest::ModuleTest {
 protected:
  void SetUp() override {
    tbtest::ModuleTest::SetUp();
    // Small stamped colour cameras whose frames are made the moment they are taken.
    ASSERT_EQ(TbSimLoadConfigText("{\"generate\": 9, \"template\": {\"width\": 64, \"height\": 48, "
                                  "\"stamp\": true, \"faults\": {\"zero_delay\": true}}}"),
              0)
        << TbSimLastError();
    tbtest::ClearSimCallLog();
  }

  // One grabbing thread: opens its camera, waits for the others, grabs
  // kFramesPerThread frames in runs of synchronous and asynchronous grabs with
  // parameter calls between them, waits for the others again and closes.
  void Grabber(int camera, Barrier &opened, Barrier &grabbed, Report &report) {
    const bool colour = camera % 2 == 1;
    halcon::OpenOptions options;
    options.device = CameraName(camera);
    options.color_space = colour ? "BGR24" : "Gray";
    Herror status = 0;
    std::unique_ptr<halcon::Handle> handle = module_->Open(options, &status);
    report.Expect(handle != nullptr, "open answered " + std::to_string(status));
    if (handle) {
      InstanceData *slot = handle->Instance().currInst;
      report.slot = slot->iSlotIndex;
      report.sdk_handle = slot->hCamera;
      report.Expect(module_->Class().instance[slot->iSlotIndex] == &handle->Instance(), "cell of the slot");
    }
    opened.ArriveAndWait();
    if (handle) GrabRuns(*handle, static_cast<uint32_t>(camera), colour, report);
    grabbed.ArriveAndWait();
    if (handle) report.Expect(handle->Close() == tb::kOk, "close");
  }

  void GrabRuns(halcon::Handle &handle, uint32_t camera, bool colour, Report &report) {
    uint32_t last_frame = 0;
    int64_t shutter = -1;
    double gain = -1.0;
    std::vector<halcon::Image> images;
    std::vector<halcon::Value> values;
    for (int f = 0; f < kFramesPerThread; ++f) {
      const int run = f / kFramesPerRun;
      const bool synchronous = run % 2 == 0;
      const bool run_start = f % kFramesPerRun == 0;
      if (run_start && synchronous && run % 4 == 0)
        // Otherwise the first grab of the run switches the camera to software trigger itself.
        report.Expect(handle.SetParam("trigger_mode", halcon::Value::Int(kTriggerSoftware)) == tb::kOk,
                      "set trigger_mode");
      if (run_start && !synchronous) report.Expect(handle.GrabStart(-1.0) == tb::kOk, "grab start");

      const Herror grabbed = synchronous ? handle.Grab(&images) : handle.GrabAsync(-1.0, &images);
      if (grabbed != tb::kOk) {
        report.Fail("grab " + std::to_string(f) + " answered " + std::to_string(grabbed));
        continue;
      }
      CheckFrame(report, images, camera, colour, &last_frame, synchronous ? "synchronous" : "asynchronous");
      ++report.frames;

      switch (f % 6) {
        case 0:
          shutter = 100 + f;
          report.Expect(handle.SetParam("shutter", halcon::Value::Int(shutter)) == tb::kOk, "set shutter");
          break;
        case 1:
          report.Expect(handle.GetParam("shutter", &values) == tb::kOk && Integer(values, shutter),
                        "shutter read back at " + std::to_string(f));
          break;
        case 2:
          gain = 1.0 + 0.5 * (f % 10);
          report.Expect(handle.SetParam("gain", halcon::Value::Real(gain)) == tb::kOk, "set gain");
          break;
        case 3:
          report.Expect(handle.GetParam("gain", &values) == tb::kOk && Real(values, gain),
                        "gain read back at " + std::to_string(f));
          break;
        default:
          // A synchronous grab leaves the camera on software trigger, an asynchronous one on continuous.
          report.Expect(handle.GetParam("trigger_mode", &values) == tb::kOk &&
                            Integer(values, synchronous ? kTriggerSoftware : kTriggerContinuous),
                        "trigger mode at " + std::to_string(f));
          break;
      }
    }
  }

  // Asks for the camera list and other information until the grabbers are done.
  void Informer(const std::atomic<bool> &done, Report &report) {
    std::string text;
    std::vector<halcon::Value> values;
    while (!done.load() || report.rounds < kMinInfoRounds) {
      const std::string round = " in round " + std::to_string(report.rounds);
      report.Expect(module_->Info(kQueryCameraList, &text, &values) == tb::kOk, "camera list" + round);
      bool names = values.size() == kGrabbingCameras + 1;
      for (size_t i = 0; names && i < values.size(); ++i)
        names = values[i].type == STRING_PAR && values[i].s == CameraName(static_cast<int>(i));
      report.Expect(names, "camera list of " + std::to_string(values.size()) + round);
      report.Expect(module_->Info(kQueryDefaults, &text, &values) == tb::kOk && !values.empty(), "defaults" + round);
      report.Expect(module_->Info(kQueryRevision, &text, &values) == tb::kOk && values.size() == 1, "revision" + round);
      report.Expect(module_->Info(kQueryParameters, &text, &values) == tb::kOk && !values.empty(),
                    "parameters" + round);
      ++report.rounds;
    }
  }

  // Opens and closes the ninth camera until the grabbers are done.
  void Cycler(const std::atomic<bool> &done, Report &report) {
    halcon::OpenOptions options;
    options.device = CameraName(kCycledCamera);
    std::vector<halcon::Value> values;
    while (!done.load() || report.rounds < kMinOpenCloseCycles) {
      const std::string round = " in cycle " + std::to_string(report.rounds);
      Herror status = 0;
      std::unique_ptr<halcon::Handle> handle = module_->Open(options, &status);
      ++report.rounds;
      if (!handle) {
        report.Fail("open answered " + std::to_string(status) + round);
        continue;
      }
      report.Expect(handle->GetParam("trigger_mode", &values) == tb::kOk, "get trigger_mode" + round);
      report.Expect(handle->Close() == tb::kOk, "close" + round);
    }
  }
};

// The SDK handle of a per-camera call log entry, "Name(handle,...)"; -1 for another entry.
int HandleOfEntry(const std::string &entry, const std::string &name) {
  if (entry.compare(0, name.size() + 1, name + "(") != 0) return -1;
  return std::atoi(entry.c_str() + name.size() + 1);
}

TEST_F(ConcurrencyStress, EightCamerasGrabWhileOthersOpenCloseAndQuery) {
  const size_t live_bytes = halcon::LiveAllocationBytes();
  const size_t live_blocks = halcon::LiveAllocationCount();
  const size_t live_images = halcon::LiveImageCount();

  Barrier opened(kGrabbingCameras), grabbed(kGrabbingCameras);
  std::atomic<bool> done{false};
  std::vector<Report> grabbers(kGrabbingCameras);
  Report informer, cycler;
  std::vector<std::thread> threads;
  threads.emplace_back([&] { Informer(done, informer); });
  threads.emplace_back([&] { Cycler(done, cycler); });
  std::vector<std::thread> grabbing;
  for (int camera = 0; camera < kGrabbingCameras; ++camera)
    grabbing.emplace_back([&, camera] { Grabber(camera, opened, grabbed, grabbers[camera]); });
  for (std::thread &t : grabbing) t.join();
  done.store(true);
  for (std::thread &t : threads) t.join();

  std::set<int32_t> slots;
  for (int camera = 0; camera < kGrabbingCameras; ++camera) {
    const Report &r = grabbers[camera];
    EXPECT_EQ(r.failure_count, 0u) << "camera " << camera << ": " << r.Text();
    EXPECT_EQ(r.frames, kFramesPerThread) << "camera " << camera;
    slots.insert(r.slot);
  }
  EXPECT_EQ(informer.failure_count, 0u) << "information: " << informer.Text();
  EXPECT_EQ(cycler.failure_count, 0u) << "open and close: " << cycler.Text();
  // The eight handles were open at the same time: eight different slots.
  EXPECT_EQ(slots.size(), static_cast<size_t>(kGrabbingCameras));

  // The simulator's statistics and call log agree with what each thread did:
  // one buffer taken, processed and given back per frame, in that order.
  const std::vector<std::string> log = tbtest::SimCallLog();
  for (int camera = 0; camera < kGrabbingCameras; ++camera) {
    TbSimFrameStats stats{};
    ASSERT_EQ(TbSimGetFrameStats(camera, &stats), 0);
    EXPECT_EQ(stats.delivered, static_cast<uint64_t>(kFramesPerThread)) << "camera " << camera;
    EXPECT_EQ(stats.made, stats.delivered + stats.dropped) << "camera " << camera;

    const int handle = grabbers[camera].sdk_handle;
    std::string expected = "take";
    int taken = 0;
    bool in_order = true;
    for (const std::string &entry : log) {
      std::string step;
      if (HandleOfEntry(entry, "CameraGetImageBuffer") == handle) step = "take";
      if (HandleOfEntry(entry, "CameraImageProcess") == handle) step = "process";
      if (HandleOfEntry(entry, "CameraReleaseImageBuffer") == handle) step = "release";
      if (step.empty()) continue;
      if (step != expected) in_order = false;
      if (step == "take") ++taken;
      expected = step == "take" ? "process" : step == "process" ? "release" : "take";
    }
    EXPECT_TRUE(in_order) << "camera " << camera << " (SDK handle " << handle << ")";
    EXPECT_EQ(taken, kFramesPerThread) << "camera " << camera;
  }

  // Everything the handles took from the host is back.
  EXPECT_EQ(halcon::LiveAllocationBytes(), live_bytes);
  EXPECT_EQ(halcon::LiveAllocationCount(), live_blocks);
  EXPECT_EQ(halcon::LiveImageCount(), live_images);

  // The slot table is empty again: no cell is taken and the next request gets slot 0.
  for (int32_t i = 0; i < kMaxInstances; ++i) ASSERT_EQ(module_->Class().instance[i], nullptr) << "cell " << i;
  AcqInstance next{};
  next.fgclass = &module_->Class();
  ASSERT_EQ(module_->Class().OpenRequest(module_->Proc(), &next), &module_->Class().instance[0]);
  EXPECT_EQ(next.currInst->iSlotIndex, 0);

  // The open count is back at 0: all 256 slots can be opened, and no more.
  ASSERT_EQ(TbSimLoadConfigText("{\"generate\": 256, \"template\": {\"width\": 16, \"height\": 16}}"), 0)
      << TbSimLastError();
  tbtest::ClearSimCallLog();
  std::vector<std::unique_ptr<halcon::Handle>> all;
  for (int i = 0; i < kMaxInstances; ++i) {
    halcon::OpenOptions options;
    options.device = CameraName(i);
    all.push_back(OpenOrFail(options));
    ASSERT_TRUE(all.back()) << "handle " << i;
  }
  EXPECT_EQ(module_->Class().OpenRequest(module_->Proc(), &next), nullptr);
  for (auto &handle : all) EXPECT_EQ(handle->Close(), tb::kOk);
  EXPECT_EQ(halcon::LiveAllocationBytes(), live_bytes);
}

}  // namespace
