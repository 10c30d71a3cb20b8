// The Windows side of the platform layer, against the system itself.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "WinMessageBoxHook.h"
#include "platform/DynamicLibrary.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/System.h"

namespace {

// The path is relative to HKEY_LOCAL_MACHINE, where creating a key normally takes administrator
// rights; without them every test of this fixture already fails in SetUp.
constexpr const char *kTestKey = "Software\\TalbrixPlatformTest";

// A scratch key under HKEY_LOCAL_MACHINE, removed again at the end.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RegCreateKeyExA opens a key that already exists, so a tree left by an aborted run would
    // carry its old values into the test. The result is ignored because usually there is nothing
    // to delete.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTestKey);
  }
  // Stores type and byte count exactly as given, which lets a test write a REG_SZ value without
  // its terminator. A failed ASSERT here leaves only this helper; the calling test goes on.
  void SetRaw(const char *name, DWORD type, const void *data, DWORD size) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
  }
  void SetText(const char *name, const std::string &text) {
    // The size counts the terminating zero, so the empty text is stored as one byte and not as a
    // value without data.
    SetRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }
  // Opened by SetUp and closed by TearDown, which gtest runs even after a failed SetUp.
  HKEY key_ = nullptr;
};

}  // namespace

// An 8-byte buffer holds 7 characters and the terminator: the 10 characters of "Long" are cut to
// "abcdefg", while "Fits" takes exactly all 8 bytes. The lower-case "long" checks that value names
// match in any case, and "Number" that a value of another type counts as not found.
TEST_F(RegistryTest, ReadStringCutsAtTheBuffersLastByte) {
  SetText("Long", "abcdefghij");
  SetText("Fits", "abcdefg");
  SetText("Empty", "");
  const char unterminated[] = {'x', 'y', 'z'};
  SetRaw("Unterminated", REG_SZ, unterminated, sizeof unterminated);
  const DWORD number = 7;
  SetRaw("Number", REG_DWORD, &number, sizeof number);

  tb::platform::RegistryKey key;
  ASSERT_TRUE(key.Open(kTestKey));
  struct Case {
    const char *name;
    bool found;
    const char *expected;
  };
  for (const Case &c : {Case{"Long", true, "abcdefg"}, Case{"long", true, "abcdefg"}, Case{"Fits", true, "abcdefg"},
                        Case{"Empty", true, ""}, Case{"Unterminated", true, "xyz"}, Case{"Number", false, ""},
                        Case{"Missing", false, ""}}) {
    SCOPED_TRACE(c.name);
    char buffer[8];
    // The fill leaves no zero byte in the buffer, so a terminator that ReadString did not write
    // cannot go unnoticed.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(key.ReadString(c.name, buffer, sizeof buffer), c.found);
    if (c.found) {
      EXPECT_STREQ(buffer, c.expected);
    }
  }
  key.Close();
  char buffer[8] = {};
  // The value still exists in the registry, so only the closed key can make this read fail.
  EXPECT_FALSE(key.ReadString("Long", buffer, sizeof buffer));
}

TEST_F(RegistryTest, OpenFindsOnlyExistingKeysAndCreateOrOpenMakesThem) {
  const std::string missing = std::string(kTestKey) + "\\Sub\\Leaf";
  tb::platform::RegistryKey key;
  EXPECT_FALSE(key.Open(missing.c_str()));

  ASSERT_TRUE(key.CreateOrOpen(missing.c_str()));
  char buffer[16] = {};
  EXPECT_FALSE(key.ReadString("Language", buffer, sizeof buffer));
  key.Close();
  EXPECT_TRUE(key.Open(missing.c_str())) << "create-or-open left no key behind";
}

TEST(WindowsDynamicLibrary, LoadsBindsAndReportsTheSystemError) {
  // Starts at a value that neither call reports, so each check proves that the code was written:
  // first the system error, then 0 replacing it after a successful load.
  int32_t code = -1;
  EXPECT_EQ(tb::platform::LoadLibraryFile("C:\\nowhere\\missing.dll", &code), nullptr);
  EXPECT_EQ(code, ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(tb::platform::LastLoadErrorText(), nullptr);

  void *kernel = tb::platform::LoadLibraryFile("kernel32.dll", &code);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(tb::platform::FindSymbol(kernel, "GetTickCount"),
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount")));
  EXPECT_EQ(tb::platform::FindSymbol(kernel, "NoSuchOperation"), nullptr);
  tb::platform::FreeLibraryFile(kernel);
}

TEST(WindowsDynamicLibrary, OwnModulePathIsTheFileHoldingTheCode) {
  // Linked into this test program, the platform code's own module is the program.
  char expected[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, expected, sizeof expected), 0u);
  char path[MAX_PATH] = {};
  ASSERT_TRUE(tb::platform::GetOwnModulePath(path, sizeof path));
  EXPECT_STREQ(path, expected);

  // A buffer too small is a failure, not a cut path.
  char small[8];
  // Seven characters and a terminator cannot hold a full program path; even C:\a.exe needs 9
  // bytes.
  EXPECT_FALSE(tb::platform::GetOwnModulePath(small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(tb::platform::PinOwnModule(expected));
}

TEST(WindowsSystem, CurrentDirectoryAndActiveWindow) {
  char expected[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryA(sizeof expected, expected), 0u);
  char dir[MAX_PATH] = {};
  ASSERT_TRUE(tb::platform::GetCurrentDirectoryText(dir, sizeof dir));
  EXPECT_STREQ(dir, expected);
  // The shortest directory, a drive root such as C:\, already needs 4 bytes with its terminator.
  char small[3];
  EXPECT_FALSE(tb::platform::GetCurrentDirectoryText(small, sizeof small));

  // A headless process has no active window.
  EXPECT_EQ(tb::platform::GetActiveWindowHandle(), reinterpret_cast<void *>(GetActiveWindow()));
}

TEST(WindowsMessageBox, AnsiBoxWithOkAndNoOwner) {
  ASSERT_TRUE(tbtest::win::InstallMessageBoxHook());
  tbtest::win::TakeMessageBoxes();
  tb::platform::ShowMessageBox("No device", "", tb::platform::kCodePageWesternEuropean);
  const auto boxes = tbtest::win::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].text, "No device");
  EXPECT_EQ(boxes[0].caption, "");
  EXPECT_EQ(boxes[0].type, static_cast<uint32_t>(MB_OK));
}
