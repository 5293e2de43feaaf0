// Reading an input file: opened once in binary mode, refused unless it is a
// regular file, its size known before anything is allocated for its
// contents.
#ifndef FILES_INPUT_FILE_H_
#define FILES_INPUT_FILE_H_

#include <cstdint>
#include <optional>

class InputFile {
 public:
  // Opens `path` for reading. Nothing when it does not exist, cannot be
  // opened, or is not a regular file (a directory, a device, a pipe).
  static std::optional<InputFile> Open(const char* path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { Close(); }

  std::uint64_t size() const { return size_; }

  // Reads exactly `count` bytes starting at `offset`. False when the file
  // ends sooner (before `offset`, even when `count` is 0), the read fails or
  // the file has been closed.
  bool ReadAt(std::uint64_t offset, void* destination, std::uint64_t count);

  void Close();

 private:
  InputFile(int file, std::uint64_t size) : file_(file), size_(size) {}

  int file_;
  std::uint64_t size_;
};

#endif  // FILES_INPUT_FILE_H_
