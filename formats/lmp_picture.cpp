/*
 * Converts LMP headers to and from bytes and computes sizes in 64 bits, so that no pair of 32-bit
 * dimensions overflows.
 */
#include "formats/lmp_picture.h"

#include "formats/little_endian.h"

std::uint64_t LmpFileSize(std::uint32_t width, std::uint32_t height) {
  return kLmpHeaderSize + std::uint64_t{width} * height;
}

std::uint64_t LmpRowOffset(std::uint32_t width, std::uint32_t row) {
  // The rows above form a picture `row` rows high, whose file size is this offset: width 300, row
  // 2 gives 8 + 600 = 608.
  return LmpFileSize(width, row);
}

void EncodeLmpHeader(std::uint32_t width, std::uint32_t height,
                     std::uint8_t* file) {
  StoreLittleEndian32(width, file);
  StoreLittleEndian32(height, file + 4);
}

LmpHeader DecodeLmpHeader(const LmpHeaderBytes& bytes) {
  LmpHeader header;
  header.width = LoadLittleEndian32(&bytes[0]);
  header.height = LoadLittleEndian32(&bytes[4]);
  return header;
}

std::uint64_t LmpPixelCount(const LmpHeader& header) {
  return std::uint64_t{header.width} * header.height;
}

bool LmpFileHoldsPixels(const LmpHeader& header, std::uint64_t file_size) {
  return file_size >= LmpFileSize(header.width, header.height);
}
