/*
 * Checks how a message becomes a log line ending in CR LF, and how appendLogLine adds it to a file
 * and echoes it to a stream. Each file test works in its own TempDir and compares the file's bytes
 * or the Echo text afterwards. The return value reports the file write alone: the echo is expected
 * even when that fails.
 */
#include "app/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// A stream standing in for stderr, read back as text.
class Echo {
 public:
  Echo() : file_(std::tmpfile()) {}
  ~Echo() { std::fclose(file_); }
  std::FILE* file() const { return file_; }
  std::string text() const {
    // The logger writes through this same stream, and C requires a flush or a reposition between
    // writing and reading it.
    std::fflush(file_);
    std::string out;
    std::rewind(file_);
    // c is an int so that EOF stays distinct from a 0xFF byte.
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  std::FILE* file_;
};

std::string asText(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(Log, LinesEndInCarriageReturnLineFeed) {
  EXPECT_EQ(logLine("Texture Lost: /x/wall.tga"), "Texture Lost: /x/wall.tga\r\n");
  EXPECT_EQ(logLine(""), "\r\n");
}

TEST(Log, AppendsAfterWhatTheFileHeldAndEchoesEachMessage) {
  TempDir dir;
  dir.write("Log.txt", std::vector<uint8_t>{'o', 'l', 'd', '\r', '\n'});
  Echo echo;
  EXPECT_TRUE(appendLogLine(dir.file("Log.txt"), "first", echo.file()));
  EXPECT_TRUE(appendLogLine(dir.file("Log.txt"), "", echo.file()));
  EXPECT_TRUE(appendLogLine(dir.file("Log.txt"), "third", echo.file()));
  EXPECT_EQ(asText(dir.read("Log.txt")), "old\r\nfirst\r\n\r\nthird\r\n");
  // The echo carries a prefix and a bare line feed, the file neither; an empty message still makes
  // a line in both.
  EXPECT_EQ(echo.text(), "texcoord-viewer: first\ntexcoord-viewer: \ntexcoord-viewer: third\n");
}

TEST(Log, CreatesTheFileWhenMissing) {
  TempDir dir;
  Echo echo;
  EXPECT_TRUE(appendLogLine(dir.file("Log.txt"), "Error gluBuild2DMipmaps", echo.file()));
  EXPECT_EQ(asText(dir.read("Log.txt")), "Error gluBuild2DMipmaps\r\n");
}

TEST(Log, AWriteThatFailsIsDroppedAndStillEchoed) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("Log.txt").c_str(), 0755), 0);
  // Three ways to fail: the path is a folder, the device opens but has no space for the data, the
  // parent folder is missing.
  const std::string unwritable[] = {dir.file("Log.txt"), "/dev/full", dir.file("gone/Log.txt")};
  for (const std::string& path : unwritable) {
    Echo echo;
    EXPECT_FALSE(appendLogLine(path, "Texture Lost: /x/roof.tga", echo.file())) << path;
    const std::string shown = echo.text();
    // rfind from position 0 matches only at the start, so the message must come before the notice
    // of the failure.
    EXPECT_EQ(shown.rfind("texcoord-viewer: Texture Lost: /x/roof.tga\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("not written to " + path), std::string::npos) << shown;
  }
  // The caller runs on, and a later message to a good file is written.
  Echo echo;
  EXPECT_TRUE(appendLogLine(dir.file("other.txt"), "after", echo.file()));
  EXPECT_EQ(asText(dir.read("other.txt")), "after\r\n");
}

TEST(Log, AReadOnlyFolderDropsTheLine) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  Echo echo;
  EXPECT_FALSE(appendLogLine(dir.file("Log.txt"), "message", echo.file()));
  EXPECT_NE(echo.text().find("texcoord-viewer: message"), std::string::npos);
}
