// A growing array of plain values on the C library's heap: what the
// programs keep of a scan of many files, with nothing of the C++ runtime
// (no operator new, no exception), so that they start as fast as the C
// library alone lets them.
#ifndef QUORLIN_EXTRACT_GROWING_H_
#define QUORLIN_EXTRACT_GROWING_H_

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace quorlin {

template <typename T>
class Growing {
  static_assert(std::is_trivially_copyable<T>::value, "values are moved as their bytes");

 public:
  Growing() = default;
  ~Growing() { std::free(items_); }
  Growing(const Growing&) = delete;
  Growing& operator=(const Growing&) = delete;
  Growing(Growing&& other) noexcept : items_(other.items_), size_(other.size_), room_(other.room_) {
    other.items_ = nullptr;
    other.size_ = other.room_ = 0;
  }

  /// Appends `value`; out of memory, the program ends (as with operator new
  /// and no exceptions).
  void Push(const T& value) {
    Reserve(size_ + 1);
    items_[size_++] = value;
  }
  /// Appends `count` values from `values`.
  void Append(const T* values, size_t count) {
    if (count == 0) return;
    Reserve(size_ + count);
    std::memcpy(items_ + size_, values, count * sizeof(T));
    size_ += count;
  }
  /// `count` values, the new ones value-initialised (zero).
  void Resize(size_t count) {
    Reserve(count);
    if (count > size_)
      std::memset(static_cast<void*>(items_ + size_), 0, (count - size_) * sizeof(T));
    size_ = count;
  }
  /// Room for `count` values without a move.
  void Reserve(size_t count) {
    if (count <= room_) return;
    // A few values at first (a file has one image, mostly), then doubling.
    size_t room = room_ > 0 ? room_ : 4;
    while (room < count) room *= 2;
    T* grown = static_cast<T*>(std::realloc(static_cast<void*>(items_), room * sizeof(T)));
    if (grown == nullptr) std::abort();
    items_ = grown;
    room_ = room;
  }
  void Clear() { size_ = 0; }

  T* Data() { return items_; }
  const T* Data() const { return items_; }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

 private:
  T* items_ = nullptr;
  size_t size_ = 0;
  size_t room_ = 0;
};

/// Text as it is built: bytes, with no terminating zero unless one is
/// pushed.
using TextBuffer = Growing<char>;

/// Appends the terminated text `text` to `buffer`.
inline void AppendText(TextBuffer* buffer, const char* text) {
  buffer->Append(text, std::strlen(text));
}

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_GROWING_H_
