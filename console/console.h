// The console steps the programs share: each prints its lines of the
// transcript, reads or writes through files/ and says whether the run goes on.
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

// "<PROGRAM> V<version> by Orlowyn", a line of 28 "=" and a blank line.
void PrintBanner(const char* program, const char* version);

// No file argument: "[ERROR] No .<kind> file specified.", a blank line, usage.
bool CheckInputArgument(int argc, const char* kind, const char* usage);

// "Opening <path>... ", then "[FAIL]" and "[ERROR] Cannot find <path>!" unless
// it opens as a regular file.
std::optional<InputFile> OpenInput(const char* path);

// "[ERROR] <path> is truncated!"
void PrintTruncated(const char* path);

// "Memory allocation failed. Exiting."
void PrintOutOfMemory();

// "Validating TARGA Header...", then the header; fails on a short file, a
// type other than 2 or a depth other than 24.
bool ReadTgaHeaderChecked(InputFile& file, const char* path,
                          TgaHeader* header);

// "[ERROR] <path> is truncated!" when the file ends inside the pixel block.
bool CheckTgaHoldsPixelBlock(const InputFile& file, const char* path,
                             const TgaHeader& header);

// "Reading TARGA buffer..."
void PrintReadingTgaPixels();

// "Reading TARGA buffer...", the pixel block into `pixels`; closes the file.
bool ReadTgaPixelBlockReporting(InputFile& file, const char* path,
                                const TgaHeader& header, std::uint8_t* pixels);

// The first 768 bytes as a palette, or "[ERROR] <path> is truncated!".
// Closes the file.
bool ReadPaletteFileReporting(InputFile& file, const char* path,
                              Palette* palette);

// "Reading LMP header...", then the header, or "[ERROR] <path> is truncated!".
bool ReadLmpHeaderReporting(InputFile& file, const char* path,
                            LmpHeader* header);

// "[ERROR] <path> is not an LMP picture (<size> bytes, its header implies
// <implied>)!" when the file is longer than its header's picture.
bool CheckLmpIsNoLongerThanPicture(const InputFile& file, const char* path,
                                   const LmpHeader& header);

// "[ERROR] <path> is too large for a TGA (at most 65535 x 65535)!" or true.
bool CheckLmpFitsTga(const char* path, const LmpHeader& header);

// "[ERROR] <path> is truncated!" when the file ends before its last index.
bool CheckLmpHoldsPixels(const InputFile& file, const char* path,
                         const LmpHeader& header);

// "Reading LMP buffer...": the indexes are then read a strip at a time.
void PrintReadingLmpPixels();

// Refuses an output that would replace one of `inputs` (null entries are
// skipped); otherwise "Saving output to <path>..." and the output created,
// or "[ERROR] Cannot write <path>!".
std::optional<OutputFile> CreateOutput(
    const char* output_path, std::initializer_list<const char*> inputs);

// Puts the output in place, or "[ERROR] Cannot write <path>!" (also after a
// failed write).
bool CommitOutput(OutputFile& output, const char* output_path);

// The whole output at once: created, written and committed.
bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, std::initializer_list<const char*> inputs);

// The same for any number of inputs.
bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, const std::vector<const char*>& inputs);

#endif  // CONSOLE_CONSOLE_H_
