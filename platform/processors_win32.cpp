// Processors on Windows.
#include <windows.h>

#include "platform/processors.h"

namespace {

unsigned CountOf(DWORD_PTR mask) {
  unsigned count = 0;
  for (; mask != 0; mask &= mask - 1) ++count;
  return count;
}

}  // namespace

unsigned UsableProcessorCount() {
  // The affinity mask covers one processor group, the process's primary
  // one, and is zero once the process has threads in several.
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  const bool masked = GetProcessAffinityMask(GetCurrentProcess(),
                                             &process_mask, &system_mask) &&
                      process_mask != 0;
  // Narrowed (start /affinity, a job): the processors it was given.
  if (masked && process_mask != system_mask) return CountOf(process_mask);
  // Otherwise those of every group, which a process's threads span by
  // default from Windows 11 and Server 2022 on.
  const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (all > 0) return static_cast<unsigned>(all);
  return masked ? CountOf(process_mask) : MachineProcessorCount();
}
