// swatchdraw: draws a palette file as "output.tga", a 16 x 16, 24-bit TGA
// with entry 0 at the top left, for editing and grabbing back.
#ifndef SWATCHDRAW_SWATCHDRAW_H_
#define SWATCHDRAW_SWATCHDRAW_H_

// One run of swatchdraw: its transcript on standard output; returns 0 or 1.
int RunSwatchdraw(int argc, char** argv);

#endif  // SWATCHDRAW_SWATCHDRAW_H_
