#include <gtest/gtest.h>

#include "tests/program_runner.h"

TEST(ProgramRunner, CatchesTranscriptAndStatusOfARunWithoutArguments) {
  ScratchDir dir;
  const RunResult run = RunProgram("swatchdraw", {}, dir.path());
  EXPECT_EQ(run.out,
            "SWATCHDRAW V1.1 by Orlowyn\n"
            "============================\n\n"
            "[ERROR] No .LMP file specified.\n\n"
            "Usage: swatchdraw input.lmp");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(dir.List().empty());
}
