// The few operating-system services the tool needs, with a POSIX and a Windows
// side (PlatformPosix.cpp, PlatformWindows.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace tbacq::platform {

// File name of the interface module on this platform.
extern const char *const kModuleFileName;
// Where HALCON keeps its interfaces, relative to its folder (HALCONROOT), and
// where the tool lies in an installation, relative to the same folder.
extern const char *const kHalconModuleDir;
extern const char *const kInstalledToolDir;
// True where the module reads its registry from a file (TALBRIX_REGISTRY).
extern const bool kRegistryIsFile;

// Directory that holds the running executable; "" when it cannot be told.
std::string ExecutableDir();

// Full path of the host library the tool drives the module through (the file
// that holds the host services, libhalcon.so or halcon.dll); "" when it cannot be told.
std::string HostLibraryPath();

// True when the stream is an interactive terminal.
bool IsTerminal(std::FILE *stream);

void SetEnvironment(const std::string &name, const std::string &value);
// The variable's value, or "" when unset.
std::string GetEnvironment(const std::string &name);

int ProcessId();

// The module's language as the machine's registry says (HKLM, the maker's
// Settings key, value Language), "" when it is not set. Only where the
// registry is the system's (Windows); elsewhere the registry file says.
std::string MachineRegistryLanguage();

// Makes the standard output and error streams show UTF-8 text as characters
// where they are a console (Windows); redirected, they stay UTF-8 bytes. Call
// once, before anything is written.
void PrepareConsoleOutput();

// Converts text in a Windows code page (936 Simplified Chinese, 950 Traditional
// Chinese) to UTF-8. Returns false when the system cannot convert it.
bool CodePageToUtf8(const std::string &text, int code_page, std::string *utf8);

}  // namespace tbacq::platform
