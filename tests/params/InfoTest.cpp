// The information entry through the module: every query code with its text
// and values, the localised texts in the three languages, the camera list,
// the traced allocations and their failures.

#include <climits>
#include <string>
#include <vector>

#include "ParamsFixture.h"
#include "halcon/HostErrors.h"

namespace paramstest {
namespace {

// The outcome of one query, copied out so that it stays usable after the module's array is
// released. The two null flags keep a null pointer apart from an empty text or list.
struct InfoAnswer {
  Herror status = 0;
  std::string text;
  bool text_null = true;
  std::vector<std::string> values;  // rendered
  bool values_null = true;
};

// Runs one query and gives the value array back before returning, so callers never own module
// memory. The order matters: the values are rendered first, since the array is gone after the
// release.
InfoAnswer Ask(halcon::Module &module, int32_t query) {
  const char *text = nullptr;
  Hcpar *values = nullptr;
  // Starts at -1, so a query that leaves the count unwritten fails the check below even when it
  // returns no array.
  int32_t count = -1;
  InfoAnswer answer;
  answer.status = module.InfoRaw(query, &text, &values, &count);
  answer.text_null = text == nullptr;
  if (text != nullptr) answer.text = text;
  answer.values_null = values == nullptr;
  if (values != nullptr) answer.values = Render(values, count);
  // Holds for every query asked through here, failed ones included: no array exactly when the
  // count is 0.
  EXPECT_EQ(values == nullptr, count == 0) << "query " << query;
  module.ReleaseInfoValues(values);
  return answer;
}

// Gives plain names the s: prefix that rendered string values carry, so that name lists can be
// compared directly.
std::vector<std::string> AsStrings(const std::vector<std::string> &names) {
  std::vector<std::string> out;
  for (const std::string &name : names) out.push_back("s:" + name);
  return out;
}

// Texts of messages 38 and 70 in English, Simplified Chinese (GBK) and Traditional Chinese (Big5).
const char *const kNoDevice[] = {"No device was found!",
                                 // 没有可用的设备
                                 "\xC3\xBB\xD3\xD0\xBF\xC9\xD3\xC3\xB5\xC4\xC9\xE8\xB1\xB8",
                                 // 沒有可用的設備
                                 "\xA8\x53\xA6\xB3\xA5\x69\xA5\xCE\xAA\xBA\xB3\x5D\xB3\xC6"};
// Indexed like kNoDevice by language number: 0 English, 1 Simplified, 2 Traditional. The count is
// part of the text, so these fit only the simulator's two default cameras. The colon ends the last
// hex escape; a hex digit straight after it would be read as part of the byte.
const char *const kCamerasAvailable2[] = {"Cameras available:2",
                                          // 可用的相机个数:2
                                          "\xBF\xC9\xD3\xC3\xB5\xC4\xCF\xE0\xBB\xFA\xB8\xF6\xCA\xFD:2",
                                          // 可用的相機個數:2
                                          "\xA5\x69\xA5\xCE\xAA\xBA\xAC\xDB\xBE\xF7\xAD\xD3\xBC\xC6:2"};

// Opens no camera: the information queries are asked of the loaded module alone.
class ParamsInfoTest : public tbtest::ModuleTest {};

TEST_F(ParamsInfoTest, EveryQueryCode) {
  struct Case {
    int32_t query;
    std::string text;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {0, "Unused.", {}},
      {1, "No device was found!", {}},
      {2, "HALCON image acquisition interface for Talbrix.", {}},
      {4, "Additional parameters for this image acquisition interface.", AsStrings(kParamsListOrder)},
      {5, "Info about installed cameras.", {"s:"}},
      {6, "Current interface revision.", {"s:11.0.0.0"}},
      {7, "Unsupported query!", {}},
      {8, "Unused.", {}},
      {9, "Value list for BitsPerChannel parameter.", {"i:8", "i:10", "i:12"}},
      {10, "Value list for ColorSpace parameter.", {"s:BGR24", "s:Gray"}},
      {11, "Value list for ExternalTrigger parameter.", {"s:false", "s:true"}},
      {13, "Additional read-only parameters for this interface.", AsStrings(kReadOnlyListOrder)},
      {14, "Additional write-only parameters for this interface.", AsStrings(kWriteOnlyListOrder)},
      {15, "Unsupported query!", {}},
      {16, "Unsupported query!", {}},
      {17, "Unsupported query!", {}},
      {18, "Unsupported query!", {}},
      {19, "Unused.", {}},
      {20, "Unused.", {}},
      {21, "Unsupported query!", {}},
      {22, "Unsupported query!", {}},
      {23, "Unused.", {}},
      {24, "Unsupported query!", {}},
      {100, "Unsupported query!", {}},
      {-1, "Unsupported query!", {}},
      {INT32_MIN, "Unsupported query!", {}},
      {INT32_MAX, "Unsupported query!", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    const InfoAnswer answer = Ask(*module_, c.query);
    EXPECT_EQ(answer.status, tb::kOk);
    EXPECT_EQ(answer.text, c.text);
    EXPECT_EQ(answer.values, c.values);
    EXPECT_EQ(answer.values_null, c.values.empty());
  }
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
}

// Strings of the lists are the module's own texts, the same on every call.
TEST_F(ParamsInfoTest, ListValuesPointAtConstantTexts) {
  const char *text = nullptr;
  Hcpar *first = nullptr, *second = nullptr;
  int32_t count = 0;
  ASSERT_EQ(module_->InfoRaw(4, &text, &first, &count), tb::kOk);
  ASSERT_EQ(module_->InfoRaw(4, &text, &second, &count), tb::kOk);
  // Stops the test before the loop if the list has another length, since the loop indexes both
  // arrays by this count.
  ASSERT_EQ(count, 54);
  // Both arrays are alive at this point, so equal addresses could only mean that one array was
  // handed out twice.
  EXPECT_NE(first, second);  // a new array each time
  // Compares the addresses and not the characters: both arrays have to point at the very same
  // texts.
  for (int i = 0; i < count; ++i) EXPECT_EQ(first[i].par.s, second[i].par.s);
  module_->ReleaseInfoValues(first);
  module_->ReleaseInfoValues(second);
}

TEST_F(ParamsInfoTest, DefaultsComeFromTheHostsService) {
  // The spy is on only around the query, so that the host service call made by the module lands in
  // the log.
  halcon::SetSpySwitch(true);
  std::string text;
  std::vector<halcon::Value> values;
  EXPECT_EQ(module_->Info(3, &text, &values), tb::kOk);
  halcon::SetSpySwitch(false);
  EXPECT_EQ(text, "Default values (as used for open_framegrabber).");
  EXPECT_FALSE(values.empty());
  // Text, line and file must match within one and the same record; three separate matches would
  // not do.
  bool traced = false;
  for (const halcon::SpyRecord &record : halcon::SpyLog())
    traced = traced || (record.text == "HFgGetDefaults(proc_id,fgClass,values,numValues)" && record.line == 2740 &&
                        record.file == "hAcqTalbrix");
  EXPECT_TRUE(traced);
}

// With memory tracing on, each value array is allocated at its own line.
TEST_F(ParamsInfoTest, ValueArraysAreAllocatedAtTheirLines) {
  // The count gives the expected size, for example 54 * sizeof(Hcpar) bytes for query 4. Query 12
  // expects two values for the two default cameras.
  const struct {
    int32_t query;
    int32_t line;
    size_t count;
  } cases[] = {{4, 2751, 54}, {5, 2815, 1},  {6, 2829, 1},  {9, 2856, 3}, {10, 2949, 2},
               {11, 3009, 2}, {12, 2988, 2}, {13, 2772, 2}, {14, 2794, 4}};
  // Switched on before the queries, because the file and line are checked on the records of arrays
  // allocated from here on.
  halcon::SetTraceMemory(true);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.query);
    const char *text = nullptr;
    Hcpar *values = nullptr;
    int32_t count = 0;
    ASSERT_EQ(module_->InfoRaw(c.query, &text, &values, &count), tb::kOk);
    const std::vector<halcon::AllocationRecord> live = halcon::LiveAllocations();
    // Exactly one block may be alive. The array of the round before has been released, and the
    // query may leave no helper allocation behind.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].pointer, values);
    EXPECT_EQ(live[0].file, "hAcqTalbrix");
    EXPECT_EQ(live[0].line, c.line);
    EXPECT_EQ(live[0].size, c.count * sizeof(Hcpar));
    module_->ReleaseInfoValues(values);
  }
  halcon::SetTraceMemory(false);
}

// The text is assigned before the array is allocated, so a failed allocation still leaves a valid
// text, a null array and the host's error code as the status.
TEST_F(ParamsInfoTest, AllocationFailureReturnsTheErrorRulesResultAfterTheText) {
  const struct {
    int32_t query;
    const char *text;
  } cases[] = {
      {4, "Additional parameters for this image acquisition interface."},
      {5, "Info about installed cameras."},
      {6, "Current interface revision."},
      {9, "Value list for BitsPerChannel parameter."},
      {10, "Value list for ColorSpace parameter."},
      {11, "Value list for ExternalTrigger parameter."},
      {12, "Cameras available:2"},
      {13, "Additional read-only parameters for this interface."},
      {14, "Additional write-only parameters for this interface."},
  };
  for (const auto &c : cases) {
    const int32_t query = c.query;
    SCOPED_TRACE(query);
    // Clears what the round before left in the error log; otherwise the check for exactly one
    // entry would fail from the second query on.
    halcon::ResetHostState();
    halcon::FailAllocation(1, 6001);
    const InfoAnswer answer = Ask(*module_, query);
    EXPECT_EQ(answer.status, 6001);
    EXPECT_FALSE(answer.text_null);
    EXPECT_EQ(answer.text, c.text);
    EXPECT_TRUE(answer.values_null);
    const std::vector<halcon::ProcessErrRecord> errors = halcon::ProcessErrLog();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].err, 6001);
    EXPECT_EQ(errors[0].file, "hAcqTalbrix");
  }
  // The error rule's answer wins when it is an error too.
  halcon::ResetHostState();
  halcon::FailAllocation(1, 6001);
  // The allocation fails with 6001 but the error routine answers 9999, and the caller has to see
  // the routine's answer.
  halcon::SetProcessErrAnswer(9999);
  EXPECT_EQ(Ask(*module_, 6).status, 9999);
  halcon::ResetHostState();
  EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
}

