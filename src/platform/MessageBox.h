// A message box with an OK button and no owner window. On Windows it is the
// ANSI message box and waits for the user; elsewhere it writes one line to
// standard error (caption, ": ", text; the text alone when the caption is
// empty), converted from the text's code page to UTF-8, and does not wait.
// `code_page` is one of Languages.h.
#pragma once

#include "Languages.h"

namespace tb::platform {

void ShowMessageBox(const char *text, const char *caption, int code_page);

}  // namespace tb::platform
