// The host's defaults, tracing, error and processor-cache services.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "HalconStandin.h"

namespace {

// ResetHostState runs on both sides of each test, so a spy switch, a scripted failure, an override
// or a log entry left by one test cannot change what the next one sees, even when a fatal
// assertion ends a test early.
class HostServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { halcon::ResetHostState(); }
  void TearDown() override { halcon::ResetHostState(); }
};

// Zeroes the record, then gives the ten integer fields the distinct values 11 to 20, so that two
// fields answered in the wrong order show up as a mismatch. Only the trigger, set to 1, stands
// outside that run, because it is answered as text.
std::unique_ptr<AcqClass> FilledClass() {
  auto cls = std::make_unique<AcqClass>();
  std::memset(cls.get(), 0, sizeof(AcqClass));
  AcqOpenParams &d = cls->defaults;
  d.horizontal_resolution = 11;
  d.vertical_resolution = 12;
  d.image_width = 13;
  d.image_height = 14;
  d.start_row = 15;
  d.start_col = 16;
  d.field = 17;
  d.bits_per_channel = 18;
  std::strcpy(d.color_space, "BGR24");
  d.gain = 2.5f;
  d.external_trigger = 1;
  std::strcpy(d.camera_type, "auto");
  std::strcpy(d.device, "cam0");
  d.port = 19;
  d.line_in = 20;
  return cls;
}

TEST_F(HostServicesTest, DefaultsAnswerTheBlockInItsOrder) {
  auto cls = FilledClass();
  // Taken after the record is built, so that the difference measured later counts only what
  // HFgGetDefaults allocates.
  const size_t base = halcon::LiveAllocationCount();
  Hcpar *values = nullptr;
  int32_t num = 0;
  ASSERT_EQ(HFgGetDefaults(nullptr, cls.get(), &values, &num), H_MSG_TRUE);
  // Fatal on purpose: the loop below indexes expected by num, and expected has exactly 15 entries.
  ASSERT_EQ(num, 15);
  ASSERT_NE(values, nullptr);

  // The position in this list is the contract. The trigger value 1 comes back as the text "true",
  // and the gain of 2.5f is exact in binary, so it equals the double 2.5 without a tolerance.
  const halcon::Value expected[] = {
      halcon::Value::Int(11),      halcon::Value::Int(12),   halcon::Value::Int(13),     halcon::Value::Int(14),
      halcon::Value::Int(15),      halcon::Value::Int(16),   halcon::Value::Int(17),     halcon::Value::Int(18),
      halcon::Value::Str("BGR24"), halcon::Value::Real(2.5), halcon::Value::Str("true"), halcon::Value::Str("auto"),
      halcon::Value::Str("cam0"),  halcon::Value::Int(19),   halcon::Value::Int(20),
  };
  for (int i = 0; i < num; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(halcon::Value::FromHcpar(values[i]), expected[i]) << halcon::Value::FromHcpar(values[i]).ToString();
  }
  // A host allocation on the caller's behalf: live until the caller frees it.
  EXPECT_EQ(halcon::LiveAllocationCount(), base + 1);
  EXPECT_EQ(halcon::AllocationCalls(), 0u);  // not one of the module's calls
  // One HXFree of the array brings the count back to base, so the texts inside it need no release
  // of their own.
  EXPECT_EQ(HXFree(nullptr, values), H_MSG_TRUE);
  EXPECT_EQ(halcon::LiveAllocationCount(), base);
}

