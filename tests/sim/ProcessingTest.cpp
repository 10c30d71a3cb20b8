// CameraImageProcess against an independent reference of the documented
// pattern and pipeline: output formats and every image effect, byte for byte.
#include <functional>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Runs a table of cases, in which a camera, an output format and an optional setup are checked
// against Reference. The setup must change the camera and the Reference in step, or the comparison
// means nothing. The parameterised test fills the Reference from the camera's capability, sets the
// format, runs the setup, starts the stream and compares two grabbed frames with what Render gives
// for the same frame number. The later tests use no Reference: they look at pixel values and at
// calls that must be refused. Zero delay is set before CameraPlay, so that grabs with a timeout of
// 0 get a frame.
struct ProcessCase {
  const char *name;
  int camera;
  uint32_t format;
  // Applies settings to the camera and the same ones to the reference.
  std::function<void(TbCameraHandle, Reference &)> setup;
};

// Sets the same custom region on the camera and in the reference. Offsets and size are in sensor
// pixels before binning: 400 x 300 with sum = 1 comes out as 200 x 150.
void Region(TbCameraHandle h, Reference &r, int32_t x, int32_t y, int32_t w, int32_t hgt, uint32_t sum = 0,
            uint32_t avr = 0) {
  TbImageResolution res{};
  res.iIndex = kTbResolutionCustom;
  res.iHOffsetFOV = x;
  res.iVOffsetFOV = y;
  res.iWidthFOV = w;
  res.iHeightFOV = hgt;
  res.uBinSumMode = sum;
  res.uBinAverageMode = avr;
  ASSERT_EQ(CameraSetImageResolution(h, &res), 0);
  r.hoff = x;
  r.voff = y;
  r.wfov = w;
  r.hfov = hgt;
  // Either binning mode combines 2 x 2 pixels; with both at zero the divisor is 1 and Render takes
  // single samples.
  r.divisor = (sum || avr) ? 2 : 1;
  r.sum = sum != 0;
  r.average = avr != 0;
}

const ProcessCase kCases[] = {
    {"colour bgr", kUsbColour, kTbPixelBgr8, nullptr},
    {"colour mono8", kUsbColour, kTbPixelMono8, nullptr},
    {"colour mono16", kUsbColour, kTbPixelMono16, nullptr},
    {"mono mono8", kGigeMono, kTbPixelMono8, nullptr},
    {"mono mono16", kGigeMono, kTbPixelMono16, nullptr},
    {"mono bgr", kGigeMono, kTbPixelBgr8, nullptr},
    {"region", kUsbColour, kTbPixelBgr8, [](TbCameraHandle h, Reference &r) { Region(h, r, 100, 52, 320, 200); }},
    {"sum binning", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) { Region(h, r, 8, 4, 400, 300, 1, 0); }},
    {"average binning preset", kUsbColour, kTbPixelMono8,
     [](TbCameraHandle h, Reference &r) {
       TbImageResolution preset{};
       preset.iIndex = 1;
       ASSERT_EQ(CameraSetImageResolution(h, &preset), 0);
       // wfov and hfov keep the full 1280 x 1024 of the sensor; Render divides them to 640 x 512.
       r.divisor = 2;
       r.average = true;
     }},
    {"mirror both", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetMirror(h, 0, 1), 0);
       ASSERT_EQ(CameraSetMirror(h, 1, 1), 0);
       r.mirror_h = r.mirror_v = true;
     }},
    {"mirror vertical mono", kGigeMono, kTbPixelMono8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetMirror(h, 1, 1), 0);
       r.mirror_v = true;
     }},
    {"rotate 90", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) {
       // The region is not square, so a missing swap of width and height shows: 200 x 120 must
       // come out as 120 x 200.
       Region(h, r, 0, 0, 200, 120);
       ASSERT_EQ(CameraSetRotate(h, 1), 0);
       r.rotate = 1;
     }},
    {"rotate 180", kUsbColour, kTbPixelMono8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetRotate(h, 2), 0);
       r.rotate = 2;
     }},
    {"rotate 270", kGigeMono, kTbPixelMono16,
     [](TbCameraHandle h, Reference &r) {
       Region(h, r, 40, 20, 300, 100);
       ASSERT_EQ(CameraSetRotate(h, 3), 0);
       r.rotate = 3;
     }},
    {"monochrome", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetMonochrome(h, 1), 0);
       r.monochrome = true;
     }},
    {"inverse", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetInverse(h, 1), 0);
       r.inverse = true;
     }},
    {"inverse mono16", kGigeMono, kTbPixelMono16,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetInverse(h, 1), 0);
       // raw16 is set for this case, so Render inverts from 65535 and not from 255.
       r.inverse = true;
     }},
    {"channel gains", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetGain(h, 150, 100, 50), 0);
       // gain_g keeps its default of 100, the value given to the camera, so the factors are 1.5,
       // 1.0 and 0.5.
       r.gain_r = 150;
       r.gain_b = 50;
     }},
    {"analog gain", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetAnalogGain(h, 12), 0);  // 12 x 0.125 = 1.5
       r.analog = 1.5;
     }},
    {"analog gain mono", kGigeMono, kTbPixelMono8,
     [](TbCameraHandle h, Reference &r) {
       ASSERT_EQ(CameraSetAnalogGain(h, 5), 0);   // clamped to the minimum 10: 1.0
       ASSERT_EQ(CameraSetAnalogGain(h, 15), 0);  // 15 x 0.1
       // Widening 0.1f to double gives slightly more than 0.1, so the product is just above 1.5.
       // Render rounds it to 98304 / 65536, which is exactly 1.5.
       r.analog = 15 * static_cast<double>(0.1f);
     }},
    {"everything", kUsbColour, kTbPixelBgr8,
     [](TbCameraHandle h, Reference &r) {
       // Averaging makes 128 x 80 of this region and the rotation turns it to 80 x 128. The gains
       // multiply: 1.2 x 1.25 = 1.5 for red, 0.8 x 1.25 = 1.0 for green and 1.25 for blue.
       Region(h, r, 64, 32, 256, 160, 0, 1);
       ASSERT_EQ(CameraSetMirror(h, 0, 1), 0);
       ASSERT_EQ(CameraSetRotate(h, 3), 0);
       ASSERT_EQ(CameraSetInverse(h, 1), 0);
       ASSERT_EQ(CameraSetGain(h, 120, 80, 100), 0);
       ASSERT_EQ(CameraSetAnalogGain(h, 10), 0);
       r.mirror_h = true;
       r.rotate = 3;
       r.inverse = true;
       r.gain_r = 120;
       r.gain_g = 80;
       r.analog = 1.25;
     }},
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const ProcessCase &c, std::ostream *os) {
  *os << c.name;
}

