// How many processors this process may run on.
#ifndef PLATFORM_PROCESSORS_H_
#define PLATFORM_PROCESSORS_H_

#include <thread>

// The processors that this process may run on, at least 1: on Linux those
// of its affinity mask (which taskset, cgroup cpusets and containers
// narrow); on Windows those of every processor group, or of its affinity
// mask once start /affinity or a job narrows it; elsewhere the machine's.
unsigned UsableProcessorCount();

// The processors of the whole machine, at least 1: what a platform counts
// when it cannot tell which of them this process may use.
inline unsigned MachineProcessorCount() {
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

#endif  // PLATFORM_PROCESSORS_H_
