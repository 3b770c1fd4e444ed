// The main of every test program: it runs its tests, and every viewer and tool they start, in a
// home of its own, so that nothing a test does lands in the home of whoever runs the suite.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// HOME and the XDG folders under it, made for this process and removed when it ends.
class PrivateHome {
 public:
  PrivateHome() {
    std::string pattern = (fs::temp_directory_path() / "texcoord-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
    // Viewers a test runs as another user read their home too.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    setenv("HOME", path_.c_str(), 1);
    const std::pair<const char*, const char*> folders[] = {{"XDG_CACHE_HOME", ".cache"},
                                                           {"XDG_CONFIG_HOME", ".config"},
                                                           {"XDG_STATE_HOME", ".local/state"},
                                                           {"XDG_DATA_HOME", ".local/share"}};
    for (const auto& [variable, folder] : folders)
      setenv(variable, (fs::path(path_) / folder).c_str(), 1);
  }
  ~PrivateHome() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  bool made() const { return !path_.empty(); }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  PrivateHome home;
  if (!home.made()) {
    std::fprintf(stderr, "cannot make a home folder for the tests\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
