// The README's commands for other tools, run as the README gives them on
// files made here, wherever the tool is installed, in both directions:
//
// - Saving a picture in the form that pixdex reads, from PNG pictures made
//   here. pixdex then indexes each TGA they write against a palette that
//   holds every colour of the picture, and its LMP must give each pixel,
//   top row first, the index of its colour: a TGA that is upside down,
//   mirrored, compressed, of another depth or with changed colours cannot
//   pass. palettefit must fit the picture's colours exactly.
// - Reading the suite's own TGAs: pixdraw's picture and swatchdraw's chart,
//   turned into PNG files that must show them upright, and the chart with
//   one pixel changed, which swatchgrab must turn into the palette with
//   that one entry changed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/readme_blocks.h"
#include "tests/transcripts.h"

namespace {

// The one-line commands for saving a picture, by tool.
std::map<std::string, std::string> ReadmeCommands() {
  std::map<std::string, std::string> commands;
  const std::string prefix = "export command: ";
  for (const auto& [name, block] : ReadmeBlocks()) {
    if (name.rfind(prefix, 0) == 0 && block.size() == 1) {
      commands[name.substr(prefix.size())] = block[0];
    }
  }
  return commands;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// ---------------------------------------------------------------------------
// PNG files, written by hand: signature, IHDR, one IDAT of zlib data in
// stored (uncompressed) deflate blocks, IEND.

std::string Be32(std::uint32_t value) {
  return std::string{static_cast<char>(value >> 24),
                     static_cast<char>(value >> 16),
                     static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

std::uint32_t Adler32(const std::string& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : bytes) {
    a = (a + static_cast<unsigned char>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

std::string Chunk(const std::string& type, const std::string& data) {
  return Be32(static_cast<std::uint32_t>(data.size())) + type + data +
         Be32(Crc32(type + data));
}

struct Pixel {
  int red, green, blue, alpha;
};

// An 8-bit RGB (colour type 2) or RGBA (colour type 6) PNG of `rows`, top
// row first.
std::string Png(const std::vector<std::vector<Pixel>>& rows, bool alpha) {
  const std::uint32_t width = static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
  std::string raw;
  for (const std::vector<Pixel>& row : rows) {
    raw += '\0';  // filter type 0: the bytes as they are
    for (const Pixel& p : row) {
      raw += {static_cast<char>(p.red), static_cast<char>(p.green),
              static_cast<char>(p.blue)};
      if (alpha) raw += static_cast<char>(p.alpha);
    }
  }
  std::string zlib = "\x78\x01";
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::string block = raw.substr(at, 65535);
    const bool last = at + 65535 >= raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += Le16(static_cast<std::uint16_t>(block.size()));
    zlib += Le16(static_cast<std::uint16_t>(~block.size()));
    zlib += block;
  }
  zlib += Be32(Adler32(raw));
  const std::string header = Be32(width) + Be32(height) + "\x08" +
                             std::string(1, alpha ? '\x06' : '\x02') +
                             std::string("\0\0\0", 3);
  return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", header) +
         Chunk("IDAT", zlib) + Chunk("IEND", "");
}

// ---------------------------------------------------------------------------
// The pictures and the palette.

// Entries 0 to 127 are colours, red 2i, green 255 - 2i, blue 97i mod 256;
// entries 128 to 255 are greys of odd levels 1, 3, ..., 255. Red tells
// every entry apart.
Pixel Entry(int i) {
  if (i < 128) return {2 * i, 255 - 2 * i, (97 * i) % 256, 255};
  const int level = 2 * (i - 128) + 1;
  return {level, level, level, 255};
}

std::string PaletteFile() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    const Pixel p = Entry(i);
    bytes += Rgb3(p.red, p.green, p.blue);
  }
  return bytes;
}

struct Picture {
  const char* what;
  bool alpha;
  int first_entry;  // the pixels are entries first_entry, first_entry + 1, ...
};

// 5 x 3 pixels, so that a picture flipped or mirrored shows.
constexpr int kWidth = 5;
constexpr int kHeight = 3;

std::vector<std::vector<Pixel>> Rows(const Picture& picture) {
  std::vector<std::vector<Pixel>> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int c = 0; c < kWidth; ++c) {
      Pixel p = Entry(picture.first_entry + kWidth * y + c);
      p.alpha = (y * kWidth + c) % 3 == 0 ? 0 : (c % 2 == 0 ? 128 : 255);
      rows[y].push_back(p);
    }
  }
  return rows;
}

const Picture kPictures[] = {
    {"colours", false, 10},
    {"colours with an alpha channel", true, 40},
    {"greys only", false, 200},
};

// Runs the README's command `name`, with its first word replaced by
// `program` when given, on each picture, then pixdex on what it wrote.
void ExpectCommandGivesUprightPictures(const std::string& name,
                                       const std::string& program = "") {
  const std::map<std::string, std::string> commands = ReadmeCommands();
  ASSERT_EQ(commands.count(name), 1u) << "README.md has no command " << name;
  std::string command = commands.at(name);
  if (!program.empty()) command = program + command.substr(command.find(' '));
  SCOPED_TRACE(command);

  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.what);
    ScratchDir dir;
    dir.Write("picture.png", Png(Rows(picture), picture.alpha));
    dir.Write("palette.lmp", PaletteFile());
    ASSERT_EQ(Shell("cd '" + dir.path() + "' && " + command +
                    " >tool.log 2>&1"),
              0)
        << dir.Read("tool.log");

