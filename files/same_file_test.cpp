/*
 * Sets up one scratch directory with a file, a hard link to it and a separate file of equal
 * contents, then runs a table of path pairs through NamesSameFile.
 */
#include "files/same_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/scratch_directory.h"

namespace {

struct SameFileCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(NamesSameFileTest, ComparesTheFilesThePathsLeadTo) {
  ScratchDir dir;
  dir.Write("x", "one file");
  dir.Write("other", "one file");  // equal contents, a different file
  // The hard link gives one file two different names, which comparing strings alone would miss.
  // Without it the "link" row would test nothing.
  ASSERT_EQ(link(dir.PathOf("x").c_str(), dir.PathOf("link").c_str()), 0);

  const SameFileCase cases[] = {
      {"x", "x", true},
      {"./x", "x", true},
      {"link", "x", true},
      {"other", "x", false},
      {"missing", "x", false},
      {"x", "missing", false},
      {"missing", "missing", true},  // the same path, whether or not it exists
  };
  for (const SameFileCase& c : cases) {
    EXPECT_EQ(NamesSameFile(dir.PathOf(c.a).c_str(), dir.PathOf(c.b).c_str()),
              c.same)
        << c.a << " and " << c.b;
  }
}

}  // namespace
