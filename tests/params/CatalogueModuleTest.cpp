// The catalogue queries through the module's get entry, with and without a
// camera: every answer of the three tables and the queries they do not answer.

#include <cstring>

#include "ParamsFixture.h"
#include "host/HostErrors.h"

namespace paramstest {
namespace {

class CatalogueThroughModule : public ParamsTest {
 protected:
  void ExpectAll(const std::vector<CatalogueCase> &cases) {
    for (const CatalogueCase &c : cases) {
      SCOPED_TRACE(c.query);
      const GetAnswer answer = Get(c.query);
      EXPECT_EQ(answer.status, tb::kOk);
      EXPECT_EQ(answer.count, static_cast<int32_t>(c.answer.size()));
      EXPECT_EQ(answer.records, Normalise(c.answer));
    }
  }
  void ExpectEveryTable() {
    ExpectAll(kDescriptionCases);
    ExpectAll(kValuesCases);
    ExpectAll(kRangeCases);
    EXPECT_TRUE(Calls().empty());  // catalogue answers never reach the camera
  }
};

TEST_F(CatalogueThroughModule, EveryAnswerWithACamera) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  ExpectEveryTable();
}

TEST_F(CatalogueThroughModule, EveryAnswerWithoutACamera) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  DropCamera();
  ExpectEveryTable();
}

TEST_F(CatalogueThroughModule, UnansweredQueries) {
  ASSERT_NO_FATAL_FAILURE(OpenCamera());
  for (const char *query : kUnansweredQueries) {
    if (std::strcmp(query, "shutter") == 0) continue;  // a parameter of its own
    SCOPED_TRACE(query);
    const GetAnswer answer = Get(query);
    EXPECT_EQ(answer.status, tb::kErrUnknownParam);
    EXPECT_EQ(answer.count, 1);
  }
}

TEST_F(CatalogueThroughModule, EdgeQueries) {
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
