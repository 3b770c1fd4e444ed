#include "import/assimp_traps.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whether `text` starts with `lower`, in any case: assimp tells formats so.
bool startsLike(const std::string& text, const char* lower) {
  const size_t n = std::strlen(lower);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  return true;
}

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

namespace {

// Bytes of one binary value of a PLY type; 0 for a name outside the format's list.
int plyTypeBytes(const std::string& type) {
  static const struct {
    const char* name;
    int bytes;
  } kTypes[] = {{"char", 1},  {"uchar", 1},   {"int8", 1},   {"uint8", 1},
                {"short", 2}, {"ushort", 2},  {"int16", 2},  {"uint16", 2},
                {"int", 4},   {"uint", 4},    {"int32", 4},  {"uint32", 4},
                {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
  for (const auto& t : kTypes)
    if (type == t.name) return t.bytes;
  return 0;
}

// The fewest bytes a PLY property can take: text needs a digit and a separator.
int64_t plyPropertyBytes(const std::string& type, bool text) {
  if (text) return 2;
  return std::max(1, plyTypeBytes(type));
}

bool plyType(const std::string& type) {
  return plyTypeBytes(type) != 0;
}

// Why assimp cannot be given this PLY header; empty when it can. Lines assimp does not know it
// skips, as every reader does (Blender 2.47 wrote one without "comment"), and so are they
// here; but an element line must give its count (the check of the records against the file
// reads it), a property line types of the format's list (a binary body of another type makes
// assimp abort), and no line a control character.
std::string plyHeaderProblem(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // "ply"
  for (int number = 2; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // assimp ends a line at a carriage return, a form feed or a NUL: no header line holds one.
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) < ' ' && c != '\t'; }))
      return "line " + std::to_string(number) + " holds a control character";
    std::istringstream words(line);
    std::string word, a, b, c, d, extra;
    words >> word;
    bool ok = true;
    if (word == "end_header") return words >> extra ? "line " + std::to_string(number) : "";
    if (word == "element") {
      long long count = -1;
      ok = (words >> a >> count) && count >= 0;
    } else if (word == "property") {
      ok = (words >> a >> b) &&
           (a == "list" ? (words >> c >> d) && plyType(b) && plyType(c) : plyType(a));
    }
    if (!ok) return "line " + std::to_string(number) + " is not a PLY " + word + " line";
  }
  return "no end_header";
}

// The least a PLY body can hold, by its header, which ends at end_header.
int64_t plyLeastBody(const std::string& header, size_t& headerBytes) {
  const size_t end = header.find("end_header");
  const size_t line = header.find('\n', end);
  headerBytes = line == std::string::npos ? header.size() : line + 1;
  std::istringstream lines(header.substr(0, end));
  bool text = false;
  long double least = 0, count = 0, record = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, type;
    words >> word;
    if (word == "format") {
      words >> type;
      text = type == "ascii";
    } else if (word == "element") {
      // Every record takes a byte at least, even one of no property assimp knows.
      least += count * std::max<long double>(record, 1);
      words >> type >> count;
      if (!words || count < 0) count = 0;
      record = 0;
    } else if (word == "property") {
      words >> type;
      // A list takes at least its count; its items may be none.
      if (type == "list") words >> type;
      record += plyPropertyBytes(type, text);
    }
  }
  least += count * std::max<long double>(record, 1);
  return least > static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(least);
}

// The least an OFF body can hold: "0 0 0" a vertex and "0" a face, each with a separator.
int64_t offLeastBody(const std::string& head) {
  std::istringstream words(head);
  std::string magic;
  words >> magic;
  long double vertices = 0, faces = 0;
  if (!(words >> vertices >> faces) || vertices < 0 || faces < 0) return -1;
  const long double least = vertices * 6 + faces * 2;
  return least > static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(least);
}

