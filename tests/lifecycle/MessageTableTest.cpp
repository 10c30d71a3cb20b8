// The message table's texts, checked against their Unicode spelling through
// the system's own converters from code pages 936 and 950, and the lookup
// rules of the table.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "messages/MessageTable.h"
#include "platform/MessageBox.h"
#include "state/ModuleState.h"

namespace {

// A language's text as UTF-8, through the system's converter of its code page.
std::string ToUtf8(const char *text, int32_t language) {
  const char *code_page = tb::platform::LanguageOfIndex(language).iconv_name;
  iconv_t converter = iconv_open("UTF-8", code_page);
  if (converter == reinterpret_cast<iconv_t>(-1)) return "<no converter for " + std::string(code_page) + ">";
  std::string input(text);
  char *in = input.data();
  size_t in_left = input.size();
  std::string out(input.size() * 4 + 4, '\0');
  char *out_ptr = out.data();
  size_t out_left = out.size();
  const size_t result = iconv(converter, &in, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return "<not valid in " + std::string(code_page) + ">";
  out.resize(out.size() - out_left);
  return out;
}

// One message number with its text in each language. The Chinese texts are written in UTF-8, while
// the table holds them in code pages, so only the English one can be compared directly.
struct MessageCase {
  int number;
  const char *english;
  const char *simplified;   // UTF-8
  const char *traditional;  // UTF-8
};

// Format messages stand here with their %d unfilled, because the lookup returns the raw format.
const MessageCase kMessages[] = {
    {38, "No device was found!", "没有可用的设备", "沒有可用的設備"},
    {70, "Cameras available:%d", "可用的相机个数:%d", "可用的相機個數:%d"},
    {71, "External trigger is not surpported by this camera", "当前相机不支持外触发模式", "當前相機不支持外觸發模式"},
    {72, "The bit per channel is not set correctly!For RGB24 bit per channel is 8.",
     "位深度设置错误!RGB24模式下，每个通道的位深度只能是8", "位深度設置錯誤!RGB24模式下，每個通道的位深度只能是8"},
};

TEST(LifecycleMessages, TextsInTheirCodePages) {
  for (const MessageCase &m : kMessages) {
    EXPECT_STREQ(GetMessageText(m.number, kLanguageEnglish), m.english) << m.number;
    EXPECT_EQ(ToUtf8(GetMessageText(m.number, kLanguageSimplifiedChinese), kLanguageSimplifiedChinese), m.simplified)
        << m.number;
    EXPECT_EQ(ToUtf8(GetMessageText(m.number, kLanguageTraditionalChinese), kLanguageTraditionalChinese), m.traditional)
        << m.number;
  }
}

TEST(LifecycleMessages, LoadFailureTexts) {
  EXPECT_STREQ(LoadFailureFormat(kLanguageEnglish),
               "Failed to load file[%s] ,put the file on the directory or re-install the platform and try again!  "
               "Err %d");
  EXPECT_STREQ(LoadFailureCaption(kLanguageEnglish), "Error");
  EXPECT_EQ(ToUtf8(LoadFailureFormat(kLanguageSimplifiedChinese), kLanguageSimplifiedChinese),
            "文件[%s]加载失败 ,请确认该路径存在该文件或者重新进行安装! Err %d");
  EXPECT_EQ(ToUtf8(LoadFailureCaption(kLanguageSimplifiedChinese), kLanguageSimplifiedChinese), "错误");
  // Traditional Chinese readers get the English message.
  EXPECT_STREQ(LoadFailureFormat(kLanguageTraditionalChinese), LoadFailureFormat(kLanguageEnglish));
  EXPECT_STREQ(LoadFailureCaption(kLanguageTraditionalChinese), "Error");
}

TEST(LifecycleMessages, LookupRules) {
  char text[64];
  std::snprintf(text, sizeof text, GetMessageText(kMsgCamerasAvailable, kLanguageEnglish), 3);
  EXPECT_STREQ(text, "Cameras available:3");
  EXPECT_STREQ(GetMessageText(kMsgNoDevice, 7), "No device was found!") << "unknown language reads English";
  EXPECT_STREQ(GetMessageText(kMsgNoDevice, -1), "No device was found!");
  EXPECT_STREQ(GetMessageText(39, kLanguageEnglish), "") << "unused number";
  EXPECT_STREQ(GetMessageText(0, kLanguageSimplifiedChinese), "");
  EXPECT_STREQ(GetMessageText(-5, kLanguageEnglish), "");
  EXPECT_STREQ(GetMessageText(100000, kLanguageEnglish), "");
  EXPECT_EQ(CodePageOfLanguage(kLanguageEnglish), tb::platform::kCodePageWesternEuropean);
  EXPECT_EQ(CodePageOfLanguage(kLanguageSimplifiedChinese), tb::platform::kCodePageSimplifiedChinese);
  EXPECT_EQ(CodePageOfLanguage(kLanguageTraditionalChinese), tb::platform::kCodePageTraditionalChinese);
}

}  // namespace
