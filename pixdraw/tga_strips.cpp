/*
 * Allocate settles the rows of a strip and sizes both buffers for them; WriteTga then refills the
 * same buffers strip after strip, so no strip may hold more than strip_rows_ rows.
 */
#include "pixdraw/tga_strips.h"

#include <algorithm>
#include <utility>

#include "formats/tga.h"

std::optional<TgaStrips> TgaStrips::Allocate(const LmpHeader& header,
                                             std::uint64_t strip_pixels) {
  // A width of 0 counts as 1, or the division below would be by zero.
  const std::uint64_t width = std::max<std::uint64_t>(header.width, 1);
  // With 262144 pixels a strip, a width of 65535 gives 4 rows, and a 320 x 200 picture gives 819,
  // cut to 200. At least one row keeps the loop in WriteTga advancing.
  const std::uint32_t strip_rows = static_cast<std::uint32_t>(std::min<
      std::uint64_t>(std::max<std::uint64_t>(strip_pixels / width, 1),
                     std::max<std::uint32_t>(header.height, 1)));
  const std::uint64_t pixels = std::uint64_t{header.width} * strip_rows;
  std::optional<ByteBuffer> indexes = ByteBuffer::Allocate(pixels);
  std::optional<ByteBuffer> bgr =
      ByteBuffer::Allocate(kTgaBytesPerPixel * pixels);
  if (!indexes || !bgr) return std::nullopt;
  return TgaStrips(header, strip_rows, std::move(*indexes), std::move(*bgr));
}

bool TgaStrips::WriteTga(InputFile& input, const Palette& palette,
                         OutputFile& output) {
  // The casts keep the whole size only for a picture that fits a TGA.
  const TgaHeaderBytes tga_header =
      EncodeTgaHeader(WrittenTopRowFirstTgaHeader(
          static_cast<std::uint16_t>(header_.width),
          static_cast<std::uint16_t>(header_.height)));
  output.Write(tga_header.data(), tga_header.size());
  for (std::uint32_t first = 0; first < header_.height && !output.failed();
       first += strip_rows_) {
    // The last strip may be shorter: 10 rows in strips of 4 go as 4, 4 and 2.
    const std::uint32_t rows = std::min(strip_rows_, header_.height - first);
    const std::uint64_t pixels = std::uint64_t{header_.width} * rows;
    if (!input.ReadAt(LmpRowOffset(header_.width, first),
                      indexes_.data(), pixels)) {
      return false;
    }
    DrawIndexesAsBgr(indexes_.data(), pixels, palette, bgr_.data());
    output.Write(bgr_.data(), static_cast<std::size_t>(kTgaBytesPerPixel *
                                                       pixels));
  }
  input.Close();
  return true;
}
