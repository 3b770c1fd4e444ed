// The error log: one line per message in Log.txt, beside the executable or in the state folder.
#include "app/log.h"

#include "app/frmMain.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kEchoPrefix = "texcoord-viewer: ";
constexpr const char* kStateFolderName = "texcoord-viewer";
constexpr const char* kDefaultStateHome = ".local/state";

}  // namespace

std::string logLine(const std::string& message) {
  return message + kLineEnd;
}

bool appendLogLine(const std::string& logPath, const std::string& message, std::FILE* echo) {
  std::fprintf(echo, "%s%s\n", kEchoPrefix, message.c_str());
  std::string error;
  if (platform::appendText(logPath, logLine(message), &error)) return true;
  // The log is the last resort for reporting, so its own failure is only shown, never raised.
  std::fprintf(echo, "%s(not written to %s: %s)\n", kEchoPrefix, logPath.c_str(), error.c_str());
  return false;
}

std::string logFolderFor(const std::string& programFolder, bool programFolderWritable,
                         const std::string& xdgStateHome, const std::string& home) {
  if (programFolderWritable) return programFolder;
  // Only an absolute XDG_STATE_HOME counts; a relative one would land wherever we were started.
  if (!xdgStateHome.empty() && xdgStateHome[0] == '/')
    return platform::joinPath(xdgStateHome, kStateFolderName);
  if (home.empty() || home[0] != '/') return {};
  return platform::joinPath(platform::joinPath(home, kDefaultStateHome), kStateFolderName);
}

void frmMain::chooseLogFile() {
  const std::string folder = logFolderFor(programFolder, platform::isWritableFolder(programFolder),
                                          platform::environmentValue("XDG_STATE_HOME"),
                                          platform::environmentValue("HOME"));
  // With no folder at all the path is the program folder's, whose failure the echo reports.
  logPath = platform::joinPath(folder.empty() ? programFolder : folder, kLogFile);
  std::string error;
  if (!folder.empty() && folder != programFolder && !platform::makeFolders(folder, error))
    std::fprintf(stderr, "%s%s\n", kEchoPrefix, error.c_str());
}

void frmMain::writeLog(const std::string& message) {
  appendLogLine(logPath.empty() ? platform::joinPath(programFolder, kLogFile) : logPath, message,
                stderr);
}
