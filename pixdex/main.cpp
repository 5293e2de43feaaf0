#include "console/console.h"
#include "pixdex/pixdex.h"

int main(int argc, char** argv) {
  BufferConsoleOutput();
  return RunPixdex(argc, argv);
}
