// The registry-export reader on its own: headers, keys, values, escapes,
// comments, line ends, case rules and damaged input.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>

#include "RegistryFile.h"
#include "TestSupport.h"

namespace {

using tb::platform::RegistryFile;
using tbtest::CaseName;

// Ends after a single line end, so most cases put a key directly on the second line; the blank
// line that an export normally has there is not required.
constexpr const char *kHeader = "Windows Registry Editor Version 5.00\r\n";

// One parsed file and one lookup in it. An empty name asks for the key's default value, written as
// @ in the file. A missing value and an empty text are different results: nullopt expects a null
// pointer, an empty string expects a value that was found.
struct LookupCase {
  const char *what;
  std::string text;
  const char *key;  // root included
  const char *name;
  std::optional<std::string> expected;  // nullopt: no such value
};

// The test framework finds this overload through the parameter's namespace and prints the
// description; otherwise a failure would show the struct as raw bytes.
void PrintTo(const LookupCase &c, std::ostream *out) {
  *out << c.what;
}

class LifecycleRegistryFileLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LifecycleRegistryFileLookup, FindsTheValueAsStored) {
  const LookupCase &c = GetParam();
  // The parsed file stays in a local for as long as the pointer returned by the lookup is used.
  const RegistryFile file = RegistryFile::Parse(c.text);
  const std::string *found = file.FindValue(c.key, c.name);
  if (c.expected) {
    // Stops the test here, as the next line dereferences the pointer.
    ASSERT_NE(found, nullptr) << c.what;
    EXPECT_EQ(*found, *c.expected) << c.what;
  } else {
    EXPECT_EQ(found, nullptr) << c.what << ": found \"" << (found ? *found : "") << "\"";
  }
}

// Shared by the cases that vary only the spelling of the key or the value name, so a failure there
// points at the case rules and not at the file.
const std::string kCompanyFile =
    std::string(kHeader) + "\r\n[HKEY_LOCAL_MACHINE\\Software\\Industry Camera]\r\n\"Company\"=\"Talbrix\"\r\n";
constexpr const char *kCompanyKey = "HKEY_LOCAL_MACHINE\\Software\\Industry Camera";

