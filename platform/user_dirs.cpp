#include "platform/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/environment.h"
#include "platform/files.h"

namespace platform {

namespace {

constexpr size_t kMaxConfigBytes = 64 * 1024;
constexpr const char* kHomeVariable = "$HOME";
constexpr const char* kHomeVariableBraced = "${HOME}";

// A shell word's text and whether its first character was quoted away from being a '$'.
struct ShellValue {
  std::string text;
  bool leadingDollarLiteral = false;
};

// The value after "KEY=" as the shell reads a double-quoted or a plain word; nullopt when a
// quote is left open.
std::optional<ShellValue> readShellValue(const std::string& line, size_t start) {
  ShellValue value;
  bool quoted = false;
  for (size_t i = start; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < line.size() &&
               (!quoted || std::string("\"\\$`").find(line[i + 1]) != std::string::npos)) {
      if (value.text.empty() && line[i + 1] == '$') value.leadingDollarLiteral = true;
      value.text += line[++i];
    } else if (!quoted && (c == ' ' || c == '\t' || c == '#' || c == ';')) {
      break;
    } else {
      value.text += c;
    }
  }
  if (quoted) return std::nullopt;
  return value;
}

bool isAbsolute(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

bool holdsControlCharacter(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// "$HOME/..." with the home folder put in; an absolute path as it is; anything else nullopt.
std::optional<std::string> expandHome(const ShellValue& value, const std::string& home) {
  const std::string& t = value.text;
  // No folder name of ours holds a NUL or a line break; such a value is not a folder.
  if (holdsControlCharacter(t)) return std::nullopt;
  if (!value.leadingDollarLiteral) {
    for (const std::string prefix : {kHomeVariable, kHomeVariableBraced}) {
      if (t.compare(0, prefix.size(), prefix) == 0 &&
          (t.size() == prefix.size() || t[prefix.size()] == '/'))
        return home + t.substr(prefix.size());
    }
  }
  if (!t.empty() && t[0] == '/') return t;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> userDirFromConfig(const std::string& configText, const std::string& key,
                                             const std::string& home) {
  std::optional<std::string> found;
  size_t lineStart = 0;
  while (lineStart < configText.size()) {
    size_t lineEnd = configText.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = configText.size();
    const std::string line = configText.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, key.size() + 1, key + "=") != 0) continue;
    const auto value = readShellValue(line, first + key.size() + 1);
    if (!value) continue;
    if (auto folder = expandHome(*value, home)) found = std::move(folder);
  }
  return found;
}

std::string homeFolderFrom(const std::string& homeVariable, const std::string& passwordEntry) {
  if (isAbsolute(homeVariable)) return homeVariable;
  if (isAbsolute(passwordEntry)) return passwordEntry;
  return {};
}

std::string homeFolder() {
  const std::string home = environmentValue("HOME");
  if (isAbsolute(home)) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return homeFolderFrom(home, entry && entry->pw_dir ? entry->pw_dir : "");
}

std::string cacheFolder(const std::string& home) {
  const std::string cache = environmentValue("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is invalid and is ignored.
  if (isAbsolute(cache)) return cache;
  return isAbsolute(home) ? joinPath(home, ".cache") : std::string();
}

std::string picturesFolder(const std::string& home) {
  if (!isAbsolute(home)) return {};
  std::string config = environmentValue("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and is ignored.
  if (!isAbsolute(config)) config = joinPath(home, ".config");
  std::vector<char> text(kMaxConfigBytes);
  const int64_t got = readBlock(joinPath(config, "user-dirs.dirs"), text.data(), text.size());
  if (got > 0) {
    const auto pictures = userDirFromConfig(std::string(text.data(), static_cast<size_t>(got)),
                                            "XDG_PICTURES_DIR", home);
    if (pictures && isWritableFolder(*pictures)) return *pictures;
  }
  return home;
}

}  // namespace platform