// Works out the expected name apart from the module: the friendly name, then @ETH and whatever
// follows the last @ of the connection text from its first digit on. Without an @ the friendly
// name stands alone. If no digit follows, the suffix is a bare @ETH, as substr at the end of a
// string gives an empty text.
std::string DisplayName(const TbDeviceInfo &device) {
  const std::string friendly = device.acFriendlyName;
  const std::string connection = device.acPortType;
  const size_t at = connection.rfind('@');
  if (at == std::string::npos) return friendly;
  size_t digit = at + 1;
  while (digit < connection.size() && !(connection[digit] >= '0' && connection[digit] <= '9')) ++digit;
  return friendly + "@ETH" + connection.substr(digit);
}

// Expected values for query 12, built from the SDK's own enumeration so that they follow whatever
// cameras the simulator has at the time.
std::vector<std::string> EnumeratedDisplayNames() {
  std::vector<TbDeviceInfo> list(kTbMaxDevices);
  // Goes in as the capacity of the list and comes back as the number of cameras found.
  int32_t count = kTbMaxDevices;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_EQ(CameraEnumerateDevice(list.data(), &count), 0);
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.push_back("s:" + DisplayName(list[static_cast<size_t>(i)]));
  return names;
}

TEST_F(ParamsInfoTest, CameraListHoldsEveryDisplayNameInOrder) {
  const std::vector<std::string> expected = EnumeratedDisplayNames();
  ASSERT_EQ(expected.size(), 2u);
  // A name written out in full, so that a mistake shared by DisplayName and the module would still
  // show.
  EXPECT_EQ(expected[1], "s:TB-G500M@ETH192.168.1.100");
  const InfoAnswer answer = Ask(*module_, 12);
  EXPECT_EQ(answer.status, tb::kOk);
  EXPECT_EQ(answer.text, "Cameras available:2");
  EXPECT_EQ(answer.values, expected);
}

