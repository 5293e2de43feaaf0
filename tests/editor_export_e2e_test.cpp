// The README's commands for saving a picture from other tools in the form
// that pixdex reads, run as the README gives them, on PNG pictures made
// here, wherever the tool is installed. pixdex then indexes each TGA they
// write against a palette that holds every colour of the picture, and its
// LMP must give each pixel, top row first, the index of its colour: a TGA
// that is upside down, mirrored, compressed, of another depth or with
// changed colours cannot pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

// The commands follow a line "<!-- export command: NAME -->" in a fenced
// block of their own.
std::map<std::string, std::string> ReadmeCommands() {
  std::ifstream stream(SUITE_README);
  std::map<std::string, std::string> commands;
  const std::string marker = "<!-- export command: ";
  std::string line;
  while (std::getline(stream, line)) {
    if (line.rfind(marker, 0) != 0) continue;
    const std::string name =
        line.substr(marker.size(), line.find(" -->") - marker.size());
    std::string fence;
    std::string command;
    if (std::getline(stream, fence) && fence.rfind("```", 0) == 0 &&
        std::getline(stream, command)) {
      commands[name] = command;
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
  }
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

}  // namespace
