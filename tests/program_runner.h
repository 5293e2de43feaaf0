// Running the suite's built programs from tests: each run in a directory of
// its own, with its standard output, standard error and exit status caught.
#ifndef TESTS_PROGRAM_RUNNER_H_
#define TESTS_PROGRAM_RUNNER_H_

#include <functional>
#include <string>
#include <vector>

#include "tests/scratch_directory.h"

struct RunResult {
  std::string out;       // standard output, line ends as "\n"
  std::string err;       // standard error
  int exit_status = -1;  // -1 when the program did not exit by itself
  int signal = 0;        // the signal that ended it, 0 when none
};

struct RunOptions {
  // Runs with a file-size limit of 0 bytes, so that every write that would
  // grow a file fails as on a full disk. SIGXFSZ, which such a write
  // raises, is left to its default action (ending the process) unless
  // `ignore_file_size_signal` is set.
  bool zero_file_size_limit = false;
  bool ignore_file_size_signal = false;
  // Runs as the unprivileged user kNobody.
  bool as_unprivileged_user = false;
  // When not -1, the program starts with this file-creation mask (umask),
  // not the test's.
  int file_creation_mask = -1;
  // When not 0, no allocation larger than this many bytes can succeed: the
  // address space is capped, or, for programs built with the address
  // sanitizer, which reserves a vast address space of its own, the
  // sanitizer's allocator is.
  unsigned long long memory_limit_bytes = 0;
  // When not 0, a file may grow to this many bytes and no further: a write
  // beyond it fails as on a disk that has just filled up (SIGXFSZ is
  // ignored).
  unsigned long long file_size_limit_bytes = 0;
  // Where the program's standard output goes: a pipe that the test reads
  // (RunResult::out), nowhere (the descriptor closed), a pipe whose reader
  // has gone, or the full device, where every write fails with ENOSPC.
  enum class Output { kCaptured, kClosed, kBrokenPipe, kFullDevice };
  Output standard_output = Output::kCaptured;
  // When not 0, this signal is sent to the program as soon as
  // `signal_when`, asked with the program's process id every millisecond
  // while it runs, says so; at once when there is no `signal_when`. A run
  // that ends before is not signalled.
  int signal_to_send = 0;
  std::function<bool(int)> signal_when;
  // When not 0, the program runs on at most this many of the test's
  // processors (its affinity mask), which sets how many threads it takes.
  unsigned processors = 0;
  // Calls below the program that fail, as the library preloaded into it
  // makes them (tests/failing_calls.cpp): its settings, each
  // "SUITE_...=VALUE". Only for programs that run natively and without the
  // address sanitizer, whose allocator and interceptors come first.
  std::vector<std::string> failing_calls;
};

// Runs `program` ("pixdex", "swatchgrab", "swatchdraw" or "pixdraw", or
// the absolute path of another program of the build) with `args` in the
// working directory `directory`.
//
// A run as the unprivileged user starts a copy of the program in a
// directory of its own under the temporary directory, open to all, made
// once per test process: the build tree may lie in a directory that only
// its owner may enter.
//
// The programs are looked for in the build tree, or in the directory that
// the environment variable SUITE_PROGRAM_DIR names: another build tree
// (<dir>/pixdex/pixdex) or a flat directory of programs (<dir>/pixdex).
// SUITE_PROGRAM_SUFFIX is appended to their names (".exe") and
// SUITE_PROGRAM_RUNNER, when set, is the command that starts them (a Wine
// loader); their console's CR LF line ends are then read as "\n", and Wine's
// own diagnostics are turned off (WINEDEBUG=-all) unless WINEDEBUG is set.
RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::string& directory, RunOptions options = {});

// The program file that RunProgram starts for `program` (the unprivileged
// user's copy aside).
std::string ProgramFile(const std::string& program);

// The bytes of the built-in palette file that the build made, as it is
// installed.
std::string BuiltinPaletteFileBytes();

// How many processors the test may run on (its affinity mask).
unsigned UsableProcessors();

// True when the programs run natively, so that tests which depend on the
// host's file-system semantics (permissions, resource limits) apply.
bool ProgramsRunNatively();

// True when the programs are built with the address sanitizer, so that
// RunOptions::memory_limit_bytes caps each allocation, not the address space.
bool ProgramsUseAddressSanitizer();

#endif  // TESTS_PROGRAM_RUNNER_H_