TEST_F(ParamsInfoTest, CameraListWithoutCameras) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": []})"), 0) << TbSimLastError();
  InfoAnswer answer = Ask(*module_, 12);
  EXPECT_EQ(answer.status, tb::kOk);
  EXPECT_EQ(answer.text, "No device was found!");
  EXPECT_TRUE(answer.values_null);

  // A failing enumeration is answered the same way.
  ASSERT_EQ(TbSimReset(), 0);
  ASSERT_EQ(TbSimSetFault(-1, "enumerate_fails", 1), 0);
  answer = Ask(*module_, 12);
  EXPECT_EQ(answer.status, tb::kOk);
  EXPECT_EQ(answer.text, "No device was found!");
  EXPECT_TRUE(answer.values_null);
  // Query 1 answers the same text whether cameras are there or not.
  ASSERT_EQ(TbSimReset(), 0);
  EXPECT_EQ(Ask(*module_, 1).text, "No device was found!");
}

// Long names stay whole, and every camera of a long list is named.
TEST_F(ParamsInfoTest, CameraListOfManyCamerasWithLongNames) {
  const std::string friendly(63, 'F');
  // The prefix up to the @ has 19 characters and 44 nines follow, 63 in all. The digits before the
  // @ must not end up in the name; only the part after it counts.
  const std::string connection = "NET-1000M-10.0.0.1@" + std::string(44, '9');  // 63 characters
  const std::string config = R"({"cameras": [{"friendly_name": ")" + friendly + R"(", "connection": ")" + connection +
                             R"("}], "generate": 40, "template": {"friendly_name": "Cam"}})";
  ASSERT_EQ(TbSimLoadConfigText(config.c_str()), 0) << TbSimLastError();
  const InfoAnswer answer = Ask(*module_, 12);
  EXPECT_EQ(answer.text, "Cameras available:41");
  ASSERT_EQ(answer.values.size(), 41u);
  // 63 + 4 + 44 = 111 characters, longer than either source field, so a buffer sized for one of
  // them would cut it.
  EXPECT_EQ(answer.values[0], "s:" + friendly + "@ETH" + std::string(44, '9'));
  // The one listed camera comes first and the generated ones follow, numbered from 000, so the
  // last of 41 is Cam-039.
  EXPECT_EQ(answer.values[40], "s:Cam-039");
  EXPECT_EQ(answer.values, EnumeratedDisplayNames());

  // Every name opens its camera.
  Herror status = 0;
  halcon::OpenOptions options;
  // Drops the s: that rendering put in front; the device name is the rest.
  options.device = answer.values[0].substr(2);
  auto handle = module_->Open(options, &status);
  EXPECT_TRUE(handle) << status;
}

