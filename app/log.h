// The error log: one plain line per message, appended to a text file.
#pragma once

#include <cstdio>
#include <string>

// A message as it stands in the log file: the message and a CR LF line end.
std::string logLine(const std::string& message);

// Appends the line of `message` to the file at `logPath`, opening and closing it for this one
// message, and echoes the message on `echo`. A line the file cannot take is dropped and the
// echo says so; returns false then, and when `logPath` is empty (no log to be had). Both
// take the message as platform::printableText gives it.
bool appendLogLine(const std::string& logPath, const std::string& message, std::FILE* echo);

// Whether the log goes into the program folder: one the user owns and can write to, and not
// a folder of the system's (/usr, /opt, ...), which an installed package owns even when root
// runs the viewer.
bool programFolderHoldsTheLog(const std::string& programFolder, bool writable, bool ownedByUser);

// The folder of the log: the program folder when it is usable (above), else
// $XDG_STATE_HOME/texcoord-viewer, with ~/.local/state when that variable is unset or not an
// absolute path. Empty when there is no such folder to name.
std::string logFolderFor(const std::string& programFolder, bool programFolderUsable,
                         const std::string& xdgStateHome, const std::string& home);
