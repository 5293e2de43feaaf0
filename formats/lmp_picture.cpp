#include "formats/lmp_picture.h"

#include "formats/little_endian.h"

std::uint64_t LmpFileSize(std::uint32_t width, std::uint32_t height) {
  return kLmpHeaderSize + std::uint64_t{width} * height;
}

void EncodeLmpHeader(std::uint32_t width, std::uint32_t height,
                     std::uint8_t* file) {
  StoreLittleEndian32(width, file);
  StoreLittleEndian32(height, file + 4);
}
