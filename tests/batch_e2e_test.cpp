// The README's loops over a folder and the Windows zip's convert-folder.cmd,
// each run twice on a folder that holds pictures to convert, one that fails,
// and a picture that pixdraw drew earlier: the first run converts the
// pictures, leaves pixdraw's picture alone, goes on past the failure and
// ends with it listed; the second gives the same files and the same words.
// The README's palettefit step, too, leaves pixdraw's picture out.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/readme_blocks.h"
#include "tests/transcripts.h"

namespace {

using namespace transcript;

const std::string kPalette = Step37PaletteFile();

// Pictures painted in entries of kPalette, whose colours are all distinct:
// pixdex gives each pixel its entry.
std::string IndexesFrom(int first, int count) {
  std::string indexes;
  for (int i = 0; i < count; ++i) indexes += static_cast<char>(first + i);
  return indexes;
}

// A TGA stored bottom row first, as editors save, of `indexes` (top row
// first) in the colours of `palette`.
std::string BottomFirstTga(int width, int height, const std::string& indexes,
                           const std::string& palette) {
  std::string pixels;
  for (int y = height - 1; y >= 0; --y) {
    for (int c = 0; c < width; ++c) {
      pixels += EntryAsBgr(
          palette, static_cast<unsigned char>(indexes[y * width + c]));
    }
  }
  return TgaFile(static_cast<std::uint16_t>(width),
                 static_cast<std::uint16_t>(height), pixels);
}

// What pixdraw draws of `indexes`: top row first, descriptor bit 5 set.
std::string DrawnTga(int width, int height, const std::string& indexes,
                     const std::string& palette) {
  std::string pixels;
  for (const char index : indexes) {
    pixels += EntryAsBgr(palette, static_cast<unsigned char>(index));
  }
  return TgaFile(static_cast<std::uint16_t>(width),
                 static_cast<std::uint16_t>(height), pixels, TopRowFirstTga());
}

const std::string kWallIndexes = IndexesFrom(1, 6);   // 3 x 2
const std::string kStoneIndexes = IndexesFrom(40, 2);  // 2 x 1
TgaFields ThirtyTwoBits() {
  TgaFields fields;
  fields.pixel_depth = 32;
  return fields;
}

// The folder before a run: two pictures to convert (one name with a space),
// one with an alpha channel, which pixdex refuses, and a picture that
// pixdraw drew of an LMP earlier, which no loop may take for a picture.
DirectoryContents FolderBefore() {
  return {
      {"palette.lmp", kPalette},
      {"wall.tga", BottomFirstTga(3, 2, kWallIndexes, kPalette)},
      {"old stone.tga", BottomFirstTga(2, 1, kStoneIndexes, kPalette)},
      {"alpha.tga", TgaFile(1, 1, "\x01\x02\x03\xFF", ThirtyTwoBits())},
      {"earlier.lmp", Lmp(1, 1, "\x09")},
      {"earlier.lmp.tga", DrawnTga(1, 1, "\x09", kPalette)},
  };
}

DirectoryContents Converted() {
  DirectoryContents files = FolderBefore();
  files["wall.lmp"] = Lmp(3, 2, kWallIndexes);
  files["old stone.lmp"] = Lmp(2, 1, kStoneIndexes);
  return files;
}

DirectoryContents ConvertedAndDrawn() {
  DirectoryContents files = Converted();
  files["wall.lmp.tga"] = DrawnTga(3, 2, kWallIndexes, kPalette);
  files["old stone.lmp.tga"] = DrawnTga(2, 1, kStoneIndexes, kPalette);
  return files;
}

std::string BlockScript(const std::string& name) {
  const std::map<std::string, std::vector<std::string>> blocks =
      ReadmeBlocks();
  const auto found = blocks.find(name);
  if (found == blocks.end()) return "";
  std::string script;
  for (const std::string& line : found->second) script += line + "\n";
  return script;
}

// Runs the helper directory's recipe.sh with sh from the folder, the
// helper directory first on the path; what it prints goes to words.txt
// there. The shell's wait status.
int RunRecipe(const ScratchDir& folder, const ScratchDir& helper) {
  return std::system(
      ("cd '" + folder.path() + "' && PATH='" + helper.path() +
       "':\"$PATH\" LC_ALL=C sh '" + helper.PathOf("recipe.sh") + "' >'" +
       helper.PathOf("words.txt") + "' 2>&1")
          .c_str());
}

// Runs the README's block `name` with sh from the folder, twice, pixdex and
// pixdraw found on the path; each run must print `words` and leave `after`.
void ExpectRecipeRunsTwiceAlike(const std::string& name,
                                const DirectoryContents& after,
                                const std::string& words) {
  const std::string script = BlockScript(name);
  ASSERT_FALSE(script.empty()) << "README.md has no block " << name;
  ScratchDir folder;
  folder.Write(FolderBefore());
  ScratchDir helper;
  helper.Write("recipe.sh", script);
  for (const char* program : {"pixdex", "pixdraw"}) {
    std::filesystem::create_symlink(ProgramFile(program),
                                    helper.PathOf(program));
  }
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int status = RunRecipe(folder, helper);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(helper.Read("words.txt"), words);
    ExpectDirectoryHolds(folder, after);
  }
}

