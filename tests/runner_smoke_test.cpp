/*
 * Runs swatchdraw with no arguments and expects its usage text, status 1 and a still empty
 * directory.
 */
#include <gtest/gtest.h>

#include "tests/program_case.h"
#include "tests/transcripts.h"

TEST(ProgramRunner, CatchesTranscriptAndStatusOfARunWithoutArguments) {
  ScratchDir dir;
  const RunResult run = RunProgram("swatchdraw", {}, dir.path());
  ExpectRun(run, transcript::kSwatchdrawUsage, 1);
  ExpectDirectoryHolds(dir, {});
}
