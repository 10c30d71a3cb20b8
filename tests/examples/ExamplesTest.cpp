// The HDevelop example against the interface's catalogue, read from the built
// module: every parameter it sets or reads is one the module lists (and not
// read-only or write-only the wrong way), every value is in the parameter's
// value list or range, and the module accepts each set call as written. Its
// tbacq twin sets the same parameters to the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace {

using halcon::Value;

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An HDevelop literal: 'text' is a string, a number with a point a real, else an integer.
Value Literal(const std::string &text) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    return Value::Str(text.substr(1, text.size() - 2));
  if (text.find('.') != std::string::npos) return Value::Real(std::stod(text));
  return Value::Int(std::stoll(text));
}

struct ParamCall {
  bool set = false;
  std::string name;
  Value value;  // set calls only
};

// The framegrabber parameter calls of the program, in order.
std::vector<ParamCall> HdevParamCalls(const std::string &program) {
  std::vector<ParamCall> calls;
  const std::regex call(R"(<l>\s*(set|get)_framegrabber_param \(AcqHandle, '([^']+)', ([^)]+)\)</l>)");
  for (auto it = std::sregex_iterator(program.begin(), program.end(), call); it != std::sregex_iterator(); ++it) {
    ParamCall c;
    c.set = (*it)[1] == "set";
    c.name = (*it)[2];
    if (c.set) c.value = Literal((*it)[3]);
    calls.push_back(c);
  }
  return calls;
}

std::vector<std::string> Strings(const std::vector<Value> &values) {
  std::vector<std::string> texts;
  for (const Value &value : values) texts.push_back(value.s);
  return texts;
}

class HdevExample : public tbtest::ModuleTest {
 protected:
  std::vector<std::string> InfoList(int32_t query) {
    std::string text;
    std::vector<Value> values;
    EXPECT_EQ(module_->Info(query, &text, &values), 2) << query;
    return Strings(values);
  }
  std::string program_ = ReadFile(std::string(TB_EXAMPLES_DIR) + "/talbrix_grab.hdev");
};

TEST_F(HdevExample, OpensWithValuesTheInterfaceOffers) {
  const std::regex open(
      R"(open_framegrabber \('([^']+)', (-?\d+), (-?\d+), (-?\d+), (-?\d+), (-?\d+), (-?\d+), '([^']+)', (\d+), '([^']+)', (-?\d+), '([^']+)', '([^']+)', '([^']+)', (-?\d+), (-?\d+), AcqHandle\))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(program_, m, open)) << "no open_framegrabber call of the expected form";
  EXPECT_EQ(m[1], "Talbrix");
  const std::vector<std::string> spaces = InfoList(10);
  EXPECT_NE(std::find(spaces.begin(), spaces.end(), m[10].str()), spaces.end()) << m[10];
  EXPECT_TRUE(m[12] == "false" || m[12] == "true") << m[12];
  std::string text;
  std::vector<Value> bits;
  ASSERT_EQ(module_->Info(9, &text, &bits), 2);
  EXPECT_NE(std::find(bits.begin(), bits.end(), Value::Int(std::stoi(m[9]))), bits.end()) << m[9];
  // And the module opens with exactly these values.
  halcon::OpenOptions options;
  options.horizontal_resolution = std::stoi(m[2]);
  options.vertical_resolution = std::stoi(m[3]);
  options.image_width = std::stoi(m[4]);
  options.image_height = std::stoi(m[5]);
  options.start_row = std::stoi(m[6]);
  options.start_col = std::stoi(m[7]);
  options.bits_per_channel = std::stoi(m[9]);
  options.color_space = m[10].str();
  options.generic = {Value::Int(std::stoi(m[11]))};
  options.external_trigger = m[12] == "true";
  options.camera_type = m[13].str();
  options.device = m[14].str();
  options.port = std::stoi(m[15]);
  options.line_in = std::stoi(m[16]);
  EXPECT_TRUE(OpenOrFail(options));
}

TEST_F(HdevExample, EveryParameterAndValueIsInTheCatalogueAndAccepted) {
  const std::vector<ParamCall> calls = HdevParamCalls(program_);
  ASSERT_GE(calls.size(), 5u) << "the program's parameter calls were not found";
  const std::vector<std::string> all = InfoList(4), read_only = InfoList(13), write_only = InfoList(14);
  auto listed = [](const std::vector<std::string> &list, const std::string &name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  halcon::OpenOptions options;
  options.device = "default";
  options.color_space = "BGR24";
  auto handle = OpenOrFail(options);
  ASSERT_TRUE(handle);
  for (const ParamCall &call : calls) {
    SCOPED_TRACE(call.name);
    ASSERT_TRUE(listed(all, call.name)) << "not a parameter of the catalogue";
    EXPECT_FALSE(listed(call.set ? read_only : write_only, call.name));
    if (!call.set) {
      std::vector<Value> values;
      EXPECT_EQ(handle->GetParam(call.name, &values), 2);
      continue;
    }
    std::vector<Value> allowed, range;
    const Herror values_status = handle->GetParam(call.name + "_values", &allowed);
    const Herror range_status = handle->GetParam(call.name + "_range", &range);
    if (call.value.type == STRING_PAR) {
      ASSERT_EQ(values_status, 2) << "a text value for a parameter without a value list";
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), call.value), allowed.end()) << call.value.ToString();
    } else {
      ASSERT_EQ(range_status, 2) << "a number for a parameter without a range";
      ASSERT_GE(range.size(), 2u);
      const double number = call.value.type == LONG_PAR ? static_cast<double>(call.value.l) : call.value.d;
      const double low = range[0].type == LONG_PAR ? static_cast<double>(range[0].l) : range[0].d;
      const double high = range[1].type == LONG_PAR ? static_cast<double>(range[1].l) : range[1].d;
      EXPECT_GE(number, low);
      EXPECT_LE(number, high);
      EXPECT_EQ(call.value.type, range[0].type) << "the value's type differs from the range's";
    }
    EXPECT_EQ(handle->SetParam(call.name, call.value), 2) << call.value.ToString();
  }
}

// "name type value", so that an integer 2 and a real 2.0 differ.
std::string Setting(const std::string &name, const Value &value) {
  return name + " " + std::to_string(value.type) + " " + value.ToString();
}

TEST(HdevAndTbacqExamples, SetTheSameParametersToTheSameValues) {
  std::set<std::string> hdev, script;
  for (const ParamCall &call : HdevParamCalls(ReadFile(std::string(TB_EXAMPLES_DIR) + "/talbrix_grab.hdev")))
    if (call.set) hdev.insert(Setting(call.name, call.value));
  // tbacq's typing: "quoted" is a string, a number with a point a real, else an integer.
  std::istringstream lines(ReadFile(std::string(TB_EXAMPLES_DIR) + "/talbrix_grab.tbacq"));
  const std::regex set_line(R"(^set (\S+) (\S+)\s*$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, set_line)) continue;
    std::string text = m[2];
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
      text = "'" + text.substr(1, text.size() - 2) + "'";
    script.insert(Setting(m[1], Literal(text)));
  }
  EXPECT_FALSE(hdev.empty());
  EXPECT_EQ(hdev, script);
}

}  // namespace
