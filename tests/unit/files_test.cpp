// What the program does with the files it writes when something else stands in their place,
// and with the text it shows.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/log.h"
#include "app/pictures.h"
#include "platform/text.h"
#include "platform/user_dirs.h"
#include "tests/support/model_files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A UNIX socket bound at `path`, closed with the object.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() { close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

// The same write through each way the program writes a file.
struct Writer {
  const char* name;
  bool (*write)(const std::string& path, std::string& error);
};

const Writer kWriters[] = {
    {"appendText",
     [](const std::string& path, std::string& error) {
       return platform::appendText(path, "line\r\n", &error);
     }},
    {"writeFile",
     [](const std::string& path, std::string& error) {
       return platform::writeFile(path, "png", 3, true, &error) == platform::WriteResult::kWritten;
     }},
    {"writeOutput",
     [](const std::string& path, std::string& error) {
       return platform::writeOutput(path, "png", 3, &error);
     }},
};

// Bytes read from `fd` until its writers are gone.
std::string readAll(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  return out;
}

}  // namespace

// Each write meets a FIFO with no reader, a device, a socket and a folder: none of them blocks,
// each is refused with what stands there, and none is removed.
TEST(FileWrites, AnythingButARegularFileIsRefusedWithItsReasonWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  const BoundSocket socket(dir.file("socket"));
  ASSERT_TRUE(socket.bound());
  struct Target {
    std::string path, reason;
  } targets[] = {
      {dir.file("fifo"), "is a FIFO, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
      {dir.file("socket"), "is a socket, not a regular file"},
      {dir.file("folder"), "is a folder, not a regular file"},
  };
  for (const Writer& writer : kWriters) {
    for (const Target& target : targets) {
      // A pipe is what --output may write into: a FIFO with no reader is refused all the same.
      const bool output = std::string(writer.name) == "writeOutput";
      const std::string reason = output && target.path == dir.file("fifo")
                                     ? "is a FIFO that no process reads"
                                     : target.reason;
      std::string error;
      EXPECT_FALSE(writer.write(target.path, error)) << writer.name << " " << target.path;
      EXPECT_EQ(error, reason) << writer.name << " " << target.path;
      EXPECT_TRUE(fs::exists(fs::symlink_status(target.path))) << target.path;
    }
  }
}

// The pipe's far end is non-blocking, as a shell's /dev/stdout may hand it over: the picture
// still arrives whole, however much larger than the pipe it is and however slow the reader.
TEST(FileWrites, OutputIntoAPipeIsWrittenWholeAndBlocking) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  const int readEnd = ends[0];
  ASSERT_EQ(fcntl(readEnd, F_SETFL, 0), 0);
  std::string picture(1 << 20, '\0');
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 + i / 4096);
  std::string got;
  std::thread reader([&] { got = readAll(readEnd); });
  std::string error;
  const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
  const bool written = platform::writeOutput(path, picture.data(), picture.size(), &error);
  close(ends[1]);
  reader.join();
  close(readEnd);
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(got.size(), picture.size());
  EXPECT_TRUE(got == picture);
}

TEST(FileWrites, OutputToAFifoWithAReaderAndToARegularFile) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  std::string got;
  std::thread reader([&] {
    const int fd = open(dir.file("fifo").c_str(), O_RDONLY);
    got = readAll(fd);
    close(fd);
  });
  // The reader may not have opened yet: the refusal then says so, and the next try finds it.
  std::string error;
  bool written = false;
  for (int tries = 0; !written && tries < 100000; ++tries) {
    written = platform::writeOutput(dir.file("fifo"), "picture", 7, &error);
    if (written) break;
    ASSERT_EQ(error, "is a FIFO that no process reads");
    std::this_thread::yield();
  }
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(got, "picture");
  dir.write("old.png", std::vector<uint8_t>(100, 'x'));
  EXPECT_TRUE(platform::writeOutput(dir.file("old.png"), "new", 3, &error)) << error;
  EXPECT_EQ(dir.read("old.png"), std::vector<uint8_t>({'n', 'e', 'w'}));
}

