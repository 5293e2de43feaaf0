/*
 * Calls BufferConsoleOutput before anything is printed, then returns RunSwatchgrab's result.
 */
#include "console/console.h"
#include "swatchgrab/swatchgrab.h"

int main(int argc, char** argv) {
  BufferConsoleOutput();
  return RunSwatchgrab(argc, argv);
}
