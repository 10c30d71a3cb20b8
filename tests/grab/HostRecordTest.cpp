// The host's records through open, grab and close, as HALCON sees them: the
// frame's size lands in the open parameters' image width and height while the
// delivered size keeps the sensor's; no byte the host keeps for itself is
// written, in the class record, the instance record or an image; the one-byte
// switches are read as one byte; a set-parameter call without values is
// refused before anything reaches the camera.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "halcon/HostErrors.h"
#include "state/InstanceData.h"

// The simulator's own export, to give the camera a region smaller than the sensor.
extern "C" TbStatus CameraSetImageResolution(TbCameraHandle h, TbImageResolution *resolution);

namespace {

using Ranges = std::vector<std::pair<size_t, size_t>>;  // [offset, offset + size)

// Bytes of the instance record that are the host's, at HALCON's offsets: the
// class pointer, padding, the generic list and count, the auxiliary image,
// the own-allocation flag and the release function.
const Ranges kInstanceHostBytes = {
    {0, 8},      // class record
    {3117, 3},   // padding after the device text
    {3128, 12},  // generic list and count
    {3140, 4},   // padding
    {3165, 3},   // padding after the asynchronous-grab flag
    {3168, 8},   // auxiliary image
    {3184, 16},  // own-allocation flag, padding, release function
};

// Bytes of the class record that are the host's.
const Ranges kClassHostBytes = {
    {0, 1032},    // name, library handle
    {1036, 4},    // interface flags
    {1041, 3},    // padding after the registration flag
    {1052, 4},    // padding before the instance cells
    {6344, 176},  // default generic list and count, padding, reserved block
};

template <typename Record>
void ExpectHostBytesKept(const Record &now, const Record &made, const Ranges &ranges, const char *when) {
  const auto *a = reinterpret_cast<const unsigned char *>(&now);
  const auto *b = reinterpret_cast<const unsigned char *>(&made);
  for (const auto &[offset, size] : ranges)
    for (size_t i = offset; i < offset + size; ++i) ASSERT_EQ(a[i], b[i]) << "host byte " << i << " written " << when;
}

class HostRecordTest : public tbtest::ModuleTest {
 protected:
  void ExpectHostFieldsKept(halcon::Handle &handle, const char *when) {
    ExpectHostBytesKept(handle.Instance(), handle.InstanceAsMade(), kInstanceHostBytes, when);
    ExpectHostBytesKept(module_->Class(), module_->ClassAsMade(), kClassHostBytes, when);
  }
};

int64_t GetInt(halcon::Handle &handle, const char *name) {
  std::vector<halcon::Value> values;
  EXPECT_EQ(handle.GetParam(name, &values), tb::kOk) << name;
  return values.size() == 1 ? values[0].l : -1;
}

TEST_F(HostRecordTest, GrabStoresTheFrameSizeAndKeepsTheSensorSize) {
  halcon::OpenOptions options;
  options.device = "default";
  options.image_width = 24;
  options.image_height = 24;
  auto handle = OpenOrFail(options);
  ASSERT_TRUE(handle);
  AcqInstance &record = handle->Instance();
  const int32_t sensor_width = record.delivered_width;
  const int32_t sensor_height = record.delivered_height;
  ASSERT_GT(sensor_width, 24);
  EXPECT_EQ(GetInt(*handle, "image_width"), 24);

  // The camera delivers a 16 x 8 region from now on.
  TbImageResolution region{};
  region.iIndex = 255;
  region.iWidthFOV = region.iWidth = 16;
  region.iHeightFOV = region.iHeight = 8;
  ASSERT_EQ(CameraSetImageResolution(record.currInst->hCamera, &region), 0);

  std::vector<halcon::Image> images;
  ASSERT_EQ(handle->Grab(&images), tb::kOk);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 16);
  EXPECT_EQ(images[0].height, 8);
  EXPECT_EQ(record.open.image_width, 16);
  EXPECT_EQ(record.open.image_height, 8);
  EXPECT_EQ(GetInt(*handle, "image_width"), 16);
  EXPECT_EQ(GetInt(*handle, "image_height"), 8);
  EXPECT_EQ(record.delivered_width, sensor_width);
  EXPECT_EQ(record.delivered_height, sensor_height);
}

