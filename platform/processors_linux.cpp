// Processors on Linux: those of the process's affinity mask.
#include <sched.h>

#include "platform/processors.h"

unsigned UsableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return MachineProcessorCount();
}
