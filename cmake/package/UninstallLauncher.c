/* uninstall-hAcqTalbrix.exe, the uninstaller in the HALCON folder that the
 * Uninstall entry names and deployment tools start.
 *
 * Deployment tools (SCCM, Intune, PDQ, scripts) wait for the process they
 * start, read its exit status and then check the files. A program cannot
 * delete its own file while it runs, and an NSIS uninstaller hands its work to
 * a copy of itself and returns at once. So this small program carries the
 * removal program (uninstaller.nsi, made by NSIS) as a resource, writes it to
 * the temporary folder, runs it on this HALCON folder with the same switches,
 * and waits for it. When the removal succeeded it moves its own file out of the
 * HALCON folder (a running program's file can be moved, not deleted) to the
 * temporary folder, to be deleted at the next restart, and returns 0. Its
 * status is the removal's: 0 done, 2 refused or incomplete (the installation
 * stays registered); 3010 done but for this file, which another drive's
 * temporary folder cannot take: it is deleted at the next restart. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

enum { kExitRefused = 2, kExitRestartToFinish = 3010 };

static int Fail(const wchar_t *what) {
  /* Without a console, the removal's log cannot be reached either: say it in
   * the system's debug output, and answer as a refused removal. */
  wchar_t text[512];
  swprintf(text, sizeof text / sizeof text[0], L"uninstall-hAcqTalbrix: %ls (error %lu)\n", what, GetLastError());
  OutputDebugStringW(text);
  return kExitRefused;
}

/* The arguments after the program's own name, as they were written. */
static const wchar_t *Arguments(const wchar_t *line) {
  int quoted = 0;
  for (; *line; ++line) {
    if (*line == L'"') quoted = !quoted;
    if (!quoted && (*line == L' ' || *line == L'\t')) break;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

/* Writes the removal program to a file of its own in the temporary folder. */
static int WriteRemover(const wchar_t *path) {
  HRSRC found = FindResourceW(NULL, L"REMOVER", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found ? LoadResource(NULL, found) : NULL;
  const void *bytes = loaded ? LockResource(loaded) : NULL;
  const DWORD size = found ? SizeofResource(NULL, found) : 0;
  if (!bytes || size == 0) return 0;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes, size, &written, NULL) && written == size;
  CloseHandle(file);
  if (!ok) DeleteFileW(path);
  return ok;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  wchar_t self[MAX_PATH], folder[MAX_PATH], temp[MAX_PATH], remover[MAX_PATH], moved[MAX_PATH];
  const DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return Fail(L"cannot tell its own file");
  wcscpy(folder, self);
  wchar_t *slash = wcsrchr(folder, L'\\');
  if (!slash) return Fail(L"cannot tell its own folder");
  *slash = 0;
  const DWORD temp_length = GetTempPathW(MAX_PATH, temp);
  if (temp_length == 0 || temp_length >= MAX_PATH - 64) return Fail(L"no temporary folder");
  swprintf(remover, MAX_PATH, L"%lshAcqTalbrix-uninstall-%lu.exe", temp, GetCurrentProcessId());
  if (!WriteRemover(remover)) return Fail(L"cannot write the removal program to the temporary folder");

  /* The same switches, and the HALCON folder as NSIS takes it: /D= last,
   * without quotes. */
  const wchar_t *arguments = Arguments(GetCommandLineW());
  const size_t size = wcslen(remover) + wcslen(arguments) + wcslen(folder) + 16;
  wchar_t *line = (wchar_t *)HeapAlloc(GetProcessHeap(), 0, size * sizeof(wchar_t));
  if (!line) {
    DeleteFileW(remover);
    return Fail(L"out of memory");
  }
  swprintf(line, size, L"\"%ls\" %ls /D=%ls", remover, arguments, folder);
  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(remover, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    HeapFree(GetProcessHeap(), 0, line);
    DeleteFileW(remover);
    return Fail(L"cannot start the removal program");
  }
  HeapFree(GetProcessHeap(), 0, line);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = kExitRefused;
  if (!GetExitCodeProcess(process.hProcess, &status)) status = kExitRefused;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileW(remover);
  if (status != 0) return (int)status;

  /* Removed: this file goes too. */
  swprintf(moved, MAX_PATH, L"%lshAcqTalbrix-uninstall-%lu.old", temp, GetCurrentProcessId());
  if (MoveFileExW(self, moved, MOVEFILE_REPLACE_EXISTING)) {
    MoveFileExW(moved, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    return 0;
  }
  MoveFileExW(self, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
  return kExitRestartToFinish;
}
