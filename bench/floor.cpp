// The least that converting a picture as a process can cost: read the whole
// TGA file, write an LMP picture of its size (one byte a pixel, taken from
// the pixel's blue byte, without any search), sync it and rename it into
// place. The whole-process benchmark measures pixdex against it.
//
//   pixdex_floor picture.tga      writes picture.lmp beside it
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reading and writing in pieces of this many pixels keeps the floor's own
// memory small and in the cache, as pixdex's is: buffers that take new
// pages of memory for every megabyte of a picture would cost more than the
// job.
constexpr std::size_t kPiece = std::size_t{1} << 17;

bool ReadFully(int file, std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(file, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteFully(int file, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(file, bytes, size);
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string input_path = argv[1];
  const std::string output_path =
      input_path.substr(0, input_path.size() - 3) + "lmp";
  const std::string temporary_path = output_path + ".floor-tmp";
  const int input = open(input_path.c_str(), O_RDONLY);
  std::uint8_t header[18];
  if (input < 0 || !ReadFully(input, header, sizeof header)) return 1;
  const std::uint64_t pixels = std::uint64_t(header[12] | header[13] << 8) *
                               (header[14] | header[15] << 8);

  const int output =
      open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (output < 0) return 1;
  const std::uint8_t lmp_header[8] = {header[12], header[13], 0, 0,
                                      header[14], header[15], 0, 0};
  bool ok = WriteFully(output, lmp_header, sizeof lmp_header);
  // No larger than the picture needs.
  const std::size_t piece =
      static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, pixels));
  std::vector<std::uint8_t> stored(3 * piece);
  std::vector<std::uint8_t> indexes(piece);
  for (std::uint64_t done = 0; ok && done < pixels;) {
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>(piece, pixels - done));
    ok = ReadFully(input, stored.data(), 3 * count);
    for (std::size_t i = 0; ok && i < count; ++i) indexes[i] = stored[3 * i];
    ok = ok && WriteFully(output, indexes.data(), count);
    done += count;
  }
  ok = ok && fsync(output) == 0;
  ok = close(output) == 0 && ok;
  close(input);
  ok = ok && std::rename(temporary_path.c_str(), output_path.c_str()) == 0;
  return ok ? 0 : 1;
}
