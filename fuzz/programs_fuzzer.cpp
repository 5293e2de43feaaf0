// Fuzzes the five programs from end to end: each run's files are written
// into a private scratch directory, the program's own run function runs
// there on them, and its whole transcript, its exit status and every file
// left in the directory are compared with what the programs are documented
// to do, worked out here from the raw bytes.
//
// The input describes one run:
//
//   byte 0      bits 0-1  the program: 0 pixdex, 1 swatchgrab, 2 swatchdraw,
//                         3 pixdraw
//               bits 2-3  the input's name: in.tga, in.lmp, palette.lmp,
//                         output.tga
//               bits 6-7  both set: palettefit instead, on that one input,
//                         when it is at most kPalettefitInput bytes long
//               bit 4     a "palette.lmp" of its own is there
//               bit 5     an earlier output file is there
//   bytes 1-2   the length of that "palette.lmp", little-endian
//   then        the bytes of "palette.lmp" (that many, or as many as there
//               are), then the bytes of the input file
//
// A run that succeeds leaves exactly its output file besides the files that
// were there; a failed run leaves the directory as it was.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <set>

#include "formats/palette.h"
#include "fuzz/require.h"
#include "palettefit/colour_histogram.h"
#include "palettefit/fit.h"
#include "palettefit/palettefit.h"
#include "palettes/builtin_palette.h"
#include "search/search.h"
#include "pixdex/pixdex.h"
#include "pixdraw/pixdraw.h"
#include "swatchdraw/swatchdraw.h"
#include "swatchgrab/swatchgrab.h"
#include "tests/file_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/transcripts.h"