// The temporary beside a kept file is made new: a link planted under its name is not followed,
// and what an earlier process of the same id left there is replaced.
TEST(ReplaceFile, ItsTemporaryFollowsNoLinkAndTakesNoFileThatIsThere) {
  TempDir dir;
  const std::string path = dir.file("key.tex");
  const std::string temporary = path + ".part" + std::to_string(getpid());
  dir.write("victim", std::vector<uint8_t>{'v'});
  ASSERT_EQ(symlink(dir.file("victim").c_str(), temporary.c_str()), 0);
  std::string error;
  EXPECT_TRUE(platform::replaceFile(path, "kept", 4, &error)) << error;
  EXPECT_EQ(dir.read("victim"), std::vector<uint8_t>{'v'}) << "the link's target is untouched";
  EXPECT_EQ(dir.read("key.tex"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));

  dir.write(fs::path(temporary).filename().string(), std::vector<uint8_t>(10, 'z'));
  EXPECT_TRUE(platform::replaceFile(path, "again", 5, &error)) << error;
  EXPECT_EQ(dir.read("key.tex"), std::vector<uint8_t>({'a', 'g', 'a', 'i', 'n'}));
}

// Pruning goes by the dates of use: one dated in the future does not outlive those just
// written, and temporaries a writer left long ago go, while one being written stays.
TEST(KeepNewestFiles, FutureDatesCountAsOldestAndLeftTemporariesGo) {
  TempDir dir;
  const time_t now = time(nullptr);
  const auto dated = [&](const std::string& name, time_t when) {
    dir.write(name, std::vector<uint8_t>{'x'});
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0), 0);
  };
  dated("future.tex", now + 10 * 365 * 86400);
  dated("old.tex", now - 3600);
  dated("used.tex", now - 7200);
  dated("new.tex", now);
  dated("a.tex.part123", now - 86400);
  dated("b.tex.part456", now);
  dated("other.png", now - 86400);
  platform::markUsed(dir.file("used.tex"));
  platform::keepNewestFiles(dir.path(), ".tex", 2);
  EXPECT_TRUE(fs::exists(dir.file("new.tex")));
  EXPECT_TRUE(fs::exists(dir.file("used.tex"))) << "used just now";
  EXPECT_FALSE(fs::exists(dir.file("old.tex")));
  EXPECT_FALSE(fs::exists(dir.file("future.tex"))) << "a date to come is no sign of use";
  EXPECT_FALSE(fs::exists(dir.file("a.tex.part123"))) << "left by a writer long gone";
  EXPECT_TRUE(fs::exists(dir.file("b.tex.part456"))) << "maybe being written now";
  EXPECT_TRUE(fs::exists(dir.file("other.png"))) << "not a file of the cache";
}

TEST(PrintableText, ControlCharactersAndBrokenUtf8BecomeEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain /home/ana/scene", "plain /home/ana/scene"},
      {"scene\nFAKE: Texture Lost", "scene\\nFAKE: Texture Lost"},
      {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
      {"a\rb\tc", "a\\rb\\tc"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"Imágenes, 日本, 😀", "Imágenes, 日本, 😀"},
      {"C1 \xc2\x9b"
       "31m",
       "C1 \\xc2\\x9b31m"},
      {"lone \x9b"
       "31m",
       "lone \\x9b31m"},
      {"cut \xe6\x97", "cut \\xe6\\x97"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"back\\slash stays", "back\\slash stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::printableText(c.in), c.out) << c.out;
}

// What reaches the log file and the terminal is one line, whatever the message carries.
TEST(PrintableText, TheLogAndItsEchoTakeOneLineAMessage) {
  TempDir dir;
  std::FILE* echo = std::tmpfile();
  ASSERT_TRUE(appendLogLine(dir.file("Log.txt"), "Open(/x/scene\nFAKE: ok): \x1b[2J", echo));
  const std::vector<uint8_t> logged = dir.read("Log.txt");
  EXPECT_EQ(std::string(logged.begin(), logged.end()), "Open(/x/scene\\nFAKE: ok): \\x1b[2J\r\n");
  std::rewind(echo);
  char line[256] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, echo));
  EXPECT_EQ(std::string(line), "texcoord-viewer: Open(/x/scene\\nFAKE: ok): \\x1b[2J\n");
  EXPECT_EQ(std::fgetc(echo), EOF);
  std::fclose(echo);
}

