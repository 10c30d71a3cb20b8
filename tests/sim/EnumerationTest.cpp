// Enumeration, the camera set (built-in, from a file, generated, malformed)
// and opening cameras.
#include <algorithm>
#include <cstring>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Checks which cameras the simulator lists, how a configuration changes that set, and how records
// turn into handles. Tests load a configuration or keep the built-in set, take records from
// Enumerate, pass one to CameraInit and then question the handle. Handles a test opens itself are
// pushed into the inherited open_ list, and a test that closes one has to take it out again. The
// simulator's state is shared by the whole process, so the tests that switch configuration more
// than once call TbSimReset in between.
class EnumerationTest : public SimTest {};

TEST_F(EnumerationTest, BuiltInCamerasAreOneColourUsbAndOneMonoGige) {
  const std::vector<TbDeviceInfo> list = Enumerate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].acPortType, "USB3");
  EXPECT_STREQ(list[1].acPortType, "NET-1000M-192.168.1.10@192.168.1.100");
  EXPECT_STRNE(list[0].acFriendlyName, list[1].acFriendlyName);
  EXPECT_EQ(list[0].uInstance, 0u);
  EXPECT_EQ(list[1].uInstance, 1u);

  struct Expected {
    int index;
    int32_t width, height, mono;
    std::vector<int32_t> depths;
  } const cases[] = {{kUsbColour, 1280, 1024, 0, {8, 12}}, {kGigeMono, 2448, 2048, 1, {8, 10, 12}}};
  // Each camera is opened by its index and its capability compared with the table row. The depths
  // are compared in order, so a reordered media type list fails as well.
  for (const Expected &e : cases) {
    SCOPED_TRACE(e.index);
    const TbCameraHandle h = Open(e.index);
    TbCapability cap{};
    ASSERT_EQ(CameraGetCapability(h, &cap), 0);
    EXPECT_EQ(cap.iMaxWidth, e.width);
    EXPECT_EQ(cap.iMaxHeight, e.height);
    EXPECT_EQ(cap.bMonoSensor, e.mono);
    EXPECT_EQ(cap.iTriggerModeCount, 3);
    // This has to be an ASSERT: the next loop indexes tMediaTypes by the expected depths, so a
    // wrong count must stop the test first.
    ASSERT_EQ(cap.iMediaTypeCount, static_cast<int32_t>(e.depths.size()));
    for (size_t i = 0; i < e.depths.size(); ++i) EXPECT_EQ(cap.tMediaTypes[i].iBitDepth, e.depths[i]);
    EXPECT_GT(cap.fAnalogGainStep, 0.0f);
    EXPECT_LE(cap.iAnalogGainMin, cap.iAnalogGainMax);
    EXPECT_LE(cap.dExposureMin, 1.0);
    EXPECT_GE(cap.dExposureMax, 1000000.0);
    EXPECT_GT(cap.iResolutionPresetCount, 2);
  }
}