namespace {

enum class Program {
  kPixdex,
  kSwatchgrab,
  kSwatchdraw,
  kPixdraw,
  kPalettefit
};

const char* const kInputNames[] = {"in.tga", "in.lmp", "palette.lmp",
                                   "output.tga"};
constexpr char kPaletteName[] = "palette.lmp";
constexpr char kEarlierOutput[] = "earlier output\n";
// palettefit's rounds over a few hundred colours take a good part of a
// second under the sanitizers: its inputs are kept to a few hundred pixels.
constexpr std::size_t kPalettefitInput = 1024;

struct Run {
  Program program;
  std::string input_name;
  DirectoryContents files;  // everything in the directory before the run
};

struct Outcome {
  std::string transcript;
  int exit_status = 1;
  std::string output_name;
  std::string output;  // the output file's bytes when the run succeeds
};

Run RunFromInput(const std::uint8_t* data, std::size_t size) {
  Run run{};
  if (size == 0) return Run{Program::kPixdex, kInputNames[0], {{"in.tga", ""}}};
  const std::uint8_t control = data[0];
  const Program programs[] = {Program::kPixdex, Program::kSwatchgrab,
                              Program::kSwatchdraw, Program::kPixdraw};
  run.program = programs[control & 3];
  run.input_name = kInputNames[(control >> 2) & 3];
  const bool own_palette = (control & 0x10) != 0;
  const bool earlier_output = (control & 0x20) != 0;

  std::size_t at = 1;
  std::string palette;
  if (own_palette) {
    std::size_t length = 0;
    if (size >= 3) length = data[1] | static_cast<std::size_t>(data[2]) << 8;
    at = std::min<std::size_t>(size, 3);
    length = std::min(length, size - at);
    palette.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  run.files[run.input_name] =
      std::string(reinterpret_cast<const char*>(data + at), size - at);
  if ((control & 0xC0) == 0xC0 && size - at <= kPalettefitInput) {
    run.program = Program::kPalettefit;
  }
  if (own_palette) run.files.emplace(kPaletteName, palette);
  if (earlier_output) {
    const std::string output =
        run.program == Program::kSwatchgrab ||
                run.program == Program::kPalettefit
            ? std::string(kPaletteName)
        : run.program == Program::kSwatchdraw ? std::string("output.tga")
        : run.program == Program::kPixdraw
            ? run.input_name + ".tga"
            : run.input_name.substr(0, run.input_name.size() - 3) + "lmp";
    run.files.emplace(output, kEarlierOutput);
  }
  return run;
}

Palette PaletteOf(const std::string& file) {
  Palette palette{};
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    palette[i] = Rgb{static_cast<std::uint8_t>(file[3 * i]),
                     static_cast<std::uint8_t>(file[3 * i + 1]),
                     static_cast<std::uint8_t>(file[3 * i + 2])};
  }
  return palette;
}

// The failure line that ends a run.
Outcome Fail(Outcome& outcome, const std::string& line) {
  outcome.transcript += line;
  return outcome;
}

std::uint8_t At(const std::string& bytes, std::uint64_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

// The banner, the opening and the header checks of pixdex and swatchgrab:
// nothing when a check ends the run, its line added.
std::optional<TgaLayout> CheckedHeader(const std::string& banner,
                                       const std::string& path,
                                       const std::string& file,
                                       Outcome& outcome) {
  outcome.transcript =
      banner + transcript::Opening(path) + transcript::kValidating;
  if (file.size() < 18) {
    Fail(outcome, transcript::Truncated(path));
    return std::nullopt;
  }
  const TgaLayout tga(file);
  if (tga.image_type != 2) {
    Fail(outcome, transcript::NotUncompressedRgb(path));
    return std::nullopt;
  }
  if (tga.depth != 24) {
    Fail(outcome, transcript::Not24Bit(path));
    return std::nullopt;
  }
  return tga;
}

// The lines of pixdex and palettefit up to the reading of the pixels: the
// header checks, the resolution and the pixel block's length. Nothing when a
// check ends the run, its line added.
std::optional<TgaLayout> CheckedPicture(const std::string& banner,
                                        const std::string& path,
                                        const std::string& file,
                                        Outcome& outcome) {
  std::optional<TgaLayout> tga = CheckedHeader(banner, path, file, outcome);
  if (!tga) return std::nullopt;
  outcome.transcript += transcript::Resolution(static_cast<int>(tga->width),
                                               static_cast<int>(tga->height));
  if (file.size() < tga->PixelEnd()) {
    Fail(outcome, transcript::Truncated(path));
    return std::nullopt;
  }
  outcome.transcript += transcript::kReadingPixels;
  return tga;
}

// The palette lines of pixdex and pixdraw, and the palette they use:
// "palette.lmp" when it is there, else the built-in one. False when a
// "palette.lmp" too short ends the run, its line added.
bool ActivePalette(const Run& run, Outcome& outcome, Palette* palette,
                   bool* loaded) {
  std::string& out = outcome.transcript;
  const auto palette_file = run.files.find(kPaletteName);
  *loaded = palette_file != run.files.end();
  if (!*loaded) {
    out += transcript::kPaletteMissing;
    *palette = BuiltinPalette();
    return true;
  }
  out += transcript::kPaletteFound;
  if (palette_file->second.size() < 768) {
    Fail(outcome, transcript::Truncated(kPaletteName));
    return false;
  }
  *palette = PaletteOf(palette_file->second);
  return true;
}

Outcome ExpectPixdex(const Run& run) {
  Outcome outcome;
  const std::string& path = run.input_name;
  const std::string& file = run.files.at(path);
  std::string& out = outcome.transcript;
  const std::optional<TgaLayout> header =
      CheckedPicture(transcript::kPixdexBanner, path, file, outcome);
  if (!header) return outcome;
  const TgaLayout& tga = *header;

  bool loaded = false;
  Palette palette{};
  if (!ActivePalette(run, outcome, &palette, &loaded)) return outcome;

  outcome.output_name = path.substr(0, path.size() - 3) + "lmp";
  if (outcome.output_name == path ||
      (loaded && outcome.output_name == kPaletteName)) {
    return Fail(outcome,
                transcript::WouldOverwriteAnInput(outcome.output_name));
  }
  out += transcript::Saving(outcome.output_name);
  outcome.output = Le32(tga.width) + Le32(tga.height);
  for (unsigned y = 0; y < tga.height; ++y) {
    for (unsigned c = 0; c < tga.width; ++c) {
      const std::uint64_t at = tga.PixelAt(y, c);
      outcome.output += static_cast<char>(FindNearestIndex(
          palette, At(file, at + 2), At(file, at + 1), At(file, at)));
    }
  }
  outcome.exit_status = 0;
  return outcome;
}

Outcome ExpectSwatchgrab(const Run& run) {
  Outcome outcome;
  const std::string& path = run.input_name;
  const std::string& file = run.files.at(path);
  std::string& out = outcome.transcript;
  const std::optional<TgaLayout> header =
      CheckedHeader(transcript::kSwatchgrabBanner, path, file, outcome);
  if (!header) return outcome;
  const TgaLayout& tga = *header;
  if (tga.width != 16) return Fail(outcome, transcript::WidthNot16(path));
  if (tga.height != 16) return Fail(outcome, transcript::HeightNot16(path));
  if (file.size() < tga.PixelEnd()) {
    return Fail(outcome, transcript::Truncated(path));
  }
  out += transcript::kReadingPixels + transcript::kSwatchgrabFlipping;
  outcome.output_name = kPaletteName;
  if (path == kPaletteName) {
    return Fail(outcome, transcript::WouldOverwriteAnInput(kPaletteName));
  }
  out += transcript::Saving(kPaletteName);
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned c = 0; c < 16; ++c) {
      const std::uint64_t at = tga.PixelAt(y, c);
      outcome.output += {file[at + 2], file[at + 1], file[at]};
    }
  }
  outcome.exit_status = 0;
  return outcome;
}

