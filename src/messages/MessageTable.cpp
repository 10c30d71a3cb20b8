// The module's localised texts. English is ASCII, Simplified Chinese is code
// page 936 (GBK) and Traditional Chinese code page 950 (Big5); the Chinese
// texts are written as byte escapes so this file stays plain UTF-8, with the
// text itself in the comment beside each one. The texts go unchanged to the
// ANSI message box or to the host.
#include "messages/MessageTable.h"

#include <array>
#include <cstddef>

#include "state/ModuleState.h"

namespace {

struct MessageTexts {
  int number;
  const char *text[kNumLanguages];  // English, Simplified Chinese, Traditional Chinese
};

// clang-format off
constexpr MessageTexts kMessages[] = {
    {kMsgNoDevice,
     {"No device was found!",
      // 没有可用的设备
      "\xC3\xBB\xD3\xD0\xBF\xC9\xD3\xC3\xB5\xC4\xC9\xE8\xB1\xB8",
      // 沒有可用的設備
      "\xA8\x53\xA6\xB3\xA5\x69\xA5\xCE\xAA\xBA\xB3\x5D\xB3\xC6"}},
    {kMsgCamerasAvailable,
     {"Cameras available:%d",
      // 可用的相机个数:%d
      "\xBF\xC9\xD3\xC3\xB5\xC4\xCF\xE0\xBB\xFA\xB8\xF6\xCA\xFD:%d",
      // 可用的相機個數:%d
      "\xA5\x69\xA5\xCE\xAA\xBA\xAC\xDB\xBE\xF7\xAD\xD3\xBC\xC6:%d"}},
    {kMsgNoExternalTrigger,
     {"External trigger is not surpported by this camera",
      // 当前相机不支持外触发模式
      "\xB5\xB1\xC7\xB0\xCF\xE0\xBB\xFA\xB2\xBB\xD6\xA7\xB3\xD6\xCD\xE2\xB4\xA5\xB7\xA2\xC4\xA3\xCA\xBD",
      // 當前相機不支持外觸發模式
      "\xB7\xED\xAB\x65\xAC\xDB\xBE\xF7\xA4\xA3\xA4\xE4\xAB\xF9\xA5\x7E\xC4\xB2\xB5\x6F\xBC\xD2\xA6\xA1"}},
    {kMsgBadBitsPerChannel,
     {"The bit per channel is not set correctly!For RGB24 bit per channel is 8.",
      // 位深度设置错误!RGB24模式下，每个通道的位深度只能是8
      "\xCE\xBB\xC9\xEE\xB6\xC8\xC9\xE8\xD6\xC3\xB4\xED\xCE\xF3!RGB24\xC4\xA3\xCA\xBD\xCF\xC2\xA3\xAC\xC3\xBF\xB8\xF6"
      "\xCD\xA8\xB5\xC0\xB5\xC4\xCE\xBB\xC9\xEE\xB6\xC8\xD6\xBB\xC4\xDC\xCA\xC7" "8",
      // 位深度設置錯誤!RGB24模式下，每個通道的位深度只能是8
      "\xA6\xEC\xB2\x60\xAB\xD7\xB3\x5D\xB8\x6D\xBF\xF9\xBB\x7E!RGB24\xBC\xD2\xA6\xA1\xA4\x55\xA1\x41\xA8\x43\xAD\xD3"
      "\xB3\x71\xB9\x44\xAA\xBA\xA6\xEC\xB2\x60\xAB\xD7\xA5\x75\xAF\xE0\xAC\x4F" "8"}},
};

// The SDK loader's own message, in English or Simplified Chinese (code page 936).
constexpr const char *kLoadFailureEnglish =
    "Failed to load file[%s] ,put the file on the directory or re-install the platform and try again!  Err %d";
// 文件[%s]加载失败 ,请确认该路径存在该文件或者重新进行安装! Err %d
constexpr const char *kLoadFailureChinese =
    "\xCE\xC4\xBC\xFE[%s]\xBC\xD3\xD4\xD8\xCA\xA7\xB0\xDC ,\xC7\xEB\xC8\xB7\xC8\xCF\xB8\xC3\xC2\xB7\xBE\xB6\xB4\xE6"
    "\xD4\xDA\xB8\xC3\xCE\xC4\xBC\xFE\xBB\xF2\xD5\xDF\xD6\xD8\xD0\xC2\xBD\xF8\xD0\xD0\xB0\xB2\xD7\xB0! Err %d";
constexpr const char *kLoadFailureCaptionEnglish = "Error";
// 错误
constexpr const char *kLoadFailureCaptionChinese = "\xB4\xED\xCE\xF3";
// clang-format on

constexpr int kHighestMessage = kMsgBadBitsPerChannel;

// Texts indexed by message number and language: message m in language l is
// entry m * 3 + l. Numbers without texts stay null.
using MessageTable = std::array<const char *, (kHighestMessage + 1) * kNumLanguages>;

constexpr MessageTable BuildMessageTable() {
  MessageTable table{};
  for (const MessageTexts &message : kMessages)
    for (int language = 0; language < kNumLanguages; ++language)
      table[static_cast<size_t>(message.number * kNumLanguages + language)] = message.text[language];
  return table;
}

}  // namespace

constexpr MessageTable g_MessageTable = BuildMessageTable();

const char *GetMessageText(int message, int32_t language) {
  if (message < 0 || message > kHighestMessage) return "";
  if (language < 0 || language >= kNumLanguages) language = kLanguageEnglish;
  const char *text = g_MessageTable[static_cast<size_t>(message * kNumLanguages + language)];
  return text ? text : "";
}

int CodePageOfLanguage(int32_t language) {
  return tb::platform::LanguageOfIndex(language).code_page;
}

// Only Simplified Chinese has a load-failure text of its own; Traditional
// Chinese readers get the English one.
int32_t LoadFailureLanguage(int32_t load_msg_language) {
  return load_msg_language == kLanguageSimplifiedChinese ? kLanguageSimplifiedChinese : kLanguageEnglish;
}

const char *LoadFailureFormat(int32_t load_msg_language) {
  return LoadFailureLanguage(load_msg_language) == kLanguageSimplifiedChinese ? kLoadFailureChinese
                                                                              : kLoadFailureEnglish;
}

const char *LoadFailureCaption(int32_t load_msg_language) {
  return LoadFailureLanguage(load_msg_language) == kLanguageSimplifiedChinese ? kLoadFailureCaptionChinese
                                                                              : kLoadFailureCaptionEnglish;
}
