// The built tbacq, run as a user runs it, against the built module and the
// simulated cameras: exit codes, output, PNG files decoded and compared with
// the simulator's documented test pattern, and bad input of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "PngDecode.h"
#include "TestSupport.h"
#include "ToolRunner.h"

namespace fs = std::filesystem;
using tooltest::FilesIn;
using tooltest::RunTbacq;

namespace {

// Width and height must agree with the numbers in kCameraConfig, because the expected images are
// computed from them and compared byte by byte with what the tool saves.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kBarWidth = 16;
// These are display names as the tool prints them, and the tests compare them literally with its
// output. They follow the friendly names in the JSON below, so both have to change together.
const char *const kColourCamera = "Tool Colour";
const char *const kMonoCamera = "Tool Mono@ETH192.168.1.100";  // a network camera: "@ETH" and the host address
const char *const kDarkCamera = "Tool Dark";                   // delivers no frames

// Small cameras keep the runs short; the mono one is a network camera, so its
// display name carries "@ETH" and its address.
const char *const kCameraConfig = R"({
  "cameras": [
    {"friendly_name": "Tool Colour", "connection": "USB3", "width": 64, "height": 48,
     "mono": false, "bit_depths": [8, 12], "fps": 200},
    {"friendly_name": "Tool Mono", "connection": "NET-1000M-192.168.1.10@192.168.1.100",
     "width": 64, "height": 48, "mono": true, "bit_depths": [8, 10, 12], "fps": 200},
    {"friendly_name": "Tool Dark", "connection": "USB3", "width": 64, "height": 48,
     "mono": true, "fps": 200, "faults": {"no_frames": true}}
  ]
})";

// getline drops the newline and yields no empty entry after a final one, so the size is the number
// of printed lines and tests can count it exactly. "a\nb\n" gives two entries.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Binary mode keeps line ends as they are, for exact comparison. A file that cannot be opened
// gives an empty string, so a missing file shows up as a failed comparison in the caller.
std::string ReadText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture steers the tool through environment variables of the test process, which the tbacq
// runs inherit. A test that wants other cameras must therefore set TBCAMSIM_CONFIG again before it
// calls RunTbacq.
class TbacqCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tbtest::MakeTempDir("tbacq");
    const fs::path config = dir_ / "cameras.json";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before any run reads it.
    std::ofstream(config) << kCameraConfig;
    tbtest::SetEnv("TBCAMSIM_CONFIG", config.string());
    // The tool finds the build's registry file beside itself.
    tbtest::SetEnv("TALBRIX_REGISTRY", std::nullopt);
  }
  // gtest may run several tests in one process, so the variable is removed here. Otherwise a later
  // test would inherit the path of this test's configuration, or of one the test body had set in
  // its place.
  void TearDown() override { tbtest::SetEnv("TBCAMSIM_CONFIG", std::nullopt); }

  fs::path dir_;
};

// ------------------------------------------------------------ help and usage

TEST_F(TbacqCli, HelpIsOfferedForEveryCommand) {
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{"--help"},
                                                                                    {"list", "--help"},
                                                                                    {"info", "--help"},
                                                                                    {"params", "--help"},
                                                                                    {"get", "--help"},
                                                                                    {"set", "--help"},
                                                                                    {"grab", "--help"},
                                                                                    {"script", "--help"}}) {
    const auto result = RunTbacq(args);
    EXPECT_EQ(result.exit_code, 0) << args[0] << result.err;
    // Help is looked for on standard output, with exit code 0: asking for it is not treated as an
    // error.
    EXPECT_NE(result.out.find("Usage: tbacq"), std::string::npos) << result.out;
  }
  const auto grab = RunTbacq({"grab", "--help"});
  for (const char *option : {"--device", "--color-space", "--bits", "--port", "--line", "--external-trigger",
                             "--start-row", "--start-column", "--width", "--height", "--generic", "--set", "--count",
                             "--async", "--timeout", "--out", "--every"})
    EXPECT_NE(grab.out.find(option), std::string::npos) << option;
}

// The message is a part of standard error that must appear, not the whole of it. The arguments are
// usually a command line; the script test uses the same type with one script line per entry.
struct BadInput {
  std::vector<std::string> args;
  const char *message;
};

