// The file-system calls on POSIX systems (Linux, the BSDs, macOS). Unnamed
// temporary files (O_TMPFILE) and directories opened for lookups only
// (O_PATH) are Linux's; elsewhere the callers take the named route.
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace file_system {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMostLinksFollowed = 40;

// The directory part of `path` without its final separator ("." when there
// is none), and the name after it.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the directory `path` (relative to `base`) for reading, so that it
// can be synced, or, where this process may only search it, for lookups
// alone.
int OpenDirectory(int base, const std::string& path) {
  int directory =
      openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (directory < 0 && errno == EACCES) {
    directory = openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
#endif
  return directory < 0 ? kNoFile : directory;
}

// The target of the symbolic link `name` in `directory`.
std::optional<std::string> LinkTarget(int directory, const std::string& name) {
  char target[PATH_MAX];
  const ssize_t length =
      readlinkat(directory, name.c_str(), target, sizeof target);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
    return std::nullopt;
  }
  return std::string(target, static_cast<std::size_t>(length));
}

// The ending signals: those whose default action ends the process and
// that another process sends to end it. The ones that a fault of the
// process itself raises (SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV,
// SIGSYS) are left alone: they mean a defect, not a request to stop.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    sigaddset(&set, signal);
  }
#endif
  return set;
}

// The process's one temporary file that an ending signal removes, and the
// signal actions it replaced, by signal number; written only while the
// ending signals are held, read by the handler.
struct TemporaryToRemove {
  int directory = kNoFile;
  char name[NAME_MAX + 1] = {};
  bool handled[NSIG] = {};
  struct sigaction previous[NSIG] = {};
  sigset_t mask_before_hold;
};
TemporaryToRemove g_temporary_to_remove;

void RemoveTemporaryAndEnd(int signal) {
  unlinkat(g_temporary_to_remove.directory, g_temporary_to_remove.name, 0);
  sigaction(signal, &g_temporary_to_remove.previous[signal], nullptr);
  // Pending until the handler returns, then taken as it would have been.
  raise(signal);
}

// What the name in `directory` holds, links not followed.
Found WhatIsAt(int directory, const std::string& name) {
  struct stat status;
  if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return Found::kNothing;
  }
  if (S_ISREG(status.st_mode)) return Found::kRegularFile;
  if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
    return Found::kStream;
  }
  return Found::kOther;
}

// Links the open file `file` as `name` in `directory`: the file itself
// (AT_EMPTY_PATH), which newer kernels let the process that opened it link,
// else through its name under /proc, which any process may link but which
// costs a lookup of its own.
int LinkOpenFile(int file, int directory, const char* name) {
#ifdef AT_EMPTY_PATH
  const int linked = linkat(file, "", directory, name, AT_EMPTY_PATH);
  if (linked == 0 || errno != ENOENT) return linked;
#endif
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
  return linkat(AT_FDCWD, self, directory, name, AT_SYMLINK_FOLLOW);
}

}  // namespace

int OpenForReading(const char* path) {
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return kNoFile;
  // Reads are to wait for data as usual once the file is open.
  const int flags = fcntl(file, F_GETFL);
  if (flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(file);
    return kNoFile;
  }
  return file;
}

