/*
 * Calls BufferConsoleOutput before anything is printed, then returns RunSwatchdraw's result.
 */
#include "console/console.h"
#include "swatchdraw/swatchdraw.h"

int main(int argc, char** argv) {
  BufferConsoleOutput();
  return RunSwatchdraw(argc, argv);
}
