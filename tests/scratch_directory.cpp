/*
 * Makes a uniquely named directory, fills it, reads it back and removes it. Every path is built
 * from path_, which the constructor sets once and the destructor deletes with all below it. Set-up
 * steps report failure through Require, which ends the process, while Read turns what it finds
 * into text that a test can compare. Contents yields the same map form that Write takes, so a tree
 * can be written and later compared whole.
 */
#include "tests/scratch_directory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

void Require(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "scratch directory: %s\n", what.c_str());
  // Aborting skips destructors, so the scratch directory stays on disk after a failure.
  std::abort();
}

}  // namespace

ScratchDir::ScratchDir() {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "suite-test-XXXXXX")
          .string();
  // mkdtemp replaces the six X's inside `pattern` itself, so path_ may be taken from it only
  // afterwards; it is not called when the temporary directory lookup failed.
  Require(!error && mkdtemp(pattern.data()) != nullptr,
          "cannot make a directory in the temporary directory");
  path_ = pattern;
  // Readable and searchable by all, so that a run as an unprivileged user
  // can read its inputs; writable only by the owner.
  chmod(path_.c_str(), 0755);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::PathOf(const std::string& name) const {
  return path_ + "/" + name;
}

void ScratchDir::Write(const std::string& name,
                       const std::string& bytes) const {
  Write(name, reinterpret_cast<const std::uint8_t*>(bytes.data()),
        bytes.size());
}

void ScratchDir::Write(const std::string& name, const std::uint8_t* bytes,
                       std::size_t size) const {
  std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes),
             static_cast<std::streamsize>(size));
  // Buffered bytes may reach the file only on closing, so the check comes after it; a failed open
  // also shows there, as the stream stays failed.
  file.close();
  Require(!file.fail(), "cannot write " + PathOf(name));
}

void ScratchDir::MakeDirectory(const std::string& name) const {
  std::error_code error;
  // Makes missing parents too, and a directory that already exists is no error.
  std::filesystem::create_directories(PathOf(name), error);
  Require(!error, "cannot make " + PathOf(name));
}

void ScratchDir::Write(const DirectoryContents& contents) const {
  for (const auto& [name, bytes] : contents) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) MakeDirectory(name.substr(0, slash));
    // Without a slash, npos + 1 wraps to 0, so "a.lmp" is written as a file; for "sub/", 3 + 1
    // equals the size 4, so only the directory is made.
    if (slash + 1 != name.size()) Write(name, bytes);
  }
}

void ScratchDir::Clear() const {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    std::filesystem::remove_all(entry.path(), error);
    Require(!error, "cannot empty " + path_);
  }
  Require(!error, "cannot list " + path_);
}

std::string ScratchDir::Read(const std::string& name) const {
  std::error_code ignored;
  // The type is settled before opening, since opening a FIFO for reading would wait for a writer.
  switch (std::filesystem::status(PathOf(name), ignored).type()) {
    case std::filesystem::file_type::regular: {
      std::ifstream file(PathOf(name), std::ios::binary);
      if (!file) return "<unreadable>";
      return std::string(std::istreambuf_iterator<char>(file),
                         std::istreambuf_iterator<char>());
    }
    case std::filesystem::file_type::directory:
      return "<directory>";
    case std::filesystem::file_type::fifo:
      return "<fifo>";
    case std::filesystem::file_type::socket:
      return "<socket>";
    case std::filesystem::file_type::character:
      return "<character device>";
    case std::filesystem::file_type::block:
      return "<block device>";
    default:
      return "<missing>";
  }
}

bool ScratchDir::Exists(const std::string& name) const {
  std::error_code ignored;
  return std::filesystem::exists(PathOf(name), ignored);
}

std::vector<std::string> ScratchDir::List(
    const std::string& subdirectory) const {
  std::vector<std::string> names;
  const std::string directory =
      subdirectory.empty() ? path_ : PathOf(subdirectory);
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

DirectoryContents ScratchDir::Contents() const {
  DirectoryContents contents;
  std::error_code error;
  // Links are not followed into directories, so a loop of links ends.
  for (auto entry = std::filesystem::recursive_directory_iterator(path_, error);
       !error && entry != std::filesystem::recursive_directory_iterator();
       entry.increment(error)) {
    const std::string name =
        entry->path().lexically_relative(path_).generic_string();
    std::error_code ignored;
    // Looks at the link itself, so a link to a directory takes this branch and Read records it as
    // "<directory>".
    if (entry->symlink_status(ignored).type() !=
        std::filesystem::file_type::directory) {
      contents[name] = Read(name);
    } else if (std::filesystem::is_empty(entry->path(), ignored)) {
      contents[name + "/"] = "";
    }
  }
  // A failed start or increment ends the loop early, so a partial listing is caught here.
  Require(!error, "cannot list " + path_);
  return contents;
}