std::optional<std::uint64_t> RegularFileSize(int file) {
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

bool ReadAt(int file, std::uint64_t offset, void* destination,
            std::size_t count) {
  auto* bytes = static_cast<char*>(destination);
  while (count > 0) {
    const ssize_t read = pread(file, bytes, count, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    bytes += read;
    count -= static_cast<std::size_t>(read);
    offset += static_cast<std::uint64_t>(read);
  }
  return true;
}

bool Close(int file) { return close(file) == 0; }

bool SameFile(const char* a, const char* b) {
  struct stat status_a;
  struct stat status_b;
  if (stat(a, &status_a) != 0 || stat(b, &status_b) != 0) return false;
  return status_a.st_dev == status_b.st_dev &&
         status_a.st_ino == status_b.st_ino;
}

int OutputCalls::ProcessId() const { return static_cast<int>(getpid()); }

std::optional<Place> OutputCalls::FindPlace(const std::string& path) const {
  Place place;
  place.name = NameOf(path);
  place.directory = OpenDirectory(AT_FDCWD, DirectoryOf(path));
  if (place.directory == kNoFile) return std::nullopt;
  for (int links = 0;; ++links) {
    struct stat status;
    const bool link = !place.name.empty() &&
                      fstatat(place.directory, place.name.c_str(), &status,
                              AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(status.st_mode);
    // A file that is no link, or nothing yet: the output goes here.
    if (!place.name.empty() && !link) {
      place.found = WhatIsAt(place.directory, place.name);
      return place;
    }
    const std::optional<std::string> target =
        place.name.empty() || links == kMostLinksFollowed
            ? std::nullopt
            : LinkTarget(place.directory, place.name);
    // A relative target is relative to the link's own directory.
    const int next =
        target ? OpenDirectory(place.directory, DirectoryOf(*target)) : kNoFile;
    ClosePlace(place);
    if (next == kNoFile) return std::nullopt;
    place.directory = next;
    place.name = NameOf(*target);
  }
}

void OutputCalls::ClosePlace(const Place& place) const {
  if (place.directory != kNoFile) close(place.directory);
}

bool OutputCalls::MayWrite(const Place& place) const {
  const char* name = place.name.c_str();
  return faccessat(place.directory, name, F_OK, 0) != 0 ||
         faccessat(place.directory, name, W_OK, 0) == 0;
}

int OutputCalls::OpenInPlace(const Place& place) const {
  // Without O_NONBLOCK, opening a named pipe waits for a reader, maybe for
  // ever; with it, the open fails at once (ENXIO) when there is none.
  const int file = openat(place.directory, place.name.c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return kNoFile;
  // Writes are to wait for the reader as usual once the file is open.
  struct stat status;
  const int flags = fcntl(file, F_GETFL);
  if (fstat(file, &status) != 0 ||
      !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) || flags < 0 ||
      fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(file);
    return kNoFile;
  }
  return file;
}

int OutputCalls::OpenUnnamed(const Place& place) const {
#ifdef O_TMPFILE
  const int file =
      openat(place.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file < 0) return kNoFile;
  // Whether the file can be named later, asked without naming it: a link
  // to ".", which always exists, fails with EEXIST once the file itself was
  // found, and with ENOENT when neither /proc nor AT_EMPTY_PATH reaches it.
  if (LinkOpenFile(file, place.directory, ".") != 0 && errno == EEXIST) {
    return file;
  }
  close(file);
  return kNoFile;
#else
  (void)place;
  return kNoFile;
#endif
}

bool OutputCalls::NameUnnamed(int file, const Place& place,
                              const std::string& name,
                              bool* already_exists) const {
  const int linked = LinkOpenFile(file, place.directory, name.c_str());
  *already_exists = linked != 0 && errno == EEXIST;
  return linked == 0;
}

int OutputCalls::CreateNamed(const Place& place, const std::string& name,
                             bool* already_exists) const {
  const int file = openat(place.directory, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *already_exists = file < 0 && errno == EEXIST;
  return file < 0 ? kNoFile : file;
}

bool OutputCalls::WriteAll(int file, const std::uint8_t* bytes,
                           std::size_t size) const {
  while (size > 0) {
    const ssize_t written = write(file, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputCalls::WriteAllAt(int file, std::uint64_t offset,
                             const std::uint8_t* bytes,
                             std::size_t size) const {
  while (size > 0) {
    const ssize_t written =
        pwrite(file, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

bool OutputCalls::TakeIdentityOfReplaced(const Place& place, int file) const {
  struct stat replaced;
  if (fstatat(place.directory, place.name.c_str(), &replaced,
              AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  // What is no regular file is never replaced, even when it took the
  // place of one since the place was found.
  if (!S_ISREG(replaced.st_mode)) return false;
  // Owner and group where this process may set them (root may; others may
  // set a group they belong to), before the permission bits, which a change
  // of owner could clear.
  if (fchown(file, replaced.st_uid, replaced.st_gid) != 0) {
    fchown(file, static_cast<uid_t>(-1), replaced.st_gid);
  }
  return fchmod(file, replaced.st_mode & 0777) == 0;
}

bool OutputCalls::Sync(int file) const { return fsync(file) == 0; }

bool OutputCalls::ReplaceWith(const Place& place,
                              const std::string& name) const {
  return renameat(place.directory, name.c_str(), place.directory,
                  place.name.c_str()) == 0;
}

bool OutputCalls::RemoveNamed(const Place& place,
                              const std::string& name) const {
  return unlinkat(place.directory, name.c_str(), 0) == 0;
}

bool OutputCalls::SyncDirectory(const Place& place) const {
  if (fsync(place.directory) == 0) return true;
  // A file system that cannot sync directories (EINVAL), and a directory
  // this process may only search, opened for lookups alone (EBADF), offer
  // no way to do it; any other error is a failure to reach the disk.
  return errno == EINVAL || errno == EBADF;
}

// The signals are held by the calling thread, the only one the process has
// while a temporary file is being created or renamed: the threads that index
// a picture start once the output is created and end before it is committed.
void HoldEndingSignals() {
  const sigset_t set = EndingSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &g_temporary_to_remove.mask_before_hold);
}

void ReleaseEndingSignals() {
  pthread_sigmask(SIG_SETMASK, &g_temporary_to_remove.mask_before_hold,
                  nullptr);
}

void RemoveOnEndingSignal(const Place& place, const std::string& name) {
  TemporaryToRemove& temporary = g_temporary_to_remove;
  temporary.directory = place.directory;
  std::snprintf(temporary.name, sizeof temporary.name, "%s", name.c_str());
  struct sigaction action = {};
  action.sa_handler = RemoveTemporaryAndEnd;
  action.sa_mask = EndingSignalSet();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&action.sa_mask, signal) != 1) continue;
    struct sigaction& previous = temporary.previous[signal];
    sigaction(signal, nullptr, &previous);
    // A signal that the run was started to ignore stays ignored.
    temporary.handled[signal] = previous.sa_handler != SIG_IGN;
    if (temporary.handled[signal]) sigaction(signal, &action, nullptr);
  }
}

void KeepOnEndingSignal() {
  TemporaryToRemove& temporary = g_temporary_to_remove;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (temporary.handled[signal]) {
      sigaction(signal, &temporary.previous[signal], nullptr);
      temporary.handled[signal] = false;
    }
  }
  temporary.directory = kNoFile;
  temporary.name[0] = '\0';
}

}  // namespace file_system
