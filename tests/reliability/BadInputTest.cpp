// Bad input through the real module: open texts, colour spaces, sizes and
// generic lists, parameter names and values that are empty, over-long, not
// terminated within their field, or not ASCII; frame heads larger than the
// frame buffer; a sensor too large for the host's allocator. Each gets a
// clear status, keeps nothing, and leaves the next open working. Run under
// AddressSanitizer and valgrind, a read or write out of bounds fails too.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "halcon/HostErrors.h"

namespace reliability {
namespace {

using ReliabilityBadInput = ReliabilityTest;

// Fills a text field: `text`, then `filler` up to the last byte (no
// terminator) when `filler` is not NUL.
void Fill(char (&field)[kTextFieldSize], const std::string &text, char filler = '\0') {
  // The memset comes first so that every byte after the text holds the filler. With 'x' as filler,
  // a camera name runs straight on into x's up to the last byte, and a reader that trusts the
  // terminator would leave the field.
  std::memset(field, filler, kTextFieldSize);
  // The min clips a text longer than the field. A text of kTextFieldSize bytes or more also leaves
  // no room for a terminator, even with the NUL filler.
  std::memcpy(field, text.data(), std::min(text.size(), kTextFieldSize));
  if (filler == '\0' && text.size() < kTextFieldSize) field[text.size()] = '\0';
}

// One open: the class defaults with `device` filled in, then altered by `change`, must end in
// `expected`. The cases are written by position, so one that needs another `device` has to spell
// out `generic` too.
struct OpenCase {
  const char *what;
  std::function<void(AcqOpenParams &)> change;
  Herror expected;
  // A single integer -1 is the generic list for cases that test something else, so that the list
  // itself is not what refuses the open.
  std::vector<halcon::Value> generic{halcon::Value::Int(-1)};
  const char *device = kColourCamera;
};

// Runs each case as a separate open through the raw call, since that takes fields and lists in
// forms a well-behaved caller would not build. Cases expecting tb::kOk sit among the refused ones
// to show where the limit lies: capitals pass, while a tail or a blank after a good name does not.
TEST_F(ReliabilityBadInput, OpenParameters) {
  // One byte short of the field, so this is the longest text that still has its terminator. The
  // unterminated cases use the filler of Fill instead.
  const std::string over_long(kTextFieldSize - 1, 'A');
  // The generic lists at the end show the rule for mixing: a list of texts passes whatever their
  // length or bytes, and so does a lone -1 as integer or real, but two integers or a text beside a
  // real are a wrong type.
  const OpenCase cases[] = {
      // Device texts.
      {"empty device", [](AcqOpenParams &p) { Fill(p.device, ""); }, tb::kErrNoDevice},
      {"over-long device", [&](AcqOpenParams &p) { Fill(p.device, over_long); }, tb::kErrNoDevice},
      {"device not terminated", [](AcqOpenParams &p) { Fill(p.device, "", 'A'); }, tb::kErrNoDevice},
      {"camera name, field not terminated", [](AcqOpenParams &p) { Fill(p.device, kColourCamera, 'x'); },
       tb::kErrNoDevice},
      {"default, field not terminated", [](AcqOpenParams &p) { Fill(p.device, "default", ' '); }, tb::kErrNoDevice},
      {"camera name with a non-ASCII tail", [](AcqOpenParams &p) { Fill(p.device, "Rel Colour\xC3\xA9"); },
       tb::kErrNoDevice},
      {"camera name with a non-ASCII letter", [](AcqOpenParams &p) { Fill(p.device, "R\xC9L COLOUR"); },
       tb::kErrNoDevice},
      {"camera name in capitals", [](AcqOpenParams &p) { Fill(p.device, "REL COLOUR"); }, tb::kOk},
      // Colour spaces.
      {"empty colour space", [](AcqOpenParams &p) { Fill(p.color_space, ""); }, tb::kErrValueNotSupported},
      {"over-long colour space", [&](AcqOpenParams &p) { Fill(p.color_space, over_long); }, tb::kErrValueNotSupported},
      {"Gray, field not terminated", [](AcqOpenParams &p) { Fill(p.color_space, "Gray", 'y'); },
       tb::kErrValueNotSupported},
      {"non-ASCII colour space", [](AcqOpenParams &p) { Fill(p.color_space, "Gr\xC3\xA4y"); },
       tb::kErrValueNotSupported},
      {"Gray with a blank", [](AcqOpenParams &p) { Fill(p.color_space, "Gray "); }, tb::kErrValueNotSupported},
      {"gray in capitals", [](AcqOpenParams &p) { Fill(p.color_space, "GRAY"); }, tb::kOk},
      // The camera type is not read at all.
      {"camera type not terminated", [](AcqOpenParams &p) { Fill(p.camera_type, "", '\xFF'); }, tb::kOk},
      // Sizes.
      {"negative image width", [](AcqOpenParams &p) { p.image_width = -1; }, tb::kErrImagePart},
      {"huge image width", [](AcqOpenParams &p) { p.image_width = INT32_MAX; }, tb::kErrImagePart},
      {"negative start column", [](AcqOpenParams &p) { p.start_col = -5; }, tb::kErrImagePart},
      {"most negative start row", [](AcqOpenParams &p) { p.start_row = INT32_MIN; }, tb::kErrImagePart},
      {"huge start row",
       [](AcqOpenParams &p) {
         // Start and size together pass the 32-bit range: 2147483647 + 1 is 2147483648, which
         // wraps to a negative number if added as int32_t. The height of 1 is valid by itself, so
         // only a check that survives this sum refuses the part for the right reason.
         p.start_row = INT32_MAX;
         p.image_height = 1;
       },
       tb::kErrImagePart},
      {"start column leaves no width", [](AcqOpenParams &p) { p.start_col = kColourWidth / 2; }, tb::kErrImagePart},
      // Bits, port, line.
      {"bits per channel -1", [](AcqOpenParams &p) { p.bits_per_channel = -1; }, tb::kErrValueNotSupported},
      {"bits per channel 0", [](AcqOpenParams &p) { p.bits_per_channel = 0; }, tb::kErrValueNotSupported},
      {"bits per channel huge", [](AcqOpenParams &p) { p.bits_per_channel = INT32_MAX; }, tb::kErrValueNotSupported},
      {"bits per channel 16 on an 8/12-bit camera", [](AcqOpenParams &p) { p.bits_per_channel = 16; },
       tb::kErrValueNotSupported},
      {"port -1", [](AcqOpenParams &p) { p.port = -1; }, tb::kErrValueNotSupported},
      {"port 4", [](AcqOpenParams &p) { p.port = 4; }, tb::kErrValueNotSupported},
      {"line in most negative", [](AcqOpenParams &p) { p.line_in = INT32_MIN; }, tb::kErrValueNotSupported},
      {"external trigger byte 0xFF on a continuous-only camera",
       [](AcqOpenParams &p) { p.external_trigger = 0xFF; },
       tb::kErrValueNotSupported,
       {halcon::Value::Int(-1)},
       kMonoCamera},
      // Generic lists.
      {"two integers -1", [](AcqOpenParams &) {}, tb::kErrWrongType, {halcon::Value::Int(-1), halcon::Value::Int(-1)}},
      {"one real -1", [](AcqOpenParams &) {}, tb::kOk, {halcon::Value::Real(-1.0)}},
      {"a text of a megabyte", [](AcqOpenParams &) {}, tb::kOk, {halcon::Value::Str(std::string(1 << 20, 'g'))}},
      {"an empty and a non-ASCII text",
       [](AcqOpenParams &) {},
       tb::kOk,
       {halcon::Value::Str(""), halcon::Value::Str("\xE7\x9B\xB8\xE6\x9C\xBA")}},
      {"a text and a real",
       [](AcqOpenParams &) {},
       tb::kErrWrongType,
       {halcon::Value::Str("x"), halcon::Value::Real(0.5)}},
  };
  for (const OpenCase &c : cases) {
    SCOPED_TRACE(c.what);
    halcon::ResetHostState();
    // A copy, so that what one case changes never reaches the class defaults used by the next.
    AcqOpenParams params = module_->Class().defaults;
    Fill(params.device, c.device);
    // Must follow the Fill of the device, because the device cases overwrite that field.
    c.change(params);
    std::vector<Hcpar> generic;
    std::vector<std::string> texts;
    // Without the reserve, a later push_back could move the strings and leave par.par.s of earlier
    // entries dangling; short texts such as "x" are usually stored inside the string object
    // itself. The list's size is enough, as each value adds at most one text.
    texts.reserve(c.generic.size());
    for (const halcon::Value &value : c.generic) {
      Hcpar par{};
      par.type = value.type;
      if (value.type == STRING_PAR) {
        texts.push_back(value.s);
        // Points into `texts`, which therefore has to live until OpenRaw has returned.
        par.par.s = texts.back().data();
      } else if (value.type == DOUBLE_PAR) {
        par.par.d = value.d;
      } else {
        par.par.l = value.l;
      }
      generic.push_back(par);
    }
    // Read before the open, so that a refused open can be shown to have left the next slot
    // unchanged.
    const int slot = NextSlot();
    Herror status = 0;
    // Declared outside the block below because the handle has to outlast the stderr capture.
    std::unique_ptr<halcon::Handle> handle;
    {
      tbtest::StderrCapture quiet;  // message boxes of refused opens
      handle = module_->OpenRaw(params, generic.data(), static_cast<int32_t>(generic.size()), &status);
      quiet.Finish();
    }
    Figures::AddCase();
    EXPECT_EQ(status, c.expected);
    // Branches on the handle and not on c.expected: an open that succeeds against expectation is
    // still closed and does not disturb the cases after it.
    if (handle) {
      EXPECT_EQ(handle->Close(), tb::kOk);
    } else {
      EXPECT_EQ(NextSlot(), slot);
    }
    ExpectRecovered(c.what);
  }
}

// Serves the set and the get table alike. The get loop reads only `what`, `name` and `expected`,
// so the other fields are placeholders there.
struct ParamCase {
  const char *what;
  std::string name;
  // Passed on unchecked as the type of the value, which lets a case use tags such as 99 or 0 that
  // are neither text nor number.
  int32_t tag;
  std::string text;  // the value for STRING_PAR
  int64_t integer;   // the value otherwise
  Herror expected;
};

// Keeps one handle open through all set cases, then all get cases, once per colour space. Values
// that were accepted therefore stay in force for the later cases and for the grab at the end,
// which makes the order of the tables matter.
TEST_F(ReliabilityBadInput, ParameterNamesAndValues) {
  const std::string long_text(100000, 'z');
  // Several refused values begin like a good one: "GPInput" plus 200 x's is 207 characters, so a
  // comparison that stops early or cuts the text would accept it. INT64_MAX catches narrowing,
  // since its low 32 bits read as -1. An image width of INT64_MIN is accepted, unlike a start row
  // of INT64_MAX.
  const ParamCase set_cases[] = {
      {"empty name", "", LONG_PAR, "", 1, tb::kErrUnknownParam},
      {"over-long name", long_text, LONG_PAR, "", 1, tb::kErrUnknownParam},
      {"name with a non-ASCII tail", "shutter\xFF", LONG_PAR, "", 100, tb::kErrUnknownParam},
      {"name with a non-ASCII letter", "sh\xC3\xBCtter", LONG_PAR, "", 100, tb::kErrUnknownParam},
      {"name in capitals", "SHUTTER", LONG_PAR, "", 100, tb::kOk},
      {"read-only name", "GPI0", LONG_PAR, "", 1, tb::kErrUnknownParam},
      {"empty text", "rotate", STRING_PAR, "", 0, tb::kErrValueNotSupported},
      {"over-long text", "rotate", STRING_PAR, long_text, 0, tb::kErrValueNotSupported},
      {"accepted text with a non-ASCII tail", "rotate", STRING_PAR, "90\xC2\xA0", 0, tb::kErrValueNotSupported},
      {"over-long mode name", "In0Mod", STRING_PAR, "GPInput" + std::string(200, 'x'), 0, tb::kErrValueNotSupported},
      {"mode name in lower case", "In0Mod", STRING_PAR, "gpinput", 0, tb::kOk},
      {"empty colour space", "color_space", STRING_PAR, "", 0, tb::kErrValueNotSupported},
      {"non-ASCII colour space", "color_space", STRING_PAR, "BGR\xEF\xBC\x92\xEF\xBC\x94", 0,
       tb::kErrValueNotSupported},
      {"text tag missing", "rotate", LONG_PAR, "", 90, tb::kErrWrongType},
      {"unknown tag", "strobe_mode", 99, "", 0, tb::kErrWrongType},
      {"no tag", "strobe_mode", 0, "", 0, tb::kErrWrongType},
      {"over-long text for a numeric parameter", "contrast", STRING_PAR, long_text, 0, tb::kErrWrongType},
      {"bits per channel huge", "bits_per_channel", LONG_PAR, "", INT64_MAX, tb::kErrValueNotSupported},
      {"image width most negative", "image_width", LONG_PAR, "", INT64_MIN, tb::kOk},
      {"start row huge", "start_row", LONG_PAR, "", INT64_MAX, tb::kErrValueNotSupported},
      {"grab timeout as a text", "grab_timeout", STRING_PAR, "1000", 0, tb::kErrWrongType},
  };
  // Parameter names match in any case, but the query suffix does not: "GRAB_TIMEOUT" is found,
  // "shutter_RANGE" is not. A suffix alone leaves no parameter to ask about, and bytes after
  // "_range" mean the name no longer ends in it.
  const ParamCase get_cases[] = {
      {"empty name", "", 0, "", 0, tb::kErrUnknownParam},
      {"over-long name", long_text, 0, "", 0, tb::kErrUnknownParam},
      {"over-long name with a suffix", long_text + "_description", 0, "", 0, tb::kErrUnknownParam},
      {"suffix alone", "_range", 0, "", 0, tb::kErrUnknownParam},
      {"suffix in capitals", "shutter_RANGE", 0, "", 0, tb::kErrUnknownParam},
      {"name with a non-ASCII tail", "gain\xE2\x80\x8B", 0, "", 0, tb::kErrUnknownParam},
      {"catalogue query with a non-ASCII tail", "gain_range\xE2\x80\x8B", 0, "", 0, tb::kErrUnknownParam},
      {"write-only name", "camera_play", 0, "", 0, tb::kErrUnknownParam},
      {"name in capitals", "GRAB_TIMEOUT", 0, "", 0, tb::kOk},
  };
  for (const char *color_space : {"Gray", "BGR24"}) {
    auto handle = OpenOrFail(Options(kColourCamera, color_space));
    ASSERT_TRUE(handle);
    // Taken after the open, so the handle's own memory is part of the baseline. Accepted and
    // refused sets must both return to this count.
    const size_t held = halcon::LiveAllocationCount();
    for (const ParamCase &c : set_cases) {
      SCOPED_TRACE(std::string("set ") + c.what);
      // Name and text exactly as long as they are, so a read past either is caught.
      std::vector<char> name(c.name.begin(), c.name.end());
      name.push_back('\0');
      std::vector<char> text(c.text.begin(), c.text.end());
      text.push_back('\0');
      Hcpar value{};
      value.type = c.tag;
      // Tags other than STRING_PAR get the integer, including the unknown ones, so code that took
      // such a value for a text would follow a number as a pointer.
      if (c.tag == STRING_PAR)
        value.par.s = text.data();
      else
        value.par.l = c.integer;
      Figures::AddCase();
      EXPECT_EQ(handle->SetParamRaw(name.data(), &value), c.expected);
      EXPECT_EQ(halcon::LiveAllocationCount(), held);
    }
    // The mode name is stored as typed, terminated within its field.
    std::vector<halcon::Value> answer;
    // This has to wait for the set loop: the over-long mode name was refused, "gpinput" was
    // accepted after it, and no later case sets In0Mod.
    ASSERT_EQ(handle->GetParam("In0Mod", &answer), tb::kOk);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].s, "gpinput");
    for (const ParamCase &c : get_cases) {
      SCOPED_TRACE(std::string("get ") + c.what);
      std::vector<char> name(c.name.begin(), c.name.end());
      name.push_back('\0');
      Hcpar values[8];
      // Starts at 0 so that the check for 1 below proves the call wrote it. That holds for refused
      // names as well as for found ones.
      int32_t count = 0;
      Figures::AddCase();
      EXPECT_EQ(handle->GetParamRaw(name.data(), values, &count), c.expected);
      EXPECT_EQ(count, 1);
    }
    // The handle still grabs whatever it was told.
    ASSERT_EQ(handle->SetParam("bits_per_channel", halcon::Value::Int(8)), tb::kOk);
    QuickTrigger(*handle);
    std::vector<halcon::Image> images;
    // The odd values accepted above, such as the image width of INT64_MIN, are still set here, so
    // this shows that they leave a usable handle.
    EXPECT_EQ(handle->Grab(&images), tb::kOk);
    EXPECT_EQ(handle->Close(), tb::kOk);
  }
  ExpectRecovered("after the bad parameters");
}

