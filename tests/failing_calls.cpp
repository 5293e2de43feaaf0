// A library that the tests preload into a program (LD_PRELOAD) to make calls
// below it fail as a failing machine would, each chosen by an environment
// variable:
//
//   SUITE_FAIL_READS_FROM=N        every pread at offset N or beyond fails
//                                  with EIO, as on a disk with bad sectors
//   SUITE_FAIL_LARGE_ALLOCATIONS=K the K-th allocation of kLarge bytes or
//                                  more (malloc, aligned_alloc) fails; "K+"
//                                  fails that one and every later one
//   SUITE_FAIL_THREADS=K           the K-th pthread_create fails with EAGAIN;
//                                  "K+" that one and every later one
//   SUITE_INTERRUPT_CALLS=1        every other pread, write and pwrite of a
//                                  regular file, starting with the first, is
//                                  interrupted (EINTR) before it moves a byte
//   SUITE_SHORTEN_CALLS=N          each pread, write and pwrite of a regular
//                                  file moves at most N bytes
//   SUITE_FAIL_DIRECTORY_SYNCS=1   the sync of a directory fails with EIO
//   SUITE_COUNT_CALLS=PATH         at exit, PATH is written with the number
//                                  of large allocations and of thread starts
//                                  asked for: "allocations A threads T\n"
//
// Large allocations, of 4 KiB or more, are the pictures' buffers, the
// search's tables and rooms, and the standard streams' buffers; smaller
// ones (names, the runtime's own) are left alone. The
// programs link the C++ runtime statically, so operator new is reached
// through malloc and aligned_alloc, which the C library lets a preloaded
// library replace.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kLarge = std::size_t{4} << 10;

// Which calls of a kind fail: none when `first` is 0.
struct Failing {
  long first = 0;
  bool and_later = false;

  bool Fails(long call) const {
    return first != 0 && (call == first || (and_later && call > first));
  }
};

Failing FailingFrom(const char* name) {
  Failing failing;
  const char* value = std::getenv(name);
  if (value == nullptr) return failing;
  char* end = nullptr;
  failing.first = std::strtol(value, &end, 10);
  failing.and_later = end != nullptr && *end == '+';
  return failing;
}

long long ReadsFailFrom() {
  const char* value = std::getenv("SUITE_FAIL_READS_FROM");
  return value == nullptr ? -1 : std::atoll(value);
}

// A number setting; 0 when it is not set.
long Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? 0 : std::atol(value);
}

bool IsA(int file, mode_t type) {
  struct stat status;
  return fstat(file, &status) == 0 && (status.st_mode & S_IFMT) == type;
}

std::atomic<long> transfers{0};

// Whether a transfer of a regular file is interrupted instead, and how many
// bytes it may move.
bool Interrupted(int file) {
  static const bool interrupting = Setting("SUITE_INTERRUPT_CALLS") != 0;
  if (!interrupting || !IsA(file, S_IFREG) || transfers++ % 2 != 0) {
    return false;
  }
  errno = EINTR;
  return true;
}

std::size_t Shortened(int file, std::size_t count) {
  static const long most = Setting("SUITE_SHORTEN_CALLS");
  return most > 0 && count > static_cast<std::size_t>(most) &&
                 IsA(file, S_IFREG)
             ? static_cast<std::size_t>(most)
             : count;
}

std::atomic<long> large_allocations{0};
std::atomic<long> thread_starts{0};

// The C library's own function of that name, found on the first call. No
// function-local static with a guard holds it: dlsym may allocate, and the
// guard would see that allocation as a recursive initialisation.
template <typename Function>
Function Next(std::atomic<Function>& found, const char* name) {
  Function function = found.load(std::memory_order_relaxed);
  if (function == nullptr) {
    function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    found.store(function, std::memory_order_relaxed);
  }
  return function;
}

using Malloc = void* (*)(std::size_t);
using AlignedAlloc = void* (*)(std::size_t, std::size_t);
using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*,
                              void* (*)(void*), void*);
using Pread = ssize_t (*)(int, void*, std::size_t, off_t);
using Write = ssize_t (*)(int, const void*, std::size_t);
using Pwrite = ssize_t (*)(int, const void*, std::size_t, off_t);
using Fsync = int (*)(int);
std::atomic<Malloc> next_malloc{nullptr};
std::atomic<AlignedAlloc> next_aligned_alloc{nullptr};
std::atomic<PthreadCreate> next_pthread_create{nullptr};
std::atomic<Pread> next_pread{nullptr};
std::atomic<Write> next_write{nullptr};
std::atomic<Pwrite> next_pwrite{nullptr};
std::atomic<Fsync> next_fsync{nullptr};

// The counts, written when the program exits.
struct CountsAtExit {
  ~CountsAtExit() {
    const char* path = std::getenv("SUITE_COUNT_CALLS");
    if (path == nullptr) return;
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "allocations %ld threads %ld\n",
                      large_allocations.load(), thread_starts.load());
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return;
    if (Next(next_write, "write")(file, line,
                                  static_cast<std::size_t>(length)) != length) {
      std::fprintf(stderr, "failing_calls: cannot write %s\n", path);
    }
    close(file);
  }
} counts_at_exit;

// False when this allocation is to fail.
bool AllocationGoesAhead(std::size_t size) {
  if (size < kLarge) return true;
  static const Failing failing = FailingFrom("SUITE_FAIL_LARGE_ALLOCATIONS");
  return !failing.Fails(++large_allocations);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  if (!AllocationGoesAhead(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return Next(next_malloc, "malloc")(size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  if (!AllocationGoesAhead(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return Next(next_aligned_alloc, "aligned_alloc")(alignment, size);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                   void* (*start)(void*), void* argument) noexcept {
  static const Failing failing = FailingFrom("SUITE_FAIL_THREADS");
  if (failing.Fails(++thread_starts)) return EAGAIN;
  return Next(next_pthread_create, "pthread_create")(thread, attributes, start,
                                                     argument);
}

ssize_t pread(int file, void* destination, std::size_t count, off_t offset) {
  static const long long fail_from = ReadsFailFrom();
  if (fail_from >= 0 && offset >= fail_from) {
    errno = EIO;
    return -1;
  }
  if (Interrupted(file)) return -1;
  return Next(next_pread, "pread")(file, destination, Shortened(file, count),
                                   offset);
}

ssize_t pread64(int file, void* destination, std::size_t count, off_t offset) {
  return pread(file, destination, count, offset);
}

ssize_t write(int file, const void* bytes, std::size_t count) {
  if (Interrupted(file)) return -1;
  return Next(next_write, "write")(file, bytes, Shortened(file, count));
}

ssize_t pwrite(int file, const void* bytes, std::size_t count, off_t offset) {
  if (Interrupted(file)) return -1;
  return Next(next_pwrite, "pwrite")(file, bytes, Shortened(file, count),
                                     offset);
}

ssize_t pwrite64(int file, const void* bytes, std::size_t count,
                 off_t offset) {
  return pwrite(file, bytes, count, offset);
}

int fsync(int file) {
  static const bool failing = Setting("SUITE_FAIL_DIRECTORY_SYNCS") != 0;
  if (failing && IsA(file, S_IFDIR)) {
    errno = EIO;
    return -1;
  }
  return Next(next_fsync, "fsync")(file);
}

}  // extern "C"