    const RunResult run = RunProgram("pixdex", {"picture.tga"}, dir.path());
    ExpectRun(
        run,
        transcript::PixdexConverted("picture.tga", kWidth, kHeight,
                                    transcript::kPaletteFound, "picture.lmp"),
        0);
    std::string indexes;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      indexes += static_cast<char>(picture.first_entry + i);
    }
    EXPECT_EQ(dir.Read("picture.lmp"), Lmp(kWidth, kHeight, indexes));

    // palettefit reads the same picture: its 15 colours, each an entry of
    // the palette it fits, and so every pixel exact.
    ExpectRun(RunProgram("palettefit", {"picture.tga"}, dir.path()),
              transcript::kPalettefitBanner + transcript::Opening("picture.tga") +
                  transcript::kValidating +
                  transcript::Resolution(kWidth, kHeight) +
                  transcript::kReadingPixels +
                  transcript::PalettefitFitting(kWidth * kHeight,
                                                kWidth * kHeight) +
                  transcript::Saving("palette.lmp") +
                  transcript::kPalettefitExact,
              0);
    const std::string fitted = dir.Read("palette.lmp");
    ASSERT_EQ(fitted.size(), 768u);
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const Pixel p = Entry(picture.first_entry + i);
      int held = 0;
      for (int entry = 0; entry < 255; ++entry) {
        held += fitted.compare(3 * entry, 3, Rgb3(p.red, p.green, p.blue)) == 0;
      }
      EXPECT_EQ(held, 1) << "entry " << picture.first_entry + i;
    }
  }
}

// ---------------------------------------------------------------------------
// The tools, as the tests find them.

struct Tool {
  std::string readme_name;  // as the README's blocks name it
  std::string python;       // Pillow's: the python3 that has it
};

bool ImageMagickInstalled() {
  return Shell("convert -version 2>/dev/null | grep -q ImageMagick") == 0;
}

bool GraphicsMagickInstalled() {
  return Shell("gm version >/dev/null 2>&1") == 0;
}

// The first python3 that has Pillow: the one on the path, or Debian's, for
// which python3-pil installs it; empty when there is none.
std::string PythonWithPillow() {
  for (const std::string python : {"python3", "/usr/bin/python3"}) {
    if (Shell(python + " -c 'import PIL' >/dev/null 2>&1") == 0) return python;
  }
  return "";
}

// The README's block `name` as one shell script, each "python3" that starts
// a line replaced by the tool's python.
std::string Script(const std::string& name, const Tool& tool) {
  const std::map<std::string, std::vector<std::string>> blocks =
      ReadmeBlocks();
  const auto found = blocks.find(name);
  EXPECT_NE(found, blocks.end()) << "README.md has no block " << name;
  if (found == blocks.end()) return "false";
  std::string script;
  for (std::string line : found->second) {
    if (!tool.python.empty() && line.rfind("python3 ", 0) == 0) {
      line = tool.python + line.substr(7);
    }
    script += line + "\n";
  }
  return script;
}