TEST_F(EnumerationTest, NeverWritesMoreThanTheCapacity) {
  std::vector<TbDeviceInfo> list(3);
  // The fill pattern makes every stray write visible. Two cameras exist but count offers room for
  // one, so only list[0] may change and list[1] must still be all 0x5A bytes.
  std::memset(list.data(), 0x5A, sizeof(TbDeviceInfo) * list.size());
  // count works in both directions: the capacity goes in and the number of records written comes
  // out.
  int32_t count = 1;
  ASSERT_EQ(CameraEnumerateDevice(list.data(), &count), 0);
  EXPECT_EQ(count, 1);
  const std::vector<uint8_t> untouched(sizeof(TbDeviceInfo), 0x5A);
  EXPECT_EQ(std::memcmp(&list[1], untouched.data(), sizeof(TbDeviceInfo)), 0);

  count = 0;
  // A null list is accepted when the capacity is 0, because nothing has to be written. A null
  // count is refused even with a valid list.
  EXPECT_EQ(CameraEnumerateDevice(nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_NE(CameraEnumerateDevice(list.data(), nullptr), 0);
}

TEST_F(EnumerationTest, ConfigFileNamedByTheEnvironmentReplacesTheBuiltInSet) {
  const std::string path = WriteTempFile("cams.json", R"({
  "cameras": [
    {"friendly_name": "Line-A", "product_name": "TB-X1", "serial": "S-1", "connection": "USB3",
     "width": 641, "height": 479, "mono": true, "bit_depths": [8, 16], "trigger_modes": 1, "fps": 100,
     "gain": {"min": 2, "max": 40, "step": 0.5}, "exposure": {"min": 20, "max": 100000, "step": 10}},
    {"friendly_name": "Line-B", "serial": "S-2", "connection": "NET-1000M-10.0.0.2@10.0.0.1"}
  ]
})");
  SetEnv("TBCAMSIM_CONFIG", path.c_str());
  ASSERT_EQ(TbSimReset(), 0) << TbSimLastError();
  SetEnv("TBCAMSIM_CONFIG", nullptr);
  const std::vector<TbDeviceInfo> list = Enumerate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].acFriendlyName, "Line-A");
  EXPECT_STREQ(list[0].acProductName, "TB-X1");
  EXPECT_STREQ(list[0].acSn, "S-1");
  EXPECT_STREQ(list[1].acPortType, "NET-1000M-10.0.0.2@10.0.0.1");
  const TbCameraHandle h = Open(0);
  TbCapability cap{};
  ASSERT_EQ(CameraGetCapability(h, &cap), 0);
  EXPECT_EQ(cap.iMaxWidth, 641);  // a mono sensor may have any size
  EXPECT_EQ(cap.iMaxHeight, 479);
  EXPECT_EQ(cap.bMonoSensor, 1);
  EXPECT_EQ(cap.iTriggerModeCount, 1);
  ASSERT_EQ(cap.iMediaTypeCount, 2);
  EXPECT_EQ(cap.tMediaTypes[1].iBitDepth, 16);
  EXPECT_EQ(cap.iAnalogGainMin, 2);
  EXPECT_EQ(cap.iAnalogGainMax, 40);
  EXPECT_FLOAT_EQ(cap.fAnalogGainStep, 0.5f);
  EXPECT_DOUBLE_EQ(cap.dExposureMin, 20.0);
  EXPECT_DOUBLE_EQ(cap.dExposureStep, 10.0);
  // Frames of the odd-sized sensor, whole and binned.
  ASSERT_EQ(TbSimSetFault(0, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  const Frame whole = GrabProcessed(h, 0);
  ASSERT_EQ(whole.pixels.size(), 641u * 479u);
  EXPECT_EQ(whole.pixels[641 * 478 + 300], (300 + 478) & 0xFF);
  TbImageResolution binned{};
  binned.iIndex = 1;
  ASSERT_EQ(CameraSetImageResolution(h, &binned), 0);
  EXPECT_EQ(GrabProcessed(h, 0).pixels.size(), 320u * 239u);
}

TEST_F(EnumerationTest, GeneratesUpTo256CamerasThatAllOpen) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"generate": 256, "template": {"width": 64, "height": 48}})"), 0)
      << TbSimLastError();
  std::vector<TbDeviceInfo> list = Enumerate();
  ASSERT_EQ(list.size(), 256u);
  std::vector<TbCameraHandle> handles;
  for (size_t i = 0; i < list.size(); ++i) {
    TbCameraHandle h = 0;
    ASSERT_EQ(CameraInit(&list[i], -1, -1, &h), 0) << i;
    // The handle is recorded before the next open, so a failing ASSERT later in the loop does not
    // lose the cameras opened so far.
    open_.push_back(h);
    handles.push_back(h);
  }
  // std::unique only finds neighbouring duplicates, hence the sort. 256 distinct handles with 1 as
  // the smallest and 256 as the largest must be exactly the numbers 1 to 256.
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
  EXPECT_EQ(handles.front(), 1);
  EXPECT_EQ(handles.back(), 256);
  EXPECT_NE(TbSimLoadConfigText(R"({"generate": 257})"), 0);
}