Outcome ExpectSwatchdraw(const Run& run) {
  Outcome outcome;
  const std::string& path = run.input_name;
  const std::string& file = run.files.at(path);
  std::string& out = outcome.transcript;
  out = transcript::SwatchdrawRead(path);
  if (file.size() < 768) return Fail(outcome, transcript::Truncated(path));
  out += transcript::kSwatchdrawDrawing;
  outcome.output_name = "output.tga";
  if (path == outcome.output_name) {
    return Fail(outcome,
                transcript::WouldOverwriteAnInput(outcome.output_name));
  }
  out += transcript::Saving(outcome.output_name) + transcript::kSwatchdrawDone;
  outcome.output = TgaHeaderOf(16, 16);
  for (int stored_row = 0; stored_row < 16; ++stored_row) {
    for (int c = 0; c < 16; ++c) {
      const std::size_t entry = 3 * (16 * (15 - stored_row) + c);
      outcome.output += {file[entry + 2], file[entry + 1], file[entry]};
    }
  }
  outcome.exit_status = 0;
  return outcome;
}

Outcome ExpectPixdraw(const Run& run) {
  Outcome outcome;
  const std::string& path = run.input_name;
  const std::string& file = run.files.at(path);
  std::string& out = outcome.transcript;
  out = transcript::kPixdrawBanner + transcript::Opening(path) +
        transcript::kReadingLmpHeader;
  if (file.size() < 8) return Fail(outcome, transcript::Truncated(path));
  const std::uint32_t width = Le32At(file, 0);
  const std::uint32_t height = Le32At(file, 4);
  out += transcript::PictureResolution(width, height);
  const std::uint64_t implied = 8 + std::uint64_t{width} * height;
  if (file.size() > implied) {
    return Fail(outcome,
                transcript::NotAnLmpPicture(path, file.size(), implied));
  }
  if (width > 65535 || height > 65535) {
    return Fail(outcome, transcript::TooLargeForTga(path));
  }
  if (file.size() < implied) {
    return Fail(outcome, transcript::Truncated(path));
  }
  out += transcript::kReadingLmpPixels;
  bool loaded = false;
  Palette palette{};
  if (!ActivePalette(run, outcome, &palette, &loaded)) return outcome;
  out += transcript::kDrawingIndexes;
  // No input name with ".tga" appended names an input.
  outcome.output_name = path + ".tga";
  out += transcript::Saving(outcome.output_name);
  outcome.output = TgaHeaderOf(static_cast<std::uint16_t>(width),
                               static_cast<std::uint16_t>(height),
                               TopRowFirstTga());
  for (std::uint32_t row = 0; row < height; ++row) {
    for (std::uint32_t c = 0; c < width; ++c) {
      const std::uint64_t at = 8 + std::uint64_t{width} * row + c;
      const Rgb& colour = palette[At(file, at)];
      outcome.output += {static_cast<char>(colour.blue),
                         static_cast<char>(colour.green),
                         static_cast<char>(colour.red)};
    }
  }
  outcome.exit_status = 0;
  return outcome;
}

