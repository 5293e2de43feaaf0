// How many processors this process may run on.
#ifndef PLATFORM_PROCESSORS_H_
#define PLATFORM_PROCESSORS_H_

#include <thread>

// The processors that this process may run on: on Linux and Windows those
// of its affinity mask (which taskset, cgroup cpusets, containers and start
// /affinity narrow), elsewhere those of the machine. At least 1.
unsigned UsableProcessorCount();

// The processors of the whole machine, at least 1: what a platform counts
// when it cannot tell which of them this process may use.
inline unsigned MachineProcessorCount() {
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

#endif  // PLATFORM_PROCESSORS_H_