TEST_F(HostServicesTest, DefaultsSayFalseAndStayInsideFullTextFields) {
  auto cls = FilledClass();
  cls->defaults.external_trigger = 0;
  // Fills the whole field, so a plain string copy would run on into the bytes behind it. The
  // answer has to stop at kTextFieldSize - 1 characters to leave room for its terminator.
  std::memset(cls->defaults.device, 'x', kTextFieldSize);  // no terminator
  // A byte copy of the record, compared after the call: the terminator that shortens the device
  // text must go into the answer and not into the caller's field.
  std::vector<unsigned char> before(sizeof(AcqClass));
  std::memcpy(before.data(), cls.get(), sizeof(AcqClass));
  Hcpar *values = nullptr;
  int32_t num = 0;
  ASSERT_EQ(HFgGetDefaults(nullptr, cls.get(), &values, &num), H_MSG_TRUE);
  // Index 10 is the trigger and index 12 the device, by the order checked in
  // DefaultsAnswerTheBlockInItsOrder.
  EXPECT_EQ(halcon::Value::FromHcpar(values[10]), halcon::Value::Str("false"));
  EXPECT_EQ(std::string(values[12].par.s), std::string(kTextFieldSize - 1, 'x'));
  EXPECT_EQ(std::memcmp(before.data(), cls.get(), sizeof(AcqClass)), 0);  // the record is only read
  EXPECT_EQ(HXFree(nullptr, values), H_MSG_TRUE);
}

TEST_F(HostServicesTest, DefaultsRefuseMissingPlaces) {
  auto cls = FilledClass();
  // Both outputs start with values that a failing call must overwrite. Starting from null and 0
  // would hide a call that left them alone. The pointer 0x1 is only compared, not dereferenced.
  Hcpar *values = reinterpret_cast<Hcpar *>(0x1);
  int32_t num = 99;
  EXPECT_NE(HFgGetDefaults(nullptr, nullptr, &values, &num), H_MSG_TRUE);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(num, 0);
  // With either output place missing the call has to refuse, whichever of the two it is.
  EXPECT_NE(HFgGetDefaults(nullptr, cls.get(), nullptr, &num), H_MSG_TRUE);
  EXPECT_NE(HFgGetDefaults(nullptr, cls.get(), &values, nullptr), H_MSG_TRUE);
}

TEST_F(HostServicesTest, DefaultsCanBeMadeToFail) {
  auto cls = FilledClass();
  const size_t base = halcon::LiveAllocationCount();
  // With these arguments the next call answers 6001 and the one after it succeeds again, as the
  // two calls below show.
  halcon::FailFgGetDefaults(1, 6001);
  Hcpar *values = nullptr;
  int32_t num = 0;
  EXPECT_EQ(HFgGetDefaults(nullptr, cls.get(), &values, &num), 6001);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(num, 0);
  // A scripted failure must leave no allocation behind, since the caller gets a null pointer and
  // has nothing to free.
  EXPECT_EQ(halcon::LiveAllocationCount(), base);
  ASSERT_EQ(HFgGetDefaults(nullptr, cls.get(), &values, &num), H_MSG_TRUE);
  EXPECT_EQ(HXFree(nullptr, values), H_MSG_TRUE);
}

TEST_F(HostServicesTest, SpySwitchAndLog) {
  EXPECT_EQ(IOGetSpyProcCallSwitch(), 0);
  halcon::SetSpySwitch(true);
  EXPECT_NE(IOGetSpyProcCallSwitch(), 0);
  IOSpyProcCall("HXAlloc(proc_id,size,&p)", 2367, "hAcqTalbrix");
  // Null text and file are accepted, and the call is still logged, with empty text.
  IOSpyProcCall(nullptr, 1, nullptr);
  // The entries are examined before the reset below, which empties the host's log.
  const auto log = halcon::SpyLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "HXAlloc(proc_id,size,&p)");
  EXPECT_EQ(log[0].line, 2367);
  EXPECT_EQ(log[0].file, "hAcqTalbrix");
  EXPECT_EQ(log[1].text, "");
  halcon::ResetHostState();
  EXPECT_EQ(IOGetSpyProcCallSwitch(), 0);
  EXPECT_TRUE(halcon::SpyLog().empty());
}

TEST_F(HostServicesTest, ProcessErrLogsAndAnswersTheGivenErrorUnlessTold) {
  EXPECT_EQ(HProcessErr("HNewImage(...)", 6001, 2388, "hAcqTalbrix"), 6001);
  // From here the answer is fixed, whatever error is passed in; nullopt below returns to echoing
  // the error. So 5302 is answered with H_MSG_TRUE, and the later 4 with 4.
  halcon::SetProcessErrAnswer(H_MSG_TRUE);
  EXPECT_EQ(HProcessErr("HXAlloc(...)", 5302, 2740, "hAcqTalbrix"), H_MSG_TRUE);
  halcon::SetProcessErrAnswer(std::nullopt);
  EXPECT_EQ(HProcessErr("HXFree(...)", 4, 1, "hAcqTalbrix"), 4);
  const auto log = halcon::ProcessErrLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "HNewImage(...)");
  EXPECT_EQ(log[0].err, 6001);
  EXPECT_EQ(log[0].line, 2388);
  EXPECT_EQ(log[0].file, "hAcqTalbrix");
  // The log keeps the error that was passed, 5302, and not the overriding answer H_MSG_TRUE.
  EXPECT_EQ(log[1].err, 5302);
}

