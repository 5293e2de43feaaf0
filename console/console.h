// The console steps that the programs share. Each reads or writes through
// the file layer, decodes with the formats, prints its lines on standard
// output exactly as a run shows them, and returns whether the run may go on.
#ifndef CONSOLE_CONSOLE_H_
#define CONSOLE_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "files/byte_buffer.h"
#include "files/input_file.h"
#include "formats/palette.h"
#include "formats/tga.h"

// Holds what the program prints in one buffer that is written out when the
// program ends (or fills it), instead of line by line as the C library does
// when standard output is a terminal: a run prints a few short lines, and on
// a terminal each line written on its own costs more than the rest of a run
// on a small picture. Called first in main, before anything is printed.
void BufferConsoleOutput();

// "PIXDEX V1.0 by Orlowyn", then a line of 28 "=" and a blank line.
void PrintBanner(const char* program, const char* version);

// "Opening <path>... ", then "[FAIL]" and "[ERROR] Cannot find <path>!" when
// the file cannot be opened as a regular file.
std::optional<InputFile> OpenInput(const char* path);

// "[ERROR] <path> is truncated!"
void PrintTruncated(const char* path);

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

// "Reading TARGA buffer...", then the pixel block into `pixels`
// (TgaPixelBlockSize bytes) and the file closed.
bool ReadTgaPixelBlockReporting(InputFile& file, const char* path,
                                const TgaHeader& header, std::uint8_t* pixels);

// The first 768 bytes of `file` as a palette, and the file closed; "[ERROR]
// <path> is truncated!" when the file is shorter.
bool ReadPaletteFileReporting(InputFile& file, const char* path,
                              Palette* palette);

// Refuses an output that would replace one of `inputs` (null entries are
// skipped); otherwise "Saving output to <path>..." and the bytes written
// into place, or "[ERROR] Cannot write <path>!".
bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, std::initializer_list<const char*> inputs);

#endif  // CONSOLE_CONSOLE_H_
