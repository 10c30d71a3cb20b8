// The catalogue and the region rules on their own, linked straight into the
// test: every query's answer against the hand-typed catalogue fixture, what is
// not answered, and the name lists.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "halcon/HostErrors.h"
#include "params/Catalogue.h"
#include "params/Choices.h"
#include "params/Region.h"

namespace {

using paramstest::CatalogueCase;
using paramstest::Expected;
using paramstest::Normalise;
using paramstest::Render;

// Answer records beyond the answer keep this marker.
constexpr int32_t kUntouchedTag = 77;

// What one query left behind: the status, the count and the rendered records, along with whether
// the remainder of the array kept its marker.
struct Answer {
  Herror status;
  int32_t count;
  std::vector<std::string> records;  // the first `count` records
  bool rest_untouched;               // no record beyond them was written
};

// The array has two records more than the longest answer, so a write just past the end lands on a
// marker and is noticed.
Answer Ask(const char *query) {
  Hcpar values[tb::params::kMaxCatalogueAnswer + 2];
  for (Hcpar &par : values) {
    // Value and tag are both marked, so a write to either one alone is seen.
    par.par.l = -12345;
    par.type = kUntouchedTag;
  }
  int32_t count = 1;  // as the get entry presets it
  const Herror status = tb::params::AnswerCatalogueQuery(query, values, &count);
  Answer answer{status, count, {}, true};
  // A refused query still leaves the preset count of 1. Counting no records as written then keeps
  // a marker from being rendered as an answer and makes the check below cover the whole array.
  const int32_t written = status == tb::kOk ? count : 0;
  answer.records = Render(values, written);
  // After a four-record answer the check starts at index 4; after a refusal it starts at 0.
  for (int32_t i = written; i < static_cast<int32_t>(sizeof(values) / sizeof(values[0])); ++i)
    answer.rest_untouched = answer.rest_untouched && values[i].type == kUntouchedTag && values[i].par.l == -12345;
  return answer;
}

void ExpectAnswers(const std::vector<CatalogueCase> &cases) {
  // An empty table would let the loop pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const CatalogueCase &c : cases) {
    SCOPED_TRACE(c.query);
    const Answer answer = Ask(c.query.c_str());
    EXPECT_EQ(answer.status, tb::kOk);
    EXPECT_EQ(answer.count, static_cast<int32_t>(c.answer.size()));
    EXPECT_EQ(answer.records, c.answer);
    EXPECT_TRUE(answer.rest_untouched);
  }
}

// The fixture agrees with itself: every row's records are of its type, and
// the rows are the names of the lists.
TEST(ParamsCatalogueFixture, RowsMatchTheirTypesAndTheLists) {
  std::set<std::string> listed, write_only, read_only;
  for (const paramstest::ParamRow &row : paramstest::kParamRows) {
    SCOPED_TRACE(row.name);
    const std::string prefix = std::string(1, row.type[0]) + ":";  // "i:", "r:" or "s:"
    for (const std::string &record : row.values) EXPECT_EQ(record.substr(0, 2), prefix);
    for (const std::string &record : row.range) EXPECT_EQ(record.substr(0, 2), prefix);
    EXPECT_TRUE(row.range.empty() || row.range.size() == 4);
    if (row.list != 'H') listed.insert(row.name);
    if (row.list == 'W') write_only.insert(row.name);
    if (row.list == 'R') read_only.insert(row.name);
  }
  using Names = std::vector<std::string>;
  const auto as_set = [](const Names &names) { return std::set<std::string>(names.begin(), names.end()); };
  EXPECT_EQ(listed, as_set(paramstest::kParamsListOrder));
  EXPECT_EQ(paramstest::kParamsListOrder.size(), 54u);
  EXPECT_EQ(write_only, as_set(paramstest::kWriteOnlyListOrder));
  EXPECT_EQ(read_only, as_set(paramstest::kReadOnlyListOrder));
}

TEST(ParamsCatalogue, EveryDescriptionIsAnsweredByteForByte) {
  ExpectAnswers(Expected().descriptions);
}
TEST(ParamsCatalogue, EveryValueListIsAnsweredInOrder) {
  ExpectAnswers(Expected().values);
}
TEST(ParamsCatalogue, EveryRangeIsAnsweredAsMinimumMaximumStepDefault) {
  ExpectAnswers(Expected().ranges);
}