TEST_F(EnumerationTest, CamerasWithEqualNamesAreStillToldApart) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": [{"friendly_name": "Twin", "width": 64, "height": 32},
                                                {"friendly_name": "Twin", "width": 128, "height": 64}]})"),
            0)
      << TbSimLastError();
  std::vector<TbDeviceInfo> list = Enumerate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STRNE(list[0].acSn, list[1].acSn);  // serials are made up when not given
  TbCameraHandle a = 0, b = 0;
  // The second twin is opened first, so handle order runs against list order. A lookup that
  // derived the camera index from the handle number would mix the two up here.
  ASSERT_EQ(CameraInit(&list[1], -1, -1, &b), 0);
  open_.push_back(b);
  ASSERT_EQ(CameraInit(&list[0], -1, -1, &a), 0);
  open_.push_back(a);
  EXPECT_EQ(TbSimCameraIndexOfHandle(a), 0);
  EXPECT_EQ(TbSimCameraIndexOfHandle(b), 1);
  TbCapability cap{};
  ASSERT_EQ(CameraGetCapability(b, &cap), 0);
  // Width 128 belongs to the second entry only, which shows that the record's own camera was
  // opened and not the first one named Twin.
  EXPECT_EQ(cap.iMaxWidth, 128);
}

struct MalformedCase {
  const char *name;
  const char *text;
  // Lines count from 1 within text, and field is the path of the offending value, such as
  // cameras[1].height for the second camera.
  int line;
  const char *field;
};

TEST_F(EnumerationTest, MalformedConfigNamesLineAndFieldAndLeavesNoCameras) {
  const MalformedCase cases[] = {
      {"syntax", "{\n  \"cameras\": [\n    {\"friendly_name\": \"A\",\n     \"width\": ,\n", 4, "cameras[0].width"},
      {"wrong type",
       "{\"cameras\": [\n {\"friendly_name\": \"A\"},\n {\"friendly_name\": \"B\",\n  \"height\": \"tall\"}]}", 4,
       "cameras[1].height"},
      {"unknown field", "{\"cameras\": [{\"friendly_name\": \"A\",\n \"colour\": true}]}", 2, "cameras[0].colour"},
      {"bad depth", "{\"cameras\": [{\"friendly_name\": \"A\",\n \"bit_depths\": [8,\n 9]}]}", 3,
       "cameras[0].bit_depths[1]"},
      {"trigger modes", "{\"cameras\": [{\"friendly_name\": \"A\", \"trigger_modes\": 2}]}", 1,
       "cameras[0].trigger_modes"},
      {"gain order", "{\"cameras\": [{\"friendly_name\": \"A\",\n \"gain\": {\"min\": 9,\n \"max\": 3}}]}", 3,
       "cameras[0].gain.max"},
      {"no name", "{\"cameras\": [\n {\"serial\": \"x\"}]}", 2, "cameras[0]"},
      {"odd colour sensor", "{\"cameras\": [{\"friendly_name\": \"A\",\n \"height\": 33}]}", 2, "cameras[0].height"},
      {"image bits", "{\"cameras\": [{\"friendly_name\": \"A\",\n \"image_bits\": 17}]}", 2, "cameras[0].image_bits"},
      {"recorded", "{\"cameras\": [{\"friendly_name\": \"A\",\n \"recorded\": 1}]}", 2, "cameras[0].recorded"},
      {"not an object", "[1, 2]", 1, "\"\""},
      {"too many", "{\n\"generate\": 300}", 2, "generate"},
  };
  for (const MalformedCase &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TbSimReset(), 0);
    EXPECT_NE(TbSimLoadConfigText(c.text), 0);
    const std::string error = TbSimLastError();
    EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
    EXPECT_EQ(TbSimCameraCount(), 0);
    EXPECT_TRUE(Enumerate().empty());
  }
}

