/*
 * Runs RunPalettefit through RunWithCommandLine, whose return value becomes the exit status.
 */
#include "palettefit/palettefit.h"

#include "platform/program_start.h"

int main(int argc, char** argv) {
  return RunWithCommandLine(argc, argv, RunPalettefit);
}
