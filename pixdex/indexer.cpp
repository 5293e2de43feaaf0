#include "pixdex/indexer.h"

void IndexTgaPicture(const TgaHeader& header, std::uint8_t* pixels,
                     const NearestIndexSearch& search, std::uint8_t* indexes) {
  for (std::uint32_t y = 0; y < header.height; ++y) {
    std::uint8_t* row = pixels + TgaRowOffset(header, y);
    TgaRowToLeftToRight(header, row);
    search.IndexBgrPixels(row, header.width,
                          indexes + std::uint64_t{header.width} * y);
  }
}

std::string LmpOutputPath(const std::string& input_path) {
  std::string output_path = input_path;
  output_path.replace(output_path.size() - 3, 3, "lmp");
  return output_path;
}