TEST_F(EnumerationTest, MalformedFileNamedByTheEnvironmentGivesOneErrorAndNoCameras) {
  const std::string path = WriteTempFile("bad.json", "{\"cameras\": [\n  {\"friendly_name\": 5}]}");
  SetEnv("TBCAMSIM_CONFIG", path.c_str());
  // Reset itself returns the failure of the file it loads, and there is no fall-back to the
  // built-in cameras.
  EXPECT_NE(TbSimReset(), 0);
  SetEnv("TBCAMSIM_CONFIG", nullptr);
  const std::string error = TbSimLastError();
  // An error from a file carries the path in addition to the line and field.
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("line 2: field \"cameras[0].friendly_name\""), std::string::npos) << error;
  EXPECT_TRUE(Enumerate().empty());

  EXPECT_NE(TbSimLoadConfigFile("/nonexistent/tbsim.json"), 0);
  EXPECT_NE(std::string(TbSimLastError()).find("/nonexistent/tbsim.json"), std::string::npos);
}

TEST_F(EnumerationTest, InitRefusesAnOpenCameraAndBadRecords) {
  std::vector<TbDeviceInfo> list = Enumerate();
  TbCameraHandle h = 0;
  ASSERT_EQ(CameraInit(&list[0], -1, -1, &h), 0);
  open_.push_back(h);
  EXPECT_EQ(h, 1);
  TbCameraHandle again = 0;
  EXPECT_NE(CameraInit(&list[0], -1, -1, &again), 0);
  // A refused open leaves the caller's handle as it was, here 0.
  EXPECT_EQ(again, 0);
  EXPECT_NE(CameraInit(nullptr, -1, -1, &again), 0);
  EXPECT_NE(CameraInit(&list[1], -1, -1, nullptr), 0);
  // The copy is a valid record except for its serial, so the refusal shows that the serial takes
  // part in finding the camera.
  TbDeviceInfo unknown = list[1];
  std::strcpy(unknown.acSn, "NO-SUCH-SERIAL");
  EXPECT_NE(CameraInit(&unknown, -1, -1, &again), 0);

  // Handles are unique among open cameras and reused after UnInit.
  TbCameraHandle second = 0;
  ASSERT_EQ(CameraInit(&list[1], -1, -1, &second), 0);
  EXPECT_EQ(second, 2);
  ASSERT_EQ(CameraUnInit(h), 0);
  // h is the only entry in open_ at this point, so begin() is the handle just closed.
  open_.erase(open_.begin());
  TbCameraHandle reopened = 0;
  ASSERT_EQ(CameraInit(&list[0], -1, -1, &reopened), 0);
  open_.push_back(reopened);
  // The lowest free number is given out: 2 is still in use by the other camera, and 1 became free
  // with CameraUnInit.
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(TbSimCameraIndexOfHandle(reopened), 0);
  EXPECT_EQ(TbSimCameraIndexOfHandle(second), 1);
  EXPECT_EQ(TbSimCameraIndexOfHandle(3), -1);
  CameraUnInit(second);
  open_.pop_back();
  open_.erase(std::remove(open_.begin(), open_.end(), second), open_.end());
}

TEST_F(EnumerationTest, PerCameraOperationsRefuseUnknownAndClosedHandles) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraUnInit(h), 0);
  open_.clear();
  // The values cover a handle that was valid until just now, zero, a negative number, one that was
  // not opened, and 257, one above the highest handle that 256 cameras can get.
  for (const TbCameraHandle bad : {h, 0, -1, 7, 257}) {
    SCOPED_TRACE(bad);
    int32_t value = 0;
    TbCapability cap{};
    TbFrameHead head{};
    uint8_t *raw = nullptr;
    EXPECT_NE(CameraPlay(bad), 0);
    EXPECT_NE(CameraPause(bad), 0);
    EXPECT_NE(CameraUnInit(bad), 0);
    EXPECT_NE(CameraGetCapability(bad, &cap), 0);
    EXPECT_NE(CameraGetTriggerMode(bad, &value), 0);
    EXPECT_NE(CameraSetContrast(bad, 10), 0);
    // The timeout of 0 keeps the refusal from depending on any wait.
    EXPECT_NE(CameraGetImageBuffer(bad, &head, &raw, 0), 0);
    EXPECT_NE(CameraSoftTrigger(bad), 0);
  }
}

}  // namespace
}  // namespace simtest
