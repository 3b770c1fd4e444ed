// Screenshot names, the pictures folder from the user-dirs file, new-file writes and PNGs.
#include "app/pictures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "platform/files.h"
#include "platform/user_dirs.h"
#include "render/picture.h"
#include "tests/support/image_file.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A small picture whose every pixel differs from its neighbours.
Picture gradient(int width, int height) {
  // Pixels go in row by row, three bytes each, and alpha stays empty, so the picture has no
  // transparency. Pixel (1,0) is 40, 0, 7 and pixel (0,1) is 0, 50, 13. In wide pictures the
  // values wrap at 256.
  Picture p{width, height, {}, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (const uint8_t channel : {uint8_t(x * 40), uint8_t(y * 50), uint8_t(x * 7 + y * 13)})
        p.rgb.push_back(channel);  // one at a time: insert trips GCC 12's -Warray-bounds at -O3
  return p;
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied into a string because the setenv below may invalidate the pointer
    // getenv returned. old_ stays empty if the variable was unset, which the destructor keeps
    // apart from a variable set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Borrowed, not copied: the name must outlive the object, as the string literals passed in this
  // file do.
  const char* name_;
  std::optional<std::string> old_;
};

constexpr uid_t kNobody = 65534;

// platform::picturesFolder() as the user `uid` finds it, asked in a child process.
std::string picturesFolderAs(uid_t uid) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe)";
  // A process that gives up root cannot take it back, so the identity change happens in a child
  // and the answer returns through the pipe.
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The group goes first: once setuid has dropped root, setgid to another group would be
    // refused.
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(1);
    const std::string folder = platform::picturesFolder(platform::homeFolder());
    const ssize_t put = write(fds[1], folder.data(), folder.size());
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run or be flushed twice. A short write counts as failure.
    _exit(put == static_cast<ssize_t>(folder.size()) ? 0 : 1);
  }
  // The parent must drop its own write end before reading, or read would wait forever instead of
  // returning 0 when the child exits.
  close(fds[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  close(fds[0]);
  int status = 0;
  // Reaping comes after the pipe is drained, so a child blocked on a full pipe cannot deadlock
  // with the parent. Both failure texts differ from any absolute path, so a failed child shows up
  // as a failed comparison.
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "(the child failed)";
}

}  // namespace

TEST(ScreenshotName, DateTimeAndASuffixFromTheSecondPictureOn) {
  // Month, day and time fields are padded to two digits, so 9:05:04 becomes 090504 and names sort
  // by time. The picture number is not padded, and 1 adds no suffix.
  const platform::CalendarTime t = {2026, 3, 7, 9, 5, 4};
  EXPECT_EQ(screenshotFileName(t, 1), "texcoord-viewer-20260307-090504.png");
  EXPECT_EQ(screenshotFileName(t, 2), "texcoord-viewer-20260307-090504-2.png");
  EXPECT_EQ(screenshotFileName(t, 12), "texcoord-viewer-20260307-090504-12.png");
  EXPECT_EQ(screenshotFileName({1999, 12, 31, 23, 59, 59}, 1),
            "texcoord-viewer-19991231-235959.png");
}

