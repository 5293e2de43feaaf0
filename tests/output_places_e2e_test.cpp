// Where an output lands and what it is given: in a directory the run may
// write and search but not read, at the end of the longest chain of links
// that a path may take and one longer, and replacing another user's file in
// a group the run shares. Each run is compared whole: its transcript, its
// exit status, an empty standard error and every entry of the directory
// afterwards.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using transcript::kPaletteMissing;

// A 1 x 1 white picture: index 254 with the built-in palette, where white
// stands only there.
const std::string kWhitePicture = TgaFile(1, 1, Bgr(255, 255, 255));
const std::string kWhiteLmp = Lmp(1, 1, "\xFE");
const std::string kEarlierLmp = "an earlier picture";

const std::string kConverted = transcript::PixdexConverted(
    "wall.tga", 1, 1, kPaletteMissing, "wall.lmp");
const std::string kNotWritten =
    transcript::PixdexRead("wall.tga", 1, 1) + kPaletteMissing +
    transcript::Saving("wall.lmp") + transcript::CannotWrite("wall.lmp");

RunOptions Unprivileged() {
  RunOptions options;
  options.as_unprivileged_user = true;
  return options;
}

// 0333: the unprivileged user may create files in the directory and open
// them by name, but not list it. The directory is then opened for lookups
// alone, and its sync, which such a directory cannot take, is left out.
TEST(OutputPlaces, ADirectoryThatMayBeWrittenButNotReadTakesTheOutput) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's permissions";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "replacing" : "new");
    DirectoryContents before = {{"wall.tga", kWhitePicture}};
    if (earlier) before["wall.lmp"] = kEarlierLmp;
    RunProgramCase(
        ProgramCase("a 0333 directory, as nobody")
            .Runs("pixdex", {"wall.tga"})
            .In(before)
            .With(Unprivileged())
            .Prints(kConverted)
            .Exits(0)
            .Leaves({{"wall.tga", kWhitePicture}, {"wall.lmp", kWhiteLmp}}),
        [earlier](const ScratchDir& dir) {
          if (earlier) chmod(dir.PathOf("wall.lmp").c_str(), 0666);
          chmod(dir.path().c_str(), 0333);
        });
  }
}

// wall.lmp -> l1 -> ... -> l<n-1> -> new.lmp: n links in all. A path may
// take 40, as open would follow them; with 41 nothing is written.
TEST(OutputPlaces, AChainOfFortyLinksIsFollowedAndOneOfFortyOneIsNot) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's links";
  for (const int links : {40, 41}) {
    SCOPED_TRACE(testing::Message() << links << " links");
    ScratchDir dir;
    dir.Write("wall.tga", kWhitePicture);
    DirectoryContents after = {{"wall.tga", kWhitePicture}};
    const std::string found = links == 40 ? kWhiteLmp : "<missing>";
    for (int i = 0; i < links; ++i) {
      const std::string name = i == 0 ? "wall.lmp" : "l" + std::to_string(i);
      const std::string target =
          i + 1 == links ? "new.lmp" : "l" + std::to_string(i + 1);
      ASSERT_EQ(symlink(target.c_str(), dir.PathOf(name).c_str()), 0);
      after[name] = found;
    }
    if (links == 40) after["new.lmp"] = kWhiteLmp;
    const RunResult run = RunProgram("pixdex", {"wall.tga"}, dir.path());
    ExpectRun(run, links == 40 ? kConverted : kNotWritten, links == 40 ? 0 : 1);
    ExpectDirectoryHolds(dir, after);
  }
}

// The earlier output is root's, in the unprivileged user's own group, and
// writable by the group. The user may not give the new file to root, but
// may give it that group, which it keeps although the directory (set-group-
// ID, of another group) gives new files its own.
TEST(OutputPlaces, AReplacedFileOfAnotherUserKeepsTheGroupTheyShare) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's permissions";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr gid_t kDirectoryGroup = 4242;
  RunProgramCase(
      ProgramCase("root's file in nobody's group, as nobody")
          .Runs("pixdex", {"wall.tga"})
          .In({{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp}})
          .With(Unprivileged())
          .Prints(kConverted)
          .Exits(0)
          .Leaves({{"wall.tga", kWhitePicture}, {"wall.lmp", kWhiteLmp}}),
      [](const ScratchDir& dir) {
        ASSERT_EQ(chown(dir.PathOf("wall.lmp").c_str(), 0, kNobody), 0);
        ASSERT_EQ(chmod(dir.PathOf("wall.lmp").c_str(), 0664), 0);
        ASSERT_EQ(chown(dir.path().c_str(), 0, kDirectoryGroup), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), 02777), 0);
      },
      [](const ScratchDir& dir) {
        struct stat status;
        ASSERT_EQ(stat(dir.PathOf("wall.lmp").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kNobody);
        EXPECT_EQ(status.st_gid, kNobody);
        EXPECT_EQ(status.st_mode & 07777, 0664u);
      });
}

}  // namespace
