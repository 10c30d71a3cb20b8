// tbacq record, run as a user runs it: frames of a simulated camera written
// into a folder with a camera file, the folder replayed as another simulated
// camera, and the replayed frames, grabbed through the module again, compared
// with the recorded ones byte for byte (8-bit gray, 10- and 12-bit gray,
// colour). And the refusals: a folder that cannot be written or holds files,
// bad counts and times, a camera that delivers nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "PngDecode.h"
#include "TestSupport.h"
#include "ToolRunner.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using tooltest::FilesIn;
using tooltest::RunTbacq;

namespace {

constexpr int kFrames = 4;
const char *const kColour = "Rec Colour";
const char *const kMono = "Rec Mono@ETH192.168.1.100";
const char *const kDark = "Rec Dark";

const char *const kCameras = R"({
  "cameras": [
    {"friendly_name": "Rec Colour", "connection": "USB3", "width": 64, "height": 48,
     "mono": false, "bit_depths": [8, 12], "fps": 200},
    {"friendly_name": "Rec Mono", "connection": "NET-1000M-192.168.1.10@192.168.1.100",
     "width": 64, "height": 48, "mono": true, "bit_depths": [8, 10, 12], "fps": 200},
    {"friendly_name": "Rec Dark", "connection": "USB3", "width": 64, "height": 48,
     "mono": true, "fps": 200, "faults": {"no_frames": true}}
  ]
})";

std::string FrameName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", number);
  return name;
}

class TbacqRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tbtest::MakeTempDir("tbacq-record");
    UseCameras(dir_ / "cameras.json", kCameras);
    tbtest::SetEnv("TALBRIX_REGISTRY", std::nullopt);
  }
  void TearDown() override { tbtest::SetEnv("TBCAMSIM_CONFIG", std::nullopt); }

  static void UseCameras(const fs::path &file, const std::string &text) {
    std::ofstream(file) << text;
    tbtest::SetEnv("TBCAMSIM_CONFIG", file.string());
  }

  fs::path dir_;
};

