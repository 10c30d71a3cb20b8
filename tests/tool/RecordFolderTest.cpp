// What a recording the page asks for may name on disk: a folder below the
// view's recordings folder, by names that mean the same folder on every
// system, never reached through a link; and the checks of a recording's and a
// live image's request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TempDirs.h"
#include "tbacq/view/ApiRequest.h"
#include "tbacq/view/RecordFolder.h"

namespace fs = std::filesystem;

namespace {

// The reason of a refusal (400), or "" when the call was taken.
template <typename Call>
std::string Refusal(Call &&call) {
  try {
    call();
  } catch (const tbacq::ApiError &error) {
    EXPECT_EQ(error.status, boost::beast::http::status::bad_request) << error.text;
    return error.text;
  }
  return "";
}

TEST(ViewRecordFolder, NamesAFolderBelowTheRecordingsFolderOnly) {
  const fs::path root = tbtest::MakeTempDir("record-folder");
  for (const char *name :
       {"line-a", "2027-01-05/shift 2", "lot_17.run3", "_x", "A/b/c/d/e/f/g/h", "CONSOLE", "com10", "nul_x", "LPT"}) {
    const tbacq::RecordFolder folder = tbacq::ResolveRecordFolder(root.string(), name);
    EXPECT_EQ(folder.name, name);
    fs::path expected = root;
    for (const auto &part : fs::path(name)) expected /= part;
    EXPECT_EQ(fs::path(folder.path), expected) << name;
  }
  // Each would lead out of the folder, or names another thing on some system.
  const std::pair<std::string, const char *> refused[] = {
      {"", "empty"},
      {"/etc/x", "not with '/'"},
      {"//server/share", "not with '/'"},
      {"../x", "starts with a letter"},
      {"a/../../x", "starts with a letter"},
      {"a/./b", "starts with a letter"},
      {".", "starts with a letter"},
      {"..", "starts with a letter"},
      {".hidden", "starts with a letter"},
      {"-x", "starts with a letter"},
      {"a\\..\\x", "only letters"},
      {"C:x", "only letters"},
      {"C:\\x", "only letters"},
      {"c:/x", "only letters"},
      {"a:stream", "only letters"},
      {"~user", "only letters"},
      {"$HOME", "only letters"},
      {"%TEMP%", "only letters"},
      {"a*b", "only letters"},
      {"\xc3\xbc"
       "ber",
       "only letters"},
      {std::string("a\0b", 3), "only letters"},
      {"tab\there", "only letters"},
      {"a/", "no empty part"},
      {"a//b", "no empty part"},
      {"a.", "ends with neither"},
      {"a ", "ends with neither"},
      {"con", "device"},
      {"NUL.txt", "device"},
      {"a/Com1", "device"},
      {"lpt9.log", "device"},
      {"aux .x", "device"},
      {std::string(65, 'x'), "at most 64 bytes"},
      {"a/a/a/a/a/a/a/a/a", "at most 8 folders"},
      {std::string(201, 'a'), "at most 200 bytes"},
  };
  for (const auto &[name, reason] : refused)
    EXPECT_NE(Refusal([&] { tbacq::ResolveRecordFolder(root.string(), name); }).find(reason), std::string::npos)
        << "'" << name << "'";
  EXPECT_TRUE(fs::is_empty(root)) << "a check made something";

  // A part that exists must be a folder, and no link.
  std::ofstream(root / "file") << "x";
  EXPECT_NE(Refusal([&] { tbacq::ResolveRecordFolder(root.string(), "file/x"); }).find("is not a folder"),
            std::string::npos);
  fs::create_directories(root / "made" / "sub");
  EXPECT_EQ(tbacq::ResolveRecordFolder(root.string(), "made/sub/new").path, (root / "made" / "sub" / "new").string());
  const fs::path outside = tbtest::MakeTempDir("record-folder-outside");
  std::error_code error;
  fs::create_directory_symlink(outside, root / "linked", error);
  if (error) GTEST_SKIP() << "links cannot be made here (" << error.message() << "); the rest passed";
  for (const char *name : {"linked", "linked/x"})
    EXPECT_NE(Refusal([&] { tbacq::ResolveRecordFolder(root.string(), name); }).find("is a link"), std::string::npos)
        << name;
  // A link above the recordings folder leads nowhere else: the path stays inside it.
  EXPECT_NO_THROW(tbacq::ResolveRecordFolder((root / "linked").string(), "x"));
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST(ViewApiRequest, RecordingsNeedAFolderAndEitherFramesOrSeconds) {
  using json = nlohmann::json;
  const tbacq::RecordRequest frames = tbacq::RecordRequestFromJson(json{{"folder", "a"}, {"frames", 999999}});
  EXPECT_EQ(frames.folder, "a");
  EXPECT_EQ(frames.frames, 999999u);
  EXPECT_FALSE(frames.seconds);
  const tbacq::RecordRequest seconds = tbacq::RecordRequestFromJson(json{{"folder", "a"}, {"seconds", 0.25}});
  EXPECT_DOUBLE_EQ(*seconds.seconds, 0.25);
  const std::pair<json, const char *> refused[] = {
      {json{{"frames", 1}}, "needs {\"folder\""},
      {json{{"folder", 1}, {"frames", 1}}, "expected a string"},
      {json{{"folder", "a\nb"}, {"frames", 1}}, "control character"},
      {json{{"folder", "a"}}, "either"},
      {json{{"folder", "a"}, {"frames", 1}, {"seconds", 1}}, "either"},
      {json{{"folder", "a"}, {"frames", 0}}, "1 to 999999"},
      {json{{"folder", "a"}, {"frames", 1000000}}, "1 to 999999"},
      {json{{"folder", "a"}, {"frames", -1}}, "1 to 999999"},
      {json{{"folder", "a"}, {"frames", json::parse("18446744073709551615")}}, "1 to 999999"},
      {json{{"folder", "a"}, {"frames", 2.5}}, "1 to 999999"},
      {json{{"folder", "a"}, {"seconds", 0}}, "above 0"},
      {json{{"folder", "a"}, {"seconds", 86400.5}}, "above 0"},
      {json{{"folder", "a"}, {"seconds", "1"}}, "above 0"},
      {json{{"folder", "a"}, {"frames", 1}, {"path", "/"}}, "unknown record option 'path'"},
  };
  for (const auto &[body, reason] : refused)
    EXPECT_NE(Refusal([&] { tbacq::RecordRequestFromJson(body); }).find(reason), std::string::npos) << body.dump();
}

TEST(ViewApiRequest, ALiveImageNamesItsBoxAndAWholeRegion) {
  const tbacq::LiveRequest plain = tbacq::LiveRequestFromQuery("width=640&height=480");
  EXPECT_EQ(plain.after, 0u);
  EXPECT_EQ(plain.box.width, 640u);
  EXPECT_EQ(plain.box.height, 480u);
  EXPECT_EQ(plain.region.width, 0u);
  const tbacq::LiveRequest region = tbacq::LiveRequestFromQuery("after=7&width=9&height=8&x=1&y=2&w=3&h=4");
  EXPECT_EQ(region.after, 7u);
  EXPECT_EQ(region.region.x, 1u);
  EXPECT_EQ(region.region.y, 2u);
  EXPECT_EQ(region.region.width, 3u);
  EXPECT_EQ(region.region.height, 4u);
  for (const char *query : {"", "width=1", "height=1", "width=0&height=1", "width=1&height=65537", "width=x&height=1",
                            "width=1&height=1&x=0", "width=1&height=1&x=0&y=0&w=1", "width=1&height=1&x=0&y=0&w=0&h=1",
                            "width=1&height=1&x=4294967296&y=0&w=1&h=1", "width=1&height=1&after=-1"})
    EXPECT_NE(Refusal([&] { tbacq::LiveRequestFromQuery(query); }), "") << query;
}

}  // namespace
