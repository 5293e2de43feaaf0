/*
 * Wraps the file and TGA helpers in console messages, so that a caller learns from the result only
 * whether to go on. The TGA steps build on one another: ReadTgaHeaderChecked fills in the header
 * that the size check and the pixel read then depend on. Failures are printed here, at the step
 * that finds them.
 */
#include "formats/console.h"

#include <cstdio>

#include "formats/output_file.h"

void PrintBanner(const char* program, const char* version) {
  std::printf("%s V%s by Orlowyn\n", program, version);
  std::printf("============================\n\n");
}

std::optional<InputFile> OpenInput(const char* path) {
  std::printf("Opening %s... ", path);
  std::optional<InputFile> file = InputFile::Open(path);
  if (!file) std::printf("[FAIL]\n[ERROR] Cannot find %s!\n", path);
  return file;
}

void PrintTruncated(const char* path) {
  std::printf("[ERROR] %s is truncated!\n", path);
}

bool ReadTgaHeaderChecked(InputFile& file, const char* path,
                          TgaHeader* header) {
  // The leading newline ends the "Opening" line, which OpenInput leaves unfinished when it
  // succeeds.
  std::printf("\nValidating TARGA Header... \n");
  if (!ReadTgaHeader(file, header)) {
    PrintTruncated(path);
    return false;
  }
  if (header->image_type != kTgaUncompressedTrueColor) {
    std::printf("[ERROR] %s needs to be an uncompressed, RGB image!\n", path);
    return false;
  }
  if (header->pixel_depth != kTgaDepth24) {
    std::printf("[ERROR] %s is not 24bit!\n", path);
    return false;
  }
  return true;
}

bool CheckTgaHoldsPixelBlock(const InputFile& file, const char* path,
                             const TgaHeader& header) {
  // Compares sizes only and reads nothing, so a header that promises more pixels than the file has
  // can be refused before the pixel read.
  if (TgaFileHoldsPixelBlock(header, file.size())) return true;
  PrintTruncated(path);
  return false;
}

bool ReadTgaPixelBlockReporting(InputFile& file, const char* path,
                                const TgaHeader& header,
                                std::uint8_t* pixels) {
  std::printf("Reading TARGA buffer... \n");
  const bool read = ReadTgaPixelBlock(file, header, pixels);
  // Closing before the result is examined releases the file on failure too; ReadAt returns false
  // from here on.
  file.Close();
  if (!read) PrintTruncated(path);
  return read;
}

bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, std::initializer_list<const char*> inputs) {
  // All inputs are compared before anything is written, so a match leaves the disk untouched. Null
  // entries are skipped.
  for (const char* input : inputs) {
    if (input != nullptr && NamesSameFile(output_path, input)) {
      std::printf("[ERROR] Output %s would overwrite an input!\n", output_path);
      return false;
    }
  }
  std::printf("Saving output to %s... \n", output_path);
  if (!WriteFileIntoPlace(output_path, bytes, size)) {
    std::printf("[ERROR] Cannot write %s!\n", output_path);
    return false;
  }
  return true;
}
