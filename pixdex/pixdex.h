// pixdex: turns a 24-bit uncompressed TGA picture into an indexed LMP
// picture, matching every pixel against "palette.lmp" or the built-in
// palette.
#ifndef PIXDEX_PIXDEX_H_
#define PIXDEX_PIXDEX_H_

#include <optional>

#include "search/search.h"

// What a run may use: narrower than the machine for the benchmarks.
struct PixdexLimits {
  std::optional<SearchKernel> kernel;  // none: the widest the processor runs
  unsigned threads = 0;                // 0: one for each processor
};

// One whole run of pixdex with its command line: the transcript on standard
// output, the output file written into place. Returns the exit status: 0
// after a successful run, 1 after any failure.
int RunPixdex(int argc, char** argv, const PixdexLimits& limits = {});

#endif  // PIXDEX_PIXDEX_H_