// The two bytes A3 AC are a single comma in GBK. The quote that follows also ends the hex escape
// in the literal.
TEST(ParamsCatalogue, ResolutionModDescriptionCarriesTheGbkComma) {
  const Answer answer = Ask("resolution_mod_description");
  ASSERT_EQ(answer.status, tb::kOk);
  // Drops the "s:" that Render puts in front.
  const std::string text = answer.records.at(0).substr(2);
  // The match must begin at offset 14, the length of "'Normal' full ". If the bytes differ, find
  // returns npos and the comparison fails.
  EXPECT_EQ(text.find("pixels\xA3\xAC'BINSUM2X'"), std::string("'Normal' full ").size());
}

TEST(ParamsCatalogue, AnswersPointAtTheModulesOwnTexts) {
  Hcpar first[8], second[8];
  int32_t count = 1;
  ASSERT_EQ(tb::params::AnswerCatalogueQuery("rotate_values", first, &count), tb::kOk);
  ASSERT_EQ(tb::params::AnswerCatalogueQuery("ROTATE_values", second, &count), tb::kOk);
  // Addresses are compared, not texts: both spellings of the name must lead to the same stored
  // strings, so the answer is not a copy made for each call.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i].par.s, second[i].par.s);
  EXPECT_EQ(first[0].par.s, tb::params::kRotationList[0]);
}

// The name part is matched without regard to case, but "_range", "_values" and "_description" must
// be in lower case.
TEST(ParamsCatalogue, NameIgnoresCaseButTheSuffixDoesNot) {
  struct Case {
    const char *query;
    Herror status;
  } cases[] = {
      {"SHUTTER_range", tb::kOk},
      {"Shutter_range", tb::kOk},
      {"ANTI_FLICK_range", tb::kOk},
      {"Anti_flick_range", tb::kOk},
      {"anti_flick_range", tb::kOk},
      {"ROTATE_values", tb::kOk},
      {"Gain_description", tb::kOk},
      {"CAMERA_PLAY_values", tb::kOk},
      {"shutter_RANGE", tb::kErrUnknownParam},
      {"ROTATE_Values", tb::kErrUnknownParam},
      {"gain_Description", tb::kErrUnknownParam},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Ask(c.query).status, c.status);
  }
  EXPECT_EQ(Ask("ANTI_FLICK_range").records, Normalise({"i:0", "i:2", "i:1", "i:0"}));
}

TEST(ParamsCatalogue, UnansweredQueriesWriteNothing) {
  std::vector<std::string> queries = Expected().unanswered;
  ASSERT_FALSE(queries.empty());
  queries.insert(queries.end(), paramstest::kFurtherUnansweredQueries.begin(),
                 paramstest::kFurtherUnansweredQueries.end());
  for (const std::string &query : queries) {
    SCOPED_TRACE(query);
    const Answer answer = Ask(query.c_str());
    EXPECT_EQ(answer.status, tb::kErrUnknownParam);
    EXPECT_EQ(answer.count, 1);
    EXPECT_TRUE(answer.rest_untouched);
  }
}

TEST(ParamsCatalogue, DescriptionLeavesThePresetCount) {
  Hcpar values[8];
  int32_t count = 5;
  ASSERT_EQ(tb::params::AnswerCatalogueQuery("gain_description", values, &count), tb::kOk);
  EXPECT_EQ(count, 5);
}

std::vector<std::string> Names(const char *const *list, size_t count) {
  return {list, list + count};
}
template <size_t N>
std::vector<std::string> Names(const std::array<const char *, N> &list) {
  return {list.begin(), list.end()};
}

TEST(ParamsCatalogueLists, NameListsInTheirOrder) {
  EXPECT_EQ(Names(tb::params::g_ParamsList), paramstest::kParamsListOrder);
  EXPECT_EQ(Names(tb::params::g_WriteOnlyParamsList), paramstest::kWriteOnlyListOrder);
  EXPECT_EQ(Names(tb::params::g_ReadOnlyParamsList), paramstest::kReadOnlyListOrder);
}

TEST(ParamsCatalogueLists, SharedValueLists) {
  EXPECT_EQ(Names(tb::params::kRotationList, tb::params::kNumRotations),
            (std::vector<std::string>{"disable", "90", "180", "270"}));
  EXPECT_EQ(Names(tb::params::kNoise3DList, tb::params::kNumNoise3DSteps),
            (std::vector<std::string>{"disable", "2", "3", "4", "5", "6", "7", "8"}));
}

