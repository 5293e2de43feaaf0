// The file-system calls on Windows, through the C runtime's descriptors and
// the Win32 API, always with wide-character names: the programs carry names
// in UTF-8, and each reaches the file system exactly as it was typed.
//
// Windows has no unnamed files and no signals that end a run the way POSIX
// ones do; outputs take the named route, and the rename writes through.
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

#include "platform/utf8_win32.h"

namespace file_system {

namespace {

// The C runtime reads and writes at most INT_MAX bytes a call.
constexpr std::size_t kLargestTransfer = INT_MAX;

std::size_t OneTransfer(std::size_t count) {
  return count < kLargestTransfer ? count : kLargestTransfer;
}

// A transfer at an offset goes through the descriptor's own handle, the
// offset in an OVERLAPPED structure: on a handle opened for synchronous use
// that reads or writes at the offset, whatever the file position, so that
// threads that share the file do not move one position between them.
HANDLE HandleOf(int file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(file));
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// ReadFile and WriteFile move at most this many bytes a call.
DWORD OneCall(std::size_t count) {
  constexpr std::size_t kLargestCall = std::size_t{1} << 30;
  return static_cast<DWORD>(count < kLargestCall ? count : kLargestCall);
}

std::wstring PathIn(const Place& place, const std::string& name) {
  return WideFromUtf8(place.directory_path + name);
}

}  // namespace

int OpenForReading(const char* path) {
  const int file = _wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY);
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
  const HANDLE handle = HandleOf(file);
  if (handle == INVALID_HANDLE_VALUE) return false;
  auto* bytes = static_cast<char*>(destination);
  while (count > 0) {
    OVERLAPPED at = At(offset);
    DWORD read = 0;
    if (!ReadFile(handle, bytes, OneCall(count), &read, &at) || read == 0) {
      return false;
    }
    bytes += read;
    count -= read;
    offset += read;
  }
  return true;
}

bool Close(int file) { return _close(file) == 0; }

bool SameFile(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::path(WideFromUtf8(a)),
                                     std::filesystem::path(WideFromUtf8(b)),
                                     error);
}

int OutputCalls::ProcessId() const { return _getpid(); }

// Windows programs open a symbolic link's target by themselves, and the
// rename replaces the path as given.
std::optional<Place> OutputCalls::FindPlace(const std::string& path) const {
  const std::size_t separator = path.find_last_of("/\\:");
  Place place;
  if (separator != std::string::npos) {
    place.directory_path = path.substr(0, separator + 1);
  }
  place.name = path.substr(separator == std::string::npos ? 0 : separator + 1);
  if (place.name.empty()) return std::nullopt;
  const DWORD attributes =
      GetFileAttributesW(PathIn(place, place.name).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    place.found = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? Found::kOther
                      : Found::kRegularFile;
  }
  return place;
}

void OutputCalls::ClosePlace(const Place&) const {}

bool OutputCalls::MayWrite(const Place& place) const {
  const DWORD attributes =
      GetFileAttributesW(PathIn(place, place.name).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// FindPlace finds no devices or pipes by name.
int OutputCalls::OpenInPlace(const Place&) const { return kNoFile; }

int OutputCalls::OpenUnnamed(const Place&) const { return kNoFile; }

bool OutputCalls::NameUnnamed(int, const Place&, const std::string&,
                              bool* already_exists) const {
  *already_exists = false;
  return false;
}

int OutputCalls::CreateNamed(const Place& place, const std::string& name,
                             bool* already_exists) const {
  const int file =
      _wopen(PathIn(place, name).c_str(),
             _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  *already_exists = file < 0 && errno == EEXIST;
  return file < 0 ? kNoFile : file;
}

bool OutputCalls::WriteAll(int file, const std::uint8_t* bytes,
                           std::size_t size) const {
  while (size > 0) {
    const int written =
        _write(file, bytes, static_cast<unsigned int>(OneTransfer(size)));
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputCalls::WriteAllAt(int file, std::uint64_t offset,
                             const std::uint8_t* bytes,
                             std::size_t size) const {
  const HANDLE handle = HandleOf(file);
  if (handle == INVALID_HANDLE_VALUE) return false;
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, OneCall(size), &written, &at) ||
        written == 0) {
      return false;
    }
    bytes += written;
    size -= written;
    offset += written;
  }
  return true;
}

// A file that may be written has no permission bits beyond its read-only
// attribute, which MayWrite has already found clear.
bool OutputCalls::TakeIdentityOfReplaced(const Place&, int) const {
  return true;
}

bool OutputCalls::Sync(int file) const { return _commit(file) == 0; }

bool OutputCalls::ReplaceWith(const Place& place,
                              const std::string& name) const {
  return MoveFileExW(PathIn(place, name).c_str(),
                     PathIn(place, place.name).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool OutputCalls::RemoveNamed(const Place& place,
                              const std::string& name) const {
  return _wunlink(PathIn(place, name).c_str()) == 0;
}

bool OutputCalls::SyncDirectory(const Place&) const { return true; }

void HoldEndingSignals() {}
void ReleaseEndingSignals() {}
void RemoveOnEndingSignal(const Place&, const std::string&) {}
void KeepOnEndingSignal() {}

}  // namespace file_system
