// Program start on POSIX systems.
#include "platform/program_start.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The transcript's buffer: a run's lines fit in it many times over, and a
// run that printed more would only write the buffer out as it filled. (The
// GNU C library picks a size of its own.)
constexpr std::size_t kTranscriptBufferSize = 16 * 1024;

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
  // A write to a pipe without a reader fails with EPIPE, and one beyond the
  // file-size limit with EFBIG, like a write to a full disk, instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // The transcript is written in one piece when the run ends, on a
  // terminal too, instead of line by line: a line written on its own costs
  // more than the rest of a run on a small picture, and the transcripts of
  // runs side by side then follow one another instead of mixing.
  std::setvbuf(stdout, nullptr, _IOFBF, kTranscriptBufferSize);
  return run(argc, argv);
}
