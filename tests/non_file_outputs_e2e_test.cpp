// An output path, or the end of its links, that holds no regular file: a
// character device or a named pipe is written into as a plain open would
// write it, never replaced, and a pipe without a reader fails at once; a
// block device, a socket or a directory is refused. Each run is compared
// whole: its transcript, its exit status, an empty standard error, every
// entry of the directory afterwards, and what a pipe's reader got.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using transcript::CannotWrite;
using transcript::kPaletteMissing;

// A 1 x 1 white picture: index 254 with the built-in palette, where white
// stands only there.
const std::string kWhitePicture = TgaFile(1, 1, Bgr(255, 255, 255));
const std::string kWhiteLmp = Lmp(1, 1, "\xFE");

const std::string kConverted = transcript::PixdexConverted(
    "wall.tga", 1, 1, kPaletteMissing, "wall.lmp");
const std::string kNotWritten = transcript::PixdexRead("wall.tga", 1, 1) +
                                kPaletteMissing +
                                transcript::Saving("wall.lmp") +
                                CannotWrite("wall.lmp");

// The device numbers of the null device, which takes every write, and of
// the full device, which fails every write with ENOSPC; and a block device
// of a major number kept for local use, which no open can reach.
const dev_t kNullDevice = makedev(1, 3);
const dev_t kFullDevice = makedev(1, 7);
const dev_t kUnusedBlockDevice = makedev(240, 0);

enum class Make { kFifo, kNullDevice, kFullDevice, kBlockDevice, kSocket };

// Makes the thing at `path`, open to everyone; false when it cannot be.
bool MakeAt(Make what, const std::string& path) {
  switch (what) {
    case Make::kFifo:
      return mkfifo(path.c_str(), 0666) == 0 && chmod(path.c_str(), 0666) == 0;
    case Make::kNullDevice:
      return mknod(path.c_str(), S_IFCHR | 0666, kNullDevice) == 0 &&
             chmod(path.c_str(), 0666) == 0;
    case Make::kFullDevice:
      return mknod(path.c_str(), S_IFCHR | 0666, kFullDevice) == 0 &&
             chmod(path.c_str(), 0666) == 0;
    case Make::kBlockDevice:
      return mknod(path.c_str(), S_IFBLK | 0666, kUnusedBlockDevice) == 0 &&
             chmod(path.c_str(), 0666) == 0;
    case Make::kSocket: {
      const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      struct sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      if (listener < 0 || path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const bool bound =
          bind(listener, reinterpret_cast<struct sockaddr*>(&address),
               sizeof address) == 0 &&
          listen(listener, 1) == 0;
      close(listener);
      return bound && chmod(path.c_str(), 0666) == 0;
    }
  }
  return false;
}

// The device numbers of the node at `path`, links followed.
dev_t DeviceAt(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_rdev : 0;
}

struct NodeCase {
  const char* label;
  Make what;
  bool through_link;  // wall.lmp a link to "target", where the thing is
  bool reader;        // a FIFO's reader is there while the program runs
  bool unprivileged;
  std::string transcript;
  int exit_status;
  const char* found;   // what wall.lmp reads as afterwards
  std::string read;    // what the FIFO's reader got
};

void RunNodeCase(const NodeCase& c) {
  SCOPED_TRACE(c.label);
  ScratchDir dir;
  dir.Write("wall.tga", kWhitePicture);
  chmod(dir.PathOf("wall.tga").c_str(), 0644);
  chmod(dir.path().c_str(), 0755);
  const std::string at = c.through_link ? "target" : "wall.lmp";
  ASSERT_TRUE(MakeAt(c.what, dir.PathOf(at))) << std::strerror(errno);
  if (c.through_link) {
    ASSERT_EQ(symlink("target", dir.PathOf("wall.lmp").c_str()), 0);
  }
  const dev_t device_before = DeviceAt(dir.PathOf(at));
  // Opened without waiting for a writer, so that the program's open finds
  // a reader; read once the program has closed its end.
  const int reader =
      c.reader ? open(dir.PathOf(at).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
               : -1;
  ASSERT_EQ(reader >= 0, c.reader);

  RunOptions options;
  options.as_unprivileged_user = c.unprivileged;
  const RunResult run = RunProgram("pixdex", {"wall.tga"}, dir.path(), options);
  ExpectRun(run, c.transcript, c.exit_status);

  std::string read;
  if (reader >= 0) {
    char chunk[256];
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) {
      read.append(chunk, static_cast<std::size_t>(n));
    }
    close(reader);
  }
  EXPECT_EQ(read, c.read);
  DirectoryContents after = {{"wall.tga", kWhitePicture},
                             {"wall.lmp", c.found}};
  if (c.through_link) after["target"] = c.found;
  ExpectDirectoryHolds(dir, after);
  struct stat link_status;
  ASSERT_EQ(lstat(dir.PathOf("wall.lmp").c_str(), &link_status), 0);
  EXPECT_EQ(S_ISLNK(link_status.st_mode), c.through_link);
  EXPECT_EQ(DeviceAt(dir.PathOf(at)), device_before);
}

TEST(NonFileOutputs, FifosAreWrittenIntoAndSocketsRefused) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's files";
  const NodeCase cases[] = {
      {"a FIFO with a reader", Make::kFifo, false, true, false, kConverted, 0,
       "<fifo>", kWhiteLmp},
      {"a link to a FIFO with a reader", Make::kFifo, true, true, false,
       kConverted, 0, "<fifo>", kWhiteLmp},
      {"a FIFO without a reader", Make::kFifo, false, false, false,
       kNotWritten, 1, "<fifo>", ""},
      {"a link to a FIFO without a reader", Make::kFifo, true, false, false,
       kNotWritten, 1, "<fifo>", ""},
      {"a socket", Make::kSocket, false, false, false, kNotWritten, 1,
       "<socket>", ""},
      {"a link to a socket", Make::kSocket, true, false, false, kNotWritten, 1,
       "<socket>", ""},
  };
  for (const NodeCase& c : cases) RunNodeCase(c);
}

