// palettefit: makes "palette.lmp" for a set of 24-bit uncompressed TGA
// pictures, fitted to all their pixels together for pixdex to index them
// with.
#ifndef PALETTEFIT_PALETTEFIT_H_
#define PALETTEFIT_PALETTEFIT_H_

// One whole run of palettefit with its command line: the transcript on
// standard output, "palette.lmp" written into place. Returns the exit
// status: 0 after a successful run, 1 after any failure.
int RunPalettefit(int argc, char** argv);

#endif  // PALETTEFIT_PALETTEFIT_H_
