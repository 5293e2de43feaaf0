// swatchgrab: turns a 16 x 16, 24-bit TGA swatch into "palette.lmp", its
// pixels read left to right and top to bottom as entries 0 to 255.
#ifndef SWATCHGRAB_SWATCHGRAB_H_
#define SWATCHGRAB_SWATCHGRAB_H_

// One run of swatchgrab: its transcript on standard output; returns 0 or 1.
int RunSwatchgrab(int argc, char** argv);

#endif  // SWATCHGRAB_SWATCHGRAB_H_
