// A message box with an OK button and no owner window. On Windows it is the
// ANSI message box and waits for the user; elsewhere it writes one line to
// standard error (caption, ": ", text; the text alone when the caption is
// empty), converted from the text's code page to UTF-8, and does not wait.
#pragma once

namespace tb::platform {

constexpr int kCodePageAscii = 1252;
constexpr int kCodePageSimplifiedChinese = 936;
constexpr int kCodePageTraditionalChinese = 950;

void ShowMessageBox(const char *text, const char *caption, int code_page);

}  // namespace tb::platform
