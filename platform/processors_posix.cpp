// Processors on POSIX systems other than Linux: those of the machine.
#include "platform/processors.h"

unsigned UsableProcessorCount() { return MachineProcessorCount(); }
