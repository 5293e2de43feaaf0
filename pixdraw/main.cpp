/*
 * Hands the command line to RunPixdraw and returns its exit status.
 */
#include "pixdraw/pixdraw.h"

int main(int argc, char** argv) { return RunPixdraw(argc, argv); }