TEST(UserDirs, PicturesEntryReadAsTheShellWouldWithoutRunningIt) {
  struct Case {
    const char* name;
    std::string config;
    std::optional<std::string> expected;
  };
  const std::string home = "/home/ana";
  // An expected nullopt means no usable entry. The escaped "\$HOME/Pictures" is refused because it
  // stands for a literal dollar sign, which leaves a relative path. The NUL case passes its
  // length, 22 + 24 = 46 bytes, since a string built from the bare literal would stop at the NUL
  // and never test it.
  const std::vector<Case> cases = {
      {"home relative", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ana/Pictures"},
      {"braced home", "XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", "/home/ana/Bilder"},
      {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ana"},
      {"absolute", "XDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots"},
      {"unquoted", "XDG_PICTURES_DIR=$HOME/Fotos # mine\n", "/home/ana/Fotos"},
      {"indented, CRLF-free, among others",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_PICTURES_DIR=\"$HOME/Imágenes\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       "/home/ana/Imágenes"},
      {"escaped quote and dollar", "XDG_PICTURES_DIR=\"$HOME/a \\\"b\\\" \\$c\"\n",
       "/home/ana/a \"b\" $c"},
      {"last assignment wins", "XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"/two\"\n",
       "/two"},
      {"an invalid later line keeps the earlier",
       "XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"relative\"\n", "/home/ana/One"},
      {"commented out", "#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
      {"relative path", "XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
      {"another variable", "XDG_PICTURES_DIR=\"$USER/Pictures\"\n", std::nullopt},
      {"$HOME only as a prefix word", "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"quoted-away dollar", "XDG_PICTURES_DIR=\"\\$HOME/Pictures\"\n", std::nullopt},
      {"quote left open", "XDG_PICTURES_DIR=\"$HOME/Pictures\n", std::nullopt},
      {"longer key", "XDG_PICTURES_DIRS=\"/x\"\n", std::nullopt},
      {"spaces around =", "XDG_PICTURES_DIR = \"/x\"\n", std::nullopt},
      {"no newline at the end", "XDG_PICTURES_DIR=\"/x\"", "/x"},
      {"empty file", "", std::nullopt},
      {"a NUL in the value",
       std::string("XDG_PICTURES_DIR=\"/x\"\nXDG_PICTURES_DIR=\"/y\0z\"\n", 46), "/x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::userDirFromConfig(c.config, "XDG_PICTURES_DIR", home), c.expected)
        << c.name;
}

TEST(UserDirs, PicturesFolderIsTheConfiguredFolderOnlyWhenItCanBeWritten) {
  TempDir home;
  fs::create_directories(home.file(".config"));
  fs::create_directories(home.file("Pictures"));
  fs::create_directories(home.file("elsewhere"));
  home.write("notafolder", "x", 1);
  const ScopedEnv homeVar("HOME", home.path());
  struct Case {
    const char* name;
    std::optional<std::string> configHome;  // XDG_CONFIG_HOME, unset when nullopt
    std::string configFolder;               // where user-dirs.dirs is written
    std::string line;                       // its contents; empty for no file
    std::string expected;
  };
  // In the relative XDG_CONFIG_HOME case the file sits in .config and names Pictures, so an answer
  // of Pictures shows that the default folder was consulted; merely finding no file would give
  // home. The last four cases all fall back to home.
  const std::vector<Case> cases = {
      {"default config folder", std::nullopt, ".config", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
       home.file("Pictures")},
      {"XDG_CONFIG_HOME", home.file("elsewhere"), "elsewhere",
       "XDG_PICTURES_DIR=\"" + home.file("elsewhere") + "\"\n", home.file("elsewhere")},
      {"relative XDG_CONFIG_HOME is ignored", std::string("elsewhere"), ".config",
       "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", home.file("Pictures")},
      {"missing folder", std::nullopt, ".config", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", home.path()},
      {"a file, not a folder", std::nullopt, ".config", "XDG_PICTURES_DIR=\"$HOME/notafolder\"\n",
       home.path()},
      {"no entry", std::nullopt, ".config", "XDG_MUSIC_DIR=\"$HOME/Pictures\"\n", home.path()},
      {"no file", std::nullopt, ".config", "", home.path()},
  };
  for (const Case& c : cases) {
    const ScopedEnv configVar("XDG_CONFIG_HOME", c.configHome);
    // Both possible places are cleared so that no case reads the file of the one before it.
    // Removing a file that is not there is no error.
    fs::remove(home.file(".config/user-dirs.dirs"));
    fs::remove(home.file("elsewhere/user-dirs.dirs"));
    if (!c.line.empty())
      home.write(c.configFolder + "/user-dirs.dirs", c.line.data(), c.line.size());
    EXPECT_EQ(platform::picturesFolder(home.path()), c.expected) << c.name;
  }
}

TEST(UserDirs, APicturesFolderTheUserCannotWriteFallsBackToHome) {
  TempDir home;
  fs::create_directories(home.file(".config"));
  fs::create_directories(home.file("Pictures"));
  const std::string line = "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
  home.write(".config/user-dirs.dirs", line.data(), line.size());
  const ScopedEnv homeVar("HOME", home.path());
  const ScopedEnv configVar("XDG_CONFIG_HOME", std::nullopt);
  const bool root = geteuid() == 0;
  // Root writes anywhere, so as root the folder is asked about as nobody, who owns only home.
  if (root) {
    // The mode becomes 0755: the owner may write, everyone else may only list and enter.
    fs::permissions(home.path(),
                    fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    // chown does not descend, so Pictures still belongs to root while home is now writable by
    // nobody. Changing the owner of Pictures below is the single difference between the two
    // answers.
    ASSERT_EQ(chown(home.path().c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(picturesFolderAs(kNobody), home.path()) << "Pictures belongs to root";
    ASSERT_EQ(chown(home.file("Pictures").c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(picturesFolderAs(kNobody), home.file("Pictures")) << "now nobody's own";
  } else {
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    fs::permissions(home.file("Pictures"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(platform::picturesFolder(home.path()), home.path());
  }
}

TEST(WriteFile, NewFilesNeverReplaceUnlessAsked) {
  TempDir dir;
  const std::string path = dir.file("a.bin");
  EXPECT_EQ(platform::writeFile(path, "one", 3, false), platform::WriteResult::kWritten);
  EXPECT_EQ(platform::writeFile(path, "second", 6, false), platform::WriteResult::kExists);
  EXPECT_EQ(dir.read("a.bin"), std::vector<uint8_t>({'o', 'n', 'e'}));
  // The replacement is shorter than the old contents on purpose: without truncation the file would
  // read "2ne".
  EXPECT_EQ(platform::writeFile(path, "2", 1, true), platform::WriteResult::kWritten);
  EXPECT_EQ(dir.read("a.bin"), std::vector<uint8_t>({'2'}));

  std::string error;
  // Permission to replace does not create missing parent folders. The second failure differs in
  // kind: a.bin exists but is a file, so nothing can lie beneath it.
  EXPECT_EQ(platform::writeFile(dir.file("missing/b.bin"), "x", 1, true, &error),
            platform::WriteResult::kFailed);
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(platform::writeFile(dir.file("a.bin/c.bin"), "x", 1, false, &error),
            platform::WriteResult::kFailed);
  EXPECT_EQ(error, "Not a directory");
}

TEST(WriteFile, AFailedWriteRemovesItsPartFileButNoDevice) {
  TempDir dir;
  // A file-size limit of 4 bytes makes the write fail half-way (EFBIG once SIGXFSZ is ignored).
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // The default action of SIGXFSZ would kill the test process; ignored, the write past the limit
  // returns an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so an unprivileged process can raise it again afterwards.
  small.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  const auto result = platform::writeFile(dir.file("big.png"), "0123456789", 10, true, &error);
  // The limit holds for the whole process, so it is lifted before any expectation runs; otherwise
  // gtest's own output to a file could hit it.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, platform::WriteResult::kFailed);
  EXPECT_EQ(error, "File too large");
  EXPECT_FALSE(fs::exists(dir.file("big.png"))) << "no half-written file is left";

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A device is no file of ours: it is neither written nor removed.
  EXPECT_EQ(platform::writeFile("/dev/full", "x", 1, true, &error), platform::WriteResult::kFailed);
  // This text, rather than the system's "No space left on device", shows that the device was
  // refused before any write was tried.
  EXPECT_EQ(error, "is a device, not a regular file");
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST(Png, EncodesExactlyThePixelsGiven) {
  TempDir dir;
  // Widths 1, 5 and 7 give rows of 3, 15 and 21 bytes, none a multiple of 4, so row padding
  // slipping into the data would show.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {5, 3}, {7, 4}, {640, 3}}) {
    const Picture picture = gradient(w, h);
    const std::vector<uint8_t> png = encodePng(picture);
    ASSERT_FALSE(png.empty()) << w << "x" << h;
    dir.write("p.png", png);
    const RgbImage back = loadPng(dir.file("p.png"));
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.rgb, picture.rgb) << w << "x" << h;

    // The same with an alpha channel, as thumbnails have.
    Picture clear = picture;
    // Alpha steps by 37 and wraps: pixel 7 gets 259 % 256 = 3. Pixel 0 is fully transparent, yet
    // its colour must survive too, so colours may not be multiplied by alpha.
    for (int i = 0; i < w * h; ++i) clear.alpha.push_back(static_cast<uint8_t>(i * 37 % 256));
    const std::vector<uint8_t> rgba = encodePng(clear);
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb return four bytes a pixel whatever the file holds, while channels
    // reports what was stored. Only the check on channels proves that the alpha channel was
    // written.
    uint8_t* pixels = stbi_load_from_memory(rgba.data(), static_cast<int>(rgba.size()), &width,
                                            &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << w << "x" << h << ": " << stbi_failure_reason();
    EXPECT_EQ(channels, 4);
    std::vector<uint8_t> rgb, alpha;
    for (int i = 0; i < width * height; ++i) {
      rgb.insert(rgb.end(), pixels + 4 * i, pixels + 4 * i + 3);
      alpha.push_back(pixels[4 * i + 3]);
    }
    stbi_image_free(pixels);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(w, h));
    EXPECT_EQ(rgb, clear.rgb) << w << "x" << h;
    EXPECT_EQ(alpha, clear.alpha) << w << "x" << h;
  }
  EXPECT_TRUE(encodePng(Picture{}).empty()) << "no pixels";
  // A 2x2 picture needs 2 * 2 * 3 = 12 bytes of colour, so 11 is one short.
  EXPECT_TRUE(encodePng(Picture{2, 2, std::vector<uint8_t>(11), {}}).empty()) << "too few bytes";
}

TEST(Png, NewPicturesInOneSecondGetSuffixesAndNeverOverwrite) {
  TempDir dir;
  const platform::CalendarTime t = {2026, 1, 2, 3, 4, 5};
  std::string failure;
  // The two pictures differ in width, so reading each back tells which one its file holds.
  const std::string first = saveNewPicture(gradient(3, 2), dir.path(), t, failure);
  const std::string second = saveNewPicture(gradient(4, 2), dir.path(), t, failure);
  EXPECT_EQ(first, dir.file("texcoord-viewer-20260102-030405.png")) << failure;
  EXPECT_EQ(second, dir.file("texcoord-viewer-20260102-030405-2.png")) << failure;
  EXPECT_EQ(loadPng(first).width, 3) << "the first picture is kept";
  EXPECT_EQ(loadPng(second).width, 4);

  // A missing folder ends the attempt at once: the reason names the path without a suffix, so only
  // an existing name leads on to "-2".
  EXPECT_EQ(saveNewPicture(gradient(3, 2), dir.file("gone"), t, failure), "");
  EXPECT_EQ(failure, "cannot write " + dir.file("gone/texcoord-viewer-20260102-030405.png") +
                         ": No such file or directory");
  EXPECT_FALSE(savePicture(gradient(3, 2), dir.file("gone/x.png"), failure));
  EXPECT_EQ(failure, "cannot write " + dir.file("gone/x.png") + ": No such file or directory");
  EXPECT_TRUE(savePicture(gradient(2, 2), first, failure)) << "an output file is replaced";
  EXPECT_EQ(loadPng(first).width, 2);
}

TEST(KeepNewestFiles, RemovesTheOldestOfItsKindAndNothingElse) {
  TempDir dir;
  // Five files of the kind, a minute apart, k0 the oldest.
  for (int i = 0; i < 5; ++i) {
    const std::string name = "k" + std::to_string(i) + ".tex";
    dir.write(name, std::vector<uint8_t>{static_cast<uint8_t>(i)});
    // Times are set explicitly, for access and modification alike, since files made in quick
    // succession could share a timestamp. k0 gets 1,000,000 seconds and k4 1,000,240.
    const timespec times[2] = {{1'000'000 + 60 * i, 0}, {1'000'000 + 60 * i, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0), 0);
  }
  dir.write("notes.txt", std::vector<uint8_t>{1});
  // The folder matches the suffix and is newer than every k file. If it counted towards the two
  // kept, k3 would be removed.
  ASSERT_EQ(mkdir(dir.file("folder.tex").c_str(), 0755), 0);
  platform::keepNewestFiles(dir.path(), ".tex", 2);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(platform::fileExists(dir.file("k" + std::to_string(i) + ".tex")), i >= 3) << i;
  EXPECT_TRUE(platform::fileExists(dir.file("notes.txt")));
  EXPECT_TRUE(platform::fileExists(dir.file("folder.tex")));
  platform::keepNewestFiles(dir.path(), ".tex", 2);
  EXPECT_TRUE(platform::fileExists(dir.file("k3.tex")))
      << "a folder within the bound is kept whole";
}
