// pixdex with the kernel PIXDEX_VARIANT_KERNEL on at most
// PIXDEX_VARIANT_THREADS threads (0: one for each processor).
#include "pixdex/pixdex.h"
#include "platform/program_start.h"
#include "search/route.h"

int main(int argc, char** argv) {
  return RunWithCommandLine(argc, argv, [](int argc, char** argv) {
    return RunPixdex(argc, argv,
                     PixdexLimits{SearchKernel::PIXDEX_VARIANT_KERNEL,
                                  PIXDEX_VARIANT_THREADS});
  });
}
