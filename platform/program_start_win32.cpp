// Program start on Windows: the arguments from the wide-character command
// line, passed on in UTF-8, and the console set to show UTF-8.
#include "platform/program_start.h"

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/utf8_win32.h"

namespace {

// The C runtime's own splitting of the wide-character command line
// (msvcrt.dll), the same rules as for the ANSI one; wildcards are not
// expanded.
struct StartupInfo {
  int new_mode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv,
                              wchar_t*** environment, int expand_wildcards,
                              StartupInfo* startup);

// Opens the null device on every standard descriptor that has no file.
void OpenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (_get_osfhandle(descriptor) != -1) continue;
    const int null_device = _open("NUL", _O_RDWR | _O_BINARY);
    if (null_device >= 0 && null_device != descriptor) {
      _dup2(null_device, descriptor);
      _close(null_device);
    }
  }
}

// Runs `run` on the arguments of the wide-character command line, in UTF-8;
// on the narrow ones when that line cannot be had.
int RunWithWideArguments(int argc, char** argv, int (*run)(int, char**)) {
  int wide_count = 0;
  wchar_t** wide_arguments = nullptr;
  wchar_t** wide_environment = nullptr;
  StartupInfo startup = {0};
  if (__wgetmainargs(&wide_count, &wide_arguments, &wide_environment, 0,
                     &startup) != 0 ||
      wide_arguments == nullptr) {
    return run(argc, argv);
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < wide_count; ++i) {
    arguments.push_back(Utf8FromWide(wide_arguments[i]));
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return run(wide_count, pointers.data());
}

}  // namespace

int RunWithCommandLine(int argc, char** argv, int (*run)(int, char**)) {
  OpenClosedStandardDescriptors();
  // The transcript is written in UTF-8 bytes, redirected or not; a console
  // shows them as such while the run lasts, and its code page is put back
  // once the transcript is out.
  const UINT code_page_before = GetConsoleOutputCP();
  const bool switched = code_page_before != 0 && code_page_before != CP_UTF8 &&
                        SetConsoleOutputCP(CP_UTF8);
  const int status = RunWithWideArguments(argc, argv, run);
  if (switched) {
    std::fflush(stdout);
    SetConsoleOutputCP(code_page_before);
  }
  return status;
}
