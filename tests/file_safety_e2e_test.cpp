// The programs' outputs replaced safely, whatever stands in the way: names
// outside any code page, symbolic links, paths at the length limit,
// replaced files' permissions and owners, standard streams that are closed
// or cannot be written, a disk that fills up, memory that runs out, and
// signals in the middle of a save. Each run is compared whole: its
// transcript, its exit status, an empty standard error and every entry of
// the directory afterwards.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using transcript::CannotWrite;
using transcript::kPaletteMissing;
using transcript::PixdexConverted;

// 1 x 1 pictures whose index in the built-in palette is known: white stands
// at entry 254 and nowhere else, black at entry 0.
const std::string kWhitePicture = TgaFile(1, 1, Bgr(255, 255, 255));
const std::string kWhiteLmp = Lmp(1, 1, "\xFE");
const std::string kBlackPicture = TgaFile(1, 1, Bgr(0, 0, 0));
const std::string kEarlierLmp = "an earlier picture";

// A palette whose entry i is (i + shift, 255 - i, i / 2), so that two shifts
// give two different palettes.
std::string PaletteOf(int shift) {
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes += Rgb3((i + shift) & 0xFF, 255 - i, i / 2);
  return bytes;
}

struct StatusOf {
  mode_t mode;
  uid_t owner;
  gid_t group;
};

StatusOf Status(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return {0, 0, 0};
  return {status.st_mode, status.st_uid, status.st_gid};
}

bool NeedsHostAndRoot() { return ProgramsRunNatively() && geteuid() == 0; }

// ---------------------------------------------------------------------------
// Names outside the ANSI code page reach the file system as typed: a name
// with an omega is not taken for one with an O, nor a full-width backslash
// for a separator.

