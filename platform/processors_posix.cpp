// Processors on POSIX systems other than Linux: those of the machine.
#include "platform/processors.h"

#include <thread>

unsigned UsableProcessorCount() {
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}
