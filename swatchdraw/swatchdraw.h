// swatchdraw: draws a palette file as "output.tga", a 16 x 16, 24-bit TGA
// with entry 0 at the top left, for editing and grabbing back.
#ifndef SWATCHDRAW_SWATCHDRAW_H_
#define SWATCHDRAW_SWATCHDRAW_H_

// One whole run of swatchdraw with its command line: the transcript on standard
// output, the output file written into place. Returns the exit status: 0
// after a successful run, 1 after any failure.
int RunSwatchdraw(int argc, char** argv);

#endif  // SWATCHDRAW_SWATCHDRAW_H_