TEST_F(TbacqCli, WrongInputIsAUsageErrorWithAClearMessage) {
  const fs::path reg = dir_ / "missing.reg";
  // The rows cover mistakes the tool can detect from the words typed: unknown names, malformed
  // numbers, options that exclude or need each other, and missing or surplus arguments. The row
  // with empty arguments runs tbacq with nothing at all.
  const BadInput cases[] = {
      {{"frob"}, "tbacq: unknown command 'frob'"},
      {{}, "A subcommand is required"},
      {{"set", "shutter"}, "tbacq: set: expected NAME=VALUE, got 'shutter'"},
      {{"set", "--int", "shutter=abc"}, "tbacq: set shutter: malformed integer value 'abc'"},
      {{"set", "--real", "gain=1,5"}, "tbacq: set gain: malformed real value '1,5'"},
      {{"set", "--int", "--string", "gain=1"}, "excludes"},
      {{"grab", "--count", "0"}, "tbacq: grab --count: expected a whole number from 1"},
      {{"grab", "--every", "x"}, "tbacq: grab --every: expected a whole number"},
      {{"grab", "--every", "2"}, "tbacq: grab: --every chooses the frames to save and needs an output folder"},
      {{"grab", "--timeout", "-5"}, "--timeout"},
      {{"grab", "--bits", "eight"}, "tbacq: open bits_per_channel: malformed integer value 'eight'"},
      {{"grab", "--open", "colour=Gray"}, "tbacq: open: unknown open parameter 'colour'"},
      {{"grab", "--set", "shutter"}, "tbacq: set: expected NAME=VALUE"},
      {{"info", "nosuch"}, "tbacq: info: unknown query 'nosuch'"},
      {{"--language", "klingon", "list"}, "tbacq: language: unknown language 'klingon'"},
      {{"get"}, "name is required"},
      {{"grab", "--count", "2", "extra"}, "extra"},
  };
  for (const BadInput &c : cases) {
    const auto result = RunTbacq(c.args);
    // The command line is put together again for the failure text, since the rows have no names of
    // their own.
    std::string shown;
    for (const std::string &arg : c.args) shown += arg + " ";
    // Exit code 2 stands for wrong usage. A well-formed command that fails when it runs gives 1,
    // as the tests for a missing module and for refused values check.
    EXPECT_EQ(result.exit_code, 2) << shown << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << "\n" << result.err;
  }
}

TEST_F(TbacqCli, MissingModuleOrRegistryIsNamed) {
  // --module and --registry belong to tbacq itself, so they stand before the command name.
  const auto module = RunTbacq({"--module", (dir_ / "nothing.so").string(), "list"});
  EXPECT_EQ(module.exit_code, 1);
  EXPECT_NE(module.err.find("tbacq: load module: no module file"), std::string::npos) << module.err;
  const auto registry = RunTbacq({"--registry", (dir_ / "missing.reg").string(), "list"});
  EXPECT_EQ(registry.exit_code, 1);
  EXPECT_NE(registry.err.find("tbacq: registry: cannot read registry file"), std::string::npos) << registry.err;
  // A registry without the maker's key: the module does not become ready.
  const fs::path empty = dir_ / "empty.reg";
  std::ofstream(empty) << "Windows Registry Editor Version 5.00\r\n";
  const auto refused = RunTbacq({"--registry", empty.string(), "list"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("tbacq: register interface: 5 ("), std::string::npos) << refused.err;
}

// ------------------------------------------------------- list, info, params

TEST_F(TbacqCli, ListShowsTheCountAndOneDisplayNameALine) {
  const auto result = RunTbacq({"list"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // Six lines: the count, three cameras, and then the module and host library lines. The last two
  // contain paths and are checked in the next test.
  ASSERT_EQ(lines.size(), 6u) << result.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"Cameras available:3", kColourCamera, kMonoCamera, kDarkCamera}));
  // An empty standard error shows that the module and host lines are regular output and not
  // diagnostics.
  EXPECT_EQ(result.err, "");
}

