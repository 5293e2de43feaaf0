/*
 * Makes a uniquely named directory under the system's temporary directory and keeps its path, from
 * which the other methods work. Write, Clear and Contents go to the disk on each call, so nothing
 * about the files is cached in the object. Failures that are checked end the process through
 * Require, and an abort runs no destructor, so the directory then stays on disk.
 */
#include "fuzz/scratch_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "fuzz/require.h"

ScratchDirectory::ScratchDirectory() {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "pixdex-fuzz-XXXXXX")
          .string();
  // The error is tested first, so no directory is made when the temporary path is unknown. mkdtemp
  // replaces the X's in place, which is why `pattern` holds the real path afterwards.
  Require(!error && mkdtemp(pattern.data()) != nullptr,
          "a private scratch directory can be made");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The error code overload keeps a failed removal from throwing out of the destructor, which
  // would terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::PathOf(const std::string& name) const {
  return path_ + "/" + name;
}

void ScratchDirectory::Clear() const {
  std::error_code error;
  // When the directory cannot be opened the loop runs zero times and `error` stays set for the
  // check after it.
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    std::filesystem::remove_all(entry.path(), error);
    Require(!error, "the scratch directory can be emptied");
  }
  Require(!error, "the scratch directory can be listed");
}

void ScratchDirectory::Write(const std::string& name, const std::uint8_t* bytes,
                             std::size_t size) const {
  std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes),
             static_cast<std::streamsize>(size));
  // Buffered bytes may reach the disk only on closing, so the state is tested after it; a failed
  // open or write still shows there.
  file.close();
  Require(!file.fail(), "a scratch file can be written");
}

void ScratchDirectory::Write(const std::string& name,
                             const std::string& bytes) const {
  Write(name, reinterpret_cast<const std::uint8_t*>(bytes.data()),
        bytes.size());
}

DirectoryContents ScratchDirectory::Contents() const {
  DirectoryContents contents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(error)) {
      contents[name] = "<directory>";
      continue;
    }
    std::ifstream file(entry.path(), std::ios::binary);
    contents[name] = std::string(std::istreambuf_iterator<char>(file),
                                 std::istreambuf_iterator<char>());
  }
  Require(!error, "the scratch directory can be listed");
  return contents;
}
