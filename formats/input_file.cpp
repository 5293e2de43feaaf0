#include "formats/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Opens `path` in binary mode for reading. The open itself never waits: a
// named pipe without a writer would otherwise block it, before the check
// for a regular file could refuse the pipe.
std::FILE* OpenForReading(const char* path) {
#ifdef _WIN32
  return std::fopen(path, "rb");
#else
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return nullptr;
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) close(descriptor);
  return file;
#endif
}

// The size of an open regular file; nothing for anything else.
std::optional<std::uint64_t> RegularFileSize(std::FILE* file) {
#ifdef _WIN32
  struct _stat64 status;
  if (_fstat64(_fileno(file), &status) != 0) return std::nullopt;
  if ((status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
#else
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode)) return std::nullopt;
#endif
  if (status.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

std::optional<InputFile> InputFile::Open(const char* path) {
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> size = RegularFileSize(file);
  if (!size) {
    std::fclose(file);
    return std::nullopt;
  }
  return InputFile(file, *size);
}

bool InputFile::ReadAt(std::uint64_t offset, void* destination,
                       std::uint64_t count) {
  // A seek past the end succeeds, and a read of nothing there would too.
  if (!file_ || offset > size_ || !SeekTo(file_.get(), offset)) return false;
  if (count == 0) return true;
  if (count > SIZE_MAX) return false;
  const std::size_t wanted = static_cast<std::size_t>(count);
  return std::fread(destination, 1, wanted, file_.get()) == wanted;
}
