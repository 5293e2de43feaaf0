// One run of a built program described whole, as a row of a test's table:
// the files before the run, the whole transcript and exit status it must
// give, and every file of the directory after it.
#ifndef TESTS_PROGRAM_CASE_H_
#define TESTS_PROGRAM_CASE_H_

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/directory_contents.h"
#include "tests/program_runner.h"

struct ProgramCase {
  explicit ProgramCase(std::string case_label) : label(std::move(case_label)) {}

  // One call for each field, so that a row of a table names what it sets:
  //   ProgramCase("label").Runs("pixdex", {"wall.tga"}).In(files)
  //       .Prints(transcript).Exits(1).Leaves(files)
  ProgramCase& Runs(std::string name, std::vector<std::string> arguments) {
    program = std::move(name);
    args = std::move(arguments);
    return *this;
  }
  ProgramCase& In(DirectoryContents files) {
    before = std::move(files);
    return *this;
  }
  ProgramCase& With(RunOptions run_options) {
    options = run_options;
    return *this;
  }
  ProgramCase& Prints(std::string whole_transcript) {
    transcript = std::move(whole_transcript);
    return *this;
  }
  ProgramCase& Exits(int status) {
    exit_status = status;
    return *this;
  }
  ProgramCase& Leaves(DirectoryContents files) {
    after = std::move(files);
    return *this;
  }

  std::string label;
  std::string program;  // "pixdex", "swatchgrab", "swatchdraw" or "pixdraw"
  std::vector<std::string> args;
  DirectoryContents before;  // "d/f" makes the directory d, "d/" an empty one
  RunOptions options;
  std::string transcript;  // the whole of standard output
  int exit_status = -1;    // no run ends with it by itself
  DirectoryContents after;  // everything in the directory after the run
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
  dir.Write(c.before);
  // Readable by the unprivileged user that some runs take, whatever the
  // umask the files were made under.
  for (const auto& entry : c.before) {
    if (entry.first.back() != '/') chmod(dir.PathOf(entry.first).c_str(), 0644);
  }
  if (prepare) prepare(dir);

  const RunResult run = RunProgram(c.program, c.args, dir.path(), c.options);
  ExpectRun(run, c.transcript, c.exit_status);
  ExpectDirectoryHolds(dir, c.after);
  if (inspect) inspect(dir);
}

#endif  // TESTS_PROGRAM_CASE_H_