// palettefit's palette cannot be worked out by hand: the fit's own result
// for the picture's colours is the expected one (the run must reach it
// through reading the file as the fit does), and what the palette must be
// is checked here: entry 255 magenta, entries 0 to 254 all different, every
// colour an entry when there are at most 255, and the last line the error of
// pixdex's choice for every pixel, worked out by the plain scan.
Outcome ExpectPalettefit(const Run& run) {
  Outcome outcome;
  const std::string& path = run.input_name;
  const std::string& file = run.files.at(path);
  std::string& out = outcome.transcript;
  const std::optional<TgaLayout> header =
      CheckedPicture(transcript::kPalettefitBanner, path, file, outcome);
  if (!header) return outcome;
  const TgaLayout& tga = *header;
  std::vector<Rgb> pixels;
  std::set<std::uint32_t> colours;
  for (unsigned y = 0; y < tga.height; ++y) {
    for (unsigned c = 0; c < tga.width; ++c) {
      const std::uint64_t at = tga.PixelAt(y, c);
      pixels.push_back(Rgb{At(file, at + 2), At(file, at + 1), At(file, at)});
      colours.insert(ColourKey(pixels.back()));
    }
  }
  out += transcript::PalettefitFitting(pixels.size(), colours.size());
  outcome.output_name = kPaletteName;
  if (path == kPaletteName) {
    return Fail(outcome, transcript::WouldOverwriteAnInput(kPaletteName));
  }
  out += transcript::Saving(kPaletteName);

  std::optional<ColourHistogram> histogram = ColourHistogram::Allocate();
  Require(histogram.has_value(), "the histogram has its memory");
  // The one picture's pixels, each of the weight the program gives them.
  std::vector<std::uint8_t> bgr;
  for (const Rgb& pixel : pixels) {
    bgr.insert(bgr.end(), {pixel.blue, pixel.green, pixel.red});
  }
  histogram->AddBgrPixels(bgr.data(), pixels.size(),
                          PixelWeight(pixels.size(), 1));
  histogram->ListColours();
  const Palette palette = FitPalette(*histogram);
  Require(palette[255] == Rgb{255, 0, 255}, "entry 255 is magenta");
  std::set<std::uint32_t> entries;
  for (std::size_t i = 0; i < 255; ++i) entries.insert(ColourKey(palette[i]));
  Require(entries.size() == 255, "entries 0 to 254 all differ");
  std::uint64_t error = 0;
  for (const Rgb& pixel : pixels) {
    const Rgb& entry = palette[FindNearestIndex(palette, pixel.red,
                                                pixel.green, pixel.blue)];
    const int r = pixel.red - entry.red, g = pixel.green - entry.green,
              b = pixel.blue - entry.blue;
    error += static_cast<std::uint64_t>(r * r + g * g + b * b);
  }
  Require(colours.size() > 255 || error == 0,
          "at most 255 colours are fitted exactly");
  out += error == 0 ? transcript::kPalettefitExact
                    : transcript::PalettefitFit(
                          PeakSignalToNoise(error, pixels.size()),
                          MeanSquaredError(error, pixels.size()));
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    outcome.output += {static_cast<char>(palette[i].red),
                       static_cast<char>(palette[i].green),
                       static_cast<char>(palette[i].blue)};
  }
  outcome.exit_status = 0;
  return outcome;
}

