// The viewer's checks of what a client sends before it reaches the camera:
// the listening address, the Host header and the token; and the session's
// code texts, whose quoting must survive any value.
#include <gtest/gtest.h>

#include "tbacq/ToolError.h"
#include "tbacq/view/RequestGuard.h"
#include "tbacq/view/SessionCode.h"

namespace {

// The port is mandatory and must be all digits from 0 to 65535, so 65536 and 80x are refused. An
// IPv6 address needs brackets, since in ::1:80 the last colon could belong to the address; the
// brackets are not kept in host.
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
  EXPECT_FALSE(tbacq::IsLoopback("0.0.0.0"));
  EXPECT_FALSE(tbacq::IsLoopback("192.168.1.5"));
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
