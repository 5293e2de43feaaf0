// Reading an input file: opened once in binary mode, its size known before
// anything is allocated for its contents.
#ifndef FORMATS_INPUT_FILE_H_
#define FORMATS_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

class InputFile {
 public:
  // Opens `path` for reading. Nothing when it does not exist, cannot be
  // opened, or is not a regular file (a directory, a device, a pipe).
  static std::optional<InputFile> Open(const char* path);

  std::uint64_t size() const { return size_; }

  // Reads exactly `count` bytes starting at `offset`. False when the file
  // ends sooner (before `offset`, even when `count` is 0) or the read fails.
  bool ReadAt(std::uint64_t offset, void* destination, std::uint64_t count);

  void Close() { file_.reset(); }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  InputFile(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

  std::unique_ptr<std::FILE, Closer> file_;
  std::uint64_t size_;
};

#endif  // FORMATS_INPUT_FILE_H_
