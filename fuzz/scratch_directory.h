// A private directory for the files of one fuzz target, made once when the
// target starts and removed with its contents when it ends.
#ifndef FUZZ_SCRATCH_DIRECTORY_H_
#define FUZZ_SCRATCH_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Names of the entries in a directory, each with the whole contents of the
// file; a directory entry holds "<directory>".
using DirectoryContents = std::map<std::string, std::string>;

class ScratchDirectory {
 public:
  // Aborts when the directory cannot be made.
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const;

  // Removes everything in the directory.
  void Clear() const;
  // Creates or replaces the file `name` with exactly these bytes.
  void Write(const std::string& name, const std::uint8_t* bytes,
             std::size_t size) const;
  void Write(const std::string& name, const std::string& bytes) const;
  DirectoryContents Contents() const;

 private:
  std::string path_;
};

#endif  // FUZZ_SCRATCH_DIRECTORY_H_
