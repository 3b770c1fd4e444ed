// The error log: one line per message in Log.txt beside the executable.
#include <cstdio>

#include "app/frmMain.h"
#include "platform/files.h"

void frmMain::writeLog(const std::string& message) {
  std::fprintf(stderr, "texcoord-viewer: %s\n", message.c_str());
  platform::appendText(platform::joinPath(programFolder, kLogFile), message + "\r\n");
}
