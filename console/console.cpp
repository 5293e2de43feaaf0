/*
 * Pairs each step of a conversion with the text it prints. Input steps read a header, compare the
 * sizes it implies with the real file size, then read the contents; a false or empty result means
 * the message is already out and the caller only has to stop. The last read of a file closes it
 * whatever the outcome. Output steps compare the output path with the inputs before anything is
 * created, and a write failure is reported at the commit.
 */
#include "console/console.h"

#include <cstdio>

#include "files/output_file.h"
#include "files/same_file.h"
#include "formats/palette_file.h"

void PrintBanner(const char* program, const char* version) {
  std::printf("%s V%s by Orlowyn\n", program, version);
  std::printf("============================\n\n");
}

std::optional<InputFile> OpenInput(const char* path) {
  std::printf("Opening %s... ", path);
  std::optional<InputFile> file = InputFile::Open(path);
  // Open also refuses a directory or other non-regular file, so this message covers more than a
  // missing path.
  if (!file) std::printf("[FAIL]\n[ERROR] Cannot find %s!\n", path);
  return file;
}

void PrintTruncated(const char* path) {
  std::printf("[ERROR] %s is truncated!\n", path);
}

void PrintOutOfMemory() { std::printf("Memory allocation failed. Exiting.\n"); }

namespace {

// Reads `count` bytes at `offset`: "[ERROR] <path> is truncated!" when the
// file ends sooner or the read fails.
bool ReadOrReportTruncated(InputFile& file, const char* path,
                           std::uint64_t offset, void* destination,
                           std::uint64_t count) {
  if (file.ReadAt(offset, destination, count)) return true;
  PrintTruncated(path);
  return false;
}

// The same for the last read of a file, which is then closed.
bool ReadLastOrReportTruncated(InputFile& file, const char* path,
                               std::uint64_t offset, void* destination,
                               std::uint64_t count) {
  // The result is kept while the file is closed, so a failed read closes it too.
  const bool read =
      ReadOrReportTruncated(file, path, offset, destination, count);
  file.Close();
  return read;
}

// "[ERROR] <path> is truncated!" unless the file `holds` what its header says.
bool HoldsOrReportTruncated(bool holds, const char* path) {
  if (!holds) PrintTruncated(path);
  return holds;
}

}  // namespace

bool CheckInputArgument(int argc, const char* kind, const char* usage) {
  // argv[0] is the program name, so an argc of 1 means that no file was given.
  if (argc > 1) return true;
  std::printf("[ERROR] No .%s file specified.\n\n", kind);
  std::printf("%s", usage);
  return false;
}

bool ReadTgaHeaderChecked(InputFile& file, const char* path,
                          TgaHeader* header) {
  std::printf("\nValidating TARGA Header... \n");
  TgaHeaderBytes bytes{};
  if (!ReadOrReportTruncated(file, path, 0, bytes.data(), bytes.size())) {
    return false;
  }
  *header = DecodeTgaHeader(bytes);
  // The header is already stored when this check or the next one fails, so callers must go by the
  // return value, not by its contents.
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
  // Compares sizes without reading, so it can run before a buffer for the pixels is allocated.
  return HoldsOrReportTruncated(TgaFileHoldsPixelBlock(header, file.size()),
                                path);
}

void PrintReadingTgaPixels() { std::printf("Reading TARGA buffer... \n"); }

bool ReadTgaPixelBlockReporting(InputFile& file, const char* path,
                                const TgaHeader& header,
                                std::uint8_t* pixels) {
  PrintReadingTgaPixels();
  // Offset and size both come from the header, so `pixels` must have room for
  // TgaPixelBlockSize(header) bytes.
  return ReadLastOrReportTruncated(file, path, TgaPixelBlockOffset(header),
                                   pixels, TgaPixelBlockSize(header));
}

bool ReadPaletteFileReporting(InputFile& file, const char* path,
                              Palette* palette) {
  PaletteFileBytes bytes{};
  // Only the leading bytes are asked for, so a longer file is accepted and its tail ignored.
  // `*palette` stays untouched on failure.
  if (!ReadLastOrReportTruncated(file, path, 0, bytes.data(), bytes.size())) {
    return false;
  }
  *palette = DecodePaletteFile(bytes);
  return true;
}

