// The build's tool that writes the built-in palette as a palette file: its
// command line, its output and its failures, as a packager running it sees
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/directory_contents.h"
#include "tests/program_runner.h"

namespace {

const std::string kUsage = "usage: write_builtin_palette OUTPUT\n";

bool ToolRuns() {
  return ProgramsRunNatively() && std::string(SUITE_PALETTE_TOOL) != "";
}

TEST(PaletteTool, WritesTheBuiltinPaletteFile) {
  if (!ToolRuns()) GTEST_SKIP() << "the tool is built and run natively only";
  ScratchDir dir;
  const RunResult run = RunProgram(SUITE_PALETTE_TOOL, {"out.lmp"}, dir.path());
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 0);
  // The file of the build, whose entries the pixdraw tests check.
  ExpectDirectoryHolds(dir, {{"out.lmp", BuiltinPaletteFileBytes()}});
  EXPECT_EQ(dir.Read("out.lmp").size(), 768u);
}

TEST(PaletteTool, RefusesAnyOtherCommandLineAndAnOutputItCannotWrite) {
  if (!ToolRuns()) GTEST_SKIP() << "the tool is built and run natively only";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {"no argument", {}, kUsage},
      {"two arguments", {"a.lmp", "b.lmp"}, kUsage},
      {"a missing directory",
       {"missing/out.lmp"},
       "write_builtin_palette: cannot write missing/out.lmp\n"},
      {"a directory at the path",
       {"out.lmp"},
       "write_builtin_palette: cannot write out.lmp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.MakeDirectory("out.lmp");
    const RunResult run = RunProgram(SUITE_PALETTE_TOOL, c.args, dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 1);
    ExpectDirectoryHolds(dir, {{"out.lmp/", ""}});
  }
}

}  // namespace
