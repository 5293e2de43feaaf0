#include <gtest/gtest.h>

#include "tests/program_runner.h"
#include "tests/transcripts.h"

TEST(ProgramRunner, CatchesTranscriptAndStatusOfARunWithoutArguments) {
  ScratchDir dir;
  const RunResult run = RunProgram("swatchdraw", {}, dir.path());
  EXPECT_EQ(run.out, transcript::kSwatchdrawUsage);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(dir.List().empty());
}