TEST_F(TbacqCli, ListNamesTheModuleFileAndHostLibraryItLoaded) {
  // A copy of the module elsewhere, named with --module: reported as the path of that copy.
  const fs::path copy = dir_ / "installed" / fs::path(tbtest::ModulePath()).filename();
  // copy_file does not create folders, so the target's parent has to exist first.
  fs::create_directories(copy.parent_path());
  fs::copy_file(tbtest::ModulePath(), copy);
  const auto result = RunTbacq({"--module", copy.string(), "list"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // Guards the access to the last two lines below, which would otherwise run before the start of a
  // shorter vector.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "module: " + copy.lexically_normal().string());
  const std::string host_prefix = "host library: ";
  // rfind with position 0 can match just at the start, so this is a "starts with" test. It must be
  // an ASSERT, because the substr below throws when the line is shorter than the prefix.
  ASSERT_EQ(lines.back().rfind(host_prefix, 0), 0u) << lines.back();
  const fs::path host(lines.back().substr(host_prefix.size()));
  EXPECT_EQ(host.filename(), "libhalcon.so");
  // equivalent compares the files themselves and not the spelling of their paths, so a link or a
  // differently written path still passes. It also shows that the copied module uses the build's
  // host library and not one beside the copy.
  EXPECT_TRUE(fs::equivalent(host, fs::path(tbtest::BinDir()) / "libhalcon.so"));
  EXPECT_EQ(result.err, "");
}

TEST_F(TbacqCli, ListInTheRegistrysLanguageIsShownAsUtf8) {
  // The language is given in lower case, so this also covers the mapping to the registry's own
  // spelling.
  const auto simplified = RunTbacq({"--language", "chinese", "list"});
  ASSERT_EQ(simplified.exit_code, 0) << simplified.err;
  // The expected text is spelled as UTF-8 bytes, so it does not depend on the source character
  // set. The simplified and traditional texts share their first four characters and differ in the
  // next three, so mixing up the two languages would fail one of the checks.
  EXPECT_EQ(Lines(simplified.out).at(0),
            "\xE5\x8F\xAF\xE7\x94\xA8\xE7\x9A\x84\xE7\x9B\xB8\xE6\x9C\xBA\xE4\xB8\xAA"
            "\xE6\x95\xB0:3");  // 可用的相机个数:3
  const auto traditional = RunTbacq({"--language", "tradchinese", "list"});
  ASSERT_EQ(traditional.exit_code, 0) << traditional.err;
  EXPECT_EQ(Lines(traditional.out).at(0),
            "\xE5\x8F\xAF\xE7\x94\xA8\xE7\x9A\x84\xE7\x9B\xB8\xE6\xA9\x9F\xE5\x80\x8B"
            "\xE6\x95\xB8:3");  // 可用的相機個數:3
}

// regedit writes its export files as UTF-16LE with a byte order mark; the
// tool reads them as the module does, for --language and for the code page of
// the texts it shows.
TEST_F(TbacqCli, Utf16RegistryFileWorksAsItsUtf8Form) {
  tbtest::RegistrySetup setup;
  setup.load_language = "Chinese";
  setup.language = "Chinese";
  const std::string utf8 = tbtest::RegistryText(setup);
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) utf16 += std::string{c, '\0'};
  const fs::path utf8_file = dir_ / "utf8.reg", utf16_file = dir_ / "utf16.reg";
  std::ofstream(utf8_file, std::ios::binary) << utf8;
  std::ofstream(utf16_file, std::ios::binary) << utf16;

  const std::vector<std::vector<std::string>> runs = {
      {"list"}, {"--language", "tradchinese", "list"}, {"--language", "english", "list"}};
  for (const auto &args : runs) {
    std::vector<std::string> with_utf8 = {"--registry", utf8_file.string()},
                             with_utf16 = {"--registry", utf16_file.string()};
    with_utf8.insert(with_utf8.end(), args.begin(), args.end());
    with_utf16.insert(with_utf16.end(), args.begin(), args.end());
    const auto expected = RunTbacq(with_utf8);
    const auto result = RunTbacq(with_utf16);
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, expected.out) << args.back();
    EXPECT_EQ(result.err, expected.err);
  }
  // The file's own language reaches the texts shown: Chinese, as UTF-8.
  EXPECT_EQ(Lines(RunTbacq({"--registry", utf16_file.string(), "list"}).out).at(0),
            "\xE5\x8F\xAF\xE7\x94\xA8\xE7\x9A\x84\xE7\x9B\xB8\xE6\x9C\xBA\xE4\xB8\xAA"
            "\xE6\x95\xB0:3");  // 可用的相机个数:3
}

TEST_F(TbacqCli, WithoutCamerasListAndParamsSaySoAndFail) {
  const fs::path config = dir_ / "none.json";
  std::ofstream(config) << R"({"cameras": []})";
  // This replaces the value from SetUp before the first run; TearDown removes it whichever file it
  // names.
  tbtest::SetEnv("TBCAMSIM_CONFIG", config.string());
  const auto list = RunTbacq({"list"});
  EXPECT_EQ(list.exit_code, 1);
  ASSERT_EQ(Lines(list.out).size(), 3u) << list.out;  // then the module and host lines
  EXPECT_EQ(Lines(list.out).front(), "No device was found!");
  // The catalogue queries need a camera; the parameter lists do not.
  const auto params = RunTbacq({"params"});
  EXPECT_EQ(params.exit_code, 1);
  // The table is still printed although the exit code is 1: what can be shown without a camera
  // goes to standard output, and the reason for the failure to standard error.
  EXPECT_EQ(Lines(params.out).size(), 55u) << params.out;
  EXPECT_NE(params.out.find("\nGPI1 "), std::string::npos) << params.out;
  EXPECT_NE(params.err.find("tbacq: open default: 5302 (camera not found or not initialised)\n"), std::string::npos)
      << params.err;
  EXPECT_NE(params.err.find("only the parameter lists are shown"), std::string::npos) << params.err;
}

