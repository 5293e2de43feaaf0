/*
 * Converts between UTF-8 and UTF-16 one character at a time: each direction decodes a code point
 * and hands it to a helper that appends it in the other encoding. Neither direction reports an
 * error, so malformed input still yields text. No state is kept between calls.
 */
#include "platform/utf8_win32.h"

#include <cstdint>

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendUtf8(std::uint32_t code_point, std::string* text) {
  if (code_point < 0x80) {
    *text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *text += static_cast<char>(0xC0 | (code_point >> 6));
    *text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *text += static_cast<char>(0xE0 | (code_point >> 12));
    *text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *text += static_cast<char>(0xF0 | (code_point >> 18));
    *text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

void AppendUtf16(std::uint32_t code_point, std::wstring* text) {
  if (code_point < 0x10000) {
    *text += static_cast<wchar_t>(code_point);
  } else {
    // Leaves a 20-bit number, split ten bits to each surrogate: 0x1F600 becomes 0xF600, giving
    // 0xD83D and 0xDE00.
    code_point -= 0x10000;
    *text += static_cast<wchar_t>(0xD800 | (code_point >> 10));
    *text += static_cast<wchar_t>(0xDC00 | (code_point & 0x3FF));
  }
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring wide;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    // The length test comes first, so that the loop never reads past the end of the text.
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = IsContinuation(static_cast<unsigned char>(text[i + k]));
    }
    if (!whole) {
      // A byte that is no part of a whole sequence stands for the
      // character of its own number.
      wide += static_cast<wchar_t>(lead);
      // Only the lead is consumed; the bytes after it are tried afresh, so E2 41 gives U+00E2 and
      // then "A".
      ++i;
      continue;
    }
    // The mask drops the lead's length bits: E2 82 AC starts from 2 and ends as 0x20AC.
    std::uint32_t code_point =
        length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      code_point =
          (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    AppendUtf16(code_point, &wide);
    i += length;
  }
  return wide;
}

std::string Utf8FromWide(const wchar_t* text) {
  std::string utf8;
  for (; *text != L'\0'; ++text) {
    std::uint32_t unit = static_cast<std::uint16_t>(*text);
    // At the last unit this reads the terminator, which fails the low-surrogate test below, so a
    // high surrogate there stays unpaired.
    const auto next = static_cast<std::uint16_t>(text[1]);
    if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
      ++text;
    }
    AppendUtf8(unit, &utf8);
  }
  return utf8;
}
