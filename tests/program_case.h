// One run of a built program described whole, as a row of a test's table:
// the files before the run, the whole transcript and exit status it must
// give, and every file of the directory after it.
#ifndef TESTS_PROGRAM_CASE_H_
#define TESTS_PROGRAM_CASE_H_

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/directory_contents.h"
#include "tests/program_runner.h"

struct ProgramCase {
  const char* label;
  const char* program;  // "pixdex", "swatchgrab", "swatchdraw" or "pixdraw"
  std::vector<std::string> args;
  Files before;  // "d/f" makes the directory d
  std::vector<std::string> empty_directories;  // made before, there after
  RunOptions options;
  std::string transcript;  // the whole of standard output
  int exit_status;
  Files after;  // every file of the directory after the run
};

// The run printed exactly `transcript` on standard output and nothing on
// standard error, and ended by itself with `exit_status`.
inline void ExpectRun(const RunResult& run, const std::string& transcript,
                      int exit_status) {
  EXPECT_EQ(run.out, transcript);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, exit_status);
}

// Runs the case in a scratch directory of its own. `prepare`, when given,
// changes the directory once its files are there and before the run;
// `inspect`, when given, looks at it after the run, before it is removed.
inline void RunProgramCase(
    const ProgramCase& c,
    const std::function<void(const ScratchDir&)>& prepare = {},
    const std::function<void(const ScratchDir&)>& inspect = {}) {
  SCOPED_TRACE(c.label);
  ScratchDir dir;
  WriteFiles(dir, c.before);
  // Readable by the unprivileged user that some runs take, whatever the
  // umask the files were made under.
  for (const auto& entry : c.before) {
    chmod(dir.PathOf(entry.first).c_str(), 0644);
  }
  for (const std::string& directory : c.empty_directories) {
    dir.MakeDirectory(directory);
  }
  if (prepare) prepare(dir);

  const RunResult run = RunProgram(c.program, c.args, dir.path(), c.options);
  ExpectRun(run, c.transcript, c.exit_status);
  ExpectDirectoryHolds(dir, c.after, c.empty_directories);
  if (inspect) inspect(dir);
}

#endif  // TESTS_PROGRAM_CASE_H_
