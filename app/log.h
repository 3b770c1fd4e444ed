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