// Devices made in the scratch directory, never the system's own.
TEST(NonFileOutputs, CharacterDevicesAreWrittenIntoAndBlockDevicesRefused) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's files";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make devices";
  const NodeCase cases[] = {
      {"a null device", Make::kNullDevice, false, false, false, kConverted, 0,
       "<character device>", ""},
      {"a link to a null device", Make::kNullDevice, true, false, false,
       kConverted, 0, "<character device>", ""},
      {"a null device, as nobody", Make::kNullDevice, false, false, true,
       kConverted, 0, "<character device>", ""},
      {"a FIFO with a reader, as nobody", Make::kFifo, false, true, true,
       kConverted, 0, "<fifo>", kWhiteLmp},
      {"a full device", Make::kFullDevice, false, false, false, kNotWritten, 1,
       "<character device>", ""},
      {"a block device", Make::kBlockDevice, false, false, false, kNotWritten,
       1, "<block device>", ""},
      {"a link to a block device", Make::kBlockDevice, true, false, false,
       kNotWritten, 1, "<block device>", ""},
  };
  for (const NodeCase& c : cases) RunNodeCase(c);
}

// A FIFO or device that may not be written (0644, root's) is refused as a
// plain open would refuse it.
TEST(NonFileOutputs, ThatMayNotBeWrittenAreRefused) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's files";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  for (const Make what : {Make::kFifo, Make::kNullDevice}) {
    SCOPED_TRACE(what == Make::kFifo ? "FIFO" : "null device");
    ScratchDir dir;
    dir.Write("wall.tga", kWhitePicture);
    chmod(dir.PathOf("wall.tga").c_str(), 0644);
    chmod(dir.path().c_str(), 0777);
    ASSERT_TRUE(MakeAt(what, dir.PathOf("wall.lmp")));
    ASSERT_EQ(chmod(dir.PathOf("wall.lmp").c_str(), 0644), 0);
    const int reader =
        what == Make::kFifo
            ? open(dir.PathOf("wall.lmp").c_str(), O_RDONLY | O_NONBLOCK)
            : -1;
    // With no reader the refusal would come from the missing reader.
    if (what == Make::kFifo) {
      ASSERT_GE(reader, 0);
    }
    RunOptions options;
    options.as_unprivileged_user = true;
    const RunResult run =
        RunProgram("pixdex", {"wall.tga"}, dir.path(), options);
    ExpectRun(run, kNotWritten, 1);
    char byte;
    if (reader >= 0) {
      EXPECT_EQ(read(reader, &byte, 1), 0);
      close(reader);
    }
    ExpectDirectoryHolds(dir, {{"wall.tga", kWhitePicture},
                               {"wall.lmp", what == Make::kFifo
                                                ? "<fifo>"
                                                : "<character device>"}});
  }
}

}  // namespace
