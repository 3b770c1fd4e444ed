/*
 * Turns arbitrary bytes into one line of printable text and writes it to a stream. printableText
 * walks the string, copies printable ASCII and sequences that utf8Length accepts, and passes each
 * other byte to appendEscape.
 */
#include "platform/text.h"

#include <cstdint>

namespace platform {

namespace {

// Length of the valid UTF-8 sequence at `at` (1 to 4), or 0 when it is not one. Overlong
// forms, surrogates and the C1 controls (U+0080 to U+009F) do not count as valid.
size_t utf8Length(const unsigned char* at, size_t left) {
  const unsigned char c = at[0];
  size_t length = 0;
  uint32_t point = 0;
  if (c >= 0xC2 && c <= 0xDF)
    length = 2, point = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    length = 3, point = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    length = 4, point = c & 0x07;
  else
    return 0;
  // Checked before at[1] and beyond are read, so a sequence cut off by the end of the text is
  // rejected without reading past it.
  if (left < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((at[k] & 0xC0) != 0x80) return 0;
    point = point << 6 | (at[k] & 0x3F);
  }
  // Indexed by length. E0 80 80 decodes to 0, below the 0x800 that three bytes need, so it is
  // overlong.
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return 0;
  if (point <= 0x9F) return 0;
  return length;
}

void appendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string printableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A bad sequence costs one byte, and decoding restarts at the next: C2 85 becomes \xc2\x85.
    const size_t length = c >= 0x80 ? utf8Length(bytes + i, text.size() - i) : 0;
    if (length == 0) {
      appendEscape(out, c);
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

void printLine(std::FILE* out, const char* prefix, const std::string& message) {
  std::fprintf(out, "%s%s\n", prefix, printableText(message).c_str());
}

}  // namespace platform
