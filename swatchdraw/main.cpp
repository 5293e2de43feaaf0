#include "swatchdraw/swatchdraw.h"

int main(int argc, char** argv) { return RunSwatchdraw(argc, argv); }