bool ReadLmpHeaderReporting(InputFile& file, const char* path,
                            LmpHeader* header) {
  std::printf("\nReading LMP header... \n");
  LmpHeaderBytes bytes{};
  if (!ReadOrReportTruncated(file, path, 0, bytes.data(), bytes.size())) {
    return false;
  }
  *header = DecodeLmpHeader(bytes);
  return true;
}

bool CheckLmpIsNoLongerThanPicture(const InputFile& file, const char* path,
                                   const LmpHeader& header) {
  const std::uint64_t implied = LmpFileSize(header.width, header.height);
  // Only excess length fails here: if the header implies 100 bytes, 101 is refused while 100 and
  // 99 pass. A file that is too short is left to CheckLmpHoldsPixels.
  if (file.size() <= implied) return true;
  std::printf("[ERROR] %s is not an LMP picture (%llu bytes, its header "
              "implies %llu)!\n",
              path, static_cast<unsigned long long>(file.size()),
              static_cast<unsigned long long>(implied));
  return false;
}

bool CheckLmpFitsTga(const char* path, const LmpHeader& header) {
  if (TgaCanHoldSides(header.width, header.height)) return true;
  std::printf("[ERROR] %s is too large for a TGA (at most %lu x %lu)!\n", path,
              static_cast<unsigned long>(kTgaLargestSide),
              static_cast<unsigned long>(kTgaLargestSide));
  return false;
}

bool CheckLmpHoldsPixels(const InputFile& file, const char* path,
                         const LmpHeader& header) {
  return HoldsOrReportTruncated(LmpFileHoldsPixels(header, file.size()), path);
}

void PrintReadingLmpPixels() { std::printf("Reading LMP buffer... \n"); }

namespace {

void PrintCannotWrite(const char* output_path) {
  std::printf("[ERROR] Cannot write %s!\n", output_path);
}

// "[ERROR] Output <path> would overwrite an input!" when the output names
// the same file as one of the inputs from `first` to `end`.
bool SparesInputs(const char* output_path, const char* const* first,
                  const char* const* end) {
  for (const char* const* input = first; input != end; ++input) {
    // Null stands for an input that is no file, such as ActivePalette::path() for the built-in
    // palette, and must not reach the comparison.
    if (*input != nullptr && NamesSameFile(output_path, *input)) {
      std::printf("[ERROR] Output %s would overwrite an input!\n", output_path);
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<OutputFile> CreateOutput(
    const char* output_path, std::initializer_list<const char*> inputs) {
  // Comes before Create and the "Saving" line, so a refused output leaves the disk as it was.
  if (!SparesInputs(output_path, inputs.begin(), inputs.end())) {
    return std::nullopt;
  }
  std::printf("Saving output to %s... \n", output_path);
  std::optional<OutputFile> output = OutputFile::Create(output_path);
  if (!output) PrintCannotWrite(output_path);
  return output;
}

bool CommitOutput(OutputFile& output, const char* output_path) {
  // Commit also returns false when an earlier write failed, so this one message serves both cases.
  const bool committed = output.Commit();
  if (!committed) PrintCannotWrite(output_path);
  return committed;
}

bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, std::initializer_list<const char*> inputs) {
  std::optional<OutputFile> output = CreateOutput(output_path, inputs);
  if (!output) return false;
  // The result can be ignored because OutputFile remembers a failed write, and Commit then
  // discards the output and returns false.
  output->Write(bytes, size);
  return CommitOutput(*output, output_path);
}

bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, const std::vector<const char*>& inputs) {
  // Checked here because an initializer_list cannot be built from a vector whose length is known
  // only at run time.
  if (!SparesInputs(output_path, inputs.data(),
                    inputs.data() + inputs.size())) {
    return false;
  }
  // The empty braces select the initializer_list overload, which they match without a user-defined
  // conversion, so this does not call itself. The inputs have been checked above, and an empty
  // list passes the second check.
  return SaveOutput(output_path, bytes, size, {});
}
