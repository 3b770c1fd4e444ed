// The path pieces and the write loop of platform/files that the importer, the tools and the
// import's shared file use in place of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

// The folder and the extension as std::filesystem gives them, which the callers used before.
TEST(FilePaths, ParentFolderAndExtensionAgreeWithTheStandardLibrary) {
  const char* paths[] = {"model.obj",  "a/b/model.OBJ", "/model.off", ".off",      "a/.off",
                         "a/b.c/d",    "a/b.tar.gz",    "a//b.glb",   "/",         "a/b/",
                         "..",         "a/..",          "a/.",        "noext.",    "",
                         "/x/y/z.fbx", "rel/../up.ply", "a.b/",       "//lead.x3d"};
  for (const std::string path : paths) {
    const std::filesystem::path p(path);
    EXPECT_EQ(platform::fileExtension(path), p.extension().string()) << path;
    if (!path.empty() && path.back() == '/') continue;  // the standard's "a/b/" is its own case
    EXPECT_EQ(platform::parentFolder(path), p.parent_path().string()) << path;
  }
}

TEST(FilePaths, IsFolderOnlyForFolders) {
  TempDir dir;
  dir.write("file", "x", 1);
  ASSERT_EQ(::symlink(dir.path().c_str(), dir.file("link").c_str()), 0);
  EXPECT_TRUE(platform::isFolder(dir.path()));
  EXPECT_TRUE(platform::isFolder(dir.file("link")));
  EXPECT_FALSE(platform::isFolder(dir.file("file")));
  EXPECT_FALSE(platform::isFolder(dir.file("missing")));
}

// At the position and at an offset, every byte lands where it belongs, and a descriptor that
// cannot be written says why.
TEST(FilePaths, WriteAllPutsEveryByteAtThePositionOrTheOffset) {
  TempDir dir;
  const std::string path = dir.file("out");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::vector<char> big(3 << 20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::string error;
  ASSERT_TRUE(platform::writeAll(fd, big.data(), big.size(), &error)) << error;
  ASSERT_TRUE(platform::writeAllAt(fd, 5, "HELLO", 5, &error)) << error;
  ASSERT_TRUE(platform::writeAll(fd, "end", 3, &error)) << error;  // the position is unmoved
  ::close(fd);
  std::vector<char> back(big.size() + 3);
  ASSERT_EQ(platform::readBlock(path, back.data(), back.size() + 1), int64_t(back.size()));
  std::memcpy(big.data() + 5, "HELLO", 5);
  big.insert(big.end(), {'e', 'n', 'd'});
  EXPECT_TRUE(back == big);

  const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  EXPECT_FALSE(platform::writeAllAt(readOnly, 0, "x", 1, &error));
  EXPECT_EQ(error, "Bad file descriptor");
  ::close(readOnly);
}

}  // namespace