TEST(BatchRecipe, ShellLoopConvertsDrawsAndListsTheFailure) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "runs the programs with sh";
  // The pictures in the shell's order: alpha.tga, earlier.lmp.tga (skipped),
  // old stone.tga, wall.tga.
  const std::string words =
      PixdexValidating("alpha.tga") + Not24Bit("alpha.tga") +
      PixdexConverted("old stone.tga", 2, 1, kPaletteFound, "old stone.lmp") +
      PixdrawDrawn("old stone.lmp", 2, 1, kPaletteFound) +
      PixdexConverted("wall.tga", 3, 2, kPaletteFound, "wall.lmp") +
      PixdrawDrawn("wall.lmp", 3, 2, kPaletteFound) + "Failed: alpha.tga\n";
  ExpectRecipeRunsTwiceAlike("batch: shell loop", ConvertedAndDrawn(), words);
}

TEST(BatchRecipe, XargsLoopConvertsAndListsTheFailure) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "runs the programs with sh";
  ExpectRecipeRunsTwiceAlike("batch: xargs", Converted(),
                             "Failed: ./alpha.tga\n");
}

// The workflow's palettefit step, run from the folder above textures/: it
// names the two pictures and not pixdraw's drawing beside them, so that 8
// pixels of 8 colours are fitted, each colour an entry.
TEST(WorkflowRecipe, PalettefitNamesThePicturesAndNotPixdrawsDrawings) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "runs the programs with sh";
  const std::string script = BlockScript("workflow: palettefit");
  ASSERT_FALSE(script.empty())
      << "README.md has no block workflow: palettefit";
  ScratchDir folder;
  folder.MakeDirectory("textures");
  const DirectoryContents pictures = FolderBefore();
  for (const char* name : {"wall.tga", "old stone.tga", "earlier.lmp",
                           "earlier.lmp.tga"}) {
    folder.Write(std::string("textures/") + name, pictures.at(name));
  }
  ScratchDir helper;
  helper.Write("recipe.sh", script);
  std::filesystem::create_symlink(ProgramFile("palettefit"),
                                  helper.PathOf("palettefit"));
  const int status = RunRecipe(folder, helper);
  EXPECT_EQ(status, 0);
  const auto read = [](const std::string& path, int width, int height) {
    return Opening(path) + kValidating + Resolution(width, height) +
           kReadingPixels;
  };
  EXPECT_EQ(helper.Read("words.txt"),
            kPalettefitBanner + read("textures/old stone.tga", 2, 1) +
                read("textures/wall.tga", 3, 2) + PalettefitFitting(8, 8) +
                Saving("palette.lmp") + kPalettefitExact);
  const std::string fitted = folder.Read("palette.lmp");
  ASSERT_EQ(fitted.size(), 768u);
  for (const int entry : {1, 2, 3, 4, 5, 6, 40, 41}) {
    const std::string bgr = EntryAsBgr(kPalette, entry);
    const std::string rgb{bgr[2], bgr[1], bgr[0]};
    int held = 0;
    for (int i = 0; i < 255; ++i) held += fitted.compare(3 * i, 3, rgb) == 0;
    EXPECT_EQ(held, 1) << "entry " << entry;
  }
  EXPECT_EQ(fitted.substr(3 * 255), std::string("\xFF\x00\xFF", 3));
}