class ProcessingTest : public SimTest, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ProcessingTest, OutputMatchesTheReferenceByteForByte) {
  const ProcessCase &c = GetParam();
  const TbCameraHandle h = Open(c.camera);
  TbCapability cap{};
  ASSERT_EQ(CameraGetCapability(h, &cap), 0);
  Reference ref;
  ref.sensor_w = cap.iMaxWidth;
  ref.sensor_h = cap.iMaxHeight;
  // The whole sensor is the starting region; a setup that calls Region replaces it.
  ref.wfov = cap.iMaxWidth;
  ref.hfov = cap.iMaxHeight;
  ref.mono_sensor = cap.bMonoSensor != 0;
  ref.out_format = c.format;
  // Only a mono sensor with Mono16 output is computed in 16 bits. A colour camera with Mono16
  // stays in 8 bits, and Render widens the result at the end.
  ref.raw16 = ref.mono_sensor && c.format == kTbPixelMono16;
  ref.analog = 1.0;
  ASSERT_EQ(CameraSetIspOutFormat(h, c.format), 0);
  if (c.setup) c.setup(h, ref);
  ASSERT_EQ(TbSimSetFault(c.camera, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  // Two frames, so that the second shows the bar moved and the ring reused.
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const Frame frame = GrabProcessed(h, 0);
    // The bar position and the first four pixels depend on the frame number, so it must be taken
    // from the grabbed head before Render runs.
    ref.frame_number = frame.head.uiFrameNumber;
    int32_t w = 0, hgt = 0;
    const std::vector<uint8_t> expected = ref.Render(&w, &hgt);
    EXPECT_EQ(frame.head.iWidth, w);
    EXPECT_EQ(frame.head.iHeight, hgt);
    // Must stop the test on a mismatch, because the loop below indexes both buffers up to the
    // expected size.
    ASSERT_EQ(frame.pixels.size(), expected.size());
    size_t first_diff = 0;
    while (first_diff < expected.size() && frame.pixels[first_diff] == expected[first_diff]) ++first_diff;
    // Reports one offset instead of printing two images of up to several megabytes.
    EXPECT_EQ(first_diff, expected.size()) << "first difference at byte " << first_diff;
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, ProcessingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProcessCase> &info) {
                           // Test names may hold only letters, digits and underscores, so "rotate
                           // 90" becomes "rotate_90". Two case names that differ only in
                           // punctuation would collide.
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

class ProcessingValuesTest : public SimTest {};

TEST_F(ProcessingValuesTest, EightBitOutputHolds255AndSixteenBitOutputExceeds255) {
  const TbCameraHandle h = Open(kGigeMono);
  ASSERT_EQ(TbSimSetFault(kGigeMono, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  const Frame gray = GrabProcessed(h, 0);
  EXPECT_NE(std::find(gray.pixels.begin(), gray.pixels.end(), 255), gray.pixels.end());
  // The format changes while the camera is playing; the next processed frame must already use it.
  ASSERT_EQ(CameraSetIspOutFormat(h, kTbPixelMono16), 0);
  const Frame deep = GrabProcessed(h, 0);
  uint16_t top = 0;
  // Joins two bytes, low byte first: 0x01 0x01 gives 257. The bound i + 1 keeps the second read
  // inside the buffer.
  for (size_t i = 0; i + 1 < deep.pixels.size(); i += 2)
    top = std::max<uint16_t>(top, static_cast<uint16_t>(deep.pixels[i] | deep.pixels[i + 1] << 8));
  EXPECT_GT(top, 255);
  EXPECT_EQ(deep.pixels.size(), 2448u * 2048u * 2u);
}

TEST_F(ProcessingValuesTest, FrameNumberIsInTheFirstPixelsAndTheBarMoves) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(CameraSetIspOutFormat(h, kTbPixelMono8), 0);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  const Frame a = GrabProcessed(h, 0);
  const Frame b = GrabProcessed(h, 0);
  // Mono8 has one byte per pixel, so pixel 0 holds the low byte of the frame number: 1 for frame
  // 1, and 0 for frame 256.
  EXPECT_EQ(a.pixels[0], a.head.uiFrameNumber & 0xFF);
  EXPECT_EQ(b.pixels[0], b.head.uiFrameNumber & 0xFF);
  EXPECT_NE(a.pixels, b.pixels);
}

TEST_F(ProcessingValuesTest, ProcessRefusesBuffersNotHandedOut) {
  const TbCameraHandle h = Open(kUsbColour);
  ASSERT_EQ(TbSimSetFault(kUsbColour, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  // Room for three bytes per pixel, so that the refusals below are about the arguments and not
  // about space.
  std::vector<uint8_t> out(1280 * 1024 * 3);
  uint8_t foreign[64] = {};
  EXPECT_NE(CameraImageProcess(h, foreign, out.data(), &head), 0);
  EXPECT_NE(CameraImageProcess(h, raw, nullptr, &head), 0);
  EXPECT_NE(CameraImageProcess(h, raw, out.data(), nullptr), 0);
  ASSERT_EQ(CameraReleaseImageBuffer(h, raw), 0);
  // The same address was valid before the release. What counts is whether the buffer is out at the
  // moment, not where it lies.
  EXPECT_NE(CameraImageProcess(h, raw, out.data(), &head), 0);
  EXPECT_NE(CameraSetIspOutFormat(h, 0x12345678u), 0);
}

TEST_F(ProcessingValuesTest, LastProcessedCopyNeedsRoom) {
  const TbCameraHandle h = Open(kUsbColour);
  size_t size = 0;
  EXPECT_NE(TbSimGetLastProcessed(h, nullptr, 0, &size, nullptr), 0);  // nothing processed yet
  ASSERT_EQ(TbSimSetFault(kUsbColour, "zero_delay", 1), 0);
  ASSERT_EQ(CameraPlay(h), 0);
  TbFrameHead head{};
  uint8_t *raw = nullptr;
  ASSERT_EQ(CameraGetImageBuffer(h, &head, &raw, 0), 0);
  std::vector<uint8_t> out(1280 * 1024 * 3 + 1024);  // alive while the copy is taken
  ASSERT_EQ(CameraImageProcess(h, raw, out.data(), &head), 0);
  ASSERT_EQ(CameraReleaseImageBuffer(h, raw), 0);
  std::vector<uint8_t> small(10);
  EXPECT_NE(TbSimGetLastProcessed(h, small.data(), small.size(), &size, nullptr), 0);
  // The needed size is reported even though the call failed, so a caller can allocate that much
  // and ask again, as is done below.
  EXPECT_EQ(size, 1280u * 1024u * 3u);
  TbFrameHead last{};
  std::vector<uint8_t> copy(size);
  ASSERT_EQ(TbSimGetLastProcessed(h, copy.data(), copy.size(), &size, &last), 0);
  EXPECT_EQ(last.uiFrameNumber, head.uiFrameNumber);
  // Bounded by the copy, since out is 1024 bytes longer than the image.
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), out.begin()));
}

}  // namespace
}  // namespace simtest
