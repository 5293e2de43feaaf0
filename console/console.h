// The console steps that the programs share. Each reads or writes through
// the file layer, decodes with the formats, prints its lines on standard
// output exactly as a run shows them, and returns whether the run may go on.
#ifndef CONSOLE_CONSOLE_H_
#define CONSOLE_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "files/byte_buffer.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "formats/lmp_picture.h"
#include "formats/palette.h"
#include "formats/tga.h"

// "<PROGRAM> V<version> by Orlowyn" (for pixdex, "PIXDEX V1.0 by
// Orlowyn"), then a line of 28 "=" and a blank line.
void PrintBanner(const char* program, const char* version);

// Without a file name on the command line: "[ERROR] No .<kind> file
// specified." and a blank line, then `usage` exactly as given.
bool CheckInputArgument(int argc, const char* kind, const char* usage);

// "Opening <path>... ", then "[FAIL]" and "[ERROR] Cannot find <path>!" when
// the file cannot be opened as a regular file.
std::optional<InputFile> OpenInput(const char* path);

// "[ERROR] <path> is truncated!"
void PrintTruncated(const char* path);

// "Memory allocation failed. Exiting."
void PrintOutOfMemory();

// "Memory allocation failed. Exiting." when `size` bytes cannot be had.
std::optional<ByteBuffer> AllocateOrReport(std::uint64_t size);

// "Validating TARGA Header...", then the first failed check of: a whole
// header, image type 2, depth 24.
bool ReadTgaHeaderChecked(InputFile& file, const char* path,
                          TgaHeader* header);

// "[ERROR] <path> is truncated!" when the file ends before the end of the
// pixel block that the header describes.
bool CheckTgaHoldsPixelBlock(const InputFile& file, const char* path,
                             const TgaHeader& header);

// "Reading TARGA buffer..."
void PrintReadingTgaPixels();

// "Reading TARGA buffer...", then the pixel block into `pixels`
// (TgaPixelBlockSize bytes) and the file closed.
bool ReadTgaPixelBlockReporting(InputFile& file, const char* path,
                                const TgaHeader& header, std::uint8_t* pixels);

// The first 768 bytes of `file` as a palette, and the file closed; "[ERROR]
// <path> is truncated!" when the file is shorter.
bool ReadPaletteFileReporting(InputFile& file, const char* path,
                              Palette* palette);

// "Reading LMP header...", then the 8-byte header of an LMP picture;
// "[ERROR] <path> is truncated!" when the file is shorter.
bool ReadLmpHeaderReporting(InputFile& file, const char* path,
                            LmpHeader* header);

// "[ERROR] <path> is not an LMP picture (<size> bytes, its header implies
// <implied>)!" when the file is longer than the 8 + width * height bytes of
// the picture its header describes: it is some other file, a TGA given by
// mistake for one.
bool CheckLmpIsNoLongerThanPicture(const InputFile& file, const char* path,
                                   const LmpHeader& header);

// "[ERROR] <path> is too large for a TGA (at most 65535 x 65535)!" when the
// picture is wider or higher than a TGA can be.
bool CheckLmpFitsTga(const char* path, const LmpHeader& header);

// "[ERROR] <path> is truncated!" when the file ends before the last index
// that the header describes.
bool CheckLmpHoldsPixels(const InputFile& file, const char* path,
                         const LmpHeader& header);

// "Reading LMP buffer...", then the LmpPixelCount indexes into `indexes`
// and the file closed.
bool ReadLmpPixelsReporting(InputFile& file, const char* path,
                            const LmpHeader& header, std::uint8_t* indexes);

// Refuses an output that would replace one of `inputs` (null entries are
// skipped); otherwise "Saving output to <path>..." and the output created,
// or "[ERROR] Cannot write <path>!".
std::optional<OutputFile> CreateOutput(
    const char* output_path, std::initializer_list<const char*> inputs);

// Puts the output in place, or "[ERROR] Cannot write <path>!" when it
// cannot be, a write of it having failed included.
bool CommitOutput(OutputFile& output, const char* output_path);

// The whole output at once: created, written and committed.
bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, std::initializer_list<const char*> inputs);

// The same for any number of inputs.
bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, const std::vector<const char*>& inputs);

#endif  // CONSOLE_CONSOLE_H_
