// The POSIX side of the platform layer on its own: the registry file behind
// RegistryKey, the one-line message box, library loading and the clock.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RegistryNames.h"
#include "TestSupport.h"
#include "platform/DynamicLibrary.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/System.h"

namespace {

using tb::platform::RegistryKey;

// The text goes to disk byte for byte, so the line ends each test writes reach the reader
// unchanged. Callers put the returned path into TALBRIX_REGISTRY before they open a key, since the
// open is what reads the file.
std::string WriteRegistryFile(const std::string &text) {
  const std::string path = tbtest::MakeTempDir("reg") + "/registry.reg";
  // The stream is a temporary destroyed at the semicolon, which flushes and closes the file before
  // the path is returned and a test reads it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The blank line after the header is included, so a test can append its first key line directly. A
// file without a header counts as an empty registry, so leaving this out would hide every key that
// follows.
constexpr const char *kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

TEST(LifecyclePosixRegistry, ReadsTheFileNamedInTheEnvironment) {
  const std::string path = WriteRegistryFile(std::string(kHeader) +
                                             "[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]\r\n"
                                             "\"SdkPath\"=\"/opt/talbrix\"\r\n");
  tbtest::SetEnv("TALBRIX_REGISTRY", path);
  RegistryKey key;
  ASSERT_TRUE(key.Open("Software\\talbrix\\SETTINGS_X64"));
  char value[260] = {};
  EXPECT_TRUE(key.ReadString("sdkpath", value, sizeof value));
  EXPECT_STREQ(value, "/opt/talbrix");
  EXPECT_FALSE(key.ReadString("Language", value, sizeof value));
  key.Close();
  EXPECT_FALSE(key.ReadString("SdkPath", value, sizeof value)) << "a closed key reads nothing";

  // A key that only has keys below it exists; a missing one does not.
  EXPECT_TRUE(key.Open("Software\\Talbrix"));
  EXPECT_FALSE(key.ReadString("SdkPath", value, sizeof value));
  ASSERT_TRUE(key.Open("Software\\talbrix\\SETTINGS_X64"));
  EXPECT_FALSE(key.Open("Software\\Talbrix\\Settings"));
  EXPECT_FALSE(key.ReadString("SdkPath", value, sizeof value)) << "a refused open leaves no key open";
}

TEST(LifecyclePosixRegistry, CutsAtTheBuffersLastByte) {
  tbtest::SetEnv("TALBRIX_REGISTRY",
                 WriteRegistryFile(std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"abcdefgh\"\r\n"));
  RegistryKey key;
  ASSERT_TRUE(key.Open("A"));
  char value[6];
  // Filling the buffer with a non-zero byte proves that ReadString writes the terminator itself:
  // of the eight characters, five fit into six bytes and the last byte must become zero.
  std::memset(value, 'x', sizeof value);
  EXPECT_TRUE(key.ReadString("V", value, sizeof value));
  EXPECT_STREQ(value, "abcde");
  // Eight characters and the terminator need exactly nine bytes, so nothing may be cut; a limit
  // that is off by one would lose the final h.
  char exact[9];
  EXPECT_TRUE(key.ReadString("V", exact, sizeof exact));
  EXPECT_STREQ(exact, "abcdefgh");
  // With room for the terminator alone the read still reports success, so a true result does not
  // tell the caller that the text is complete.
  char none[1] = {'x'};
  EXPECT_TRUE(key.ReadString("V", none, sizeof none));
  EXPECT_EQ(none[0], '\0');
}

// Create-or-open never writes the file: a missing key stays missing.
TEST(LifecyclePosixRegistry, CreateOrOpenNeverCreates) {
  const std::string text = std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n";
  const std::string path = WriteRegistryFile(text);
  tbtest::SetEnv("TALBRIX_REGISTRY", path);
  RegistryKey key;
  // Neither B nor B\C is in the file, so the call has to fail despite its name. Comparing the
  // whole file afterwards also catches a rewrite that keeps the same keys.
  EXPECT_FALSE(key.CreateOrOpen("B\\C"));
  EXPECT_TRUE(key.CreateOrOpen("A"));
  std::ifstream in(path, std::ios::binary);
  std::ostringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), text);
}

// Each open reads the file again, so a changed file counts at the next open.
TEST(LifecyclePosixRegistry, ReadsTheFileAtEachOpen) {
  const std::string path = WriteRegistryFile(std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"1\"\r\n");
  tbtest::SetEnv("TALBRIX_REGISTRY", path);
  RegistryKey first;
  ASSERT_TRUE(first.Open("A"));
  // Opening the stream for writing truncates the file while the first key is still open. That key
  // must go on answering 1 from what it holds, and only the second open may see 2.
  std::ofstream(path, std::ios::binary) << kHeader << "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"2\"\r\n";
  char value[8] = {};
  EXPECT_TRUE(first.ReadString("V", value, sizeof value));
  EXPECT_STREQ(value, "1") << "an open key keeps what it read";
  RegistryKey second;
  ASSERT_TRUE(second.Open("A"));
  EXPECT_TRUE(second.ReadString("V", value, sizeof value));
  EXPECT_STREQ(value, "2");
}

