// swatchgrab: turns a 16 x 16, 24-bit TGA swatch into "palette.lmp", its
// pixels read left to right and top to bottom as entries 0 to 255.
#ifndef SWATCHGRAB_SWATCHGRAB_H_
#define SWATCHGRAB_SWATCHGRAB_H_

// One whole run of swatchgrab with its command line: the transcript on standard
// output, the output file written into place. Returns the exit status: 0
// after a successful run, 1 after any failure.
int RunSwatchgrab(int argc, char** argv);

#endif  // SWATCHGRAB_SWATCHGRAB_H_