TEST(FileNames, ReachTheFileSystemExactlyAsTyped) {
  const ProgramCase cases[] = {
      ProgramCase("pixdex, an omega beside an O")
          .Runs("pixdex", {"Ωmega.tga"})
          .In({{"Ωmega.tga", kWhitePicture},
               {"Omega.tga", kBlackPicture},
               {"Omega.lmp", kEarlierLmp}})
          .Prints(
              PixdexConverted("Ωmega.tga", 1, 1, kPaletteMissing, "Ωmega.lmp"))
          .Exits(0)
          .Leaves({{"Ωmega.tga", kWhitePicture},
                   {"Omega.tga", kBlackPicture},
                   {"Omega.lmp", kEarlierLmp},
                   {"Ωmega.lmp", kWhiteLmp}}),
      ProgramCase("pixdex, Japanese")
          .Runs("pixdex", {"日本.tga"})
          .In({{"日本.tga", kWhitePicture}})
          .Prints(
              PixdexConverted("日本.tga", 1, 1, kPaletteMissing, "日本.lmp"))
          .Exits(0)
          .Leaves({{"日本.tga", kWhitePicture}, {"日本.lmp", kWhiteLmp}}),
      ProgramCase("pixdex, a full-width backslash")
          .Runs("pixdex", {"a＼wall.tga"})
          .In({{"a＼wall.tga", kWhitePicture}, {"a/wall.tga", kBlackPicture}})
          .Prints(PixdexConverted("a＼wall.tga", 1, 1, kPaletteMissing,
                                  "a＼wall.lmp"))
          .Exits(0)
          .Leaves({{"a＼wall.tga", kWhitePicture},
                   {"a/wall.tga", kBlackPicture},
                   {"a＼wall.lmp", kWhiteLmp}}),
      ProgramCase("swatchgrab, an omega beside an O")
          .Runs("swatchgrab", {"Ωsw.tga"})
          .In({{"Ωsw.tga", SwatchTgaOf(PaletteOf(0))},
               {"Osw.tga", SwatchTgaOf(PaletteOf(1))}})
          .Prints(transcript::SwatchgrabGrabbed("Ωsw.tga"))
          .Exits(0)
          .Leaves({{"Ωsw.tga", SwatchTgaOf(PaletteOf(0))},
                   {"Osw.tga", SwatchTgaOf(PaletteOf(1))},
                   {"palette.lmp", PaletteOf(0)}}),
      ProgramCase("swatchdraw, an omega beside an O")
          .Runs("swatchdraw", {"Ωpal.lmp"})
          .In({{"Ωpal.lmp", PaletteOf(0)}, {"Opal.lmp", PaletteOf(1)}})
          .Prints(transcript::SwatchdrawDrawn("Ωpal.lmp"))
          .Exits(0)
          .Leaves({{"Ωpal.lmp", PaletteOf(0)},
                   {"Opal.lmp", PaletteOf(1)},
                   {"output.tga", SwatchTgaOf(PaletteOf(0))}}),
      ProgramCase("swatchdraw, Japanese")
          .Runs("swatchdraw", {"日本.lmp"})
          .In({{"日本.lmp", PaletteOf(2)}})
          .Prints(transcript::SwatchdrawDrawn("日本.lmp"))
          .Exits(0)
          .Leaves({{"日本.lmp", PaletteOf(2)},
                   {"output.tga", SwatchTgaOf(PaletteOf(2))}}),
      // Drawn back through the built-in palette, whose entry 254 is white.
      ProgramCase("pixdraw, an omega beside an O")
          .Runs("pixdraw", {"Ωmega.lmp"})
          .In({{"Ωmega.lmp", kWhiteLmp}, {"Omega.lmp", Lmp(1, 1, "\x00")}})
          .Prints(transcript::PixdrawDrawn("Ωmega.lmp", 1, 1, kPaletteMissing))
          .Exits(0)
          .Leaves({{"Ωmega.lmp", kWhiteLmp},
                   {"Omega.lmp", Lmp(1, 1, "\x00")},
                   {"Ωmega.lmp.tga", TgaFile(1, 1, Bgr(255, 255, 255),
                                             TopRowFirstTga())}}),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

// ---------------------------------------------------------------------------
// A replaced file keeps its permission bits, and its owner and group where
// the run may set them; its hard links keep the earlier bytes.

struct IdentityCase {
  const char* label;
  mode_t mode;
  uid_t owner;  // of the earlier output, and of the directory's files
  bool run_unprivileged;
  mode_t expected_mode;
  uid_t expected_owner;
};

TEST(ReplacedFiles, KeepTheirPermissionsAndOwner) {
  if (!NeedsHostAndRoot()) GTEST_SKIP() << "needs the host's owners and root";
  const IdentityCase cases[] = {
      {"private", 0600, 0, false, 0600, 0},
      {"group-readable", 0640, 0, false, 0640, 0},
      {"read-only to others", 0604, 0, false, 0604, 0},
      {"executable", 0755, 0, false, 0755, 0},
      {"another user's", 0600, kNobody, false, 0600, kNobody},
      // An unprivileged run cannot give its file away: it keeps the bits.
      {"root's, replaced by another user", 0666, 0, true, 0666, kNobody},
  };
  for (const IdentityCase& c : cases) {
    RunOptions options;
    options.as_unprivileged_user = c.run_unprivileged;
    RunProgramCase(
        ProgramCase(c.label)
            .Runs("pixdex", {"wall.tga"})
            .In({{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp}})
            .With(options)
            .Prints(
                PixdexConverted("wall.tga", 1, 1, kPaletteMissing, "wall.lmp"))
            .Exits(0)
            .Leaves({{"wall.tga", kWhitePicture},
                     {"wall.lmp", kWhiteLmp},
                     {"kept", kEarlierLmp}}),
        [&c](const ScratchDir& dir) {
          ASSERT_EQ(chmod(dir.PathOf("wall.lmp").c_str(), c.mode), 0);
          ASSERT_EQ(chown(dir.PathOf("wall.lmp").c_str(), c.owner, c.owner), 0);
          ASSERT_EQ(
              link(dir.PathOf("wall.lmp").c_str(), dir.PathOf("kept").c_str()),
              0);
          ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        },
        [&c](const ScratchDir& dir) {
          const StatusOf status = Status(dir.PathOf("wall.lmp"));
          EXPECT_EQ(status.mode, S_IFREG | c.expected_mode);
          EXPECT_EQ(status.owner, c.expected_owner);
          EXPECT_EQ(status.group, c.expected_owner);
        });
  }
}

// ---------------------------------------------------------------------------
// A symbolic link at the output path is written through, dangling or not;
// links that loop, or lead into a missing directory, cannot be written.

struct LinkCase {
  const char* label;
  std::map<std::string, std::string> links;  // name -> target; "$DIR/" is
                                             // the scratch directory
  std::vector<std::string> directories;
  int exit_status;
  DirectoryContents after;  // everything, as read through any link
};

TEST(SymbolicLinks, AtTheOutputPathAreWrittenThrough) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's links";
  const std::string converted =
      PixdexConverted("wall.tga", 1, 1, kPaletteMissing, "wall.lmp");
  const LinkCase cases[] = {
      {"dangling",
       {{"wall.lmp", "new.lmp"}},
       {},
       0,
       {{"wall.lmp", kWhiteLmp}, {"new.lmp", kWhiteLmp}}},
      {"dangling into a directory",
       {{"wall.lmp", "sub/new.lmp"}},
       {"sub"},
       0,
       {{"wall.lmp", kWhiteLmp}, {"sub/new.lmp", kWhiteLmp}}},
      {"dangling, absolute",
       {{"wall.lmp", "$DIR/new.lmp"}},
       {},
       0,
       {{"wall.lmp", kWhiteLmp}, {"new.lmp", kWhiteLmp}}},
      {"a chain, relative to each link's directory",
       {{"wall.lmp", "sub/one.lmp"}, {"sub/one.lmp", "two.lmp"}},
       {"sub"},
       0,
       {{"wall.lmp", kWhiteLmp},
        {"sub/one.lmp", kWhiteLmp},
        {"sub/two.lmp", kWhiteLmp}}},
      {"a loop",
       {{"wall.lmp", "loop.lmp"}, {"loop.lmp", "wall.lmp"}},
       {},
       1,
       {{"wall.lmp", "<missing>"}, {"loop.lmp", "<missing>"}}},
      {"into a missing directory",
       {{"wall.lmp", "nowhere/new.lmp"}},
       {},
       1,
       {{"wall.lmp", "<missing>"}}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    dir.Write("wall.tga", kWhitePicture);
    for (const std::string& directory : c.directories)
      dir.MakeDirectory(directory);
    std::map<std::string, std::string> targets;
    for (const auto& [name, target] : c.links) {
      std::string resolved = target;
      if (resolved.rfind("$DIR/", 0) == 0)
        resolved = dir.PathOf(target.substr(5));
      targets[name] = resolved;
      ASSERT_EQ(symlink(resolved.c_str(), dir.PathOf(name).c_str()), 0) << name;
    }
    const RunResult run = RunProgram("pixdex", {"wall.tga"}, dir.path());
    ExpectRun(
        run,
        c.exit_status == 0 ? converted : converted + CannotWrite("wall.lmp"),
        c.exit_status);
    DirectoryContents after = c.after;
    after["wall.tga"] = kWhitePicture;
    ExpectDirectoryHolds(dir, after);
    // Every link is still the same link.
    for (const auto& [name, target] : targets) {
      std::error_code error;
      EXPECT_EQ(std::filesystem::read_symlink(dir.PathOf(name), error).string(),
                target)
          << name;
    }
  }
}

// ---------------------------------------------------------------------------
// An output path as long as a path may be is written, and replaced: the
// temporary file's name beside it never makes a longer path.

// A nest of directories in `base`, made one level at a time, so that no path
// longer than the limit is ever passed; removed the same way.
class DeepDirectory {
 public:
  DeepDirectory(const std::string& base, const std::vector<std::string>& names)
      : names_(names) {
    int directory = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    for (const std::string& name : names_) {
      mkdirat(directory, name.c_str(), 0755);
      const int next = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY);
      close(directory);
      directory = next;
      levels_.push_back(dup(directory));
    }
    close(directory);
  }
  ~DeepDirectory() {
    for (std::size_t level = levels_.size(); level-- > 0;) {
      for (const std::string& file : files_)
        unlinkat(levels_[level], file.c_str(), 0);
      if (level > 0)
        unlinkat(levels_[level - 1], names_[level].c_str(), AT_REMOVEDIR);
      close(levels_[level]);
    }
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  // The deepest directory, open.
  int deepest() const { return levels_.back(); }
  // Files of these names are removed from every level.
  void WillHold(const std::string& name) { files_.push_back(name); }

 private:
  std::vector<std::string> names_;
  std::vector<int> levels_;
  std::vector<std::string> files_;
};

// Directory names that, joined by "/" and followed by "/" and `file`, make
// a path of exactly `length` characters.
std::vector<std::string> DirectoryNamesFor(std::size_t length,
                                           const std::string& file) {
  constexpr std::size_t kNameLength = 200;
  const std::size_t directories_length = length - 1 - file.size();
  const std::size_t more = (directories_length - 1) / (kNameLength + 1);
  std::vector<std::string> names{
      std::string(directories_length - more * (kNameLength + 1), 'd')};
  for (std::size_t i = 0; i < more; ++i)
    names.push_back(std::string(kNameLength, 'e'));
  return names;
}

std::string Joined(const std::vector<std::string>& names,
                   const std::string& file) {
  std::string path;
  for (const std::string& name : names) path += name + "/";
  return path + file;
}

void WriteAt(int directory, const std::string& name, const std::string& bytes) {
  const int file =
      openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0) << name;
  ASSERT_EQ(write(file, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  close(file);
}

std::string ReadAt(int directory, const std::string& name) {
  const int file = openat(directory, name.c_str(), O_RDONLY);
  if (file < 0) return "<missing>";
  std::string bytes;
  char chunk[4096];
  for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, n);
  close(file);
  return bytes;
}

std::vector<std::string> NamesAt(int directory) {
  std::vector<std::string> names;
  const int copy = dup(directory);
  DIR* listing = fdopendir(copy);
  lseek(copy, 0, SEEK_SET);
  while (const struct dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LongPaths, AnOutputPathAtTheLengthLimitIsWrittenAndReplaced) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's path limit";
  // The longest path that open takes: PATH_MAX bytes with the final NUL.
  const std::vector<std::string> names =
      DirectoryNamesFor(PATH_MAX - 1, "wall.tga");
  const std::string input = Joined(names, "wall.tga");
  const std::string output = Joined(names, "wall.lmp");
  ASSERT_EQ(input.size(), static_cast<std::size_t>(PATH_MAX - 1));
  for (const bool earlier_output : {false, true}) {
    SCOPED_TRACE(earlier_output ? "replacing an earlier output"
                                : "a new output");
    ScratchDir dir;
    DeepDirectory deep(dir.path(), names);
    deep.WillHold("wall.tga");
    deep.WillHold("wall.lmp");
    WriteAt(deep.deepest(), "wall.tga", kWhitePicture);
    if (earlier_output) WriteAt(deep.deepest(), "wall.lmp", kEarlierLmp);
    const RunResult run = RunProgram("pixdex", {input}, dir.path());
    ExpectRun(run, PixdexConverted(input, 1, 1, kPaletteMissing, output), 0);
    EXPECT_EQ(NamesAt(deep.deepest()),
              (std::vector<std::string>{"wall.lmp", "wall.tga"}));
    EXPECT_EQ(ReadAt(deep.deepest(), "wall.lmp"), kWhiteLmp);
  }
}

// ---------------------------------------------------------------------------
// A transcript that cannot be written never stops or changes the job, and
// the exit status is the job's.

TEST(StandardStreams, AnOutputThatCannotBeWrittenChangesNothing) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's descriptors";
  using Output = RunOptions::Output;
  // A path long enough that its transcript overflows the stream's buffer
  // before the save.
  const std::string deep =
      std::string(200, 'd') + "/" + std::string(200, 'e') + "/";
  std::string long_directory;
  for (int i = 0; i < 8; ++i) long_directory += deep;
  const Output outputs[] = {Output::kClosed, Output::kBrokenPipe,
                            Output::kFullDevice};
  for (const Output output : outputs) {
    for (const std::string& directory : {std::string(), long_directory}) {
      SCOPED_TRACE(testing::Message()
                   << "output " << static_cast<int>(output) << ", path of "
                   << directory.size() + 8 << " bytes");
      for (const bool swatchdraw : {false, true}) {
        ScratchDir dir;
        const std::string input =
            directory + (swatchdraw ? "pal.lmp" : "wall.tga");
        const DirectoryContents before = {
            {input, swatchdraw ? PaletteOf(3) : kWhitePicture},
            {swatchdraw ? "output.tga" : directory + "wall.lmp", kEarlierLmp}};
        dir.Write(before);
        RunOptions options;
        options.standard_output = output;
        const RunResult run = RunProgram(swatchdraw ? "swatchdraw" : "pixdex",
                                         {input}, dir.path(), options);
        ExpectRun(run, "", 0);
        DirectoryContents after = before;
        if (swatchdraw) {
          after["output.tga"] = SwatchTgaOf(PaletteOf(3));
        } else {
          after[directory + "wall.lmp"] = kWhiteLmp;
        }
        ExpectDirectoryHolds(dir, after);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Faults that only outputs larger than a stream buffer, pictures larger
// than memory, or runs as another user show.

TEST(FullDisk, AfterTheFirstFourKibibytesKeepsTheEarlierOutput) {
  if (!ProgramsRunNatively())
    GTEST_SKIP() << "needs the host's file-size limit";
  // 100 x 100 black pixels: an LMP of 10008 bytes, of which the first 4096
  // fit.
  const std::string picture =
      TgaFile(100, 100, std::string(100 * 100 * 3, '\0'));
  RunOptions options;
  options.file_size_limit_bytes = 4096;
  const DirectoryContents files = {{"wall.tga", picture},
                                   {"wall.lmp", kEarlierLmp}};
  RunProgramCase(ProgramCase("pixdex")
                     .Runs("pixdex", {"wall.tga"})
                     .In(files)
                     .With(options)
                     .Prints(PixdexConverted("wall.tga", 100, 100,
                                             kPaletteMissing, "wall.lmp") +
                             CannotWrite("wall.lmp"))
                     .Exits(1)
                     .Leaves(files));
}

TEST(Memory, APictureThatPassesTheSizeCheckButCannotBeHeldIsReported) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's memory limit";
  // 8192 x 8192 pixels, and the file (sparse) holds them all. They are read
  // in strips of 16 rows, whose pixels and indexes take 512 KiB; each
  // indexing thread has a strip's room of its own, all taken at once before
  // the first strip is read. On 8 processors that is 4 MiB: the run may
  // take 4 MiB of address space in all, or, under the address sanitizer,
  // which caps each allocation, 1 MiB at once.
  if (UsableProcessors() < 8) {
    GTEST_SKIP()
        << "needs 8 processors, for the strips' room to pass the limit";
  }
  ScratchDir dir;
  dir.Write("big.tga", TgaHeaderOf(8192, 8192));
  ASSERT_EQ(truncate(dir.PathOf("big.tga").c_str(), 18 + 8192ll * 8192 * 3), 0);
  dir.Write("big.lmp", kEarlierLmp);
  RunOptions options;
  options.processors = 8;
  options.memory_limit_bytes =
      ProgramsUseAddressSanitizer() ? 1ull << 20 : 4ull << 20;
  const RunResult run = RunProgram("pixdex", {"big.tga"}, dir.path(), options);
  ExpectRun(run,
            transcript::kPixdexBanner + transcript::Opening("big.tga") +
                transcript::kValidating + transcript::Resolution(8192, 8192) +
                transcript::kOutOfMemory,
            1);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.lmp", "big.tga"}));
  EXPECT_EQ(dir.Read("big.lmp"), kEarlierLmp);
}

TEST(TemporaryFiles, AreMadeInTheOutputsDirectory) {
  if (!NeedsHostAndRoot()) GTEST_SKIP() << "needs root to run as another user";
  // The unprivileged user may write into sub/ and nowhere else.
  RunOptions options;
  options.as_unprivileged_user = true;
  for (const bool earlier_output : {false, true}) {
    DirectoryContents before = {{"sub/a.tga", kWhitePicture}};
    if (earlier_output) before["sub/a.lmp"] = kEarlierLmp;
    RunProgramCase(
        ProgramCase(earlier_output ? "replacing an earlier output"
                                   : "a new output")
            .Runs("pixdex", {"sub/a.tga"})
            .In(before)
            .With(options)
            .Prints(PixdexConverted("sub/a.tga", 1, 1, kPaletteMissing,
                                    "sub/a.lmp"))
            .Exits(0)
            .Leaves({{"sub/a.tga", kWhitePicture}, {"sub/a.lmp", kWhiteLmp}}),
        [earlier_output](const ScratchDir& dir) {
          ASSERT_EQ(chmod(dir.PathOf("sub").c_str(), 0777), 0);
          if (earlier_output) {
            ASSERT_EQ(chmod(dir.PathOf("sub/a.lmp").c_str(), 0666), 0);
          }
        });
  }
}

// The unprivileged runs start wherever the programs lie, even in a
// directory that only its owner may enter (a fresh clone in a private home).
TEST(UnprivilegedRuns, StartFromAPrivateDirectory) {
  if (!NeedsHostAndRoot()) GTEST_SKIP() << "needs root to run as another user";
  ScratchDir programs;
  ASSERT_EQ(chmod(programs.path().c_str(), 0700), 0);
  std::filesystem::copy_file(ProgramFile("pixdex"), programs.PathOf("pixdex"));
  const char* before = std::getenv("SUITE_PROGRAM_DIR");
  const std::string saved = before == nullptr ? "" : before;
  setenv("SUITE_PROGRAM_DIR", programs.path().c_str(), 1);
  RunOptions options;
  options.as_unprivileged_user = true;
  RunProgramCase(
      ProgramCase("from a private directory")
          .Runs("pixdex", {"wall.tga"})
          .In({{"wall.tga", kWhitePicture}})
          .With(options)
          .Prints(
              PixdexConverted("wall.tga", 1, 1, kPaletteMissing, "wall.lmp"))
          .Exits(0)
          .Leaves({{"wall.tga", kWhitePicture}, {"wall.lmp", kWhiteLmp}}),
      [](const ScratchDir& dir) {
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
      });
  if (before == nullptr) {
    unsetenv("SUITE_PROGRAM_DIR");
  } else {
    setenv("SUITE_PROGRAM_DIR", saved.c_str(), 1);
  }
}

// ---------------------------------------------------------------------------
// A run ended by a signal at any moment leaves the directory as it was, or
// with the complete new output: never a part of it, never a temporary file.
// On Linux the temporary file has no name until it is complete, so these
// runs take that route; the named route that other file systems take, and
// the removal of its file by a signal, are tested in files/output_file_test.

// How far a running program has gone, as the kernel counts it: the bytes
// that its reads have returned ("rchar") or its writes taken ("wchar"),
// from /proc/PID/io; 0 when that cannot be read.
unsigned long long IoCount(int pid, const std::string& field) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  unsigned long long count = 0;
  while (io >> name >> count) {
    if (name == field + ":") return count;
  }
  return 0;
}

// Names made in a directory (a file created, linked or renamed into it),
// seen through inotify from the moment it is constructed.
class NewNames {
 public:
  explicit NewNames(const std::string& directory)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0)
      inotify_add_watch(fd_, directory.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~NewNames() {
    if (fd_ >= 0) close(fd_);
  }
  NewNames(const NewNames&) = delete;
  NewNames& operator=(const NewNames&) = delete;

  // True once a name has been made since construction.
  bool Seen() {
    alignas(struct inotify_event) char events[4096];
    while (fd_ >= 0 && read(fd_, events, sizeof events) > 0) seen_ = true;
    return seen_;
  }

 private:
  int fd_;
  bool seen_ = false;
};

class InterruptedSave : public testing::TestWithParam<int> {};

TEST_P(InterruptedSave, LeavesTheEarlierOutputOrTheWholeNewOne) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's signals";
  const int signal = GetParam();
  // 4096 x 4096 black pixels: a 48 MiB picture that becomes a 16 MiB LMP of
  // index 0, most of the run's time spent reading and saving.
  constexpr int kSide = 4096;
  constexpr unsigned long long kMiB = 1 << 20;
  const std::string picture =
      TgaFile(kSide, kSide, std::string(std::size_t{kSide} * kSide * 3, '\0'));
  const std::string converted =
      Lmp(kSide, kSide, std::string(std::size_t{kSide} * kSide, '\0'));
  const std::string transcript =
      PixdexConverted("big.tga", kSide, kSide, kPaletteMissing, "big.lmp");
  ScratchDir dir;
  dir.Write("big.tga", picture);
  ExpectRun(RunProgram("pixdex", {"big.tga"}, dir.path()), transcript, 0);
  ASSERT_TRUE(SameBytes(dir.Read("big.lmp"), converted));

  // The moments of a run at which the signal is sent, each an event that
  // the test sees happen: the start, every 4 MiB read of the 48 MiB
  // picture, every 2 MiB written of the 16 MiB output, and the output's
  // complete file taking a name in the directory. However long the program
  // takes to get there, the signal comes after the event.
  struct Moment {
    std::string what;
    std::function<bool(int)> reached;  // asked with the program's pid
  };
  std::vector<Moment> moments = {{"at the start", {}}};
  for (unsigned long long read = 4; read < 48; read += 4) {
    moments.push_back({std::to_string(read) + " MiB read", [=](int pid) {
                         return IoCount(pid, "rchar") >= read * kMiB;
                       }});
  }
  for (unsigned long long written = 2; written < 16; written += 2) {
    moments.push_back({std::to_string(written) + " MiB written", [=](int pid) {
                         return IoCount(pid, "wchar") >= written * kMiB;
                       }});
  }
  moments.push_back({"a name made in the directory", {}});
  // Without the kernel's counts no moment after the start would be seen.
  ASSERT_GT(IoCount(getpid(), "rchar"), 0u) << "/proc/PID/io cannot be read";

  int interrupted = 0;
  for (const Moment& moment : moments) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(moment.what + (earlier ? ", replacing" : ", new"));
      if (earlier) {
        dir.Write("big.lmp", kEarlierLmp);
      } else {
        std::filesystem::remove(dir.PathOf("big.lmp"));
      }
      NewNames names_made(dir.path());
      RunOptions options;
      options.signal_to_send = signal;
      options.signal_when = moment.reached;
      if (moment.what == "a name made in the directory") {
        options.signal_when = [&names_made](int) { return names_made.Seen(); };
      }
      const RunResult run =
          RunProgram("pixdex", {"big.tga"}, dir.path(), options);
      EXPECT_TRUE(
          run.signal == signal ||
          (run.signal == 0 && run.exit_status == 0 && run.out == transcript))
          << "signal " << run.signal << ", exit status " << run.exit_status;
      EXPECT_EQ(run.err, "");
      if (run.signal == signal) ++interrupted;
      std::vector<std::string> names = dir.List();
      const std::string output = dir.Read("big.lmp");
      // Replacing an earlier output, the complete file takes a name of its
      // own for the instant before it is renamed over the output; only
      // SIGKILL, which no program can hold off, can end a run in that
      // instant, and then the complete new output stays under that name.
      // It is removed here, so that the next run starts without it.
      if (signal == SIGKILL && earlier && names.size() == 3 &&
          names[0].rfind(".tmp-", 0) == 0) {
        EXPECT_TRUE(SameBytes(dir.Read(names[0]), converted));
        EXPECT_EQ(output, kEarlierLmp);
        std::filesystem::remove(dir.PathOf(names[0]));
        names.erase(names.begin());
      }
      if (names == std::vector<std::string>{"big.tga"}) {
        EXPECT_FALSE(earlier) << "the earlier output is gone";
        EXPECT_NE(run.signal, 0);
      } else {
        EXPECT_EQ(names, (std::vector<std::string>{"big.lmp", "big.tga"}));
        EXPECT_TRUE(output == converted || (earlier && output == kEarlierLmp))
            << "big.lmp holds " << output.size() << " bytes";
      }
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was ended by the signal";
}

INSTANTIATE_TEST_SUITE_P(EachSignal, InterruptedSave,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                           switch (info.param) {
                             case SIGINT:
                               return std::string("SIGINT");
                             case SIGTERM:
                               return std::string("SIGTERM");
                             case SIGHUP:
                               return std::string("SIGHUP");
                             default:
                               return std::string("SIGKILL");
                           }
                         });

}  // namespace
