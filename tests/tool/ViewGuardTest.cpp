// The viewer's checks of what a client sends before it reaches the camera:
// the listening address, the Host header, the token and its cookie, the
// texts and values of a request, a live image's request, and what a
// recording may name on disk (a folder below the view's recordings folder, by
// names that mean the same folder on every system, never reached through a
// link); and the session's code texts, whose quoting must survive any value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDirs.h"
#include "tbacq/ToolError.h"
#include "tbacq/view/ApiRequest.h"
#include "tbacq/view/RecordFolder.h"
#include "tbacq/view/RequestGuard.h"
#include "tbacq/view/SessionCode.h"

namespace fs = std::filesystem;

namespace {

TEST(ViewListenAddress, ParsesAddressesAndRefusesTheRest) {
  const auto v4 = tbacq::ParseListenAddress("127.0.0.1:8080");
  EXPECT_EQ(v4.host, "127.0.0.1");
  EXPECT_EQ(v4.port, 8080);
  const auto v6 = tbacq::ParseListenAddress("[::1]:0");
  EXPECT_EQ(v6.host, "::1");
  EXPECT_EQ(v6.port, 0);
  for (const char *bad : {"127.0.0.1", "127.0.0.1:", ":8080", "127.0.0.1:65536", "127.0.0.1:80x", "::1:80", "[::1:80",
                          "127.0.0.1:-1", "127.0.0.1:99999999999999999999"})
    EXPECT_THROW(tbacq::ParseListenAddress(bad), tbacq::ToolError) << bad;
  EXPECT_TRUE(tbacq::IsLoopback("127.0.0.1"));
  EXPECT_TRUE(tbacq::IsLoopback("::1"));
  for (const char *loopback : {"127.1.2.3", "localhost", "LocalHost", "0:0:0:0:0:0:0:1"})
    EXPECT_TRUE(tbacq::IsLoopback(loopback)) << loopback;
  for (const char *other : {"0.0.0.0", "::", "192.168.1.5", "127.example", "128.0.0.1", "localhost.evil", ""})
    EXPECT_FALSE(tbacq::IsLoopback(other)) << other;
}

TEST(ViewRequestGuard, HostHeaderMustNameThisServer) {
  // Besides the configured address, the usual loopback names are accepted, with letter case
  // ignored, but only with the port given here.
  const tbacq::RequestGuard guard("192.168.1.5", 8080, "0123456789abcdef");
  for (const char *host : {"192.168.1.5:8080", "localhost:8080", "LocalHost:8080", "127.0.0.1:8080", "[::1]:8080"})
    EXPECT_TRUE(guard.HostAllowed(host)) << host;
  for (const char *host : {"", "evil.example:8080", "192.168.1.5", "192.168.1.5:8081", "192.168.1.5.evil:8080",
                           "localhost.evil:8080", "192.168.1.5:8080:8080", "[192.168.1.5]:8080x", "127.0.0.2:8080"})
    EXPECT_FALSE(guard.HostAllowed(host)) << host;
  // Without a port a browser means port 80.
  EXPECT_TRUE(tbacq::RequestGuard("127.0.0.1", 80, "0123456789abcdef").HostAllowed("localhost"));
}

TEST(ViewRequestGuard, TokenMustMatchExactly) {
  const tbacq::RequestGuard guard("127.0.0.1", 1, "0123456789abcdef");
  EXPECT_TRUE(guard.TokenValid("0123456789abcdef"));
  // Near misses: empty, one character short, one too many, wrong letter case, and a different
  // first character.
  for (const char *token : {"", "0123456789abcde", "0123456789abcdefx", "0123456789ABCDEF", "1123456789abcdef"})
    EXPECT_FALSE(guard.TokenValid(token)) << token;
  const std::string fresh = tbacq::NewToken(), other = tbacq::NewToken();
  EXPECT_EQ(fresh.size(), 32u);
  EXPECT_NE(fresh, other);
  // A generated token has to pass the same text check as one supplied from outside, which refuses
  // short texts, blanks, quotes and angle brackets.
  EXPECT_NO_THROW(tbacq::CheckTokenText(fresh));
  for (const char *bad : {"short", "has space in it", "quote\"inside", "<script>x</script>"})
    EXPECT_THROW(tbacq::CheckTokenText(bad), tbacq::ToolError) << bad;
}

TEST(ViewRequestGuard, TheCookieCarriesTheTokenForThisPortOnly) {
  const tbacq::RequestGuard guard("127.0.0.1", 8080, "0123456789abcdef");
  const std::string set_cookie = guard.SetCookie();
  EXPECT_EQ(set_cookie.rfind("tbacq-token-8080=0123456789abcdef;", 0), 0u) << set_cookie;
  for (const char *attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/"})
    EXPECT_NE(set_cookie.find(attribute), std::string::npos) << set_cookie;
  for (const char *cookie :
       {"tbacq-token-8080=0123456789abcdef", "a=b; tbacq-token-8080=0123456789abcdef",
        " tbacq-token-8080=0123456789abcdef ; c=d", "tbacq-token-8080=x; tbacq-token-8080=0123456789abcdef"})
    EXPECT_TRUE(guard.CookieValid(cookie)) << cookie;
  for (const char *cookie : {"", "tbacq-token-8080", "tbacq-token-8080=", "tbacq-token-8080=0123456789abcdeF",
                             "tbacq-token-80800=0123456789abcdef", "tbacq-token-808=0123456789abcdef",
                             "xtbacq-token-8080=0123456789abcdef", "tbacq-token-8080=0123456789abcdef0"})
    EXPECT_FALSE(guard.CookieValid(cookie)) << cookie;
}

// A refusal of the request parser: its status, and its reason.
template <typename Call>
std::string Refusal(Call &&call) {
  try {
    call();
  } catch (const tbacq::ApiError &error) {
    EXPECT_EQ(error.status, boost::beast::http::status::bad_request) << error.text;
    return error.text;
  }
  ADD_FAILURE() << "accepted";
  return {};
}

TEST(ViewApiRequest, OpenOptionsTakeEveryKeyAndShortFormWithTheJsonTypeOfItsKind) {
  using json = nlohmann::json;
  const tbacq::OpenOptions options = tbacq::OpenOptionsFromJson(json{{"device", "Cam"},
                                                                     {"colorspace", "BGR24"},
                                                                     {"bits", 12},
                                                                     {"line", 1},
                                                                     {"trigger", true},
                                                                     {"start_col", 4},
                                                                     {"width", 640},
                                                                     {"height", 480},
                                                                     {"port", 2},
                                                                     {"gain", 2.5},
                                                                     {"generic", {"a", "b"}},
                                                                     {"camera_type", "auto"},
                                                                     {"field", 1}});
  const halcon::OpenOptions &params = options.params;
  EXPECT_EQ(params.device, "Cam");
  EXPECT_EQ(params.color_space, "BGR24");
  EXPECT_EQ(params.bits_per_channel, 12);
  EXPECT_EQ(params.line_in, 1);
  EXPECT_EQ(params.external_trigger, true);
  EXPECT_EQ(params.start_col, 4);
  EXPECT_EQ(params.image_width, 640);
  EXPECT_EQ(params.image_height, 480);
  EXPECT_EQ(params.port, 2);
  EXPECT_FLOAT_EQ(*params.gain, 2.5f);
  ASSERT_EQ(params.generic.size(), 2u);
  EXPECT_EQ(params.generic[1].s, "b");

  const std::pair<json, const char *> refused[] = {
      {{{"bits", "8"}}, "expected a whole number"},
      {{{"device", 3}}, "expected a string"},
      {{{"trigger", "yes"}}, "expected true or false"},
      {{{"gain", "1"}}, "expected a number"},
      {{{"gain", 1e308}}, "out of range"},
      {{{"generic", {"a", 1}}}, "a string or a list of strings"},
      {{{"nonsense", 1}}, "unknown open option 'nonsense'"},
      {{{"device", std::string("Cam\0", 4)}}, "control character"},
      {{{"camera_type", "a\nb"}}, "control character"},
      {{{"generic", {"ok", "x\ty"}}}, "control character"},
  };
  for (const auto &entry : refused) {
    const json &body = entry.first;
    EXPECT_NE(Refusal([&] { tbacq::OpenOptionsFromJson(body); }).find(entry.second), std::string::npos) << body.dump();
  }
}

TEST(ViewApiRequest, ParameterValuesAreTypedForTheModuleAndTextsChecked) {
  using json = nlohmann::json;
  tbacq::CatalogueEntry real;
  real.type = "real";
  EXPECT_EQ(tbacq::ParamValueFromJson(json(5), nullptr, "shutter").type, LONG_PAR);
  EXPECT_EQ(tbacq::ParamValueFromJson(json(5), &real, "gain").type, DOUBLE_PAR);
  EXPECT_EQ(tbacq::ParamValueFromJson(json(2.5), nullptr, "gain").type, DOUBLE_PAR);
  // Beyond 64 bits a whole number goes as a real, and the module judges it.
  EXPECT_EQ(tbacq::ParamValueFromJson(json::parse("18446744073709551615"), nullptr, "shutter").type, DOUBLE_PAR);
  EXPECT_EQ(tbacq::ParamValueFromJson(json("90"), nullptr, "rotate").s, "90");
  for (const std::string &text :
       {std::string("90\0x", 4), std::string("90\n"), std::string("\r"), std::string("a\x7f")})
    EXPECT_NE(Refusal([&] { tbacq::ParamValueFromJson(json(text), nullptr, "rotate"); }).find("control character"),
              std::string::npos);
  for (const json &value : {json(nullptr), json(true), json::array({1}), json::object()})
    Refusal([&] { tbacq::ParamValueFromJson(value, nullptr, "shutter"); });
  for (const char *name : {"", "a b", "tab\tname", "\x01", "caf\xc3\xa9"})
    Refusal([&] { tbacq::CheckParameterName(name); });
  EXPECT_NO_THROW(tbacq::CheckParameterName("horizontal_mirror_enable"));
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
  for (const auto &entry : refused) {
    const std::string &name = entry.first;
    EXPECT_NE(Refusal([&] { tbacq::ResolveRecordFolder(root.string(), name); }).find(entry.second), std::string::npos)
        << "'" << name << "'";
  }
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
  for (const auto &entry : refused) {
    const json &body = entry.first;
    EXPECT_NE(Refusal([&] { tbacq::RecordRequestFromJson(body); }).find(entry.second), std::string::npos)
        << body.dump();
  }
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
    Refusal([&] { tbacq::LiveRequestFromQuery(query); });
}

// The two outputs quote differently. HDevelop code uses single quotes and escapes single quotes
// and backslashes; the script uses double quotes and escapes double quotes and backslashes. The
// name a\b'c therefore becomes 'a\\b\'c' in the first and "a\\b'c" in the second.
TEST(ViewSessionCode, QuotesTextsSoThatTheyReadBackUnchanged) {
  tbacq::SessionRecord record;
  std::snprintf(record.camera.open.device, sizeof record.camera.open.device, "%s", "Cam 'A' \"1\"");
  std::snprintf(record.camera.open.color_space, sizeof record.camera.open.color_space, "%s", "Gray");
  std::snprintf(record.camera.open.camera_type, sizeof record.camera.open.camera_type, "%s", "auto");
  record.camera.open.bits_per_channel = 8;
  record.changes = {{"shutter", halcon::Value::Int(5000)},
                    {"gain", halcon::Value::Real(2)},
                    {"rotate", halcon::Value::Str("90")},
                    {"name", halcon::Value::Str("a\\b'c")}};
  const std::string hdevelop = tbacq::HDevelopCode(record);
  EXPECT_NE(hdevelop.find("'Cam \\'A\\' \"1\"', 0, 0, AcqHandle)\n"), std::string::npos) << hdevelop;
  // The value's type must survive as well: the real 2 is written 2.0, and the string 90 keeps its
  // quotes so that it does not read back as an integer.
  EXPECT_NE(hdevelop.find("set_framegrabber_param (AcqHandle, 'shutter', 5000)\n"
                          "set_framegrabber_param (AcqHandle, 'gain', 2.0)\n"
                          "set_framegrabber_param (AcqHandle, 'rotate', '90')\n"
                          "set_framegrabber_param (AcqHandle, 'name', 'a\\\\b\\'c')\n"),
            std::string::npos)
      << hdevelop;
  const std::string script = tbacq::TbacqScript(record);
  EXPECT_NE(script.find("open device=\"Cam 'A' \\\"1\\\"\" color_space=\"Gray\" bits_per_channel=8"), std::string::npos)
      << script;
  EXPECT_NE(script.find("set shutter 5000\nset gain 2.0\nset rotate \"90\"\nset name \"a\\\\b'c\"\nclose\n"),
            std::string::npos)
      << script;
}

}  // namespace

namespace {

TEST(ViewSessionCode, RealsReadBackExactlyAndControlCharactersAreLeftOut) {
  tbacq::SessionRecord record;
  std::snprintf(record.camera.open.device, sizeof record.camera.open.device, "%s", "Cam");
  std::snprintf(record.camera.open.color_space, sizeof record.camera.open.color_space, "%s", "Gray");
  record.changes = {{"gain", halcon::Value::Real(0.1)},
                    {"red_gain", halcon::Value::Real(1e-7)},
                    {"shutter", halcon::Value::Int(-9223372036854775807LL)},
                    {"rotate", halcon::Value::Str("9\n0")},
                    {"strobe_mode", halcon::Value::Str("MANUAL")}};
  const std::string script = tbacq::TbacqScript(record);
  EXPECT_NE(script.find("set gain 0.10000000000000001\nset red_gain 9.9999999999999995e-08\n"
                        "set shutter -9223372036854775807\n"
                        "# left out: the change of rotate, its value holds a control character\n"
                        "set strobe_mode \"MANUAL\"\nclose\n"),
            std::string::npos)
      << script;
  const std::string hdevelop = tbacq::HDevelopCode(record);
  EXPECT_NE(hdevelop.find("set_framegrabber_param (AcqHandle, 'gain', 0.10000000000000001)\n"), std::string::npos)
      << hdevelop;
  EXPECT_NE(hdevelop.find("* left out: the change of rotate, its value holds a control character\n"
                          "set_framegrabber_param (AcqHandle, 'strobe_mode', 'MANUAL')\n"),
            std::string::npos)
      << hdevelop;
  EXPECT_EQ(tbacq::CodeNumber(halcon::Value::Real(2)), "2.0");
  EXPECT_EQ(tbacq::CodeNumber(halcon::Value::Real(-9.2233720368547758e18)), "-9.2233720368547758e+18");

  // An open parameter with a control character: no open line at all.
  std::snprintf(record.camera.open.device, sizeof record.camera.open.device, "%s", "Cam\r1");
  EXPECT_EQ(tbacq::HDevelopCode(record).rfind("* left out: open_framegrabber", 0), 0u);
  const std::string without_open = tbacq::TbacqScript(record);
  EXPECT_NE(without_open.find("\n# left out: the open line"), std::string::npos) << without_open;
  EXPECT_EQ(without_open.find("\nopen "), std::string::npos) << without_open;
  EXPECT_EQ(without_open.find('\r'), std::string::npos);
}

}  // namespace
