// Values typed the way the user writes them, and the open parameters.
#include <gtest/gtest.h>

#include <ostream>

#include "tbacq/OpenOptions.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace {

using tbacq::ValueType;

// One row of the table: text parsed as type must give a value with expected_tag, and formatting
// that value must give shown. The two can differ, as with +7, which is shown as 7.
struct ValueCase {
  const char *text;
  ValueType type;
  int32_t expected_tag;
  const char *shown;  // FormatValue of the result
};

// ctest shows each case by the text it types.
void PrintTo(const ValueCase &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

class ToolParseValueCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ToolParseValueCases, TypesTheValueAsWritten) {
  const ValueCase &c = GetParam();
  const halcon::Value value = tbacq::ParseValue(c.text, c.type, "set x");
  EXPECT_EQ(value.type, c.expected_tag) << c.text;
  // Formatting is checked as well as the tag because it shows the parsed value itself: 1e3 must
  // come back as 1000.0 and 2. as 2.0, so a whole-numbered real keeps its decimal point and is not
  // mistaken for an integer.
  EXPECT_EQ(tbacq::FormatValue(value), c.shown) << c.text;
}

// Under kAuto, digits with an optional sign make an integer, and a decimal point or a complete
// exponent makes a real. Everything else stays a string, including 0x10, nan, the unfinished
// exponent 1e and empty text. Double quotes force a string and are dropped from the value, so a
// quoted 90 is the string 90. The last row is the largest signed 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolParseValueCases,
    ::testing::Values(
        ValueCase{"5000", ValueType::kAuto, LONG_PAR, "5000"}, ValueCase{"-12", ValueType::kAuto, LONG_PAR, "-12"},
        ValueCase{"+7", ValueType::kAuto, LONG_PAR, "7"}, ValueCase{"1.5", ValueType::kAuto, DOUBLE_PAR, "1.5"},
        ValueCase{"2.", ValueType::kAuto, DOUBLE_PAR, "2.0"}, ValueCase{".25", ValueType::kAuto, DOUBLE_PAR, "0.25"},
        ValueCase{"1e3", ValueType::kAuto, DOUBLE_PAR, "1000.0"},
        ValueCase{"enable", ValueType::kAuto, STRING_PAR, "enable"},
        ValueCase{"\"90\"", ValueType::kAuto, STRING_PAR, "90"},
        ValueCase{"0x10", ValueType::kAuto, STRING_PAR, "0x10"}, ValueCase{"nan", ValueType::kAuto, STRING_PAR, "nan"},
        ValueCase{"1e", ValueType::kAuto, STRING_PAR, "1e"}, ValueCase{"", ValueType::kAuto, STRING_PAR, ""},
        ValueCase{"90", ValueType::kString, STRING_PAR, "90"}, ValueCase{"5", ValueType::kReal, DOUBLE_PAR, "5.0"},
        ValueCase{"-3", ValueType::kInteger, LONG_PAR, "-3"},
        ValueCase{"9223372036854775807", ValueType::kInteger, LONG_PAR, "9223372036854775807"}));

// A forced type has no fallback to string, so text that kAuto would keep as a string, such as abc
// or the empty text, is an error here. 9223372036854775808 is one past the largest signed 64-bit
// integer, 1e999 is beyond the range of a double, and a comma is no decimal point.
TEST(ToolParseValue, ForcedTypesRefuseMalformedTextAsUsageErrors) {
  for (const auto &[text, type] :
       std::vector<std::pair<std::string, ValueType>>{{"5.5", ValueType::kInteger},
                                                      {"abc", ValueType::kInteger},
                                                      {"", ValueType::kInteger},
                                                      {"9223372036854775808", ValueType::kInteger},
                                                      {"abc", ValueType::kReal},
                                                      {"1e999", ValueType::kReal},
                                                      {"1,5", ValueType::kReal}}) {
    try {
      tbacq::ParseValue(text, type, "set shutter");
      // ADD_FAILURE records the failure without leaving the loop, so the remaining texts are still
      // tried.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const tbacq::ToolError &error) {
      EXPECT_EQ(error.exit_code(), tbacq::kExitUsage);
      // The third argument of ParseValue must lead the message, and the refused text must appear
      // in single quotes, even when it is empty.
      EXPECT_NE(std::string(error.what()).find("set shutter: malformed"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("'" + text + "'"), std::string::npos) << error.what();
    }
  }
}

// Later equals signs belong to the value, so a=b=c gives a and b=c. An empty value is accepted,
// but an empty name or a missing equals sign throws.
TEST(ToolSplitAssignment, SplitsAtTheFirstEqualsSign) {
  EXPECT_EQ(tbacq::SplitAssignment("shutter=5000", "set"), (std::pair<std::string, std::string>{"shutter", "5000"}));
  EXPECT_EQ(tbacq::SplitAssignment("a=b=c", "set"), (std::pair<std::string, std::string>{"a", "b=c"}));
  EXPECT_EQ(tbacq::SplitAssignment("name=", "set"), (std::pair<std::string, std::string>{"name", ""}));
  EXPECT_THROW(tbacq::SplitAssignment("shutter", "set"), tbacq::ToolError);
  EXPECT_THROW(tbacq::SplitAssignment("=5", "set"), tbacq::ToolError);
}

TEST(ToolOpenOptions, SetsOpenParametersByKeyOrAlias) {
  tbacq::OpenOptions options;
  EXPECT_EQ(options.Device(), "default");
  options.Set("device", "Cam@ETH192.168.1.10");
  options.Set("COLOR_SPACE", "BGR24");
  options.Set("bits", "12");
  options.Set("line", "0");
  options.Set("external_trigger", "yes");
  options.Set("start_col", "20");
  options.Set("height", "100");
  options.Set("gain", "1.5");
  EXPECT_EQ(options.Device(), "Cam@ETH192.168.1.10");
  EXPECT_EQ(options.params.color_space, "BGR24");
  EXPECT_EQ(options.params.bits_per_channel, 12);
  EXPECT_EQ(options.params.line_in, 0);
  EXPECT_EQ(options.params.external_trigger, true);
  EXPECT_EQ(options.params.start_col, 20);
  EXPECT_EQ(options.params.image_height, 100);
  EXPECT_FLOAT_EQ(*options.params.gain, 1.5f);
  // Without generic parameters the host passes the single integer -1.
  ASSERT_EQ(options.params.generic.size(), 1u);
  EXPECT_EQ(options.params.generic[0].l, -1);
  options.Set("generic", "a");
  options.AddGeneric("b");
  ASSERT_EQ(options.params.generic.size(), 2u);
  EXPECT_EQ(options.params.generic[0].s, "a");
  EXPECT_EQ(options.params.generic[1].type, STRING_PAR);
}

TEST(ToolOpenOptions, RefusesUnknownKeysAndMalformedValues) {
  tbacq::OpenOptions options;
  const std::pair<const char *, const char *> bad[] = {
      {"colour", "Gray"}, {"bits", "eight"}, {"port", "1.5"}, {"port", "99999999999"}, {"external_trigger", "maybe"}};
  for (const auto &[key, text] : bad) {
    try {
      options.Set(key, text);
      ADD_FAILURE() << key << "=" << text << " accepted";
    } catch (const tbacq::ToolError &error) {
      EXPECT_EQ(error.exit_code(), tbacq::kExitUsage) << error.what();
    }
  }
}

}  // namespace