TEST_F(TbacqRecord, HelpNamesTheOptions) {
  const auto help = RunTbacq({"record", "--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  for (const char *option :
       {"--out", "--count", "--seconds", "--set", "--timeout", "--device", "--color-space", "--bits"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

struct ReplayCase {
  const char *name;
  std::vector<std::string> open;  // the open options of the recording and of the replay
  bool colour_sensor;
  std::vector<int> bit_depths;
  int png_depth, png_colour_type;
  std::optional<int> image_bits;
};

TEST_F(TbacqRecord, ARecordingReplaysAsACameraThatDeliversTheSameFrames) {
  const ReplayCase cases[] = {
      {"gray 8", {"--device", kMono}, false, {8}, 8, 0, std::nullopt},
      // The simulator's own cameras deliver their 8-bit pattern times 257 at
      // every depth above 8, so the values need all 16 bits.
      {"gray 10", {"--device", kMono, "--bits", "10"}, false, {8, 10}, 16, 0, 16},
      {"gray 12", {"--device", kMono, "--bits", "12"}, false, {8, 12}, 16, 0, 16},
      {"colour", {"--device", kColour, "--color-space", "BGR24"}, true, {8}, 8, 2, std::nullopt},
      // A colour sensor opened for gray frames stays a colour camera.
      {"gray of colour", {"--device", kColour}, true, {8}, 8, 0, std::nullopt},
  };
  for (const ReplayCase &c : cases) {
    SCOPED_TRACE(c.name);
    UseCameras(dir_ / "cameras.json", kCameras);
    const fs::path recording = dir_ / (std::string("rec ") + c.name);
    std::vector<std::string> record = {"record", "--count", std::to_string(kFrames), "--out", recording.string()};
    record.insert(record.end(), c.open.begin(), c.open.end());
    const auto recorded = RunTbacq(record);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.out << recorded.err;
    EXPECT_NE(recorded.out.find("recorded: 4 frame(s) and camera.json in " + recording.string()), std::string::npos)
        << recorded.out;

    std::set<std::string> expected_files = {"camera.json"};
    for (int i = 1; i <= kFrames; ++i) expected_files.insert(FrameName(i));
    ASSERT_EQ(FilesIn(recording), expected_files);

    // The camera file names the source camera's name, size, sensor and depths.
    const fs::path camera_file = recording / "camera.json";
    json file = json::parse(std::ifstream(camera_file));
    ASSERT_EQ(file["cameras"].size(), 1u) << file.dump(2);
    json &camera = file["cameras"][0];
    const std::string device = c.open[1];
    const size_t eth = device.find("@ETH");
    EXPECT_EQ(camera["friendly_name"], eth == std::string::npos ? device : device.substr(0, eth));
    EXPECT_EQ(camera["width"], 64);
    EXPECT_EQ(camera["height"], 48);
    EXPECT_EQ(camera["mono"], !c.colour_sensor);
    EXPECT_EQ(camera["bit_depths"].get<std::vector<int>>(), c.bit_depths);
    EXPECT_EQ(camera["images"], ".");
    EXPECT_EQ(camera["recorded"], true);
    EXPECT_EQ(camera.contains("image_bits"), c.image_bits.has_value());
    if (c.image_bits) {
      EXPECT_EQ(camera["image_bits"], *c.image_bits);
    }

    // Replayed from another folder (the camera file's own folder is where the
    // frames are found), with frames made only when taken, so that the n-th
    // grab shows the n-th file.
    camera["faults"] = {{"zero_delay", true}};
    std::ofstream(camera_file) << file.dump(2);
    tbtest::SetEnv("TBCAMSIM_CONFIG", camera_file.string());
    const auto listed = RunTbacq({"list"});
    EXPECT_NE(listed.out.find("Cameras available:1\n" + device + "\n"), std::string::npos) << listed.out;

    const fs::path replay = dir_ / (std::string("replay ") + c.name);
    std::vector<std::string> grab = {"grab", "--count", std::to_string(kFrames), "--out", replay.string()};
    grab.insert(grab.end(), c.open.begin(), c.open.end());
    const auto grabbed = RunTbacq(grab);
    ASSERT_EQ(grabbed.exit_code, 0) << grabbed.out << grabbed.err;

    for (int i = 1; i <= kFrames; ++i) {
      tooltest::DecodedPng original, again;
      std::string error;
      ASSERT_TRUE(tooltest::DecodePngFile((recording / FrameName(i)).string(), &original, &error)) << error;
      ASSERT_TRUE(tooltest::DecodePngFile((replay / FrameName(i)).string(), &again, &error)) << error;
      EXPECT_EQ(original.bit_depth, c.png_depth);
      EXPECT_EQ(original.color_type, c.png_colour_type);
      EXPECT_EQ(again.width, original.width);
      EXPECT_EQ(again.height, original.height);
      EXPECT_EQ(again.bit_depth, original.bit_depth);
      EXPECT_EQ(again.color_type, original.color_type);
      EXPECT_TRUE(again.samples == original.samples) << "frame " << i << " differs from the recorded one";
    }
  }
}

// Binned 2 x 2, a 66 x 50 colour sensor gives 33 x 25 frames; the simulator's
// colour sensors have whole 2 x 2 cells, so the replay is the 32 x 24 at the
// frames' top left.
TEST_F(TbacqRecord, OddSizedColourFramesReplayWithoutTheirLastColumnAndRow) {
  UseCameras(dir_ / "odd.json", R"({"cameras": [{"friendly_name": "Odd Colour", "width": 66, "height": 50,
                                                   "mono": false, "fps": 200}]})");
  const fs::path recording = dir_ / "odd";
  const std::vector<std::string> open = {"--color-space", "BGR24", "--set", "resolution_mod=BINAVR2X"};
  std::vector<std::string> record = {"record", "--count", "2", "--out", recording.string()};
  record.insert(record.end(), open.begin(), open.end());
  const auto recorded = RunTbacq(record);
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  json file = json::parse(std::ifstream(recording / "camera.json"));
  json &camera = file["cameras"][0];
  EXPECT_EQ(camera["width"], 32);
  EXPECT_EQ(camera["height"], 24);
  camera["faults"] = {{"zero_delay", true}};
  std::ofstream(recording / "camera.json") << file.dump(2);
  tbtest::SetEnv("TBCAMSIM_CONFIG", (recording / "camera.json").string());

  const fs::path replay = dir_ / "odd replay";
  const auto grabbed = RunTbacq({"grab", "--count", "2", "--color-space", "BGR24", "--out", replay.string()});
  ASSERT_EQ(grabbed.exit_code, 0) << grabbed.err;
  for (int i = 1; i <= 2; ++i) {
    tooltest::DecodedPng original, again;
    std::string error;
    ASSERT_TRUE(tooltest::DecodePngFile((recording / FrameName(i)).string(), &original, &error)) << error;
    ASSERT_TRUE(tooltest::DecodePngFile((replay / FrameName(i)).string(), &again, &error)) << error;
    ASSERT_EQ(original.width, 33u);
    ASSERT_EQ(original.height, 25u);
    ASSERT_EQ(again.width, 32u);
    ASSERT_EQ(again.height, 24u);
    std::vector<uint8_t> cut;
    for (uint32_t y = 0; y < 24; ++y)
      cut.insert(cut.end(), original.samples.begin() + y * 33 * 3, original.samples.begin() + (y * 33 + 32) * 3);
    EXPECT_TRUE(again.samples == cut) << "frame " << i;
  }
}

TEST_F(TbacqRecord, ForSecondsRecordsWhatCameInThatTime) {
  const fs::path recording = dir_ / "timed";
  const auto result = RunTbacq({"record", "--seconds", "0.3", "--device", kColour, "--out", recording.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::set<std::string> files = FilesIn(recording);
  ASSERT_TRUE(files.count("camera.json")) << result.out;
  const size_t frames = files.size() - 1;
  EXPECT_GE(frames, 1u);
  EXPECT_NE(result.out.find("recorded: " + std::to_string(frames) + " frame(s)"), std::string::npos) << result.out;
  EXPECT_TRUE(files.count(FrameName(static_cast<int>(frames))));
}

struct Refusal {
  std::vector<std::string> args;
  int exit_code;
  const char *message;
};

TEST_F(TbacqRecord, RefusesFoldersItCannotUseAndBadCountsAndTimes) {
  const fs::path file = dir_ / "a-file";
  std::ofstream(file) << "x";
  const fs::path used = dir_ / "used";
  fs::create_directories(used);
  std::ofstream(used / "notes.txt") << "an earlier recording's notes";
  const std::string fresh = (dir_ / "fresh").string();
  const Refusal cases[] = {
      {{"record", "--count", "2", "--out", file.string()}, 1, "exists and is not a folder"},
      {{"record", "--count", "2", "--out", (file / "sub").string()}, 1, "cannot be created"},
      {{"record", "--count", "2", "--out", used.string()},
       1,
       "holds files already; a recording needs a new or empty folder"},
      {{"record", "--count", "0", "--out", fresh}, 2, "record --count: expected a whole number from 1 to 999999"},
      {{"record", "--count", "1000000", "--out", fresh}, 2, "record --count: expected a whole number from 1 to 999999"},
      {{"record", "--count", "two", "--out", fresh}, 2, "record --count: expected a whole number"},
      {{"record", "--seconds", "0", "--out", fresh}, 2, "record --seconds: expected a number of seconds above 0"},
      {{"record", "--seconds", "-2", "--out", fresh}, 2, "record --seconds: expected a number of seconds above 0"},
      {{"record", "--seconds", "soon", "--out", fresh}, 2, "record --seconds: expected a number of seconds"},
      {{"record", "--seconds", "1e9", "--out", fresh}, 2, "at most 86400"},
      {{"record", "--count", "2", "--seconds", "1", "--out", fresh}, 2, "record: give either --count N or --seconds T"},
      {{"record", "--out", fresh}, 2, "record: give either --count N or --seconds T"},
      {{"record", "--count", "2"}, 2, "--out is required"},
  };
  for (const Refusal &c : cases) {
    std::string shown;
    for (const std::string &arg : c.args) shown += arg + " ";
    const auto result = RunTbacq(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << shown << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << "\n" << result.err;
    EXPECT_EQ(result.out.find("recording "), std::string::npos) << shown << ": the camera was used";
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(FilesIn(used), std::set<std::string>{"notes.txt"});
}

TEST_F(TbacqRecord, ACameraThatDeliversNothingLeavesNoCameraFile) {
  const fs::path recording = dir_ / "dark";
  const auto result =
      RunTbacq({"record", "--count", "3", "--timeout", "50", "--device", kDark, "--out", recording.string()});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_NE(result.err.find("5322"), std::string::npos) << result.err;
  EXPECT_TRUE(FilesIn(recording).empty());
}

}  // namespace
