// pixdex: turns a 24-bit uncompressed TGA picture into an indexed LMP
// picture, matching every pixel against "palette.lmp" or the built-in
// palette.
#ifndef PIXDEX_PIXDEX_H_
#define PIXDEX_PIXDEX_H_

// One whole run of pixdex with its command line: the transcript on standard
// output, the output file written into place. Returns the exit status: 0
// after a successful run, 1 after any failure.
int RunPixdex(int argc, char** argv);

#endif  // PIXDEX_PIXDEX_H_
