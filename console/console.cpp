#include "console/console.h"

#include <cstdio>

#include "files/output_file.h"
#include "formats/palette_file.h"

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

void PrintOutOfMemory() { std::printf("Memory allocation failed. Exiting.\n"); }

std::optional<ByteBuffer> AllocateOrReport(std::uint64_t size) {
  std::optional<ByteBuffer> buffer = ByteBuffer::Allocate(size);
  if (!buffer) PrintOutOfMemory();
  return buffer;
}

bool ReadTgaHeaderChecked(InputFile& file, const char* path,
                          TgaHeader* header) {
  std::printf("\nValidating TARGA Header... \n");
  TgaHeaderBytes bytes{};
  if (!file.ReadAt(0, bytes.data(), bytes.size())) {
    PrintTruncated(path);
    return false;
  }
  *header = DecodeTgaHeader(bytes);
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
  if (TgaFileHoldsPixelBlock(header, file.size())) return true;
  PrintTruncated(path);
  return false;
}

void PrintReadingTgaPixels() { std::printf("Reading TARGA buffer... \n"); }

bool ReadTgaPixelBlockReporting(InputFile& file, const char* path,
                                const TgaHeader& header,
                                std::uint8_t* pixels) {
  PrintReadingTgaPixels();
  const bool read = file.ReadAt(TgaPixelBlockOffset(header), pixels,
                                TgaPixelBlockSize(header));
  file.Close();
  if (!read) PrintTruncated(path);
  return read;
}

bool ReadPaletteFileReporting(InputFile& file, const char* path,
                              Palette* palette) {
  PaletteFileBytes bytes{};
  const bool read = file.ReadAt(0, bytes.data(), bytes.size());
  file.Close();
  if (!read) {
    PrintTruncated(path);
    return false;
  }
  *palette = DecodePaletteFile(bytes);
  return true;
}

bool ReadLmpHeaderReporting(InputFile& file, const char* path,
                            LmpHeader* header) {
  std::printf("\nReading LMP header... \n");
  LmpHeaderBytes bytes{};
  if (!file.ReadAt(0, bytes.data(), bytes.size())) {
    PrintTruncated(path);
    return false;
  }
  *header = DecodeLmpHeader(bytes);
  return true;
}

bool CheckLmpHoldsPixels(const InputFile& file, const char* path,
                         const LmpHeader& header) {
  if (LmpFileHoldsPixels(header, file.size())) return true;
  PrintTruncated(path);
  return false;
}

bool ReadLmpPixelsReporting(InputFile& file, const char* path,
                            const LmpHeader& header, std::uint8_t* indexes) {
  std::printf("Reading LMP buffer... \n");
  const bool read = file.ReadAt(kLmpHeaderSize, indexes, LmpPixelCount(header));
  file.Close();
  if (!read) PrintTruncated(path);
  return read;
}

bool SaveOutput(const char* output_path, const std::uint8_t* bytes,
                std::size_t size, std::initializer_list<const char*> inputs) {
  return SaveOutput(
      output_path,
      [bytes, size](OutputSink& sink) { return sink.Write(bytes, size); },
      inputs);
}

bool SaveOutput(const char* output_path, const OutputContents& contents,
                std::initializer_list<const char*> inputs) {
  for (const char* input : inputs) {
    if (input != nullptr && NamesSameFile(output_path, input)) {
      std::printf("[ERROR] Output %s would overwrite an input!\n", output_path);
      return false;
    }
  }
  std::printf("Saving output to %s... \n", output_path);
  // The contents report a failure of their own themselves.
  bool contents_failed = false;
  const bool written =
      WriteFileIntoPlace(output_path, [&](OutputSink& sink) {
        const bool given = contents(sink);
        contents_failed = !given && !sink.failed();
        return given;
      });
  if (!written && !contents_failed) {
    std::printf("[ERROR] Cannot write %s!\n", output_path);
  }
  return written;
}
