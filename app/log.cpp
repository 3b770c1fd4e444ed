// The error log: one line per message in Log.txt, beside the executable or in the state folder.
#include "app/log.h"

#include "app/frmMain.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/user_dirs.h"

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
  // A message may carry a file's name or a library's text: it stays one line of plain text.
  const std::string printable = platform::printableText(message);
  std::fprintf(echo, "%s%s\n", kEchoPrefix, printable.c_str());
  if (logPath.empty()) return false;
  std::string error;
  if (platform::appendText(logPath, logLine(printable), &error)) return true;
  // The log is the last resort for reporting, so its own failure is only shown, never raised.
  platform::printLine(echo, kEchoPrefix, "(not written to " + logPath + ": " + error + ")");
  return false;
}

bool programFolderHoldsTheLog(const std::string& programFolder, bool writable, bool ownedByUser) {
  if (!writable || !ownedByUser || programFolder.empty()) return false;
  // What a package installs belongs to the package, whoever may write there.
  for (const char* system :
       {"/usr/", "/opt/", "/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/snap/", "/nix/"})
    if (programFolder.compare(0, std::string(system).size(), system) == 0) return false;
  return true;
}

std::string logFolderFor(const std::string& programFolder, bool programFolderUsable,
                         const std::string& xdgStateHome, const std::string& home) {
  if (programFolderUsable) return programFolder;
  // Only an absolute XDG_STATE_HOME counts; a relative one would land wherever we were started.
  if (!xdgStateHome.empty() && xdgStateHome[0] == '/')
    return platform::joinPath(xdgStateHome, kStateFolderName);
  if (home.empty() || home[0] != '/') return {};
  return platform::joinPath(platform::joinPath(home, kDefaultStateHome), kStateFolderName);
}

void frmMain::chooseLogFile() {
  if (writesOnlyOutput) return;
  const bool usable =
      programFolderHoldsTheLog(programFolder, platform::isWritableFolder(programFolder),
                               platform::ownedByThisUser(programFolder));
  const std::string folder =
      logFolderFor(programFolder, usable, platform::environmentValue("XDG_STATE_HOME"), homeFolder);
  // With no folder at all the path is the program folder's, whose failure the echo reports.
  logPath = platform::joinPath(folder.empty() ? programFolder : folder, kLogFile);
  std::string error;
  if (!folder.empty() && folder != programFolder && !platform::makeFolders(folder, error))
    platform::printLine(stderr, kEchoPrefix, error);
}

void frmMain::logOpenMessages(const std::vector<std::string>& messages, bool fromModel) {
  // With no log to hold them, a model's warnings are shown as any other line.
  if (!fromModel || logPath.empty()) {
    for (const std::string& message : messages) writeLog(message);
    return;
  }
  if (messages.empty()) return;
  std::string lines;
  for (const std::string& message : messages) lines += logLine(platform::printableText(message));
  std::string error;
  const bool written = platform::appendText(logPath, lines, &error);
  const size_t n = messages.size();
  platform::printLine(stderr, kEchoPrefix,
                      std::to_string(n) + (n == 1 ? " warning" : " warnings") +
                          " from the importer, " + (written ? "in " : "not written to ") +
                          logPath + (written ? "" : ": " + error));
}

void frmMain::writeLog(const std::string& message) {
  if (writesOnlyOutput) {
    platform::printLine(stderr, kEchoPrefix, message);
    return;
  }
  appendLogLine(logPath.empty() ? platform::joinPath(programFolder, kLogFile) : logPath, message,
                stderr);
}
