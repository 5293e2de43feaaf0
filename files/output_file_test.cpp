#include "files/output_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/scratch_directory.h"

namespace {

using Names = std::vector<std::string>;

bool Write(const std::string& path, const std::string& bytes) {
  return WriteFileIntoPlace(
      path.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
      bytes.size());
}

TEST(WriteFileIntoPlaceTest, WritesTheBytesAndLeavesOnlyTheOutput) {
  ScratchDir dir;
  const std::string bytes("\x00\x01\xFFpixels\n\r\x00", 11);
  ASSERT_TRUE(Write(dir.PathOf("out.lmp"), bytes));
  EXPECT_EQ(dir.Read("out.lmp"), bytes);
  EXPECT_EQ(dir.List(), Names{"out.lmp"});
}

TEST(WriteFileIntoPlaceTest, ReplacesAnEarlierFile) {
  ScratchDir dir;
  dir.Write("out.lmp", "an earlier, longer file");
  ASSERT_TRUE(Write(dir.PathOf("out.lmp"), "new"));
  EXPECT_EQ(dir.Read("out.lmp"), "new");
  EXPECT_EQ(dir.List(), Names{"out.lmp"});
}

TEST(WriteFileIntoPlaceTest, WritesThroughASymbolicLink) {
  // The link stays a link; the file it leads to, in another directory, gets
  // the new bytes, and the temporary file is made and renamed there.
  ScratchDir dir;
  dir.MakeDirectory("shared");
  dir.Write("shared/palette.lmp", "an earlier palette");
  ASSERT_EQ(symlink("shared/palette.lmp", dir.PathOf("palette.lmp").c_str()),
            0);
  ASSERT_TRUE(Write(dir.PathOf("palette.lmp"), "new"));
  struct stat status;
  ASSERT_EQ(lstat(dir.PathOf("palette.lmp").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(dir.Read("shared/palette.lmp"), "new");
  EXPECT_EQ(dir.List(), (Names{"palette.lmp", "shared"}));
  EXPECT_EQ(dir.List("shared"), Names{"palette.lmp"});
}

TEST(WriteFileIntoPlaceTest, GivesThePermissionsOfAPlainCreate) {
  const mode_t masks[] = {022, 077, 0};
  for (const mode_t mask : masks) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    ScratchDir dir;
    const mode_t previous = umask(mask);
    const bool written = Write(dir.PathOf("out.lmp"), "bytes");
    umask(previous);
    ASSERT_TRUE(written);
    struct stat status;
    ASSERT_EQ(stat(dir.PathOf("out.lmp").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
}

TEST(WriteFileIntoPlaceTest, FailsWhenTheDirectoryIsMissing) {
  ScratchDir dir;
  EXPECT_FALSE(Write(dir.PathOf("missing/out.lmp"), "bytes"));
  EXPECT_EQ(dir.List(), Names{});
}

TEST(WriteFileIntoPlaceTest, FailsWhenThePathIsADirectory) {
  ScratchDir dir;
  dir.MakeDirectory("out.lmp/inside");
  EXPECT_FALSE(Write(dir.PathOf("out.lmp"), "bytes"));
  EXPECT_EQ(dir.List(), Names{"out.lmp"});
  EXPECT_EQ(dir.List("out.lmp"), Names{"inside"});
}

// A file-size limit of 0 makes every write that would grow a file fail, as
// on a full disk; SIGXFSZ is ignored so that the write returns an error
// instead of ending the process.
TEST(WriteFileIntoPlaceTest, LeavesTheEarlierFileWhenTheDiskIsFull) {
  ScratchDir dir;
  dir.Write("out.lmp", "earlier");

  struct rlimit previous_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
  struct rlimit no_room = previous_limit;
  no_room.rlim_cur = 0;
  void (*previous_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &no_room), 0);
  const bool written = Write(dir.PathOf("out.lmp"), "new bytes");
  setrlimit(RLIMIT_FSIZE, &previous_limit);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(dir.Read("out.lmp"), "earlier");
  EXPECT_EQ(dir.List(), Names{"out.lmp"});
}

struct SameFileCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(NamesSameFileTest, ComparesTheFilesThePathsLeadTo) {
  ScratchDir dir;
  dir.Write("x", "one file");
  dir.Write("other", "one file");  // equal contents, a different file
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