// Standard output goes to a file of its own while a program runs.
class StdoutCapture {
 public:
  explicit StdoutCapture(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
    Require(fd_ >= 0, "the capture file can be made");
  }

  void Begin() {
    std::fflush(stdout);
    Require(ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0,
            "the capture file can be emptied");
    saved_ = dup(STDOUT_FILENO);
    Require(saved_ >= 0 && dup2(fd_, STDOUT_FILENO) >= 0,
            "standard output can be redirected");
  }

  std::string End() {
    std::fflush(stdout);
    Require(dup2(saved_, STDOUT_FILENO) >= 0, "standard output comes back");
    close(saved_);
    std::string text;
    char chunk[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd_, chunk, sizeof chunk, at)) > 0; at += n) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int fd_;
  int saved_ = -1;
};

// Runs the program in `directory` with the input's name as its one
// argument; its transcript and exit status.
Outcome RunProgram(const Run& run, const std::string& directory,
                   StdoutCapture& capture) {
  static const std::string home = [] {
    std::vector<char> path(4096);
    Require(getcwd(path.data(), path.size()) != nullptr, "the cwd is known");
    return std::string(path.data());
  }();
  std::string name = run.program == Program::kPixdex       ? "pixdex"
                     : run.program == Program::kSwatchgrab ? "swatchgrab"
                     : run.program == Program::kSwatchdraw ? "swatchdraw"
                     : run.program == Program::kPixdraw    ? "pixdraw"
                                                           : "palettefit";
  std::string input = run.input_name;
  char* argv[] = {name.data(), input.data(), nullptr};

  Require(chdir(directory.c_str()) == 0, "the scratch directory is entered");
  capture.Begin();
  Outcome outcome;
  switch (run.program) {
    case Program::kPixdex:
      outcome.exit_status = RunPixdex(2, argv);
      break;
    case Program::kSwatchgrab:
      outcome.exit_status = RunSwatchgrab(2, argv);
      break;
    case Program::kSwatchdraw:
      outcome.exit_status = RunSwatchdraw(2, argv);
      break;
    case Program::kPixdraw:
      outcome.exit_status = RunPixdraw(2, argv);
      break;
    case Program::kPalettefit:
      outcome.exit_status = RunPalettefit(2, argv);
      break;
  }
  outcome.transcript = capture.End();
  Require(chdir(home.c_str()) == 0, "the fuzzer's directory is entered again");
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const ScratchDir directory;
  static const ScratchDir capture_directory;
  static StdoutCapture capture(capture_directory.PathOf("stdout"));

  const Run run = RunFromInput(data, size);
  const Outcome expected =
      run.program == Program::kPixdex       ? ExpectPixdex(run)
      : run.program == Program::kSwatchgrab ? ExpectSwatchgrab(run)
      : run.program == Program::kSwatchdraw ? ExpectSwatchdraw(run)
      : run.program == Program::kPixdraw    ? ExpectPixdraw(run)
                                            : ExpectPalettefit(run);
  directory.Clear();
  for (const auto& [name, bytes] : run.files) directory.Write(name, bytes);

  const Outcome actual = RunProgram(run, directory.path(), capture);
  Require(actual.transcript == expected.transcript,
          "the whole transcript is the documented one");
  Require(actual.exit_status == expected.exit_status,
          "exit status 0 after success, 1 after a reported failure");
  DirectoryContents after = run.files;
  if (expected.exit_status == 0) after[expected.output_name] = expected.output;
  Require(directory.Contents() == after,
          "success adds or replaces exactly the output, with its exact bytes; "
          "failure leaves every file as it was and no temporary file");
  return 0;
}
