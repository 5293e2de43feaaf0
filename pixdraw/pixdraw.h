// pixdraw: draws an indexed LMP picture back as a 24-bit uncompressed TGA,
// in the colours of "palette.lmp" or the built-in palette, so that it can be
// looked at before it goes into the engine.
#ifndef PIXDRAW_PIXDRAW_H_
#define PIXDRAW_PIXDRAW_H_

// One whole run of pixdraw with its command line: the transcript on standard
// output, the output file written into place. Returns the exit status: 0
// after a successful run, 1 after any failure.
int RunPixdraw(int argc, char** argv);

#endif  // PIXDRAW_PIXDRAW_H_
