#include "import/assimp_traps.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool isIndexByte(uint8_t c) {
  return (c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text of the element opened by `tag` at `at` holds only index bytes.
bool indexListIsClean(const uint8_t* data, size_t size, size_t at) {
  for (size_t i = at; i < size && data[i] != '<'; ++i)
    if (!isIndexByte(data[i])) return false;
  return true;
}

}  // namespace

bool looksLikeCollada(const uint8_t* head, size_t size) {
  static const char kToken[] = "<collada";
  const size_t n = sizeof kToken - 1;
  const size_t end = std::min(size, kTrapSniffBytes);
  for (size_t i = 0; i + n <= end; ++i) {
    size_t k = 0;
    while (k < n && std::tolower(head[i + k]) == kToken[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

std::string colladaTrap(const uint8_t* data, size_t size) {
  static const char* const kTags[] = {"<p>", "<h>", "<v>", "<vcount>"};
  for (const char* tag : kTags) {
    const size_t n = std::strlen(tag);
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    while ((at = std::search(at, end, tag, tag + n)) != end) {
      at += n;
      if (!indexListIsClean(data, size, static_cast<size_t>(at - data)))
        return std::string("a COLLADA index list ") + tag + " holds something other than numbers";
    }
  }
  return {};
}
