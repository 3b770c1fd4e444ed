#include "platform/uri_list.h"

#include <sstream>

namespace platform {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX becomes its byte; a % without two hex digits stays as it stands.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The path of one line, or empty when the line names nothing local.
std::string localPath(const std::string& line) {
  if (line.empty() || line[0] == '#') return {};
  if (line[0] == '/') return line;
  const std::string scheme = "file:";
  if (line.compare(0, scheme.size(), scheme) != 0) return {};
  std::string rest = line.substr(scheme.size());
  if (rest.compare(0, 2, "//") == 0) {
    const size_t pathStart = rest.find('/', 2);
    if (pathStart == std::string::npos) return {};
    const std::string host = rest.substr(2, pathStart - 2);
    if (!host.empty() && host != "localhost") return {};
    rest = rest.substr(pathStart);
  }
  if (rest.empty() || rest[0] != '/') return {};
  return percentDecoded(rest);
}

}  // namespace

std::vector<std::string> pathsFromUriList(const std::string& text) {
  std::vector<std::string> paths;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    std::string path = localPath(line);
    // A NUL (or a %00) would end the path early for every system call: the file opened would be
    // another.
    if (!path.empty() && path.find('\0') == std::string::npos) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace platform