TEST_F(TbacqCli, InfoAnswersQueriesByNameAndCode) {
  const auto revision = RunTbacq({"info", "revision"});
  ASSERT_EQ(revision.exit_code, 0) << revision.err;
  // The layout of an answer is the query's code and name, the information text, and then one
  // indented line per value. Strings are shown in quotes and integers without, as the
  // bits_per_channel list below shows.
  EXPECT_EQ(revision.out, "6 revision: Current interface revision.\n  \"11.0.0.0\"\n");

  // Codes and names may be mixed, and the answers come in the order asked. An unknown number is
  // passed on and answered as unsupported with exit code 0, whereas an unknown name is a usage
  // error with exit code 2.
  const auto by_code = RunTbacq({"info", "12", "bits_per_channel", "7"});
  ASSERT_EQ(by_code.exit_code, 0) << by_code.err;
  EXPECT_EQ(by_code.out, std::string("12 device: Cameras available:3\n  \"") + kColourCamera + "\"\n  \"" +
                             kMonoCamera + "\"\n  \"" + kDarkCamera +
                             "\"\n9 bits_per_channel: Value list for BitsPerChannel parameter.\n  8\n  10\n  12\n"
                             "7: Unsupported query!\n");

  // Without arguments info answers the whole catalogue; a few lines spread over it stand for the
  // rest.
  const auto all = RunTbacq({"info"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  for (const char *line : {"2 general: HALCON image acquisition interface for Talbrix.",
                           "5 info_boards: Info about "
                           "installed cameras.",
                           "13 parameters_readonly: Additional read-only parameters for this "
                           "interface.",
                           "  \"GPI1\"", "14 parameters_writeonly:", "  \"software_trig\""})
    EXPECT_NE(all.out.find(line), std::string::npos) << line << "\n" << all.out;
}

TEST_F(TbacqCli, ParameterReferenceInDocsIsCurrent) {
  // The reference is generated with the build's own simulated cameras.
  tbtest::SetEnv("TBCAMSIM_CONFIG", std::nullopt);
  const auto result = RunTbacq({"params", "--markdown"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const fs::path committed = fs::path(tbtest::SourceDir()) / "docs" / "parameters.md";
  // The comparison is exact, so a change to a parameter's text, range or order, or to the table
  // layout, fails here until the document is generated again.
  EXPECT_EQ(ReadText(committed), result.out)
      << "docs/parameters.md is out of date: regenerate it with\n  build/default/bin/tbacq params --markdown > "
         "docs/parameters.md";
}

TEST_F(TbacqCli, ParamsTableComesFromTheModulesCatalogue) {
  const auto result = RunTbacq({"params"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // Finds a table row by its first word. The space after the name is part of the match, so a
  // longer name that begins the same way is not taken. An unknown name gives an empty string,
  // which then fails the comparison with a readable difference.
  auto row = [&lines](const std::string &name) {
    for (const std::string &line : lines)
      if (line.compare(0, name.size() + 1, name + " ") == 0) return line;
    return std::string();
  };
  // Reduces each run of spaces to one and drops leading ones, so "gain   real" becomes "gain
  // real". The expectations then do not depend on the column widths, which may shift when a longer
  // entry is added.
  auto squeezed = [](std::string text) {
    std::string out;
    for (char c : text)
      if (c != ' ' || (out.size() && out.back() != ' ')) out += c;
    return out;
  };
  EXPECT_EQ(squeezed(row("shutter")), "shutter integer read/write 1 .. 5000000, step 100, default 100000");
  EXPECT_EQ(squeezed(row("gain")), "gain real read/write 1.0 .. 15.0, step 0.1, default 1.0");
  EXPECT_EQ(squeezed(row("rotate")), "rotate string read/write disable, 90, 180, 270");
  EXPECT_EQ(squeezed(row("camera_play")), "camera_play integer write-only 1");
  EXPECT_EQ(squeezed(row("GPI0")), "GPI0 integer read-only");
  EXPECT_EQ(squeezed(row("PWMOut0Cycle")), "PWMOut0Cycle integer read/write");
  EXPECT_NE(result.out.find("    The exposure time of the camera ,the unit is us\n"), std::string::npos);
  // The one non-ASCII description text (a full-width comma in GBK) arrives as UTF-8.
  EXPECT_NE(result.out.find("'Normal' full pixels\xEF\xBC\x8C'BINSUM2X'"), std::string::npos);
}

// --------------------------------------------------------------- get and set

TEST_F(TbacqCli, GetAndSetTypeValuesAsWrittenAndShowTheCamerasAnswer) {
  // Several names in one run are answered in the order given, and a parameter with several values
  // is joined with commas on one line.
  const auto get = RunTbacq({"get", "grab_timeout", "rotate_values", "color_space"});
  ASSERT_EQ(get.exit_code, 0) << get.err;
  EXPECT_EQ(get.out, "grab_timeout = 1000\nrotate_values = disable, 90, 180, 270\ncolor_space = Gray\n");

  // The quotes around 90 reach the tool as part of the argument and make the value a string.
  // Without them 90 is passed as an integer, and the module refuses that for rotate with 5325, as
  // the next test shows.
  const auto set = RunTbacq({"set", "grab_timeout=250", "rotate=\"90\"", "horizontal_mirror_enable=enable"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, "grab_timeout = 250\nrotate = 90\nhorizontal_mirror_enable = enable\n");

  // --string does the same as the quotes for a value that looks like a number.
  const auto forced = RunTbacq({"set", "--string", "rotate=180"});
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(forced.out, "rotate = 180\n");

  // A 2 without a decimal point would count as an integer, so --real forces the type. Just the
  // start of the answer is checked, which leaves the formatting of the real number open.
  const auto real = RunTbacq({"set", "--real", "gain=2"});
  ASSERT_EQ(real.exit_code, 0) << real.err;
  EXPECT_EQ(real.out.rfind("gain = ", 0), 0u) << real.out;

  // A write-only parameter cannot be read back, so the tool reports the value it sent instead of
  // the camera's answer.
  const auto write_only = RunTbacq({"set", "software_trig=1"});
  ASSERT_EQ(write_only.exit_code, 0) << write_only.err;
  EXPECT_EQ(write_only.out, "software_trig: set to 1\n");
}

TEST_F(TbacqCli, RefusalsOfTheModuleNameTheStepAndTheCode) {
  // Messages that end in a newline also pin that nothing follows on that line; the others leave
  // room for a hint. "Tool Mono" is refused because a network camera must be named by its full
  // display name, and column 1 plus width 64 reaches 65 on a sensor 64 wide.
  const BadInput cases[] = {
      {{"get", "nosuch"}, "tbacq: get nosuch: 5321 (unknown parameter)\n"},
      {{"get", "camera_play"}, "tbacq: get camera_play: 5321 (unknown parameter)\n"},
      {{"set", "nosuch=1"}, "tbacq: set nosuch: 5321 (unknown parameter)\n"},
      {{"set", "rotate=90"}, "tbacq: set rotate: 5325 (wrong value type); the value was passed as integer"},
      {{"set", "rotate=sideways"}, "tbacq: set rotate: 5326 (value not supported)\n"},
      {{"set", "bits_per_channel=9"}, "tbacq: set bits_per_channel: 5326 (value not supported)\n"},
      {{"grab", "--device", "No Such Camera"},
       "tbacq: open No Such Camera: 5302 (camera not found or not initialised); 'tbacq list' shows"},
      {{"grab", "--device", "Tool Mono"}, "tbacq: open Tool Mono: 5302 (camera not found or not initialised)"},
      {{"grab", "--color-space", "rgb24"}, "tbacq: open default: 5326 (value not supported)\n"},
      {{"grab", "--port", "4"}, "tbacq: open default: 5326 (value not supported)\n"},
      {{"grab", "--start-column", "1", "--width", "64"}, "tbacq: open default: 5308 (image part outside the sensor)\n"},
      {{"grab", "--generic", "a", "--open", "generic=b", "--bits", "16"}, "tbacq: open default: 5326"},
  };
  for (const BadInput &c : cases) {
    const auto result = RunTbacq(c.args);
    std::string shown;
    for (const std::string &arg : c.args) shown += arg + " ";
    // These commands are well formed and fail in the module, hence exit code 1 and not the 2 of a
    // usage error.
    EXPECT_EQ(result.exit_code, 1) << shown << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << "\n" << result.err;
  }
}

// ---------------------------------------------------------------------- grab

// The simulator's documented test pattern, as the module delivers it, for the
// frame with the given number: a scene, a bar of 16 white columns starting at
// column 8 x frame number (mod width, cut at the right edge), and the frame
// number little-endian in the first four pixels of the frame's first row.
uint32_t BarStart(uint32_t frame) {
  return (8u * frame) % kWidth;
}
// The bar does not wrap round. In frame 7 it starts at 56 and would end before 72, but x stops at
// 63, so just 8 white columns are visible.
bool InBar(int x, uint32_t frame) {
  return x >= static_cast<int>(BarStart(frame)) && x < static_cast<int>(BarStart(frame)) + kBarWidth;
}

// Gray (mono sensor): (x + y) & 0xFF; the module delivers 255 as 254.
std::vector<uint8_t> ExpectedGray(uint32_t frame) {
  std::vector<uint8_t> image(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      int v = InBar(x, frame) ? 255 : (x + y) & 0xFF;
      // The frame number has to be written after the bar. In frame 8 the bar covers columns 0 to
      // 15, yet the first pixel must hold 8 and the next three 0.
      if (y == 0 && x < 4) v = (frame >> (8 * x)) & 0xFF;
      // The change from 255 to 254 applies to the frame number bytes too. The number can therefore
      // be read back exactly as long as none of its bytes is 255, which holds for the short runs
      // here.
      image[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(v == 255 ? 254 : v);
    }
  return image;
}

// RGB (colour sensor): constant over 2 x 2 cells, R = cell column, G = cell
// row, B = their sum.
std::vector<uint8_t> ExpectedRgb(uint32_t frame) {
  std::vector<uint8_t> image(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int cx = x & ~1, cy = y & ~1;
      int rgb[3] = {cx & 0xFF, cy & 0xFF, (cx + cy) & 0xFF};
      for (int &v : rgb) {
        if (InBar(x, frame)) v = 255;
        if (y == 0 && x < 4) v = (frame >> (8 * x)) & 0xFF;
      }
      for (int c = 0; c < 3; ++c) image[static_cast<size_t>((y * kWidth + x) * 3 + c)] = static_cast<uint8_t>(rgb[c]);
    }
  return image;
}

// Images of different size count as wholly different, which avoids reading past the shorter one. A
// result of 0 therefore means the same size and the same bytes.
size_t Mismatches(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

// Decodes every frame file of a folder and checks it against the pattern of
// the frame number it carries; the numbers rise from file to file.
void ExpectFramesShowThePattern(const fs::path &out, bool rgb) {
  uint32_t previous = 0;
  bool first = true;
  for (const std::string &name : FilesIn(out)) {
    tooltest::DecodedPng png;
    std::string error;
    ASSERT_TRUE(tooltest::DecodePngFile((out / name).string(), &png, &error)) << name << ": " << error;
    ASSERT_EQ(png.width, static_cast<uint32_t>(kWidth)) << name;
    ASSERT_EQ(png.height, static_cast<uint32_t>(kHeight)) << name;
    ASSERT_EQ(png.bit_depth, 8) << name;
    ASSERT_EQ(png.color_type, rgb ? 2 : 0) << name;
    const size_t step = rgb ? 3 : 1;
    uint32_t frame = 0;
    for (int i = 0; i < 4; ++i) frame |= uint32_t{png.samples[static_cast<size_t>(i) * step]} << (8 * i);
    EXPECT_EQ(Mismatches(png.samples, rgb ? ExpectedRgb(frame) : ExpectedGray(frame)), 0u)
        << name << " (frame " << frame << ")";
    if (!first) {
      EXPECT_GT(frame, previous) << name;
    }
    previous = frame;
    first = false;
  }
}

TEST_F(TbacqCli, GrabsGrayFramesToPngFilesThatShowTheSimulatedPattern) {
  if (!tooltest::CanDecodeToolPngs()) GTEST_SKIP() << "no PNG reader for compressed files in this build";
  const fs::path out = dir_ / "gray" / "nested";  // created when missing
  const auto result = RunTbacq({"grab", "--device", kMonoCamera, "--count", "3", "--out", out.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"frame-000001.png", "frame-000002.png", "frame-000003.png"}));
  ExpectFramesShowThePattern(out, false);
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_EQ(lines[0], std::string("grabbing 3 frame(s) from ") + kMonoCamera);
  // Times and rates differ from run to run, so the fixed parts of the summary line are checked and
  // the measured figures are left out.
  EXPECT_EQ(lines[1].rfind("frames: 3, timeouts: 0, mean grab: ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" ms, worst grab: "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" fps"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "image: 64 x 48, 8-bit gray");
  EXPECT_EQ(lines[3], "saved: 3 PNG file(s) in " + out.string());
  // Progress goes to standard error as plain lines when it is not a terminal;
  // no warning about host memory the module kept after close.
  EXPECT_NE(result.err.find("grabbed 3/3"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
}

TEST_F(TbacqCli, GrabsColourFramesAsRgbMergedFromTheThreePlanes) {
  if (!tooltest::CanDecodeToolPngs()) GTEST_SKIP() << "no PNG reader for compressed files in this build";
  const fs::path out = dir_ / "colour";
  const auto result =
      RunTbacq({"grab", "--device", kColourCamera, "--color-space", "BGR24", "--count", "2", "--out", out.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The number of files is settled first, since the pattern check has nothing to complain about in
  // an empty folder.
  ASSERT_EQ(FilesIn(out).size(), 2u);
  ExpectFramesShowThePattern(out, true);
  EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("image: 64 x 48, RGB\n"), std::string::npos) << result.out;
}

TEST_F(TbacqCli, GrabsSixteenBitGrayWhenAskedForMoreThanEightBits) {
  if (!tooltest::CanDecodeToolPngs()) GTEST_SKIP() << "no PNG reader for compressed files in this build";
  const fs::path out = dir_ / "gray16";
  // Without --count a frame is still grabbed and saved as number 1. The pattern helper handles
  // 8-bit samples alone, so this test stops at the image header values and the summary.
  const auto result = RunTbacq({"grab", "--device", kMonoCamera, "--bits", "12", "--out", out.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  tooltest::DecodedPng png;
  std::string error;
  ASSERT_TRUE(tooltest::DecodePngFile((out / "frame-000001.png").string(), &png, &error)) << error;
  // PNG has no 12-bit gray, so anything above 8 bits is stored in 16-bit samples.
  EXPECT_EQ(png.bit_depth, 16);
  EXPECT_EQ(png.color_type, 0);
  EXPECT_EQ(png.width, static_cast<uint32_t>(kWidth));
  EXPECT_EQ(png.height, static_cast<uint32_t>(kHeight));
  EXPECT_NE(result.out.find("image: 64 x 48, 16-bit gray\n"), std::string::npos) << result.out;
}

TEST_F(TbacqCli, SavesEveryKthFrameAndGrabsAsynchronously) {
  const fs::path out = dir_ / "every";
  const auto result = RunTbacq({"grab", "--device", kMonoCamera, "--async", "--count", "5", "--every", "2", "--set",
                                "grab_timeout=2000", "--out", out.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Saving starts with the first frame and then takes every second one, so five grabs give 1, 3
  // and 5. Files keep the number of their grab and are not numbered anew.
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"frame-000001.png", "frame-000003.png", "frame-000005.png"}));
  EXPECT_NE(result.out.find("(asynchronous)"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("frames: 5, timeouts: 0"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("saved: 3 PNG file(s)"), std::string::npos) << result.out;
}

TEST_F(TbacqCli, AnOutputFolderThatCannotBeWrittenFailsBeforeGrabbing) {
  const fs::path file = dir_ / "not-a-folder";
  std::ofstream(file) << "x";
  // The second path lies below a regular file, so creating the folder fails there for a different
  // reason than for the file itself.
  for (const fs::path &out : {file, file / "sub"}) {
    const auto result = RunTbacq({"grab", "--count", "2", "--out", out.string()});
    EXPECT_EQ(result.exit_code, 1) << out;
    EXPECT_NE(result.err.find("tbacq: output folder " + out.string() + ":"), std::string::npos) << result.err;
    // The "grabbing" line opens a run, so its absence shows that the folder is checked before the
    // first frame is requested.
    EXPECT_EQ(result.out.find("grabbing"), std::string::npos) << result.out;
  }
  // Neither attempt may leave a folder or probe file behind, so the listing is exactly what the
  // test itself has written.
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"cameras.json", "not-a-folder"}));
#if !defined(_WIN32)
  if (geteuid() != 0) {  // root may write anywhere
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    // Mode 0555 lets the folder be listed and entered but not written to. The folder exists, so
    // the tool has to find out by trying to write.
    chmod(locked.c_str(), 0555);
    const auto result = RunTbacq({"grab", "--out", locked.string()});
    // Write permission is given back right after the run, so the folder can be removed later
    // whatever the checks report.
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("is not writable"), std::string::npos) << result.err;
    EXPECT_TRUE(FilesIn(locked).empty());
  }
#endif
}

TEST_F(TbacqCli, TimeoutsAreCountedAndThreeInARowStopTheRun) {
  const fs::path out = dir_ / "dark";
  const auto result =
      RunTbacq({"grab", "--device", kDarkCamera, "--timeout", "20", "--count", "10", "--out", out.string()});
  // Ten frames are requested, but the third timeout in a row ends the run, so the failing step is
  // named "grab 3". The summary on standard output is still printed.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("tbacq: grab 3: 5322 (grab timeout: no frame within the grab timeout); stopped after 3 "
                            "timeouts in a row"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("frames: 0, timeouts: 3"), std::string::npos) << result.out;
  EXPECT_TRUE(FilesIn(out).empty());  // nothing half-written
}

#if !defined(_WIN32)
TEST_F(TbacqCli, CtrlCEndsARunAfterTheGrabInProgressWithItsSummary) {
  // A slow camera, so that the run is still going when the interrupt arrives;
  // the interrupt is sent once the first progress line shows the run started.
  const fs::path config = dir_ / "slow.json";
  // 100 frames at 10 per second take about ten seconds, which leaves ample time for the interrupt
  // to arrive in the middle of the run.
  std::ofstream(config) << R"({"cameras": [{"friendly_name": "Tool Slow", "width": 64, "height": 48, "mono": true,
                                           "fps": 10}]})";
  tbtest::SetEnv("TBCAMSIM_CONFIG", config.string());
  const fs::path out = dir_ / "interrupted", fifo = dir_ / "progress", result_file = dir_ / "result.txt";
  // The pipe must exist before the shell script starts; otherwise the redirection would create a
  // plain file, and reading from it would not wait for the tool.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe waits for the other end, so the tool starts in the background and the shell
  // then opens the reading side. The read returns at the first progress line, and cat drains the
  // rest so the tool cannot block on a full pipe. A background job of a non-interactive shell
  // starts with SIGINT ignored, so tbacq has to install its own handler even then.
  const std::string script = "'" + tooltest::TbacqPath() + "' grab --async --count 100 --out '" + out.string() +
                             "' >'" + (dir_ / "out.txt").string() + "' 2>'" + fifo.string() +
                             "' </dev/null & pid=$!; " + "exec 3<'" + fifo.string() +
                             "'; read -r first <&3; kill -INT $pid; cat <&3 >'" + (dir_ / "err.txt").string() +
                             "'; wait $pid; echo $? >'" + result_file.string() + "'";
  const fs::path script_file = dir_ / "interrupt.sh";
  std::ofstream(script_file) << script << "\n";
  // This is the status of the shell script, whose last command is an echo. It says nothing about
  // tbacq, whose exit code is written to the result file.
  ASSERT_EQ(std::system(("sh '" + script_file.string() + "'").c_str()), 0);
  // 130 is 128 plus 2, the number of SIGINT. A shell reports the same value for a process killed
  // by the signal, so the message and summary checked below are what prove an orderly end.
  EXPECT_EQ(ReadText(result_file), "130\n");
  EXPECT_NE(ReadText(dir_ / "err.txt").find("tbacq: grab: interrupted after "), std::string::npos)
      << ReadText(dir_ / "err.txt");
  const std::string summary = ReadText(dir_ / "out.txt");
  EXPECT_NE(summary.find("frames: "), std::string::npos) << summary;
  // The comma belongs to the pattern, which matches just a completed run of 100 frames. Finding it
  // would mean that the interrupt came too late or had no effect.
  EXPECT_EQ(summary.find("frames: 100,"), std::string::npos) << summary;
  // Only finished frame files, no temporary ones.
  for (const std::string &name : FilesIn(out)) EXPECT_EQ(name.rfind("frame-", 0), 0u) << name;
}
#endif

// -------------------------------------------------------------------- script

TEST_F(TbacqCli, ScriptRunsAReproducibleSession) {
  const fs::path frames = dir_ / "script-out";
  const fs::path script = dir_ / "session.tbacq";
  // The script puts the camera name in quotes because it contains a blank, and 180 in quotes
  // because rotate takes a string. The grab line gives the number of frames and then the folder.
  std::ofstream(script) << "# a session\n"
                        << "open device=\"" << kMonoCamera << "\" color_space=Gray\n"
                        << "set grab_timeout 1500\n"
                        << "set rotate \"180\"   # quotes: a string\n"
                        << "get grab_timeout rotate\n"
                        << "grab 2 " << frames.string() << "\n"
                        << "echo done\n"
                        << "close\n";
  const auto result = RunTbacq({"script", script.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // A grab prints several summary lines whose number is left open here. Lines up to the first
  // summary line are therefore counted from the front, and the last two from the back.
  ASSERT_GE(lines.size(), 8u) << result.out;
  EXPECT_EQ(lines[0], std::string("opened ") + kMonoCamera);
  EXPECT_EQ(lines[1], "grab_timeout = 1500");
  EXPECT_EQ(lines[2], "rotate = 180");
  EXPECT_EQ(lines[3], "grab_timeout = 1500");
  EXPECT_EQ(lines[4], "rotate = 180");
  EXPECT_EQ(lines[5].rfind("frames: 2, timeouts: 0", 0), 0u) << lines[5];
  EXPECT_EQ(lines[lines.size() - 2], "done");
  EXPECT_EQ(lines.back(), std::string("closed ") + kMonoCamera);
  EXPECT_EQ(FilesIn(frames).size(), 2u);
}

TEST_F(TbacqCli, ScriptFromStandardInputStopsAtTheFirstFailingLine) {
  // "-" makes the tool read the script from standard input, which is the second argument of
  // RunTbacq. An open without a name takes the first camera of the configuration.
  const auto result = RunTbacq({"script", "-"}, "open\nget grab_timeout\nget nosuch\nget grab_timeout\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"opened Tool Colour", "grab_timeout = 1000"}));
  EXPECT_NE(result.err.find("tbacq: script stdin:3: get nosuch: 5321 (unknown parameter)\n"), std::string::npos)
      << result.err;

  // Here each entry of args is one script line. The number in the message is the line that fails,
  // so the rows beginning with a valid open expect 2.
  const BadInput usage[] = {
      {{"frob"}, "tbacq: script stdin:1: frob: unknown script command"},
      {{"get grab_timeout"}, "tbacq: script stdin:1: get: no camera is open"},
      {{"open colour=Gray"}, "tbacq: script stdin:1: open: unknown open parameter 'colour'"},
      {{"open", "set shutter"}, "tbacq: script stdin:2: set: expected NAME=VALUE"},
      {{"open", "grab 2 a b"}, "tbacq: script stdin:2: grab: unexpected 'b'"},
      {{"open", "echo \"open"}, "tbacq: script stdin:2: script: unterminated quote"},
  };
  for (const BadInput &c : usage) {
    std::string text;
    for (const std::string &line : c.args) text += line + "\n";
    const auto bad = RunTbacq({"script", "-"}, text);
    // The exit code follows the kind of failure, as on the command line: 2 for a script line that
    // is wrong in itself or used without an open camera, 1 for the refusal by the module above.
    EXPECT_EQ(bad.exit_code, 2) << text;
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << text << bad.err;
  }
  const auto missing = RunTbacq({"script", (dir_ / "none.txt").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("tbacq: script: cannot read"), std::string::npos) << missing.err;
}

TEST_F(TbacqCli, VerboseShowsTheHostTraceOfCheckedCalls) {
  const auto quiet = RunTbacq({"grab", "--device", kMonoCamera});
  ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
  // The run without the option comes first, to show that trace lines appear just on request.
  EXPECT_EQ(quiet.err.find("trace: "), std::string::npos);
  const auto verbose = RunTbacq({"--verbose", "grab", "--device", kMonoCamera});
  ASSERT_EQ(verbose.exit_code, 0) << verbose.err;
  // The trace line is matched literally, with its arguments, spacing and bracketed ending, so a
  // change to that call or to the trace format has to be repeated here. It goes to standard error
  // and leaves the regular output usable.
  EXPECT_NE(
      verbose.err.find("trace: HAccessGlVar(proc_id,64,1,&save,(double)0,(char *)0,(Hkey)0,0)  [hAcqTalbrix:2367]"),
      std::string::npos)
      << verbose.err;
}

}  // namespace