TEST(LifecyclePosixRegistry, MissingOrForeignFileIsAnEmptyRegistry) {
  RegistryKey key;
  tbtest::SetEnv("TALBRIX_REGISTRY", tbtest::MakeTempDir("noreg") + "/missing.reg");
  EXPECT_FALSE(key.Open("A"));
  tbtest::SetEnv("TALBRIX_REGISTRY", tbtest::MakeTempDir("dirreg"));  // a directory
  EXPECT_FALSE(key.Open("A"));
  // The key line is well formed, but with no header before it the whole file is ignored.
  tbtest::SetEnv("TALBRIX_REGISTRY", WriteRegistryFile("[HKEY_LOCAL_MACHINE\\A]\r\n"));
  EXPECT_FALSE(key.Open("A"));
  EXPECT_FALSE(key.Open(nullptr));
}

// The module opens "Software\Industry Camera"; a file that writes that key
// with a closing backslash still gives it its values.
TEST(LifecyclePosixRegistry, KeyLineEndingInABackslashKeepsItsValues) {
  // The trailing backslash must not produce an empty last path part, or the key would be stored
  // under a different path and this open would miss its values.
  tbtest::SetEnv("TALBRIX_REGISTRY",
                 WriteRegistryFile(std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\Industry Camera\\]\r\n"
                                                          "\"Company\"=\"Talbrix\"\r\n"));
  RegistryKey key;
  ASSERT_TRUE(key.Open("Software\\Industry Camera"));
  char value[64] = {};
  EXPECT_TRUE(key.ReadString("Company", value, sizeof value));
  EXPECT_STREQ(value, "Talbrix");
}

// The iterator holds a descriptor on the directory while it counts, so the result includes that
// one as well. It does so in each call, which is why only two results compared with each other
// mean something.
size_t OpenDescriptorCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A registry file of `size` bytes whose one value comes last, so that it is
// found only when the whole file was read.
std::string RegistryFileOfSize(size_t size) {
  const std::string head = std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n";
  const std::string tail = "\"V\"=\"last\"\r\n";
  std::string text = head;
  const std::string comment = ";" + std::string(1021, 'x') + "\r\n";  // 1024 bytes
  while (text.size() + comment.size() + tail.size() <= size) text += comment;
  // The filler line takes up whatever is left; the 3 stands for its semicolon, CR and LF. For
  // 4194304 bytes the text is 4193344 long after the loop and the tail needs 12, so 945 x's make
  // the size exact. The size must leave at least those 3 bytes free here, or the unsigned
  // subtraction would wrap.
  text += ";" + std::string(size - text.size() - tail.size() - 3, 'x') + "\r\n";
  text += tail;
  return text;
}

// Registry files are small; one over 4 MiB is refused as a whole, and every
// refused read closes the file again.
TEST(LifecyclePosixRegistry, FileOverTheSizeLimitIsRefusedAndClosed) {
  constexpr size_t kLimit = size_t{4} << 20;
  struct SizeCase {
    size_t size;
    bool read;
  };
  for (const SizeCase &c : {SizeCase{kLimit, true}, SizeCase{kLimit + 1, false}, SizeCase{3 * kLimit, false}}) {
    SCOPED_TRACE(c.size);
    const std::string text = RegistryFileOfSize(c.size);
    ASSERT_EQ(text.size(), c.size);
    tbtest::SetEnv("TALBRIX_REGISTRY", WriteRegistryFile(text));
    RegistryKey key;
    EXPECT_EQ(key.Open("A"), c.read);
    if (c.read) {
      char value[8] = {};
      EXPECT_TRUE(key.ReadString("V", value, sizeof value));
      EXPECT_STREQ(value, "last");
      continue;
    }
    const size_t before = OpenDescriptorCount();
    for (int i = 0; i < 64; ++i) EXPECT_FALSE(key.Open("A"));
    EXPECT_EQ(OpenDescriptorCount(), before) << "a refused read left files open";
  }
}

// Without the variable the machine's file is read; it is not there on a
// build machine, unless someone installed one.
TEST(LifecyclePosixRegistry, DefaultFile) {
  tbtest::SetEnv(tb::platform::kRegistryFileVariable, std::nullopt);
  if (std::filesystem::exists(tb::platform::kDefaultRegistryFile)) GTEST_SKIP() << "this machine has a registry file";
  RegistryKey key;
  EXPECT_FALSE(key.Open("Software\\Industry Camera"));
}

