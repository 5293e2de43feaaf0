#include "formats/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>

#include <filesystem>
#else
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

std::string DirectoryPart(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.find_last_of('/');
#endif
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// Creates a file that did not exist before, with the permissions of a plain
// create (0666 less the umask). -1 when it exists or cannot be created.
int CreateNewFile(const std::string& path) {
#ifdef _WIN32
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
               _S_IREAD | _S_IWRITE);
#else
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

struct TemporaryFile {
  std::string path;
  std::FILE* stream = nullptr;
};

// A new file beside `path`, named after the process so that two runs never
// share one.
bool CreateTemporaryBeside(const std::string& path, TemporaryFile* temporary) {
  const std::string prefix =
      DirectoryPart(path) + ".tmp-" + std::to_string(ProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + std::to_string(attempt);
    const int descriptor = CreateNewFile(candidate);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
#ifdef _WIN32
    std::FILE* stream = _fdopen(descriptor, "wb");
#else
    std::FILE* stream = fdopen(descriptor, "wb");
#endif
    if (stream == nullptr) {
#ifdef _WIN32
      _close(descriptor);
#else
      close(descriptor);
#endif
      std::remove(candidate.c_str());
      return false;
    }
    temporary->path = candidate;
    temporary->stream = stream;
    return true;
  }
  return false;
}

// Writes the bytes, then makes sure they reached the disk before the file is
// closed; every step's failure counts.
bool WriteAndClose(std::FILE* stream, const std::uint8_t* bytes,
                   std::size_t size) {
  bool written = std::fwrite(bytes, 1, size, stream) == size;
  written = written && std::fflush(stream) == 0;
#ifdef _WIN32
  written = written && _commit(_fileno(stream)) == 0;
#else
  written = written && fsync(fileno(stream)) == 0;
#endif
  const bool closed = std::fclose(stream) == 0;
  return written && closed;
}

bool ReplaceWith(const std::string& temporary, const char* path) {
#ifdef _WIN32
  return MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(temporary.c_str(), path) == 0;
#endif
}

// The file that the output replaces: the path itself or, when it is a
// symbolic link, the file it leads to, so that the link stays as it is and
// its target gets the new contents, as when a file is written through it.
std::string ReplacedFile(const char* path) {
#ifndef _WIN32
  struct stat status;
  if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
    char target[PATH_MAX];
    if (realpath(path, target) != nullptr) return target;
  }
#endif
  return path;
}

// An existing file that may not be written (read-only to this user) is not
// replaced, just as opening it for writing would fail.
bool MayReplace(const std::string& path) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
#else
  return access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0;
#endif
}

// A write beyond the process's file-size limit is to fail with an error,
// like a write to a full disk, rather than end the process by a signal
// with the temporary file left behind.
void FailWritesBeyondTheFileSizeLimit() {
#ifndef _WIN32
  signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace

bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size) {
  const std::string replaced = ReplacedFile(path);
  if (!MayReplace(replaced)) return false;
  FailWritesBeyondTheFileSizeLimit();
  TemporaryFile temporary;
  if (!CreateTemporaryBeside(replaced, &temporary)) return false;
  if (!WriteAndClose(temporary.stream, bytes, size) ||
      !ReplaceWith(temporary.path, replaced.c_str())) {
    std::remove(temporary.path.c_str());
    return false;
  }
  return true;
}

bool NamesSameFile(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
#ifdef _WIN32
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
#else
  struct stat status_a;
  struct stat status_b;
  if (stat(a, &status_a) != 0 || stat(b, &status_b) != 0) return false;
  return status_a.st_dev == status_b.st_dev &&
         status_a.st_ino == status_b.st_ino;
#endif
}
