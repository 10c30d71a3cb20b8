// Message boxes on Windows: the ANSI message box, which shows the text in the
// system's ANSI code page and waits for the user.
#include "platform/MessageBox.h"

#include <windows.h>

namespace tb::platform {

void ShowMessageBox(const char *text, const char *caption, int /*code_page*/) {
  MessageBoxA(nullptr, text ? text : "", caption ? caption : "", MB_OK);
}

}  // namespace tb::platform