// Text and caption are raw bytes in the given code page, while the expected line includes its line
// end.
struct MessageCase {
  const char *what;
  const char *text;
  const char *caption;
  int code_page;
  const char *expected;  // the line, UTF-8
};

TEST(LifecyclePosixMessageBox, OneLineOnStandardError) {
  const MessageCase cases[] = {
      {"empty caption: the text alone", "External trigger is not surpported by this camera", "",
       tb::platform::kCodePageWesternEuropean, "External trigger is not surpported by this camera\n"},
      {"no caption at all", "text", nullptr, tb::platform::kCodePageWesternEuropean, "text\n"},
      {"caption and text", "Failed", "Error", tb::platform::kCodePageWesternEuropean, "Error: Failed\n"},
      {"the English code page passes bytes unchanged", "caf\xC3\xA9", "", tb::platform::kCodePageWesternEuropean,
       "caf\xC3\xA9\n"},
      {"code page 936", "\xC3\xBB\xD3\xD0\xBF\xC9\xD3\xC3\xB5\xC4\xC9\xE8\xB1\xB8", "\xB4\xED\xCE\xF3",
       tb::platform::kCodePageSimplifiedChinese, "错误: 没有可用的设备\n"},
      {"code page 950", "\xA8\x53\xA6\xB3\xA5\x69\xA5\xCE\xAA\xBA\xB3\x5D\xB3\xC6", "",
       tb::platform::kCodePageTraditionalChinese, "沒有可用的設備\n"},
      {"unreadable bytes become U+FFFD",
       "a\xFF"
       "b",
       "", tb::platform::kCodePageSimplifiedChinese,
       "a\xEF\xBF\xBD"
       "b\n"},
      {"a cut double-byte character at the end", "ab\xC3", "", tb::platform::kCodePageSimplifiedChinese,
       "ab\xEF\xBF\xBD\n"},
  };
  for (const MessageCase &c : cases) {
    tbtest::StderrCapture capture;
    tb::platform::ShowMessageBox(c.text, c.caption, c.code_page);
    EXPECT_EQ(capture.Finish(), c.expected) << c.what;
  }
}

TEST(LifecyclePosixMessageBox, LongTextStaysOneLine) {
  const std::string text(5000, '\xB0');  // every byte a lead byte without its partner
  tbtest::StderrCapture capture;
  tb::platform::ShowMessageBox(text.c_str(), "", tb::platform::kCodePageSimplifiedChinese);
  const std::string line = capture.Finish();
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  // The first line feed is also the last character, so there is no other. The decoded characters
  // are not compared, only the shape of the output.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(LifecyclePosixLibrary, FailedLoadReportsTheLoadersText) {
  const std::string missing = tbtest::MakeTempDir("nolib") + "/libmissing.so";
  // Starting at -1 shows that the call stores a code even when the load fails.
  int32_t code = -1;
  EXPECT_EQ(tb::platform::LoadLibraryFile(missing.c_str(), &code), nullptr);
  EXPECT_GE(code, 0);
  const char *text = tb::platform::LastLoadErrorText();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find(missing), std::string::npos) << text;

  void *sdk = tb::platform::LoadLibraryFile((tbtest::SdkDir() + "/libTBCAMSDK_X64.so").c_str(), &code);
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(code, 0);
  // A successful load must clear the error text of the failed one before it, or a caller would
  // report a stale reason.
  EXPECT_EQ(tb::platform::LastLoadErrorText(), nullptr);
  EXPECT_NE(tb::platform::FindSymbol(sdk, "CameraSdkInit"), nullptr);
  EXPECT_EQ(tb::platform::FindSymbol(sdk, "NoSuchOperation"), nullptr);
  // A null handle finds nothing, even for a name that the loaded library does export, and freeing
  // a null handle below is accepted too.
  EXPECT_EQ(tb::platform::FindSymbol(nullptr, "CameraSdkInit"), nullptr);
  tb::platform::FreeLibraryFile(sdk);
  tb::platform::FreeLibraryFile(nullptr);
}

TEST(LifecyclePosixSystem, CurrentDirectory) {
  char buffer[4096];
  ASSERT_TRUE(tb::platform::GetCurrentDirectoryText(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), std::filesystem::current_path().string());
  // Two bytes hold just a slash and its terminator. A longer path has to be refused, not cut as
  // registry text is, because a cut path would name another directory.
  char tiny[2];
  EXPECT_FALSE(tb::platform::GetCurrentDirectoryText(tiny, sizeof tiny));
  EXPECT_EQ(tb::platform::GetActiveWindowHandle(), nullptr);
  tb::platform::SleepMilliseconds(0);
}

}  // namespace
