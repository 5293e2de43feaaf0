// How many processors this process may run on.
#ifndef PLATFORM_PROCESSORS_H_
#define PLATFORM_PROCESSORS_H_

// The processors that this process may run on: on Linux and Windows those
// of its affinity mask (which taskset, cgroup cpusets, containers and start
// /affinity narrow), elsewhere those of the machine. At least 1.
unsigned UsableProcessorCount();

#endif  // PLATFORM_PROCESSORS_H_
