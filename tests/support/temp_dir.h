// A temporary folder removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Writes `bytes` to the named file in this folder.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write(const std::string& name, const void* data, size_t size) const;
  std::vector<uint8_t> read(const std::string& name) const;

 private:
  std::string path_;
};

// Bytes of any trivially copyable values, for writing fixture files.
template <class T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values) {
  const auto* p = reinterpret_cast<const uint8_t*>(values.data());
  return std::vector<uint8_t>(p, p + values.size() * sizeof(T));
}
