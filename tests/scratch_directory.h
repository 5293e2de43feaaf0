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

// Everything in a directory, read recursively: each file by its path within
// the directory ("sub/name") with what Read gives for it, and each empty
// directory by its path and a final slash ("sub/") with no bytes. A
// directory that holds something shows in its entries' paths; a link is
// read through, never entered.
using DirectoryContents = std::map<std::string, std::string>;

// The unprivileged user, and its group, that tests run programs as.
constexpr unsigned kNobody = 65534;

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
  // Makes every entry of `contents`, and the directories that their paths
  // name.
  void Write(const DirectoryContents& contents) const;
  // Removes everything in the directory.
  void Clear() const;

  // The whole file, as read through any link; for anything else what it is:
  // "<missing>" (nothing, or a link that leads nowhere), "<unreadable>",
  // "<directory>", "<fifo>", "<socket>", "<character device>" or
  // "<block device>". A FIFO or a device is never opened.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Names of the entries in the directory (or a subdirectory), sorted: for
  // a directory whose files are too large to read whole.
  std::vector<std::string> List(const std::string& subdirectory = "") const;
  // Everything in the directory, as DirectoryContents says.
  DirectoryContents Contents() const;

 private:
  std::string path_;
};

#endif  // TESTS_SCRATCH_DIRECTORY_H_