TEST_F(HostServicesTest, PrintedErrorMessagesAreCaptured) {
  char first[] = "first";
  EXPECT_EQ(IOPrintErrorMessage(first), H_MSG_TRUE);
  // A null message is captured as an empty string, so it still counts as one entry.
  IOPrintErrorMessage(nullptr);
  EXPECT_EQ(halcon::PrintedErrorMessages(), (std::vector<std::string>{"first", ""}));
}

TEST_F(HostServicesTest, SwitchVariablesFollowTheirSetters) {
  halcon::SetTraceMemory(true);
  halcon::SetDoLowError(true);
  EXPECT_NE(HTraceMemory, 0);
  EXPECT_NE(HDoLowError, 0);
  halcon::SetTraceMemory(false);
  EXPECT_EQ(HTraceMemory, 0);
  // HDoLowError is still on at this point, which gives the reset something to clear. HTraceMemory
  // was already switched off by its setter.
  halcon::ResetHostState();
  EXPECT_EQ(HDoLowError, 0);
}

TEST_F(HostServicesTest, CpuCacheIsTheMachinesFigureInKiBUnlessOverridden) {
#if defined(_SC_LEVEL1_DCACHE_SIZE)
  // sysconf reports bytes and the service KiB, so 32768 bytes must read as 32. A figure of 0 or
  // below means the system does not know the size, and then only the lower bound below is checked.
  const long bytes = sysconf(_SC_LEVEL1_DCACHE_SIZE);
  if (bytes > 0) {
    EXPECT_EQ(HGVGet_CPUCache(1), bytes / 1024);
  }
#endif
  EXPECT_GE(HGVGet_CPUCache(1), 0);
  // The arguments 0 and 9 are answered with 0, whatever the machine's own figure is.
  EXPECT_EQ(HGVGet_CPUCache(0), 0);
  EXPECT_EQ(HGVGet_CPUCache(9), 0);
  // An override is handed back unchanged. The 0 and the -1 matter most: 0 must not be taken for
  // "no override", and a negative figure must not be clamped.
  for (int64_t figure : {int64_t(0), int64_t(8), int64_t(9), int64_t(-1)}) {
    halcon::SetCpuCacheOverride(figure);
    EXPECT_EQ(HGVGet_CPUCache(1), figure);
  }
  halcon::SetCpuCacheOverride(std::nullopt);
  EXPECT_GE(HGVGet_CPUCache(1), 0);
}

TEST(HostValueTest, ConvertsAndPrints) {
  char text[] = "Gray";
  Hcpar par{};
  par.par.s = text;
  par.type = STRING_PAR;
  EXPECT_EQ(halcon::Value::FromHcpar(par), halcon::Value::Str("Gray"));
  EXPECT_EQ(halcon::Value::Str("Gray").ToString(), "\"Gray\"");
  EXPECT_EQ(halcon::Value::Int(1000).ToString(), "1000");
  EXPECT_EQ(halcon::Value::Real(0.5).ToString(), "0.5");
  EXPECT_EQ(halcon::Value::Real(0.1).ToString(), "0.1");
  // The kind is part of equality, so an integer 1 and a real 1.0 differ although their numbers
  // agree. The expected lists in these tests therefore check types as well as values.
  EXPECT_FALSE(halcon::Value::Int(1) == halcon::Value::Real(1.0));
  // The type stays STRING_PAR, so this is a string parameter with a null pointer, which must read
  // as empty text.
  par.par.s = nullptr;
  EXPECT_EQ(halcon::Value::FromHcpar(par), halcon::Value::Str(""));
}

}  // namespace
