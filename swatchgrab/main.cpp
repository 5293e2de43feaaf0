#include "swatchgrab/swatchgrab.h"

int main(int argc, char** argv) { return RunSwatchgrab(argc, argv); }
