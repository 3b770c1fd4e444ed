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

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  size_t bytes() const { return size_ * sizeof(T); }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> data_;
  size_t size_ = 0;
};
