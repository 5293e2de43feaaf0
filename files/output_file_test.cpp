#include "files/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/directory_contents.h"
#include "tests/scratch_directory.h"

namespace {

bool Write(const std::string& path, const std::string& bytes) {
  return WriteFileIntoPlace(path.c_str(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            bytes.size());
}

std::string DirectoryPartOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// Removes the file at `path` and every directory above it up to `top`,
// deepest first, so that no longer path is ever formed.
void RemoveNest(const std::string& top, std::string path) {
  unlink(path.c_str());
  for (path = DirectoryPartOf(path); path.size() > top.size();
       path = DirectoryPartOf(path)) {
    rmdir(path.c_str());
  }
}

// A signal whose default action dumps core leaves no core file in a child.
void NoCoreFiles() {
  const struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// True when this process can be sent `signal`: an emulator that keeps the
// highest real-time signals for itself cannot deliver them.
bool CanBeSent(int signal) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old = {};
  sigaction(signal, &ignore, &old);
  const bool sent = raise(signal) == 0;
  sigaction(signal, &old, nullptr);
  return sent;
}

// Runs `child` in a child process, which then exits with status 0; its
// wait status.
int StatusOfChild(const std::function<void()>& child) {
  const pid_t pid = fork();
  if (pid == 0) {
    NoCoreFiles();
    child();
    _exit(0);
  }
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  return status;
}

TEST(WriteFileIntoPlaceTest, WritesTheBytesAndLeavesOnlyTheOutput) {
  ScratchDir dir;
  const std::string bytes("\x00\x01\xFFpixels\n\r\x00", 11);
  ASSERT_TRUE(Write(dir.PathOf("out.lmp"), bytes));
  ExpectDirectoryHolds(dir, {{"out.lmp", bytes}});
}

TEST(WriteFileIntoPlaceTest, WritesContentsGivenPieceByPiece) {
  ScratchDir dir;
  dir.Write("out.lmp", "earlier");
  std::optional<OutputFile> output =
      OutputFile::Create(dir.PathOf("out.lmp").c_str());
  ASSERT_TRUE(output);
  const std::uint8_t header[] = {2, 0, 0, 0, 1, 0, 0, 0};
  const std::uint8_t pixels[] = {0xFE, 0x07};
  const bool written = output->Write(header, sizeof header) &&
                       output->Write(pixels, 0) &&
                       output->Write(pixels, sizeof pixels) && output->Commit();
  ASSERT_TRUE(written);
  ExpectDirectoryHolds(
      dir, {{"out.lmp", std::string("\x02\0\0\0\x01\0\0\0\xFE\x07", 10)}});
}

TEST(WriteFileIntoPlaceTest, WritesPiecesAtTheirOffsetsFromSeveralThreads) {
  // Four threads, each writing every fourth piece of 1000 bytes, the last
  // pieces first; piece n holds the byte n.
  ScratchDir dir;
  dir.Write("out.lmp", "earlier");
  std::optional<OutputFile> output =
      OutputFile::Create(dir.PathOf("out.lmp").c_str());
  ASSERT_TRUE(output);
  ASSERT_TRUE(output->TakesWritesAtOffsets());
  constexpr int kPieces = 40;
  constexpr std::size_t kPiece = 1000;
  std::string expected;
  for (int n = 0; n < kPieces; ++n) {
    expected += std::string(kPiece, static_cast<char>(n));
  }
  std::vector<std::thread> threads;
  std::atomic<bool> all_written{true};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int n = kPieces - 1 - t; n >= 0; n -= 4) {
        const std::string piece(kPiece, static_cast<char>(n));
        if (!output->WriteAt(
                kPiece * n, reinterpret_cast<const std::uint8_t*>(piece.data()),
                kPiece)) {
          all_written = false;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(all_written);
  ASSERT_TRUE(output->Commit());
  ExpectDirectoryHolds(dir, {{"out.lmp", expected}});
}

TEST(WriteFileIntoPlaceTest, ContentsThatFailPartWayAreNotSaved) {
  // Given up after a first piece, explicitly or by going out of scope.
  for (const bool discarded : {true, false}) {
    SCOPED_TRACE(discarded ? "discarded" : "dropped");
    ScratchDir dir;
    dir.Write("out.lmp", "earlier");
    {
      std::optional<OutputFile> output =
          OutputFile::Create(dir.PathOf("out.lmp").c_str());
      ASSERT_TRUE(output);
      const std::uint8_t half[4096] = {};
      ASSERT_TRUE(output->Write(half, sizeof half));
      if (discarded) {
        output->Discard();
        EXPECT_FALSE(output->Commit());
      }
    }
    ExpectDirectoryHolds(dir, {{"out.lmp", "earlier"}});
  }
}

TEST(WriteFileIntoPlaceTest, ReplacesAnEarlierFile) {
  ScratchDir dir;
  dir.Write("out.lmp", "an earlier, longer file");
  ASSERT_TRUE(Write(dir.PathOf("out.lmp"), "new"));
  ExpectDirectoryHolds(dir, {{"out.lmp", "new"}});
}

TEST(WriteFileIntoPlaceTest, WritesThroughASymbolicLink) {
  // The link stays a link; the file it leads to, in another directory, gets
  // the new bytes, and the temporary file is made and renamed there.
  ScratchDir dir;
  dir.MakeDirectory("shared");
  dir.Write("shared/palette.lmp", "an earlier palette");
  ASSERT_EQ(symlink("shared/palette.lmp", dir.PathOf("palette.lmp").c_str()),
            0);
  ASSERT_TRUE(Write(dir.PathOf("palette.lmp"), "new"));
  struct stat status;
  ASSERT_EQ(lstat(dir.PathOf("palette.lmp").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  ExpectDirectoryHolds(dir,
                       {{"palette.lmp", "new"}, {"shared/palette.lmp", "new"}});
}

TEST(WriteFileIntoPlaceTest, WritesThroughADanglingLinkAndRefusesALoop) {
  ScratchDir dir;
  ASSERT_EQ(symlink("new.lmp", dir.PathOf("out.lmp").c_str()), 0);
  ASSERT_TRUE(Write(dir.PathOf("out.lmp"), "new"));
  ExpectDirectoryHolds(dir, {{"new.lmp", "new"}, {"out.lmp", "new"}});
  char target[16] = {};
  ASSERT_EQ(readlink(dir.PathOf("out.lmp").c_str(), target, sizeof target - 1),
            7);
  EXPECT_EQ(std::string(target), "new.lmp");

  ASSERT_EQ(symlink("b", dir.PathOf("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.PathOf("b").c_str()), 0);
  EXPECT_FALSE(Write(dir.PathOf("a"), "new"));
  ExpectDirectoryHolds(dir, {{"a", "<missing>"},
                             {"b", "<missing>"},
                             {"new.lmp", "new"},
                             {"out.lmp", "new"}});
}

TEST(WriteFileIntoPlaceTest, GivesThePermissionsOfAPlainCreate) {
  const mode_t masks[] = {022, 077, 0};
  for (const mode_t mask : masks) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    ScratchDir dir;
    const mode_t previous = umask(mask);
    const bool written = Write(dir.PathOf("out.lmp"), "bytes");
    umask(previous);
    ASSERT_TRUE(written);
    struct stat status;
    ASSERT_EQ(stat(dir.PathOf("out.lmp").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
}

TEST(WriteFileIntoPlaceTest, FailsWhenTheDirectoryIsMissing) {
  ScratchDir dir;
  EXPECT_FALSE(Write(dir.PathOf("missing/out.lmp"), "bytes"));
  ExpectDirectoryHolds(dir, {});
}

TEST(WriteFileIntoPlaceTest, FailsWhenThePathIsADirectory) {
  ScratchDir dir;
  dir.MakeDirectory("out.lmp/inside");
  EXPECT_FALSE(Write(dir.PathOf("out.lmp"), "bytes"));
  ExpectDirectoryHolds(dir, {{"out.lmp/inside/", ""}});
}

// A file-size limit makes every write that would grow a file beyond it
// fail, as on a full disk; SIGXFSZ is ignored so that the write returns an
// error instead of ending the process. With a limit of 0 the disk is full
// from the start; with 4 KiB it fills up midway: the first write stores
// part of the bytes, the next one fails.
TEST(WriteFileIntoPlaceTest, LeavesTheEarlierFileWhenTheDiskIsFull) {
  struct Case {
    const char* what;
    rlim_t room;
    std::string bytes;
  };
  const Case cases[] = {
      {"full from the start", 0, "new bytes"},
      {"filling up midway", 4096, std::string(65536, 'x')},
  };
  // Appended, or written at offsets: the last piece first, then the rest.
  for (const Case& c : cases) {
    for (const bool at_offsets : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.what << (at_offsets ? ", at offsets" : ", appended"));
      ScratchDir dir;
      dir.Write("out.lmp", "earlier");

      struct rlimit previous_limit;
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
      struct rlimit room = previous_limit;
      room.rlim_cur = c.room;
      void (*previous_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &room), 0);
      bool written = false;
      if (at_offsets) {
        std::optional<OutputFile> output =
            OutputFile::Create(dir.PathOf("out.lmp").c_str());
        const auto* bytes =
            reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        const std::size_t half = c.bytes.size() / 2;
        written = output &&
                  output->WriteAt(half, bytes + half, c.bytes.size() - half);
        written = output && output->WriteAt(0, bytes, half) && written;
        written = output && output->Commit() && written;
      } else {
        written = Write(dir.PathOf("out.lmp"), c.bytes);
      }
      setrlimit(RLIMIT_FSIZE, &previous_limit);
      std::signal(SIGXFSZ, previous_handler);

      EXPECT_FALSE(written);
      ExpectDirectoryHolds(dir, {{"out.lmp", "earlier"}});
    }
  }
}

TEST(WriteFileIntoPlaceTest, ReplacedFileKeepsItsPermissionsAndOwner) {
  const mode_t modes[] = {0600, 0640, 0604, 0755, 0444};
  for (const mode_t mode : modes) {
    SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << mode);
    ScratchDir dir;
    dir.Write("out.lmp", "earlier");
    ASSERT_EQ(chmod(dir.PathOf("out.lmp").c_str(), mode), 0);
    // Root may give the file away; others keep their own.
    const uid_t owner = geteuid() == 0 ? kNobody : geteuid();
    const gid_t group = geteuid() == 0 ? kNobody : getegid();
    ASSERT_EQ(chown(dir.PathOf("out.lmp").c_str(), owner, group), 0);
    if (geteuid() != 0 && (mode & 0200) == 0) continue;  // may not write it
    ASSERT_TRUE(Write(dir.PathOf("out.lmp"), "new"));
    struct stat status;
    ASSERT_EQ(stat(dir.PathOf("out.lmp").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
  }
}

// An output directly under the root directory, and through a link whose
// target is there: in a child whose root is the scratch directory, working
// in its subdirectory "sub", so that nothing outside is written.
TEST(WriteFileIntoPlaceTest, WritesAnOutputDirectlyUnderTheRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change the root";
  ScratchDir dir;
  dir.MakeDirectory("sub");
  ASSERT_EQ(symlink("/target.lmp", dir.PathOf("sub/link.lmp").c_str()), 0);
  const int status = StatusOfChild([&] {
    if (chroot(dir.path().c_str()) != 0 || chdir("/sub") != 0) _exit(1);
    if (!Write("/out.lmp", "under the root")) _exit(2);
    if (!Write("link.lmp", "through the link")) _exit(3);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status;
  // Seen from outside the child's root, the link leads to the host's
  // /target.lmp, which is not there.
  ExpectDirectoryHolds(dir, {{"out.lmp", "under the root"},
                             {"sub/link.lmp", "<missing>"},
                             {"target.lmp", "through the link"}});
}

// A directory nest whose deepest file path is exactly the longest that open
// takes (PATH_MAX bytes with the final NUL): an output there is written and
// replaced, though a temporary file's name beside it would make a longer
// path.
TEST(WriteFileIntoPlaceTest, WritesAnOutputPathAtTheLengthLimit) {
  ScratchDir dir;
  std::string path = dir.path();
  const std::string name = "/out.lmp";
  while (path.size() + name.size() < PATH_MAX - 1) {
    // Room for one more directory name after its "/"; a name of 200 at
    // most, and never one that leaves room for only a "/" and no name.
    const std::size_t room = PATH_MAX - 1 - name.size() - path.size() - 1;
    const std::size_t length = room <= 200 ? room : room == 201 ? 199 : 200;
    path += "/" + std::string(length, 'd');
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
  }
  path += name;
  ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
  ASSERT_TRUE(Write(path, "first"));
  ASSERT_TRUE(Write(path, "second"));
  // Read back by the same path: ScratchDir joins dir.path(), "/" and the
  // path within it, which makes no longer path than the limit.
  const std::string name_in_dir = path.substr(dir.path().size() + 1);
  ExpectDirectoryHolds(dir, {{name_in_dir, "second"}});
  RemoveNest(dir.path(), path);
}

// ---------------------------------------------------------------------------
// The order of the calls, and each one failing, through calls that record
// what they are asked and pass it on to the platform's own.

std::vector<std::string> g_calls;
// The call whose name is here fails instead of being made.
std::string g_failing_call;
// The signal that the call named here raises in the middle of it.
std::string g_signalling_call;
int g_signal = 0;
// Run while the output's bytes are written, after its place was found.
std::function<void()> g_during_write;

bool Made(const std::string& call) {
  g_calls.push_back(call);
  if (call == g_signalling_call) raise(g_signal);
  return call != g_failing_call;
}

// Every call recorded; the process seen as number 7, so that the temporary
// names are ".tmp-7-<n>"; `unnamed` false takes the named route, as where
// the file system has no unnamed files.
class RecordedCalls : public file_system::OutputCalls {
 public:
  explicit RecordedCalls(bool unnamed) : unnamed_(unnamed) { g_calls.clear(); }

  std::optional<file_system::Place> FindPlace(
      const std::string& path) const override {
    Made("find place");
    return OutputCalls::FindPlace(path);
  }
  void ClosePlace(const file_system::Place& place) const override {
    Made("close place");
    OutputCalls::ClosePlace(place);
  }
  bool MayWrite(const file_system::Place& place) const override {
    return Made("may write") && OutputCalls::MayWrite(place);
  }
  int OpenInPlace(const file_system::Place& place) const override {
    return Made("open in place") ? OutputCalls::OpenInPlace(place)
                                 : file_system::kNoFile;
  }
  int OpenUnnamed(const file_system::Place& place) const override {
    return Made("open unnamed") && unnamed_ ? OutputCalls::OpenUnnamed(place)
                                            : file_system::kNoFile;
  }
  bool NameUnnamed(int file, const file_system::Place& place,
                   const std::string& name, bool* exists) const override {
    *exists = false;
    return Made("name " + name) &&
           OutputCalls::NameUnnamed(file, place, name, exists);
  }
  int CreateNamed(const file_system::Place& place, const std::string& name,
                  bool* exists) const override {
    *exists = false;
    return Made("create " + name) ? OutputCalls::CreateNamed(place, name, exists)
                                  : file_system::kNoFile;
  }
  bool WriteAll(int file, const std::uint8_t* bytes,
                std::size_t size) const override {
    if (g_during_write) g_during_write();
    return Made("write") && OutputCalls::WriteAll(file, bytes, size);
  }
  bool TakeIdentityOfReplaced(const file_system::Place& place,
                              int file) const override {
    return Made("take identity") &&
           OutputCalls::TakeIdentityOfReplaced(place, file);
  }
  bool Sync(int file) const override {
    return Made("sync") && OutputCalls::Sync(file);
  }
  bool Close(int file) const override {
    const bool closed = OutputCalls::Close(file);
    return Made("close") && closed;
  }
  bool ReplaceWith(const file_system::Place& place,
                   const std::string& name) const override {
    return Made("replace with " + name) && OutputCalls::ReplaceWith(place, name);
  }
  bool RemoveNamed(const file_system::Place& place,
                   const std::string& name) const override {
    return Made("remove " + name) && OutputCalls::RemoveNamed(place, name);
  }
  bool SyncDirectory(const file_system::Place& place) const override {
    return Made("sync directory") && OutputCalls::SyncDirectory(place);
  }
  int ProcessId() const override { return 7; }

 private:
  bool unnamed_;
};

bool WriteRecorded(const std::string& path, const std::string& bytes,
                   bool unnamed) {
  return WriteFileIntoPlace(path.c_str(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            bytes.size(), RecordedCalls(unnamed));
}

struct OrderCase {
  const char* label;
  bool unnamed;
  bool earlier_output;
  std::vector<std::string> calls;
};

TEST(WriteFileIntoPlaceOrderTest,
     NamesTheFileOnlyWhenCompleteThenSyncsTheDirectory) {
  const OrderCase cases[] = {
      {"unnamed, a new output",
       true,
       false,
       {"find place", "may write", "open unnamed", "write", "take identity",
        "sync", "name out.lmp", "close", "sync directory", "close place"}},
      // A link never replaces: the complete file gets a name of its own,
      // is closed, and the name is renamed over the output.
      {"unnamed, replacing",
       true,
       true,
       {"find place", "may write", "open unnamed", "write", "take identity",
        "sync", "name .tmp-7-0", "close",
        "replace with .tmp-7-0", "sync directory", "close place"}},
      {"named",
       false,
       true,
       {"find place", "may write", "open unnamed", "create .tmp-7-0", "write",
        "take identity", "sync", "close", "replace with .tmp-7-0",
        "sync directory", "close place"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    if (c.earlier_output) dir.Write("out.lmp", "earlier");
    g_failing_call.clear();
    ASSERT_TRUE(WriteRecorded(dir.PathOf("out.lmp"), "new", c.unnamed));
    EXPECT_EQ(g_calls, c.calls);
    ExpectDirectoryHolds(dir, {{"out.lmp", "new"}});
  }
}

// What is at the output's name may change while the bytes are written: a
// file that appears there is replaced, and one that goes is made again.
TEST(WriteFileIntoPlaceOrderTest, TheOutputMayComeOrGoMeanwhile) {
  for (const bool earlier_output : {false, true}) {
    SCOPED_TRACE(earlier_output ? "removed meanwhile" : "made meanwhile");
    ScratchDir dir;
    if (earlier_output) dir.Write("out.lmp", "earlier");
    g_failing_call.clear();
    g_during_write = [&] {
      if (earlier_output) {
        ASSERT_EQ(std::remove(dir.PathOf("out.lmp").c_str()), 0);
      } else {
        dir.Write("out.lmp", "meanwhile");
      }
    };
    EXPECT_TRUE(WriteRecorded(dir.PathOf("out.lmp"), "new", true));
    g_during_write = nullptr;
    ExpectDirectoryHolds(dir, {{"out.lmp", "new"}});
  }
}

struct FailureCase {
  const char* failing_call;
  bool unnamed;
  const char* expected_output;  // what out.lmp holds afterwards
};

// Any step that fails before the rename leaves the earlier file; a directory
// that cannot be synced after it is reported too, though the new bytes are
// in place by then: the rename may not survive a power loss.
TEST(WriteFileIntoPlaceOrderTest, EveryFailingStepIsReported) {
  const FailureCase cases[] = {
      {"may write", true, "earlier"},
      {"write", true, "earlier"},
      {"take identity", true, "earlier"},
      {"sync", true, "earlier"},
      {"name .tmp-7-0", true, "earlier"},
      {"replace with .tmp-7-0", true, "earlier"},
      {"sync directory", true, "new"},
      {"create .tmp-7-0", false, "earlier"},
      {"write", false, "earlier"},
      {"take identity", false, "earlier"},
      {"sync", false, "earlier"},
      {"close", false, "earlier"},
      {"replace with .tmp-7-0", false, "earlier"},
      {"sync directory", false, "new"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.failing_call << (c.unnamed ? ", unnamed" : ", named"));
    ScratchDir dir;
    dir.Write("out.lmp", "earlier");
    g_failing_call = c.failing_call;
    EXPECT_FALSE(WriteRecorded(dir.PathOf("out.lmp"), "new", c.unnamed));
    ExpectDirectoryHolds(dir, {{"out.lmp", c.expected_output}});
    EXPECT_EQ(g_calls.back(), "close place");
  }
  g_failing_call.clear();
}

// Every temporary name that a run may try is taken already: nothing is
// replaced and the files of those names are left alone; with one name left,
// the run takes it.
TEST(WriteFileIntoPlaceOrderTest, TemporaryNamesAllTakenIsAFailure) {
  for (const bool unnamed : {true, false}) {
    for (const int taken : {100, 99}) {
      SCOPED_TRACE(testing::Message() << taken << " names taken"
                                      << (unnamed ? ", unnamed" : ", named"));
      ScratchDir dir;
      dir.Write("out.lmp", "earlier");
      DirectoryContents expected = {
          {"out.lmp", taken < 100 ? "new" : "earlier"}};
      for (int i = 0; i < taken; ++i) {
        dir.Write(".tmp-7-" + std::to_string(i), "someone else's");
        expected[".tmp-7-" + std::to_string(i)] = "someone else's";
      }
      g_failing_call.clear();
      EXPECT_EQ(WriteRecorded(dir.PathOf("out.lmp"), "new", unnamed),
                taken < 100);
      ExpectDirectoryHolds(dir, expected);
    }
  }
}

// A close that fails is a failure that leaves every file as it was, on the
// unnamed route too, where the file is closed only once it has a name: the
// output's own, which it then loses again, or a temporary one, before it
// replaces the earlier file.
TEST(WriteFileIntoPlaceOrderTest, AFailedCloseLeavesEveryFileAsItWas) {
  for (const bool unnamed : {true, false}) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(testing::Message() << (unnamed ? "unnamed" : "named")
                                      << (earlier ? ", replacing" : ", new"));
      ScratchDir dir;
      if (earlier) dir.Write("out.lmp", "earlier");
      g_failing_call = "close";
      EXPECT_FALSE(WriteRecorded(dir.PathOf("out.lmp"), "new", unnamed));
      g_failing_call.clear();
      ExpectDirectoryHolds(dir, earlier
                                    ? DirectoryContents{{"out.lmp", "earlier"}}
                                    : DirectoryContents{});
    }
  }
}

struct SignalCase {
  int signal;
  bool unnamed;
  const char* signalling_call;
  const char* expected_output;
};

// In a child process, a signal that ends the run arrives in the middle of a
// call. While a named temporary file exists, it is removed before the run
// ends by that signal; between the link and the rename the signal waits for
// the rename, so the new output is whole.
TEST(WriteFileIntoPlaceSignalTest, EndingSignalsLeaveNoTemporaryFile) {
  const SignalCase cases[] = {
      {SIGHUP, false, "sync", "earlier"},
      {SIGINT, false, "write", "earlier"},
      {SIGQUIT, false, "close", "earlier"},
      {SIGTERM, false, "sync", "earlier"},
      {SIGTERM, false, "replace with .tmp-7-0", "new"},
      {SIGINT, true, "replace with .tmp-7-0", "new"},
      {SIGTERM, true, "sync", "earlier"},
      // Every other signal that ends a process when another process sends
      // it: the user signals, the timers, the limits, input ready, a broken
      // pipe and the real-time signals.
      {SIGUSR1, false, "write", "earlier"},
      {SIGUSR2, false, "sync", "earlier"},
      {SIGALRM, false, "close", "earlier"},
      {SIGVTALRM, false, "write", "earlier"},
      {SIGPROF, false, "write", "earlier"},
      {SIGXCPU, false, "take identity", "earlier"},
      {SIGXFSZ, false, "write", "earlier"},
      {SIGPIPE, false, "write", "earlier"},
      {SIGPOLL, false, "write", "earlier"},
      {SIGRTMIN, false, "write", "earlier"},
      {SIGRTMAX, false, "sync", "earlier"},
      {SIGUSR1, false, "replace with .tmp-7-0", "new"},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "signal " << c.signal << " in " << c.signalling_call
                 << (c.unnamed ? ", unnamed" : ", named"));
    if (!CanBeSent(c.signal)) continue;
    ScratchDir dir;
    dir.Write("out.lmp", "earlier");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      NoCoreFiles();
      signal(c.signal, SIG_DFL);
      g_signalling_call = c.signalling_call;
      g_signal = c.signal;
      WriteRecorded(dir.PathOf("out.lmp"), "new", c.unnamed);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "status " << status;
    ExpectDirectoryHolds(dir, {{"out.lmp", c.expected_output}});
  }
}

// A signal that the run was started to ignore, as under nohup, stays
// ignored while a named temporary file exists: the run goes on and saves.
TEST(WriteFileIntoPlaceSignalTest, IgnoredSignalsStayIgnored) {
  for (const int ignored : {SIGHUP, SIGINT, SIGTERM, SIGUSR1}) {
    SCOPED_TRACE(testing::Message() << "signal " << ignored);
    ScratchDir dir;
    dir.Write("out.lmp", "earlier");
    const int status = StatusOfChild([&] {
      signal(ignored, SIG_IGN);
      g_signalling_call = "write";
      g_signal = ignored;
      if (!WriteRecorded(dir.PathOf("out.lmp"), "new", false)) _exit(1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status;
    ExpectDirectoryHolds(dir, {{"out.lmp", "new"}});
  }
}

// With SIGHUP ignored, a SIGTERM in the middle of the write removes the
// named temporary file and ends the run by SIGTERM's own default action.
TEST(WriteFileIntoPlaceSignalTest, AnEndingSignalEndsTheRunByItsOwnAction) {
  ScratchDir dir;
  dir.Write("out.lmp", "earlier");
  const int status = StatusOfChild([&] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    g_signalling_call = "write";
    g_signal = SIGTERM;
    WriteRecorded(dir.PathOf("out.lmp"), "new", false);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
      << "status " << status;
  ExpectDirectoryHolds(dir, {{"out.lmp", "earlier"}});
}

// Once the output is saved each signal has the action the run started
// with again, its own: SIGHUP ignored, SIGUSR1 caught by a handler of the
// run's, SIGTERM at its default, which ends the run.
TEST(WriteFileIntoPlaceSignalTest, EachSignalGetsItsOwnActionBack) {
  static volatile sig_atomic_t caught = 0;
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    ScratchDir dir;
    dir.Write("out.lmp", "earlier");
    const int status = StatusOfChild([&] {
      signal(SIGHUP, SIG_IGN);
      signal(SIGUSR1, [](int) { caught = 1; });
      signal(SIGTERM, SIG_DFL);
      g_signalling_call.clear();
      if (!WriteRecorded(dir.PathOf("out.lmp"), "new", unnamed)) _exit(1);
      raise(SIGHUP);
      raise(SIGUSR1);
      if (caught != 1) _exit(2);
      raise(SIGTERM);
      _exit(3);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status;
    ExpectDirectoryHolds(dir, {{"out.lmp", "new"}});
  }
}

}  // namespace
