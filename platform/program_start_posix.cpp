// Program start on POSIX systems.
#include "platform/program_start.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Opens the null device on every standard descriptor that is closed. The
// lowest free descriptor is the one that open returns, so the descriptors
// are taken in order.
void OpenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int null_device = open("/dev/null", O_RDWR);
    if (null_device >= 0 && null_device != descriptor) {
      dup2(null_device, descriptor);
      close(null_device);
    }
  }
}

}  // namespace

int RunWithCommandLine(int argc, char** argv, int (*run)(int, char**)) {
  OpenClosedStandardDescriptors();
  // A write to a pipe without a reader fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  return run(argc, argv);
}
