// A heap buffer of bytes whose allocation failure is an ordinary result.
#ifndef FILES_BYTE_BUFFER_H_
#define FILES_BYTE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

class ByteBuffer {
 public:
  // Nothing when `size` bytes cannot be had. A size of 0 is a valid, empty
  // buffer.
  static std::optional<ByteBuffer> Allocate(std::uint64_t size) {
    if (size > SIZE_MAX) return std::nullopt;
    const std::size_t bytes = static_cast<std::size_t>(size);
    std::uint8_t* data =
        new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes];
    if (data == nullptr) return std::nullopt;
    return ByteBuffer(data, bytes);
  }

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  ByteBuffer(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_;
};

#endif  // FILES_BYTE_BUFFER_H_
