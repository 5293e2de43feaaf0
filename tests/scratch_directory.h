// A fresh, private directory for the files of a test or a fuzz target, made
// when it is constructed and removed with everything in it when it is
// destroyed. A file operation that fails is a broken test set-up: it says
// which on standard error and aborts.
#ifndef TESTS_SCRATCH_DIRECTORY_H_
#define TESTS_SCRATCH_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Names of the entries in a directory, each with the whole contents of the
// file; a directory entry holds "<directory>".
using DirectoryContents = std::map<std::string, std::string>;

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const;

  // Creates or replaces the file `name` with exactly these bytes.
  void Write(const std::string& name, const std::string& bytes) const;
  void Write(const std::string& name, const std::uint8_t* bytes,
             std::size_t size) const;
  void MakeDirectory(const std::string& name) const;
  // Removes everything in the directory.
  void Clear() const;

  // The whole file, or "<missing>" when there is none.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Names of the entries in the directory (or a subdirectory), sorted.
  std::vector<std::string> List(const std::string& subdirectory = "") const;
  // Every entry of the directory itself with its contents.
  DirectoryContents Contents() const;

 private:
  std::string path_;
};

#endif  // TESTS_SCRATCH_DIRECTORY_H_