// ------------------------------------------------------------ region rules

TbImageResolution Modes(uint32_t sum, uint32_t average, uint32_t skip, uint32_t resample) {
  // Starts from zeros, so fields not set here, such as the sizes, are 0.
  TbImageResolution r{};
  r.uBinSumMode = sum;
  r.uBinAverageMode = average;
  r.uSkipMode = skip;
  r.uResampleMask = resample;
  return r;
}

// The expected numbers follow one rule: take the highest set bit, its position modulo 16, and add
// 2. So 2 (bit 1) gives 3, 0x8000 (bit 15) gives 17, and 0x10002 (bit 16) gives 2. If several
// masks are set, resample goes before sum, sum before average and average before skip; with none
// set the divisor is 1.
TEST(ParamsRegionRules, OutputSizeDivisor) {
  struct Case {
    uint32_t sum, average, skip, resample;
    int32_t divisor;
  } cases[] = {
      {0, 0, 0, 0, 1},
      {1, 0, 0, 0, 2},
      {2, 0, 0, 0, 3},
      {4, 0, 0, 0, 4},
      {0x10000, 0, 0, 0, 2},
      {0x20000, 0, 0, 0, 3},
      {0x80000000u, 0, 0, 0, 17},
      {0x8000, 0, 0, 0, 17},
      {3, 0, 0, 0, 3},
      {0x10001, 0, 0, 0, 2},
      {0x10002, 0, 0, 0, 2},
      {0, 2, 0, 0, 3},
      {0, 0, 4, 0, 4},
      {1, 4, 0, 0, 2},
      {0, 4, 1, 0, 4},
      {1, 0, 0, 4, 4},
      {0, 0, 2, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sum << "," << c.average << "," << c.skip << "," << c.resample);
    EXPECT_EQ(tb::params::OutputSizeDivisor(Modes(c.sum, c.average, c.skip, c.resample)), c.divisor);
  }
}

TEST(ParamsRegionRules, OutputSizeTruncatesTowardZero) {
  TbImageResolution r = Modes(2, 0, 0, 0);  // divisor 3
  r.iWidthFOV = 1280;
  // The negative height tells truncation from rounding down: -7 / 3 is -2 here, where rounding
  // down would give -3. 1280 / 3 gives 426.
  r.iHeightFOV = -7;
  tb::params::ApplyOutputSizeRule(r);
  EXPECT_EQ(r.iWidth, 426);
  EXPECT_EQ(r.iHeight, -2);
}

// A binning name needs the value 1 in its own mask and zero in the other three; other non-zero
// combinations read "Unknown".
TEST(ParamsRegionRules, ModeNames) {
  struct Case {
    uint32_t sum, average, skip, resample;
    const char *name;
  } cases[] = {
      {0, 0, 0, 0, "Normal"},  {1, 0, 0, 0, "BINSUM2X"}, {0, 1, 0, 0, "BINAVR2X"},
      {1, 1, 0, 0, "Unknown"}, {2, 0, 0, 0, "Unknown"},  {0, 2, 0, 0, "Unknown"},
      {0, 0, 1, 0, "Unknown"}, {0, 0, 0, 1, "Unknown"},  {1, 0, 1, 0, "Unknown"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(tb::params::ResolutionModeName(Modes(c.sum, c.average, c.skip, c.resample)), c.name);
}

// A name that is not one of the two binning modes acts like "Normal". Writing back an "Unknown"
// that was read earlier therefore clears the mode and does not restore it.
TEST(ParamsRegionRules, SettingAModeClearsTheOthers) {
  struct Case {
    const char *mode;
    uint32_t sum, average;
  } cases[] = {{"BINSUM2X", 1, 0}, {"binavr2x", 0, 1}, {"Normal", 0, 0}, {"Unknown", 0, 0}, {"anything", 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // All four masks start non-zero, so a mask that the call forgets to clear stays at 7 and fails
    // the test.
    TbImageResolution r = Modes(7, 7, 7, 7);
    tb::params::SetResolutionMode(r, c.mode);
    EXPECT_EQ(r.uBinSumMode, c.sum);
    EXPECT_EQ(r.uBinAverageMode, c.average);
    EXPECT_EQ(r.uSkipMode, 0u);
    EXPECT_EQ(r.uResampleMask, 0u);
  }
}

}  // namespace