TEST(HomeFolder, AnEmptyOrRelativeHomeIsNoHome) {
  struct Case {
    std::string variable, entry, home;
  } cases[] = {
      {"/home/ana", "/home/passwd", "/home/ana"},
      {"", "/home/passwd", "/home/passwd"},
      {"relative/home", "/home/passwd", "/home/passwd"},
      {"", "", ""},
      {"", "relative", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::homeFolderFrom(c.variable, c.entry), c.home) << c.variable << c.entry;
  // With no home there is no folder for pictures or the cache, never "/" + a name.
  EXPECT_EQ(platform::picturesFolder(""), "");
  EXPECT_EQ(platform::cacheFolder("").rfind("/.cache", 0), std::string::npos);
  std::string failure;
  EXPECT_EQ(saveNewPicture(Picture{1, 1, {0, 0, 0}, {}}, "", {2026, 1, 1, 0, 0, 0}, failure), "");
  EXPECT_NE(failure.find("no folder to save in"), std::string::npos) << failure;
}

TEST(UserDirs, AFolderNameHoldingAControlCharacterIsNoFolder) {
  const std::string withNul("XDG_PICTURES_DIR=\"/srv/a\0b\"\n", 29);
  EXPECT_EQ(platform::userDirFromConfig(withNul, "XDG_PICTURES_DIR", "/h"), std::nullopt);
  EXPECT_EQ(platform::userDirFromConfig("XDG_PICTURES_DIR=\"$HOME/a\x1b[2J\"\n", "XDG_PICTURES_DIR",
                                        "/h"),
            std::nullopt);
}

// The log goes beside the program only in a folder of the user's own, never in what a package
// installed, even for root, who owns and may write everything there.
TEST(LogFolder, OnlyAFolderOfTheUsersOwnOutsideTheSystemsHoldsTheLog) {
  struct Case {
    std::string folder;
    bool writable, owned, holds;
  } cases[] = {
      {"/home/ana/texcoord/build/bin", true, true, true},
      {"/home/ana/texcoord/build/bin", false, true, false},
      {"/home/ana/texcoord/build/bin", true, false, false},
      {"/usr/lib/texcoord-viewer", true, true, false},
      {"/opt/texcoord-viewer", true, true, false},
      {"/lib/texcoord-viewer", true, true, false},
      {"/usrlocal/texcoord", true, true, true},
      {"", true, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(programFolderHoldsTheLog(c.folder, c.writable, c.owned), c.holds)
        << c.folder << " writable " << c.writable << " owned " << c.owned;
}

// A model file mapped for the import helper: its bytes as they are, or nothing for what is not a
// regular file at least that long.
TEST(MapWholeFile, GivesTheFilesBytesOrNothing) {
  TempDir dir;
  const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  writeText(dir, "m.obj", text);
  const uint8_t* mapped = platform::mapWholeFile(dir.file("m.obj"), text.size());
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped), text.size()), text);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    size_t length;
  } refused[] = {
      {"longer than the file", dir.file("m.obj"), text.size() + 1},
      {"no bytes", dir.file("m.obj"), 0},
      {"a folder", dir.path(), 1},
      {"a FIFO", dir.file("fifo"), 1},
      {"no file", dir.file("none.obj"), 1},
  };
  for (const auto& r : refused) EXPECT_EQ(platform::mapWholeFile(r.path, r.length), nullptr) << r.name;
}
