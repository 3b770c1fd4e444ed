// The error log: one plain line per message, appended to a text file.
#pragma once

#include <cstdio>
#include <string>

// A message as it stands in the log file: the message and a CR LF line end.
std::string logLine(const std::string& message);

// Appends the line of `message` to the file at `logPath`, opening and closing it for this one
// message, and echoes the message on `echo`. A line the file cannot take is dropped and the
// echo says so; returns false then.
bool appendLogLine(const std::string& logPath, const std::string& message, std::FILE* echo);

// The folder of the log: the program folder when a file can be made there, else
// $XDG_STATE_HOME/texcoord-viewer, with ~/.local/state when that variable is unset or not an
// absolute path. Empty when there is no such folder to name.
std::string logFolderFor(const std::string& programFolder, bool programFolderWritable,
                         const std::string& xdgStateHome, const std::string& home);
