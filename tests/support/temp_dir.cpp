/*
 * Makes a uniquely named folder for a test, reads and writes files in it, and deletes it at the
 * end; failures to make or write are reported to GoogleTest without stopping the test.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "texcoord-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary folder";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Folders a test made read-only must be writable again to be removed.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ignored))
    if (e.is_directory(ignored))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  // The walk covers only what lies inside, so the folder itself is made writable separately.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  write(name, bytes.data(), bytes.size());
}

void TempDir::write(const std::string& name, const void* data, size_t size) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A failed open leaves the stream failed as well, so this check covers that too.
  if (!out) ADD_FAILURE() << "cannot write " << file(name);
}

std::vector<uint8_t> TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}