INSTANTIATE_TEST_SUITE_P(
    Cases, LifecycleRegistryFileLookup,
    ::testing::Values(
        LookupCase{"plain value, CRLF", kCompanyFile, kCompanyKey, "Company", "Talbrix"},
        LookupCase{"LF line ends", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"V\"=\"x\"\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", "x"},
        LookupCase{"REGEDIT4 header", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\"\r\n", "HKEY_LOCAL_MACHINE\\A",
                   "V", "x"},
        LookupCase{"no line end after the last value", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"V\"=\"last\"",
                   "HKEY_LOCAL_MACHINE\\A", "V", "last"},
        LookupCase{"key path without regard to case", kCompanyFile, "hkey_local_machine\\SOFTWARE\\industry camera",
                   "Company", "Talbrix"},
        LookupCase{"value name without regard to case", kCompanyFile, kCompanyKey, "COMPANY", "Talbrix"},
        LookupCase{"value text keeps its case", std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"MiXeD\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", "MiXeD"},
        LookupCase{"escaped backslashes and quotes",
                   std::string(kHeader) +
                       "[HKEY_LOCAL_MACHINE\\A]\r\n\"SdkPath\"=\"C:\\\\Cam\\\\\"\r\n\"Q\"=\"say \\\"hi\\\"\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "SdkPath", "C:\\Cam\\"},
        LookupCase{"escaped quote inside",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"Q\"=\"say \\\"hi\\\"\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "Q", "say \"hi\""},
        LookupCase{"escaped quote in the name",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"a\\\"b\"=\"v\"\r\n", "HKEY_LOCAL_MACHINE\\A",
                   "a\"b", "v"},
        LookupCase{"trailing blank kept in the text",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"Language\"=\"Chinese \"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "Language", "Chinese "},
        LookupCase{"empty text", std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", ""},
        LookupCase{"UTF-8 text bytes kept",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"\xE7\x9B\xB8\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", "\xE7\x9B\xB8"},
        LookupCase{"default value", std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n@=\"d\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "", "d"},
        LookupCase{
            "comments and blank lines skipped",
            std::string(kHeader) + "; a comment\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n; \"V\"=\"no\"\r\n\"V\"=\"yes\"\r\n",
            "HKEY_LOCAL_MACHINE\\A", "V", "yes"},
        LookupCase{"later line wins",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"1\"\r\n\"v\"=\"2\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", "2"},
        LookupCase{"key written twice merges",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\B]\r\n"
                                          "[hkey_local_machine\\a]\r\n\"W\"=\"2\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", "1"},
        LookupCase{"value of another key not found",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n[HKEY_LOCAL_MACHINE\\B]\r\n\"V\"=\"b\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", std::nullopt},
        LookupCase{"other root is another key", std::string(kHeader) + "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"u\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", std::nullopt},
        LookupCase{"dword value is not a string",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=dword:00000001\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", std::nullopt},
        LookupCase{"value deletion skipped", std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=-\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", std::nullopt},
        LookupCase{"values under a key deletion are skipped",
                   std::string(kHeader) + "[-HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\"\r\n", "HKEY_LOCAL_MACHINE\\A", "V",
                   std::nullopt},
        LookupCase{"values before any key are skipped", std::string(kHeader) + "\"V\"=\"x\"\r\n", "", "V",
                   std::nullopt},
        LookupCase{"unterminated text skipped",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"open\r\n\"W\"=\"ok\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", std::nullopt},
        LookupCase{"a damaged line costs only itself",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"open\r\n\"W\"=\"ok\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "W", "ok"},
        LookupCase{"junk after the text skips the line",
                   std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\" junk\r\n", "HKEY_LOCAL_MACHINE\\A",
                   "V", std::nullopt},
        LookupCase{"wrong header: empty registry",
                   "Windows Registry Editor Version 4.00\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
                   "\"V\"=\"x\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", std::nullopt},
        LookupCase{"header must be the first line", "\r\nREGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", std::nullopt},
        LookupCase{"UTF-8 byte order mark", "\xEF\xBB\xBFREGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\"\r\n",
                   "HKEY_LOCAL_MACHINE\\A", "V", "x"}),
    [](const ::testing::TestParamInfo<LookupCase> &info) { return CaseName(info.param.what); });

// regedit writes UTF-16LE with a byte order mark.
TEST(LifecycleRegistryFile, ReadsUtf16LittleEndianAsUtf8) {
  const std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\"
      u"Settings_X64]\r\n\"SdkPath\"=\"C:\\\\Cam\u76F8\"\r\n";
  // This mark selects the UTF-16 reading; the units that follow must then have their low byte
  // first.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    // Low byte before high byte: the unit 76F8 becomes F8 76, and a plain letter is followed by a
    // zero byte, so the reader cannot treat the input as a zero-terminated string.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  const RegistryFile file = RegistryFile::Parse(bytes);
  ASSERT_TRUE(file.valid());
  // The name is asked for in lower case, so the case rules are checked on converted text as well.
  const std::string *value = file.FindValue("HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64", "sdkpath");
  ASSERT_NE(value, nullptr);
  // The file's doubled backslash is one character after unescaping, and the unit 76F8 becomes the
  // three UTF-8 bytes E7 9B B8.
  EXPECT_EQ(*value, "C:\\Cam\xE7\x9B\xB8");
}

// As after an import, a key exists when only keys below it are written; a
// name that merely starts like a key is another key.
TEST(LifecycleRegistryFile, KeysExistWithTheirParentsOnly) {
  // Only the deepest key is written. Its parents exist because its path passes through them.
  const RegistryFile file =
      RegistryFile::Parse(std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]\r\n");
  EXPECT_TRUE(file.HasKey("HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64"));
  EXPECT_TRUE(file.HasKey("HKEY_LOCAL_MACHINE\\software\\talbrix"));
  EXPECT_TRUE(file.HasKey("HKEY_LOCAL_MACHINE\\Software"));
  // Both this path and the next one stop in the middle of a path part, so a plain comparison of
  // leading characters would wrongly accept them.
  EXPECT_FALSE(file.HasKey("HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings"));
  EXPECT_FALSE(file.HasKey("HKEY_LOCAL_MACHINE\\Software\\Tal"));
  EXPECT_FALSE(file.HasKey("HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64\\Deeper"));
  EXPECT_FALSE(file.HasKey(""));
  // HasKey answers true for this parent, yet FindKey has no entry to return, because no line of
  // the file names the key itself. Callers must not take one answer for the other.
  EXPECT_EQ(file.FindKey("HKEY_LOCAL_MACHINE\\Software\\Talbrix"), nullptr);
}

TEST(LifecycleRegistryFile, EmptyAndHeaderOnlyFiles) {
  // Empty input has no header and is therefore not valid. The header alone is valid even without a
  // line end, and simply holds no keys, so validity and emptiness have to be checked separately.
  EXPECT_FALSE(RegistryFile::Parse("").valid());
  const RegistryFile header_only = RegistryFile::Parse("REGEDIT4");
  EXPECT_TRUE(header_only.valid());
  EXPECT_TRUE(header_only.keys().empty());
}

// Damaged input of every kind: no crash, no read outside the input (the
// sanitizer builds check that), and memory in proportion to the input.
TEST(LifecycleRegistryFile, SurvivesArbitraryBytes) {
  // The fixed seed gives the same inputs in every run, so a failing round can be repeated.
  std::mt19937 random(12345);
  // The zero byte is appended on its own because building a string from a literal stops at the
  // first zero.
  const std::string alphabet = std::string("[]\"\\=@;-\r\n \tHKEY_LOCAL_MACHINEabc\xFF\xFE\xEF\xBB\xBF") + '\0';
  for (int round = 0; round < 2000; ++round) {
    // The rounds take turns: 0 starts with a valid header and gets past the first check, 1 starts
    // with the UTF-16 mark and goes through the conversion, and 2 has no prefix at all.
    std::string text = (round % 3 == 0) ? std::string(kHeader) : (round % 3 == 1 ? "\xFF\xFE" : "");
    const size_t length = random() % 300;
    // About half the bytes come from the characters that the format uses, so brackets, quotes and
    // escapes meet in odd orders; purely random bytes would rarely get that far. The other half
    // may be any byte.
    for (size_t i = 0; i < length; ++i)
      text += (random() % 2) ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
    const RegistryFile file = RegistryFile::Parse(text);
    // Adds up all the text the parsed file holds, that is key paths, value names and value texts.
    size_t kept = 0;
    for (const RegistryFile::Key &key : file.keys()) {
      kept += key.path.size();
      for (const RegistryFile::Value &value : key.values) kept += value.name.size() + value.text.size();
    }
    // The bound is above the input size because conversion can lengthen text: a UTF-16 unit takes
    // two bytes of input and up to three in UTF-8. The added 16 leaves room for very short inputs.
    EXPECT_LE(kept, 2 * text.size() + 16);
    // The results are ignored; the lookups run only to show that they cope with whatever was kept.
    file.FindValue("HKEY_LOCAL_MACHINE\\abc", "a");
    file.HasKey("HKEY_LOCAL_MACHINE");
  }
}

// Large files parse in time linear in their size (many keys, many values).
TEST(LifecycleRegistryFile, ManyKeysAndValues) {
  std::string text = kHeader;
  // Each key gets a single value equal to its own number, so a lookup that lands on the wrong key
  // shows up in the text.
  for (int i = 0; i < 20000; ++i)
    text += "[HKEY_LOCAL_MACHINE\\K" + std::to_string(i) + "]\r\n\"V\"=\"" + std::to_string(i) + "\"\r\n";
  text += "[HKEY_LOCAL_MACHINE\\Many]\r\n";
  // The second half puts all its values under one key, which loads the search for earlier values
  // of the same name instead of the search for keys. No time is measured: comparing each new name
  // with all earlier ones would take about 200 million comparisons and show only as a slow run.
  for (int i = 0; i < 20000; ++i) text += "\"V" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\r\n";
  const RegistryFile file = RegistryFile::Parse(text);
  // The 20000 numbered keys and Many; fewer would mean that different keys were merged.
  ASSERT_EQ(file.keys().size(), 20001u);
  const std::string *value = file.FindValue("HKEY_LOCAL_MACHINE\\K19999", "V");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, "19999");
  // Both the key and the value name are in the other case here, so the case rules must hold in a
  // large file too.
  value = file.FindValue("HKEY_LOCAL_MACHINE\\many", "v12345");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, "12345");
}

}  // namespace
