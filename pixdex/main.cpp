/*
 * Passes RunPixdex to RunWithCommandLine, whose result becomes the exit status.
 */
#include "pixdex/pixdex.h"

#include "platform/program_start.h"

int main(int argc, char** argv) {
  return RunWithCommandLine(argc, argv, [](int argc, char** argv) {
    return RunPixdex(argc, argv);
  });
}