TEST_F(HostRecordTest, HostOnlyBytesSurviveOpenGrabParametersAndClose) {
  for (const char *colour_space : {"Gray", "BGR24"}) {
    SCOPED_TRACE(colour_space);
    halcon::OpenOptions options;
    options.device = "default";
    options.color_space = colour_space;
    auto handle = OpenOrFail(options);
    ASSERT_TRUE(handle);
    ExpectHostFieldsKept(*handle, "by open");

    // The images the module made keep what HNewImage wrote into them.
    AcqImage raw[3];
    int32_t count = 0;
    ASSERT_EQ(handle->GrabRaw(raw, &count), tb::kOk);
    ASSERT_GE(count, 1);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_TRUE(halcon::ImageRecordIntact(raw[i])) << "image " << i;
      EXPECT_NE(raw[i].host_release, nullptr);
      EXPECT_TRUE(raw[i].host_release_flag);
      EXPECT_GE(raw[i].time_year, 2000);
    }
    handle->ReleaseImages(raw, 3);
    ExpectHostFieldsKept(*handle, "by the grab");

    ASSERT_EQ(handle->GrabStart(-1), tb::kOk);
    ASSERT_EQ(handle->GrabAsyncRaw(-1, raw, &count), tb::kOk);
    for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(halcon::ImageRecordIntact(raw[i])) << "image " << i;
    handle->ReleaseImages(raw, 3);
    ExpectHostFieldsKept(*handle, "by the asynchronous grab");

    EXPECT_EQ(handle->SetParam("shutter", halcon::Value::Int(2000)), tb::kOk);
    std::vector<halcon::Value> values;
    EXPECT_EQ(handle->GetParam("shutter", &values), tb::kOk);
    EXPECT_EQ(handle->GrabData(), tb::kErrNotOffered);
    ExpectHostFieldsKept(*handle, "by the parameter and data-grab entries");

    ASSERT_EQ(handle->Close(), tb::kOk);
    ExpectHostFieldsKept(*handle, "by close");
  }
}

TEST_F(HostRecordTest, SetParameterWithoutValuesIsRefusedBeforeTheCamera) {
  halcon::OpenOptions options;
  options.device = "default";
  auto handle = OpenOrFail(options);
  ASSERT_TRUE(handle);
  for (const int32_t count : {0, -1}) {
    SCOPED_TRACE(count);
    tbtest::ClearSimCallLog();
    Hcpar value{};
    value.type = LONG_PAR;
    value.par.l = 3000;
    EXPECT_EQ(handle->SetParamRaw("shutter", &value, count), tb::kErrValueNotSupported);
    EXPECT_EQ(handle->SetParamRaw("trigger_mode", &value, count), tb::kErrValueNotSupported);
    EXPECT_TRUE(tbtest::SimCallLog().empty()) << "no SDK operation for a call without values";
  }
  Hcpar value{};
  value.type = LONG_PAR;
  value.par.l = 3000;
  EXPECT_EQ(handle->SetParamRaw("shutter", &value, 1), tb::kOk);
  EXPECT_EQ(tbtest::SimCalls("CameraSetExposureTime(").size(), 1u);
}

// The stand-in host puts non-zero bytes beside HTraceMemory and non-zero bits
// above the defined byte of the spy switch's result, so a module that reads
// either wider than one byte would see both switches on: it would take the
// memory-checked allocator forms and trace its checked calls.
TEST_F(HostRecordTest, SwitchesAreReadAsOneByte) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "switches on" : "switches off");
    halcon::ResetHostState();
    halcon::SetTraceMemory(on);
    halcon::SetSpySwitch(on);
    halcon::OpenOptions options;
    options.device = "default";
    options.color_space = "BGR24";
    auto handle = OpenOrFail(options);
    ASSERT_TRUE(handle);
    ASSERT_EQ(handle->Grab(nullptr), tb::kOk);
    const std::vector<halcon::AllocationRecord> live = halcon::LiveAllocations();
    ASSERT_FALSE(live.empty());
    for (const auto &block : live) EXPECT_EQ(block.file, on ? "hAcqTalbrix" : "") << "line " << block.line;
    EXPECT_EQ(halcon::SpyLog().empty(), !on);
    ASSERT_EQ(handle->Close(), tb::kOk);
  }
}

}  // namespace
