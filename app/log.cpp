// The error log: one line per message in Log.txt beside the executable.
#include "app/log.h"

#include "app/frmMain.h"
#include "platform/files.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kEchoPrefix = "texcoord-viewer: ";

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

void frmMain::writeLog(const std::string& message) {
  appendLogLine(platform::joinPath(programFolder, kLogFile), message, stderr);
}
