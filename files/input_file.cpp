/*
 * Owns one open file handle together with the size measured at opening; kNoFile marks an object
 * that was closed or moved from.
 */
#include "files/input_file.h"

#include <cstddef>
#include <utility>

#include "platform/file_system.h"

std::optional<InputFile> InputFile::Open(const char* path) {
  const int file = file_system::OpenForReading(path);
  if (file == file_system::kNoFile) return std::nullopt;
  const std::optional<std::uint64_t> size = file_system::RegularFileSize(file);
  if (!size) {
    // No InputFile owns the handle yet, so no destructor would close it.
    file_system::Close(file);
    return std::nullopt;
  }
  return InputFile(file, *size);
}

InputFile::InputFile(InputFile&& other) noexcept
    : file_(std::exchange(other.file_, file_system::kNoFile)),
      size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, file_system::kNoFile);
    size_ = other.size_;
  }
  return *this;
}

bool InputFile::ReadAt(std::uint64_t offset, void* destination,
                       std::uint64_t count) {
  if (file_ == file_system::kNoFile || offset > size_) return false;
  if (count == 0) return true;
  // Where size_t is 32 bits, the cast below would cut a larger count short.
  if (count > SIZE_MAX) return false;
  return file_system::ReadAt(file_, offset, destination,
                             static_cast<std::size_t>(count));
}

void InputFile::Close() {
  if (file_ == file_system::kNoFile) return;
  file_system::Close(file_);
  file_ = file_system::kNoFile;
}