// Why a binary glTF's first chunk cannot be read; empty when it can. assimp makes room for the
// length the header gives (version 2: the JSON chunk's, version 1: the scene's, both at byte 12)
// before it reads a byte of it.
std::string glbTrap(const uint8_t* head, size_t headSize, int64_t fileSize) {
  constexpr size_t kStart = 20;  // magic, version, length, then the chunk's length and type
  if (headSize < kStart || std::memcmp(head, "glTF", 4) != 0) return {};
  const int64_t chunk = int64_t{head[12]} | int64_t{head[13]} << 8 | int64_t{head[14]} << 16 |
                        int64_t{head[15]} << 24;
  if (chunk <= fileSize - static_cast<int64_t>(kStart)) return {};
  return "the binary glTF header claims a first chunk of " + std::to_string(chunk) +
         " bytes, more than the file's " + std::to_string(fileSize - kStart) + " after it";
}

}  // namespace

std::string headerTrap(const uint8_t* head, size_t headSize, int64_t fileSize) {
  const std::string glb = glbTrap(head, headSize, fileSize);
  if (!glb.empty()) return glb;
  const std::string text(reinterpret_cast<const char*>(head), std::min(headSize, kTrapSniffBytes));
  int64_t least = -1, body = fileSize;
  const char* format = nullptr;
  // assimp takes any file that starts with these letters, in any case, for one of its kind.
  if (startsLike(text, "ply")) {
    if (text.find("end_header") == std::string::npos)
      return "the PLY header has no end_header in its first " +
             std::to_string(std::min(headSize, kTrapSniffBytes)) + " bytes";
    const size_t endLine = text.find('\n', text.find("end_header"));
    const std::string problem = plyHeaderProblem(text.substr(0, endLine));
    if (!problem.empty()) return "the PLY header is broken: " + problem;
    size_t headerBytes = 0;
    least = plyLeastBody(text, headerBytes);
    body = fileSize - static_cast<int64_t>(headerBytes);
    format = "PLY";
  } else if (looksLikeOff(head, headSize)) {
    least = offLeastBody(text);
    format = "OFF";
  }
  if (!format || least <= 0 || least <= std::max<int64_t>(body, 0)) return {};
  return std::string("the ") + format + " header claims records of at least " +
         std::to_string(least) + " bytes, more than the file's " + std::to_string(body) + " bytes";
}

namespace {

// The OFF file's lines without comments, the blank ones left out.
std::vector<std::string> offLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool looksLikeOff(const uint8_t* head, size_t size) {
  const std::string text(reinterpret_cast<const char*>(head), std::min<size_t>(size, 16));
  for (const char* magic : {"off", "coff", "noff", "stoff"})
    if (startsLike(text, magic)) return true;
  return false;
}

std::string offTrap(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = offLines(data, size);
  if (lines.empty()) return {};
  // The counts follow the keyword, on its line or the next.
  // The keyword may be missing in a file named .off.
  std::istringstream first(lines[0]);
  if (std::isalpha(static_cast<unsigned char>(lines[0][lines[0].find_first_not_of(" \t")]))) {
    std::string magic;
    first >> magic;
  }
  long long vertices = -1, faces = -1;
  size_t next = 1;
  if (!(first >> vertices >> faces)) {
    std::istringstream counts(next < lines.size() ? lines[next] : std::string());
    if (!(counts >> vertices >> faces)) return "the OFF file gives no vertex and face counts";
    ++next;
  }
  // Numbers only after the keyword, so that assimp reads the lines as they are read here.
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].find_first_not_of("0123456789.-+eE \t\r") != std::string::npos)
      return "OFF line " + std::to_string(i + 1) + " holds something other than numbers";
  if (vertices < 0 || faces < 0 ||
      static_cast<unsigned long long>(vertices) + faces > lines.size() - next)
    return "the OFF file has fewer lines than its counts say";
  for (long long f = 0; f < faces; ++f) {
    std::istringstream face(lines[next + vertices + f]);
    long long corners = -1, index = -1;
    if (!(face >> corners) || corners < 0) return "OFF face " + std::to_string(f) + " is broken";
    // assimp skips such a face and reads the line after it as the face, past its face array.
    if (corners == 0) return "OFF face " + std::to_string(f) + " has no corners";
    for (long long k = 0; k < corners; ++k)
      if (!(face >> index) || index < 0 || index >= vertices)
        return "OFF face " + std::to_string(f) + " names a vertex the file does not have";
  }
  return {};
}