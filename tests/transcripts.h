// The console lines that the programs print, written out once for every
// test that checks a whole transcript. Each function gives the lines of one
// step exactly as a run shows them; a test joins them in the order of the
// run it expects.
#ifndef TESTS_TRANSCRIPTS_H_
#define TESTS_TRANSCRIPTS_H_

#include <cstdio>
#include <string>

namespace transcript {

inline const std::string kSeparator = "============================\n\n";
inline const std::string kPixdexBanner =
    "PIXDEX V1.0 by Orlowyn\n" + kSeparator;
inline const std::string kSwatchgrabBanner =
    "SWATCHGRAB V1.0 by Orlowyn\n" + kSeparator;
inline const std::string kSwatchdrawBanner =
    "SWATCHDRAW V1.1 by Orlowyn\n" + kSeparator;
inline const std::string kPixdrawBanner =
    "PIXDRAW V1.0 by Orlowyn\n" + kSeparator;
inline const std::string kPalettefitBanner =
    "PALETTEFIT V1.0 by Orlowyn\n" + kSeparator;

// The whole transcript of a run without an argument. swatchgrab and
// swatchdraw end theirs without a line end.
inline const std::string kPixdexUsage = kPixdexBanner +
                                        "[ERROR] No .TGA file specified.\n\n"
                                        "Usage: pixdex input.tga\n\n";
inline const std::string kSwatchgrabUsage =
    kSwatchgrabBanner +
    "[ERROR] No .TGA file specified.\n\nUsage: swatchgrab input.tga";
inline const std::string kSwatchdrawUsage =
    kSwatchdrawBanner +
    "[ERROR] No .LMP file specified.\n\nUsage: swatchdraw input.lmp";

// pixdex refuses a name of fewer than five characters before opening it.
inline const std::string kPixdexNameTooShort =
    kPixdexBanner + "[ERROR] Input file name is too short.\n\n";

// "Opening <path>... ", left open for the outcome.
inline std::string Opening(const std::string& path) {
  return "Opening " + path + "... ";
}

inline std::string NotFound(const std::string& path) {
  return Opening(path) + "[FAIL]\n[ERROR] Cannot find " + path + "!\n";
}

inline const std::string kValidating = "\nValidating TARGA Header... \n";
inline const std::string kReadingPixels = "Reading TARGA buffer... \n";

// The header checks, in the order the programs make them.
inline std::string NotUncompressedRgb(const std::string& path) {
  return "[ERROR] " + path + " needs to be an uncompressed, RGB image!\n";
}

inline std::string Not24Bit(const std::string& path) {
  return "[ERROR] " + path + " is not 24bit!\n";
}

inline std::string WidthNot16(const std::string& path) {
  return "[ERROR] " + path + " width is not 16!\n";
}

inline std::string HeightNot16(const std::string& path) {
  return "[ERROR] " + path + " height is not 16!\n";
}

inline std::string Resolution(int width, int height) {
  return "Texture resolution: " + std::to_string(width) + " x " +
         std::to_string(height) + "\n";
}

inline std::string Truncated(const std::string& path) {
  return "[ERROR] " + path + " is truncated!\n";
}

inline const std::string kOutOfMemory = "Memory allocation failed. Exiting.\n";

inline const std::string kPaletteFound =
    "Looking for palette.lmp...  [FOUND]\n"
    "Reading palette contents...\n";
inline const std::string kPaletteMissing =
    "Looking for palette.lmp...  [FAIL]\n"
    "[WARNING] Couldn't find palette.lmp! Using builtin palette.\n";

inline std::string Saving(const std::string& path) {
  return "Saving output to " + path + "... \n";
}

inline std::string CannotWrite(const std::string& path) {
  return "[ERROR] Cannot write " + path + "!\n";
}

inline std::string WouldOverwriteAnInput(const std::string& path) {
  return "[ERROR] Output " + path + " would overwrite an input!\n";
}

// pixdex up to and including the validation line.
inline std::string PixdexValidating(const std::string& path) {
  return kPixdexBanner + Opening(path) + kValidating;
}

// pixdex up to and including the pixel read.
inline std::string PixdexRead(const std::string& path, int width, int height) {
  return PixdexValidating(path) + Resolution(width, height) + kReadingPixels;
}

// The whole transcript of a successful pixdex run.
inline std::string PixdexConverted(const std::string& input, int width,
                                   int height, const std::string& palette_lines,
                                   const std::string& output) {
  return PixdexRead(input, width, height) + palette_lines + Saving(output);
}

// swatchgrab up to and including the validation line.
inline std::string SwatchgrabValidating(const std::string& path) {
  return kSwatchgrabBanner + Opening(path) + kValidating;
}

// swatchgrab up to and including the pixel read.
inline std::string SwatchgrabRead(const std::string& path) {
  return SwatchgrabValidating(path) + kReadingPixels;
}

inline const std::string kSwatchgrabFlipping =
    "Flipping buffer and sorting BGR > RGB... \n";

// The whole transcript of a successful swatchgrab run.
inline std::string SwatchgrabGrabbed(const std::string& path) {
  return SwatchgrabRead(path) + kSwatchgrabFlipping + Saving("palette.lmp");
}

// swatchdraw up to and including the palette read.
inline std::string SwatchdrawRead(const std::string& path) {
  return kSwatchdrawBanner + Opening(path) + "\nReading palette buffer...\n";
}

inline const std::string kSwatchdrawDrawing =
    "Writing the header...\n"
    "Flipping buffer and sorting RGB > BGR... \n";

// swatchdraw up to and including "Saving output to output.tga".
inline std::string SwatchdrawSaving(const std::string& path) {
  return SwatchdrawRead(path) + kSwatchdrawDrawing + Saving("output.tga");
}

inline const std::string kSwatchdrawDone =
    "Done. Palette conversion complete.\n";

// The whole transcript of a successful swatchdraw run.
inline std::string SwatchdrawDrawn(const std::string& path) {
  return SwatchdrawSaving(path) + kSwatchdrawDone;
}

inline const std::string kPixdrawUsage =
    "[ERROR] No .LMP file specified.\n\nUsage: pixdraw input.lmp\n\n";
inline const std::string kReadingLmpHeader = "\nReading LMP header... \n";
inline const std::string kReadingLmpPixels = "Reading LMP buffer... \n";
inline const std::string kDrawingIndexes = "Drawing indexes as BGR... \n";

inline std::string PictureResolution(unsigned long width,
                                     unsigned long height) {
  return "Picture resolution: " + std::to_string(width) + " x " +
         std::to_string(height) + "\n";
}

inline std::string NotAnLmpPicture(const std::string& path,
                                   unsigned long long size,
                                   unsigned long long implied) {
  return "[ERROR] " + path + " is not an LMP picture (" +
         std::to_string(size) + " bytes, its header implies " +
         std::to_string(implied) + ")!\n";
}

inline std::string TooLargeForTga(const std::string& path) {
  return "[ERROR] " + path +
         " is too large for a TGA (at most 65535 x 65535)!\n";
}

// pixdraw up to and including the resolution.
inline std::string PixdrawResolution(const std::string& path,
                                     unsigned long width,
                                     unsigned long height) {
  return kPixdrawBanner + Opening(path) + kReadingLmpHeader +
         PictureResolution(width, height);
}

// pixdraw up to and including "Drawing indexes as BGR".
inline std::string PixdrawDrawing(const std::string& path, unsigned long width,
                                  unsigned long height,
                                  const std::string& palette_lines) {
  return PixdrawResolution(path, width, height) + kReadingLmpPixels +
         palette_lines + kDrawingIndexes;
}

// The whole transcript of a successful pixdraw run.
inline std::string PixdrawDrawn(const std::string& path, unsigned long width,
                                unsigned long height,
                                const std::string& palette_lines) {
  return PixdrawDrawing(path, width, height, palette_lines) +
         Saving(path + ".tga");
}

// palettefit's lines after the pictures are read.
inline std::string PalettefitFitting(unsigned long long pixels,
                                     unsigned long long colours) {
  return "Fitting 255 colours to " + std::to_string(pixels) + " pixels of " +
         std::to_string(colours) + " colours... \n";
}

inline const std::string kPalettefitExact =
    "Fit: exact, every pixel keeps its colour.\n";

inline std::string PalettefitFit(double psnr, double mean_squared_error) {
  char line[100];
  std::snprintf(line, sizeof line,
                "Fit: PSNR %.2f dB, mean squared error %.3f per channel.\n",
                psnr, mean_squared_error);
  return line;
}

}  // namespace transcript

#endif  // TESTS_TRANSCRIPTS_H_
