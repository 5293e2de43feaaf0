// Checking the whole contents of a test's scratch directory.
#ifndef TESTS_DIRECTORY_CONTENTS_H_
#define TESTS_DIRECTORY_CONTENTS_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/scratch_directory.h"

// Success when the two are the same bytes; otherwise both, or, when either
// is long, their sizes and the offset of the first byte that differs.
inline testing::AssertionResult SameBytes(const std::string& actual,
                                          const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  constexpr std::size_t kShownWhole = 256;
  if (actual.size() <= kShownWhole && expected.size() <= kShownWhole) {
    return testing::AssertionFailure()
           << "holds " << testing::PrintToString(actual) << ", expected "
           << testing::PrintToString(expected);
  }
  const auto differ = std::mismatch(
      actual.begin(), actual.begin() + std::min(actual.size(), expected.size()),
      expected.begin());
  return testing::AssertionFailure()
         << "holds " << actual.size() << " bytes, expected " << expected.size()
         << "; the first difference is at offset "
         << (differ.first - actual.begin());
}

// The directory holds exactly `expected`: the same files and empty
// directories, in it and in every subdirectory, each file with the same
// bytes.
inline void ExpectDirectoryHolds(const ScratchDir& dir,
                                 const DirectoryContents& expected) {
  const DirectoryContents actual = dir.Contents();
  std::vector<std::string> actual_names;
  for (const auto& entry : actual) actual_names.push_back(entry.first);
  std::vector<std::string> expected_names;
  for (const auto& entry : expected) expected_names.push_back(entry.first);
  EXPECT_EQ(actual_names, expected_names) << "the entries of the directory";
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found != actual.end()) {
      EXPECT_TRUE(SameBytes(found->second, bytes)) << name;
    }
  }
}

#endif  // TESTS_DIRECTORY_CONTENTS_H_