// Runs `script` in `dir`; false, with the tool's words, when it fails.
::testing::AssertionResult RunsIn(const ScratchDir& dir,
                                  const std::string& script) {
  dir.Write("recipe.sh", script);
  if (Shell("cd '" + dir.path() + "' && sh recipe.sh >tool.log 2>&1") == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << script << dir.Read("tool.log");
}

// A picture as its pixels, top row first, each red, green, blue.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;
};

// Reads a binary PPM (P6, maximum 255): "P6", width, height and maximum as
// decimal numbers with white space (and # comments) between, one white
// space character, then the pixels.
Pixels ReadPpm(const std::string& bytes) {
  Pixels picture;
  std::size_t at = 2;
  const auto number = [&]() {
    for (;;) {
      while (at < bytes.size() && std::isspace(static_cast<unsigned char>(
                                      bytes[at]))) {
        ++at;
      }
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      break;
    }
    int value = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(
                                    bytes[at]))) {
      value = 10 * value + (bytes[at++] - '0');
    }
    return value;
  };
  if (bytes.rfind("P6", 0) != 0) return picture;
  picture.width = number();
  picture.height = number();
  if (number() != 255) return Pixels{};
  ++at;
  const std::size_t count =
      static_cast<std::size_t>(picture.width) * picture.height;
  if (bytes.size() != at + 3 * count) return Pixels{};
  for (std::size_t i = 0; i < count; ++i, at += 3) {
    picture.pixels.push_back({static_cast<unsigned char>(bytes[at]),
                              static_cast<unsigned char>(bytes[at + 1]),
                              static_cast<unsigned char>(bytes[at + 2]), 255});
  }
  return picture;
}

// The pixels of the PNG file `png` in `dir`, as the tool itself reads it
// (PNG rows are always stored top row first).
Pixels PngPixels(const ScratchDir& dir, const std::string& png,
                 const Tool& tool) {
  std::string command;
  if (tool.readme_name == "imagemagick") {
    command = "convert " + png + " ppm:read.ppm";
  } else if (tool.readme_name == "graphicsmagick") {
    command = "gm convert " + png + " ppm:read.ppm";
  } else {
    command = tool.python + " -c \"from PIL import Image; Image.open('" + png +
              "').convert('RGB').save('read.ppm')\"";
  }
  EXPECT_TRUE(RunsIn(dir, command + "\n"));
  return ReadPpm(dir.Read("read.ppm"));
}

// `width` x `height` pixels of palette entries first, first + 1, ...
Pixels EntriesFrom(int first, int width, int height) {
  Pixels picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    picture.pixels.push_back(Entry(first + i));
  }
  return picture;
}

std::string Describe(const Pixels& picture) {
  std::ostringstream text;
  text << picture.width << " x " << picture.height << ":";
  for (const Pixel& p : picture.pixels) {
    text << " (" << p.red << ", " << p.green << ", " << p.blue << ")";
  }
  return text.str();
}

void ExpectSamePixels(const Pixels& seen, const Pixels& expected) {
  EXPECT_EQ(Describe(seen), Describe(expected));
}

// pixdraw's picture and swatchdraw's chart, turned into PNG files by the
// README's view commands for the tool: the picture of entries 10 to 24 and
// the chart, entry 0 at the top left, both upright.
void ExpectViewShowsUpright(const Tool& tool) {
  ScratchDir dir;
  dir.Write("palette.lmp", PaletteFile());
  std::string indexes;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    indexes += static_cast<char>(10 + i);
  }
  dir.Write("wall.lmp", Lmp(kWidth, kHeight, indexes));
  ExpectRun(RunProgram("pixdraw", {"wall.lmp"}, dir.path()),
            transcript::PixdrawDrawn("wall.lmp", kWidth, kHeight,
                                     transcript::kPaletteFound),
            0);
  ExpectRun(RunProgram("swatchdraw", {"palette.lmp"}, dir.path()),
            transcript::SwatchdrawDrawn("palette.lmp"), 0);

  ASSERT_TRUE(RunsIn(dir, Script("view commands: " + tool.readme_name, tool)));
  ExpectSamePixels(PngPixels(dir, "wall.png", tool),
                   EntriesFrom(10, kWidth, kHeight));
  ExpectSamePixels(PngPixels(dir, "chart.png", tool), EntriesFrom(0, 16, 16));
}