// Opens a camera with its true size, then makes its frames claim another one. A frame that fits
// the buffer must arrive with the claimed size; a larger one must be dropped without an image, and
// the same handle must grab normally afterwards.
TEST_F(ReliabilityBadInput, FrameHeadsLargerThanTheFrameBuffer) {
  struct Head {
    const char *what;
    // 64 bits wide because 65535 x 65535 is 4294836225, more than a 32-bit int can hold when
    // `fits` is worked out below.
    int64_t width, height;
    // True means the head fits in both colour spaces; false can still turn into true for Gray.
    bool fits;
  };
  const Head heads[] = {
      {"the sensor's size", kColourWidth, kColourHeight, true},
      {"twice the sensor's height", kColourWidth, 2 * kColourHeight, false},
      {"four times the sensor's width", 4 * kColourWidth, kColourHeight, false},
      {"the largest head", 65535, 65535, false},
  };
  for (const char *color_space : {"Gray", "BGR24"}) {
    for (const Head &h : heads) {
      // Two-fold heads still fit a gray frame into the buffer sized for colour.
      const bool gray = std::string(color_space) == "Gray";
      // For the 64 x 48 camera the limit is 64 x 48 x 3 = 9216 bytes. Gray at twice the height
      // needs 64 x 96 = 6144 and fits; at four times the width it needs 256 x 48 = 12288 and does
      // not. BGR24 needs three bytes per pixel, so there only the sensor's own size fits.
      const bool fits = h.fits || (gray && h.width * h.height <= int64_t(kColourWidth) * kColourHeight * 3);
      SCOPED_TRACE(std::string(color_space) + ", " + h.what);
      ASSERT_EQ(TbSimReset(), 0);
      LoadCameras(R"({"cameras":[{"friendly_name":"Rel Colour","width":64,"height":48,"bit_depths":[8,12],
                     "faults":{"zero_delay":true}}]})");
      halcon::ResetHostState();
      auto handle = OpenOrFail(Options(kColourCamera, color_space));
      ASSERT_TRUE(handle);
      QuickTrigger(*handle);
      // Set after the open, so the handle was set up for the sensor's real size and only the
      // frames that follow carry the false head.
      ASSERT_EQ(TbSimSetFault(0, "head_width", h.width), 0);
      ASSERT_EQ(TbSimSetFault(0, "head_height", h.height), 0);
      Figures::AddFault();
      Figures::AddCase();
      std::vector<halcon::Image> images;
      const Herror status = handle->Grab(&images);
      if (fits) {
        EXPECT_EQ(status, tb::kOk);
        ASSERT_FALSE(images.empty());
        EXPECT_EQ(images[0].width, h.width);
        EXPECT_EQ(images[0].height, h.height);
      } else {
        // A frame that is too large has no status of its own: the grab ends as a timeout, and no
        // host image may have been created by then.
        EXPECT_EQ(status, tb::kErrGrabTimeout);
        EXPECT_EQ(halcon::ImagesCreated(), 0u);
      }
      // The same two live allocations are expected whether the frame was taken or dropped, while
      // the handle is still open.
      EXPECT_EQ(halcon::LiveAllocationCount(), 2u);
      // Back to 0 for width and height ends the false heads, and the next grab uses the same
      // handle without a new open.
      ASSERT_EQ(TbSimSetFault(0, "head_width", 0), 0);
      ASSERT_EQ(TbSimSetFault(0, "head_height", 0), 0);
      EXPECT_EQ(handle->Grab(&images), tb::kOk);
      EXPECT_EQ(handle->Close(), tb::kOk);
      ExpectRecovered(h.what);
    }
  }
}