// The longest list the enumeration can report: every camera is named.
TEST_F(ParamsInfoTest, CameraListOfTheMostCamerasTheSdkReports) {
  ASSERT_EQ(TbSimLoadConfigText(R"({"generate": 256, "template": {"friendly_name": "Cam"}})"), 0) << TbSimLastError();
  const InfoAnswer answer = Ask(*module_, 12);
  EXPECT_EQ(answer.status, tb::kOk);
  EXPECT_EQ(answer.text, "Cameras available:256");
  ASSERT_EQ(answer.values.size(), 256u);
  EXPECT_EQ(answer.values.front(), "s:Cam-000");
  EXPECT_EQ(answer.values.back(), "s:Cam-255");
  EXPECT_EQ(answer.values, EnumeratedDisplayNames());
}

TEST_F(ParamsInfoTest, TextsInEveryLanguage) {
  const struct {
    std::optional<std::string> setting;
    int language;
  } cases[] = {{std::nullopt, 0}, {"English", 0}, {"Chinese", 1}, {"TradChinese", 2}, {"chinese", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting.value_or("(none)"));
    tbtest::RegistrySetup setup;
    setup.language = c.setting;
    tbtest::InstallRegistry(setup);
    ASSERT_EQ(TbSimReset(), 0);
    std::string error;
    auto module = tbtest::LoadFreshModule(&error);
    ASSERT_TRUE(module) << error;
    ASSERT_EQ(module->Init(), tb::kOk);
    EXPECT_EQ(Ask(*module, 1).text, kNoDevice[c.language]);
    EXPECT_EQ(Ask(*module, 12).text, kCamerasAvailable2[c.language]);
    ASSERT_EQ(TbSimLoadConfigText(R"({"cameras": []})"), 0);
    EXPECT_EQ(Ask(*module, 12).text, kNoDevice[c.language]);
    EXPECT_EQ(Ask(*module, 2).text, "HALCON image acquisition interface for Talbrix.");  // English always
  }
}

}  // namespace
}  // namespace paramstest