// The chart with the README's edit for the tool, grabbed back: the palette
// with entry 3 orange, (255, 128, 0), and every other entry as it was.
void ExpectEditChangesOneEntry(const Tool& tool) {
  ScratchDir dir;
  dir.Write("start.lmp", PaletteFile());
  ExpectRun(RunProgram("swatchdraw", {"start.lmp"}, dir.path()),
            transcript::SwatchdrawDrawn("start.lmp"), 0);
  ASSERT_TRUE(RunsIn(dir, Script("chart edit: " + tool.readme_name, tool)));
  ExpectRun(RunProgram("swatchgrab", {"output.tga"}, dir.path()),
            transcript::SwatchgrabGrabbed("output.tga"), 0);
  const std::string grabbed = dir.Read("palette.lmp");
  ASSERT_EQ(grabbed.size(), 768u);
  std::vector<int> changed;
  for (int i = 0; i < 256; ++i) {
    if (grabbed.compare(3 * i, 3, PaletteFile(), 3 * i, 3) != 0) {
      changed.push_back(i);
    }
  }
  EXPECT_EQ(changed, std::vector<int>{3});
  EXPECT_EQ(grabbed.substr(3 * 3, 3), Rgb3(255, 128, 0));
}

TEST(EditorExport, ImageMagickCommandWritesWhatPixdexReadsUpright) {
  if (Shell("convert -version 2>/dev/null | grep -q ImageMagick") != 0) {
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  ExpectCommandGivesUprightPictures("imagemagick");
}

TEST(EditorExport, GraphicsMagickCommandWritesWhatPixdexReadsUpright) {
  if (Shell("gm version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GraphicsMagick's gm is not installed";
  }
  ExpectCommandGivesUprightPictures("graphicsmagick");
}

TEST(EditorExport, PillowCommandWritesWhatPixdexReadsUpright) {
  // The first python3 that has Pillow: the one on the path, or Debian's,
  // for which python3-pil installs it.
  for (const std::string python : {"python3", "/usr/bin/python3"}) {
    if (Shell(python + " -c 'import PIL' >/dev/null 2>&1") == 0) {
      ExpectCommandGivesUprightPictures("pillow", python);
      return;
    }
  }
  GTEST_SKIP() << "no python3 with Pillow (python3-pil) is installed";
}

TEST(EditorView, ImageMagickShowsTheSuitesPicturesUpright) {
  if (!ImageMagickInstalled()) GTEST_SKIP() << "no ImageMagick";
  ExpectViewShowsUpright({"imagemagick", ""});
}

TEST(EditorView, GraphicsMagickShowsTheSuitesPicturesUpright) {
  if (!GraphicsMagickInstalled()) GTEST_SKIP() << "no GraphicsMagick";
  ExpectViewShowsUpright({"graphicsmagick", ""});
}

TEST(EditorView, PillowShowsTheSuitesPicturesUpright) {
  const std::string python = PythonWithPillow();
  if (python.empty()) GTEST_SKIP() << "no python3 with Pillow";
  ExpectViewShowsUpright({"pillow", python});
}

TEST(EditorEdit, ImageMagickChartEditChangesExactlyThatEntry) {
  if (!ImageMagickInstalled()) GTEST_SKIP() << "no ImageMagick";
  ExpectEditChangesOneEntry({"imagemagick", ""});
}

TEST(EditorEdit, GraphicsMagickChartEditChangesExactlyThatEntry) {
  if (!GraphicsMagickInstalled()) GTEST_SKIP() << "no GraphicsMagick";
  ExpectEditChangesOneEntry({"graphicsmagick", ""});
}

TEST(EditorEdit, PillowChartEditChangesExactlyThatEntry) {
  const std::string python = PythonWithPillow();
  if (python.empty()) GTEST_SKIP() << "no python3 with Pillow";
  ExpectEditChangesOneEntry({"pillow", python});
}

}  // namespace