// The open itself must fail here, with the out-of-memory status, no handle and no slot used up. It
// runs with memory tracing off and on, so that both ways of allocating meet the refusal.
TEST_F(ReliabilityBadInput, SensorTooLargeForTheAllocator) {
  // The small camera is loaded beside the huge one so that one that can be opened remains for the
  // recovery check.
  LoadCameras(R"({"cameras":[
    {"friendly_name":"Rel Colour","width":64,"height":48,"bit_depths":[8,12],"faults":{"zero_delay":true}},
    {"friendly_name":"Huge","width":16384,"height":16384,"faults":{"zero_delay":true}}]})");
  // 16384 x 16384 x 3 + 1024 bytes would be the frame buffer.
  constexpr size_t kLimit = size_t(64) << 20;
  for (const bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "traced" : "plain");
    halcon::ResetHostState();
    halcon::SetTraceMemory(traced);
    // 64 MiB against the 805307392 bytes, about 768 MiB, that the huge sensor asks for. By the
    // same formula the small camera needs 10240 bytes, so it stays far below the limit.
    halcon::SetAllocationLimit(kLimit);
    const int slot = NextSlot();
    Herror status = 0;
    auto handle = TryOpen(Options("Huge"), &status);
    Figures::AddCase();
    EXPECT_FALSE(handle);
    EXPECT_EQ(status, tb::kErrOutOfMemory);
    EXPECT_EQ(NextSlot(), slot);
    ExpectRecovered("after the huge sensor");
  }
}

}  // namespace
}  // namespace reliability
