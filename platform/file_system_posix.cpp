// The file-system calls on POSIX systems (Linux, the BSDs, macOS).
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace file_system {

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

int CreateNew(const std::string& path, bool* already_exists) {
  const int file =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *already_exists = file < 0 && errno == EEXIST;
  return file < 0 ? kNoFile : file;
}

bool WriteAll(int file, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(file, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool Sync(int file) { return fsync(file) == 0; }

bool Close(int file) { return close(file) == 0; }

bool Remove(const std::string& path) { return unlink(path.c_str()) == 0; }

bool Replace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string ResolveLink(const char* path) {
  struct stat status;
  if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
    char target[PATH_MAX];
    if (realpath(path, target) != nullptr) return target;
  }
  return path;
}

bool MayWrite(const std::string& path) {
  return access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0;
}

bool SameFile(const char* a, const char* b) {
  struct stat status_a;
  struct stat status_b;
  if (stat(a, &status_a) != 0 || stat(b, &status_b) != 0) return false;
  return status_a.st_dev == status_b.st_dev &&
         status_a.st_ino == status_b.st_ino;
}

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int ProcessId() { return static_cast<int>(getpid()); }

void FailWritesBeyondTheFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace file_system
