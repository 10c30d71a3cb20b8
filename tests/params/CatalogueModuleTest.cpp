// The catalogue queries through the module's get entry, with and without a
// camera: every answer of the three tables, checked against the hand-typed
// catalogue fixture, and the queries they do not answer.

#include "ParamsFixture.h"
#include "halcon/HostErrors.h"

namespace paramstest {
namespace {

class ParamsCatalogueThroughModule : public ParamsTest {
 protected:
  void ExpectAll(const std::vector<CatalogueCase> &cases) {
    ASSERT_FALSE(cases.empty());
    for (const CatalogueCase &c : cases) {
      SCOPED_TRACE(c.query);
      const GetAnswer answer = Get(c.query);
      EXPECT_EQ(answer.status, tb::kOk);
      EXPECT_EQ(answer.count, static_cast<int32_t>(c.answer.size()));
      EXPECT_EQ(answer.records, c.answer);
    }
  }
  void ExpectEveryTable() {
    ExpectAll(Expected().descriptions);
    ExpectAll(Expected().values);
    ExpectAll(Expected().ranges);
    EXPECT_TRUE(Calls().empty());  // catalogue answers never reach the camera
  }
};

TEST_F(ParamsCatalogueThroughModule, EveryAnswerWithACamera) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ExpectEveryTable();
}

TEST_F(ParamsCatalogueThroughModule, EveryAnswerWithoutACamera) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  DropCamera();
  ExpectEveryTable();
}

TEST_F(ParamsCatalogueThroughModule, UnansweredQueries) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  std::vector<std::string> queries = Expected().unanswered;
  ASSERT_FALSE(queries.empty());
  for (const std::string &query : kFurtherUnansweredQueries)
    if (query != "shutter") queries.push_back(query);  // "shutter" is a parameter of its own
  for (const std::string &query : queries) {
    SCOPED_TRACE(query);
    const GetAnswer answer = Get(query);
    EXPECT_EQ(answer.status, tb::kErrUnknownParam);
    EXPECT_EQ(answer.count, 1);
  }
}

TEST_F(ParamsCatalogueThroughModule, EdgeQueries) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  EXPECT_EQ(Get("camera_play").status, tb::kErrUnknownParam);
  EXPECT_EQ(Get("camera_play_values").records, std::vector<std::string>{"i:1"});
  EXPECT_EQ(Get("SHUTTER_range").records, Normalise({"i:1", "i:5000000", "i:100", "i:100000"}));
  EXPECT_EQ(Get("shutter_RANGE").status, tb::kErrUnknownParam);
  EXPECT_EQ(Get("ANTI_FLICK_range").records, Normalise({"i:0", "i:2", "i:1", "i:0"}));
  EXPECT_EQ(Get("gain_range").records, Normalise({"r:1.0", "r:15.0", "r:0.1", "r:1.0"}));
  EXPECT_EQ(Get("red_gain_range").records, Normalise({"r:0.1", "r:4.0", "r:0.1", "r:1.0"}));
  EXPECT_EQ(Get("noise_reduction_3d_values").count, 8);
}

}  // namespace
}  // namespace paramstest

namespace paramstest {
namespace {

// A host record that never went through the open request has no slot: the
// catalogue is still answered, everything else is refused without a crash.
TEST_F(ParamsCatalogueThroughModule, RecordWithoutSlot) {
  AcqInstance record{};
  record.fgclass = &module_->Class();
  Hcpar values[8] = {};
  int32_t count = 0;
  AcqClass &entries = module_->Class();
  // The host passes names as its own texts.
  char rotate_values[] = "rotate_values", shutter[] = "shutter", gain_range[] = "gain_range",
       grab_timeout[] = "grab_timeout", no_such[] = "no_such";
  EXPECT_EQ(entries.GetParam(module_->Proc(), &record, rotate_values, values, &count), tb::kOk);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(entries.GetParam(module_->Proc(), &record, shutter, values, &count), tb::kErrNoDevice);
  EXPECT_EQ(entries.GetParam(module_->Proc(), nullptr, gain_range, values, &count), tb::kOk);
  EXPECT_EQ(entries.GetParam(module_->Proc(), &record, nullptr, values, &count), tb::kErrUnknownParam);
  EXPECT_EQ(entries.GetParam(module_->Proc(), &record, shutter, nullptr, &count), tb::kErrUnknownParam);
  Hcpar value{};
  value.par.l = 500;
  value.type = LONG_PAR;
  EXPECT_EQ(entries.SetParam(module_->Proc(), &record, grab_timeout, &value, 1), tb::kErrNoDevice);
  EXPECT_EQ(entries.SetParam(module_->Proc(), &record, no_such, &value, 1), tb::kErrUnknownParam);
  EXPECT_EQ(entries.SetParam(module_->Proc(), nullptr, shutter, &value, 1), tb::kErrNoDevice);
  // A missing value is one without a type.
  EXPECT_EQ(entries.SetParam(module_->Proc(), &record, grab_timeout, nullptr, 1), tb::kErrWrongType);
  char *text = nullptr;
  EXPECT_EQ(entries.Info(module_->Proc(), 2, nullptr, nullptr, nullptr), tb::kErrUnknownParam);
  Hcpar *list = nullptr;
  EXPECT_EQ(entries.Info(module_->Proc(), 2, &text, &list, &count), tb::kOk);
}

TEST_F(ParamsCatalogueThroughModule, MissingValueOnAnOpenHandle) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  EXPECT_EQ(handle_->SetParamRaw("camera_play", nullptr), tb::kOk);  // reads no value
  EXPECT_EQ(Slot().bGrabStarted, 1);
  EXPECT_EQ(handle_->SetParamRaw("shutter", nullptr), tb::kErrWrongType);
  EXPECT_EQ(handle_->SetParamRaw("rotate", nullptr), tb::kErrWrongType);
}

}  // namespace
}  // namespace paramstest