// convert-folder.cmd from the zip, beside the programs, run by Wine's cmd
// with its input at its end, so that its closing pause returns at once.
TEST(BatchRecipe, ConvertFolderCmdConvertsAndListsTheFailure) {
  const char* runner = std::getenv("SUITE_PROGRAM_RUNNER");
  const char* programs = std::getenv("SUITE_PROGRAM_DIR");
  if (ProgramsRunNatively() || runner == nullptr || programs == nullptr ||
      !std::filesystem::exists(std::string(programs) +
                               "/convert-folder.cmd")) {
    GTEST_SKIP() << "needs the programs of the Windows zip under Wine";
  }
  // Wine's drive Z: is the host's root.
  const auto windows_path = [](std::string path) {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return "Z:" + path;
  };
  const std::string script =
      windows_path(std::filesystem::absolute(programs).string() +
                   "/convert-folder.cmd");

  struct Case {
    const char* label;
    bool palette_file;
  };
  for (const Case& c : {Case{"the folder's palette.lmp", true},
                        Case{"the built-in palette", false}}) {
    SCOPED_TRACE(c.label);
    ScratchDir folder;
    DirectoryContents before = FolderBefore();
    DirectoryContents after = Converted();
    std::string palette_words = "with its palette.lmp.";
    if (!c.palette_file) {
      // Entry 254 of the built-in palette is white, and no other entry.
      before = {{"white.tga", TgaFile(1, 1, Bgr(255, 255, 255))},
                {"alpha.tga", before.at("alpha.tga")},
                {"earlier.lmp", before.at("earlier.lmp")},
                {"earlier.lmp.tga", before.at("earlier.lmp.tga")}};
      after = before;
      after["white.lmp"] = Lmp(1, 1, "\xFE");
      palette_words = "with the built-in palette.";
    }
    folder.Write(before);
    ScratchDir helper;
    const std::string failure = PixdexValidating("alpha.tga") +
                                Not24Bit("alpha.tga");
    const std::string opening = "Converting the pictures of " +
                                windows_path(folder.path()) + " " +
                                palette_words + "\n";
    const std::string closing =
        "These pictures were not converted:\nalpha.tga\n"
        "Press any key to continue... ";
    // The folder's order of its pictures is the file system's.
    std::vector<std::string> orders;
    if (c.palette_file) {
      const std::vector<std::string> lines = {
          failure, "Converted old stone.tga\n", "Converted wall.tga\n"};
      std::vector<int> order = {0, 1, 2};
      do {
        std::string words = opening;
        for (int i : order) words += lines[i];
        orders.push_back(words + closing);
      } while (std::next_permutation(order.begin(), order.end()));
    } else {
      orders.push_back(opening + failure + "Converted white.tga\n" + closing);
      orders.push_back(opening + "Converted white.tga\n" + failure + closing);
    }
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      const int status = std::system(
          ("cd '" + helper.path() + "' && WINEDEBUG=-all '" + runner +
           "' cmd /c '" + script + "' '" + windows_path(folder.path()) +
           "' </dev/null >words.txt 2>&1")
              .c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      std::string words = helper.Read("words.txt");
      std::string without_cr;
      for (const char ch : words) {
        if (ch != '\r') without_cr += ch;
      }
      EXPECT_NE(std::find(orders.begin(), orders.end(), without_cr),
                orders.end())
          << without_cr;
      ExpectDirectoryHolds(folder, after);
    }
  }
}

}  // namespace
