#include "files/output_file.h"

#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace {

// How many names a run tries for its temporary file before it gives up.
constexpr int kTemporaryNameAttempts = 100;

struct TemporaryFile {
  std::string path;
  int file = file_system::kNoFile;
};

// A new file beside `path`, named after the process so that two runs never
// share one.
bool CreateTemporaryBeside(const std::string& path, TemporaryFile* temporary) {
  const std::string prefix = file_system::DirectoryPart(path) + ".tmp-" +
                             std::to_string(file_system::ProcessId()) + "-";
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string candidate = prefix + std::to_string(attempt);
    bool taken = false;
    const int file = file_system::CreateNew(candidate, &taken);
    if (file != file_system::kNoFile) {
      temporary->path = candidate;
      temporary->file = file;
      return true;
    }
    if (!taken) return false;
  }
  return false;
}

// Writes the bytes, then makes sure they reached the disk before the file is
// closed; every step's failure counts.
bool WriteSyncAndClose(int file, const std::uint8_t* bytes, std::size_t size) {
  const bool written = file_system::WriteAll(file, bytes, size) &&
                       file_system::Sync(file);
  const bool closed = file_system::Close(file);
  return written && closed;
}

}  // namespace

bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size) {
  // Through a symbolic link, the file it leads to is replaced and the link
  // stays, as when a file is written through it.
  const std::string replaced = file_system::ResolveLink(path);
  // An existing file that may not be written (read-only to this user) is not
  // replaced, just as opening it for writing would fail.
  if (!file_system::MayWrite(replaced)) return false;
  file_system::FailWritesBeyondTheFileSizeLimit();
  TemporaryFile temporary;
  if (!CreateTemporaryBeside(replaced, &temporary)) return false;
  if (!WriteSyncAndClose(temporary.file, bytes, size) ||
      !file_system::Replace(temporary.path, replaced)) {
    file_system::Remove(temporary.path);
    return false;
  }
  return true;
}

bool NamesSameFile(const char* a, const char* b) {
  return std::strcmp(a, b) == 0 || file_system::SameFile(a, b);
}
