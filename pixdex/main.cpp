#include "pixdex/pixdex.h"

int main(int argc, char** argv) { return RunPixdex(argc, argv); }
