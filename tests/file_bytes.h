// Building the bytes of test files by hand, field by field, and reading
// them back by the formats' rules, so that the expected bytes of a test or
// a fuzz target never come from the code under test.
#ifndef TESTS_FILE_BYTES_H_
#define TESTS_FILE_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string Le16(std::uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF),
                     static_cast<char>(value >> 8)};
}

inline std::string Le32(std::uint32_t value) {
  return Le16(static_cast<std::uint16_t>(value & 0xFFFF)) +
         Le16(static_cast<std::uint16_t>(value >> 16));
}

// The little-endian numbers at byte `at` of `bytes`.
inline unsigned Le16At(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

inline std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
  return Le16At(bytes, at) | std::uint32_t{Le16At(bytes, at + 2)} << 16;
}

// One pixel as a TGA stores it: blue, green, red.
inline std::string Bgr(int red, int green, int blue) {
  return std::string{static_cast<char>(blue), static_cast<char>(green),
                     static_cast<char>(red)};
}

// One palette entry as a palette file stores it: red, green, blue.
inline std::string Rgb3(int red, int green, int blue) {
  return std::string{static_cast<char>(red), static_cast<char>(green),
                     static_cast<char>(blue)};
}

// An LMP picture: width and height as 32-bit numbers, then the indexes.
inline std::string Lmp(std::uint32_t width, std::uint32_t height,
                       const std::string& indexes) {
  return Le32(width) + Le32(height) + indexes;
}

struct TgaFields {
  std::uint8_t image_type = 2;
  std::uint8_t pixel_depth = 24;
  std::uint8_t descriptor = 0;
  std::string image_id;             // its length goes to byte 0
  std::uint8_t color_map_type = 0;  // 1: a colour map follows the ID
  std::uint16_t color_map_length = 0;
  std::uint8_t color_map_entry_size = 0;
  std::string color_map;  // the colour map bytes themselves
};

// The fields of a TGA stored top row first: descriptor bit 5 set.
inline TgaFields TopRowFirstTga() {
  TgaFields fields;
  fields.descriptor = 0x20;
  return fields;
}

// The 18 header bytes.
inline std::string TgaHeaderOf(std::uint16_t width, std::uint16_t height,
                                  const TgaFields& fields = {}) {
  std::string header;
  header += static_cast<char>(fields.image_id.size());
  header += static_cast<char>(fields.color_map_type);
  header += static_cast<char>(fields.image_type);
  header += Le16(0);                              // first colour map entry
  header += Le16(fields.color_map_length);
  header += static_cast<char>(fields.color_map_entry_size);
  header += Le16(0) + Le16(0);                    // x and y origin
  header += Le16(width) + Le16(height);
  header += static_cast<char>(fields.pixel_depth);
  header += static_cast<char>(fields.descriptor);
  return header;
}

// A whole TGA file: header, image ID, colour map, then `pixels` as given.
inline std::string TgaFile(std::uint16_t width, std::uint16_t height,
                           const std::string& pixels,
                           const TgaFields& fields = {}) {
  return TgaHeaderOf(width, height, fields) + fields.image_id +
         fields.color_map + pixels;
}

// What a TGA's 18 header bytes say of its pixels: byte 0 the image ID's
// length, byte 1 the colour map type (1: a map follows the ID), bytes 5-6
// the map's entries and byte 7 their bits, each entry taking whole bytes;
// byte 2 the image type, 12-13 the width, 14-15 the height, 16 the depth;
// in byte 17, bit 5 set stores the top row first, bit 4 set stores each
// row right to left. The pixels follow the header, the ID and the map, 3
// bytes each.
struct TgaLayout {
  explicit TgaLayout(const std::string& header)
      : image_type(static_cast<unsigned char>(header[2])),
        depth(static_cast<unsigned char>(header[16])),
        width(Le16At(header, 12)),
        height(Le16At(header, 14)),
        top_row_first((header[17] & 0x20) != 0),
        right_to_left((header[17] & 0x10) != 0),
        pixel_offset(18 + static_cast<unsigned char>(header[0]) +
                     (header[1] == 1
                          ? (static_cast<unsigned char>(header[7]) + 7u) / 8u *
                                std::uint64_t{Le16At(header, 5)}
                          : 0)),
        pixel_size(std::uint64_t{3} * width * height) {}

  // The stored row that shows as row y from the top, and the stored column
  // that shows as column c from the left.
  unsigned StoredRow(unsigned y) const {
    return top_row_first ? y : height - 1 - y;
  }
  unsigned StoredColumn(unsigned c) const {
    return right_to_left ? width - 1 - c : c;
  }
  // Where in the file the pixel at column c of row y from the top lies.
  std::uint64_t PixelAt(unsigned y, unsigned c) const {
    return pixel_offset +
           std::uint64_t{3} *
               (std::uint64_t{width} * StoredRow(y) + StoredColumn(c));
  }
  // The file's length when it ends with its pixels.
  std::uint64_t PixelEnd() const { return pixel_offset + pixel_size; }

  unsigned image_type;
  unsigned depth;
  unsigned width;
  unsigned height;
  bool top_row_first;
  bool right_to_left;
  std::uint64_t pixel_offset;
  std::uint64_t pixel_size;
};

// Entry `index` of `palette` (a palette file's bytes: red, green, blue) as
// a TGA pixel stores it: blue, green, red.
inline std::string EntryAsBgr(const std::string& palette, int index) {
  const auto channel = [&](int offset) {
    return static_cast<unsigned char>(palette[3 * index + offset]);
  };
  return Bgr(channel(0), channel(1), channel(2));
}

// A palette file whose 256 entries all differ: entry i is red i, green
// 255 - i, blue 7.
inline std::string DistinctPaletteFile() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += Rgb3(i, 255 - i, 7);
  return bytes;
}

// A palette file whose entry i is red i, green (37 i + 11) mod 256, blue
// 255 - i. Red alone tells the entries apart, so no colour occurs twice; the
// green steps by 37, odd, so it never repeats within 256 entries either. No
// two channels of an entry agree throughout, so a swapped channel, row or
// column shows in the bytes.
inline std::string Step37PaletteFile() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += Rgb3(i, (37 * i + 11) % 256, 255 - i);
  return bytes;
}

// The 16 x 16 swatch of `palette` (768 bytes: red, green, blue) as a TGA
// file: the header 00 00 02 00 .. 10 00 10 00 18 00, then the pixels stored
// bottom row first, so that stored row r holds the entries 16 (15 - r) to
// 16 (15 - r) + 15, left to right, each blue, green, red. Entry 16 y + c
// shows at column c of row y counted from the top. It is also exactly the
// chart that swatchdraw draws of that palette.
inline std::string SwatchTgaOf(const std::string& palette) {
  std::string pixels;
  for (int stored_row = 0; stored_row < 16; ++stored_row) {
    for (int c = 0; c < 16; ++c) {
      pixels += EntryAsBgr(palette, 16 * (15 - stored_row) + c);
    }
  }
  return TgaFile(16, 16, pixels);
}

#endif  // TESTS_FILE_BYTES_H_
