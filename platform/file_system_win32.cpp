// The file-system calls on Windows, through the C runtime's descriptors and
// the Win32 API.
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

namespace file_system {

namespace {

// The C runtime reads and writes at most INT_MAX bytes a call.
constexpr std::size_t kLargestTransfer = INT_MAX;

std::size_t OneTransfer(std::size_t count) {
  return count < kLargestTransfer ? count : kLargestTransfer;
}

}  // namespace

int OpenForReading(const char* path) {
  const int file = _open(path, _O_RDONLY | _O_BINARY);
  return file < 0 ? kNoFile : file;
}

std::optional<std::uint64_t> RegularFileSize(int file) {
  struct _stat64 status;
  if (_fstat64(file, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
      status.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

bool ReadAt(int file, std::uint64_t offset, void* destination,
            std::size_t count) {
  if (_lseeki64(file, static_cast<__int64>(offset), SEEK_SET) < 0) {
    return false;
  }
  auto* bytes = static_cast<char*>(destination);
  while (count > 0) {
    const int read =
        _read(file, bytes, static_cast<unsigned int>(OneTransfer(count)));
    if (read <= 0) return false;
    bytes += read;
    count -= static_cast<std::size_t>(read);
  }
  return true;
}

int CreateNew(const std::string& path, bool* already_exists) {
  const int file = _open(path.c_str(),
                         _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
  *already_exists = file < 0 && errno == EEXIST;
  return file < 0 ? kNoFile : file;
}

bool WriteAll(int file, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const int written =
        _write(file, bytes, static_cast<unsigned int>(OneTransfer(size)));
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool Sync(int file) { return _commit(file) == 0; }

bool Close(int file) { return _close(file) == 0; }

bool Remove(const std::string& path) { return _unlink(path.c_str()) == 0; }

bool Replace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Windows programs open a symbolic link's target by themselves, and the
// rename replaces the path as given.
std::string ResolveLink(const char* path) { return path; }

bool MayWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool SameFile(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

std::string DirectoryPart(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? std::string()
                                        : path.substr(0, separator + 1);
}

int ProcessId() { return _getpid(); }

// Windows has no file-size limit signal.
void FailWritesBeyondTheFileSizeLimit() {}

}  // namespace file_system
