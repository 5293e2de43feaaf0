// Setting up and checking the whole contents of a test's scratch directory.
#ifndef TESTS_DIRECTORY_CONTENTS_H_
#define TESTS_DIRECTORY_CONTENTS_H_

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/program_runner.h"

// File names (relative, "sub/name" for a file in a subdirectory) and their
// bytes.
using Files = std::map<std::string, std::string>;

inline void WriteFiles(const ScratchDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) dir.MakeDirectory(name.substr(0, slash));
    dir.Write(name, bytes);
  }
}

// The directory holds exactly `files`, each with exactly its bytes, and no
// other file, in it or in the subdirectories that `files` names, besides
// the `empty_directories` listed.
inline void ExpectDirectoryHolds(
    const ScratchDir& dir, const Files& files,
    const std::vector<std::string>& empty_directories = {}) {
  std::set<std::string> top_level(empty_directories.begin(),
                                  empty_directories.end());
  std::map<std::string, std::set<std::string>> in_subdirectory;
  for (const auto& [name, bytes] : files) {
    const std::size_t slash = name.find('/');
    top_level.insert(name.substr(0, slash));
    if (slash != std::string::npos) {
      const std::string rest = name.substr(slash + 1);
      in_subdirectory[name.substr(0, slash)].insert(
          rest.substr(0, rest.find('/')));
    }
    EXPECT_EQ(dir.Read(name), bytes) << name;
  }
  EXPECT_EQ(dir.List(),
            std::vector<std::string>(top_level.begin(), top_level.end()));
  for (const auto& [directory, names] : in_subdirectory) {
    EXPECT_EQ(dir.List(directory),
              std::vector<std::string>(names.begin(), names.end()))
        << directory;
  }
  for (const std::string& directory : empty_directories) {
    EXPECT_EQ(dir.List(directory), std::vector<std::string>()) << directory;
  }
}

#endif  // TESTS_DIRECTORY_CONTENTS_H_
