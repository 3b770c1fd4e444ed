// A fixed-size array allocated once, zero-filled, and owned by one member.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

// calloc hands out zero pages lazily, so an array is only paid for where it is written.
template <class T>
class ZeroedArray {
 public:
  ZeroedArray() = default;

  // Allocates `count` zeroed elements; on failure the array stays empty and ok() is false.
  static ZeroedArray allocate(size_t count) {
    ZeroedArray a;
    if (count == 0) return a;
    a.data_.reset(static_cast<T*>(std::calloc(count, sizeof(T))));
    if (a.data_) a.size_ = count;
    return a;
  }

  // Takes over `count` elements at `data` that `release(data, bytes)` gives back, such as a
  // mapped region; on a null `data` the array stays empty.
  using Release = void (*)(void* data, size_t bytes);
  static ZeroedArray adopt(T* data, size_t count, Release release) {
    ZeroedArray a;
    if (!data || count == 0) return a;
    a.data_ = std::unique_ptr<T[], Free>(data, Free{release, count * sizeof(T)});
    a.size_ = count;
    return a;
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  size_t bytes() const { return size_ * sizeof(T); }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  // calloc's memory unless the array adopted a region with a release of its own.
  struct Free {
    Release release = nullptr;
    size_t bytes = 0;
    void operator()(T* p) const {
      if (release)
        release(p, bytes);
      else
        std::free(p);
    }
  };
  std::unique_ptr<T[], Free> data_;
  size_t size_ = 0;
};
