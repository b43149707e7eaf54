#pragma once
// The field reader of the screen layout file "menu.ui": little-endian
// numbers at any offset and the file's strings, over the file's bytes.
//
// Reading stops at the first fault (a short read, a string above 255 bytes,
// a kind code that names no widget, a child count beyond the bytes left,
// widgets nested deeper than 64);
// the fault is kept with the file's name and the offset where it was found,
// and every later read fails.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t kMenuLayoutVersion = 13;
inline constexpr uint32_t kMenuLayoutHeaderBytes = 12;
// The common widget record, without the children.
inline constexpr uint32_t kMenuLayoutCommonBytes = 120;
inline constexpr uint32_t kMenuLayoutMaxString = 255;
inline constexpr int kMenuLayoutMaxDepth = 64;

class CMenuLayoutReader {
 public:
  CMenuLayoutReader(const uint8_t* data, size_t size, std::string name);

  bool U8(uint8_t* value);
  bool U32(uint32_t* value);
  bool I32(int32_t* value);
  bool F32(float* value);
  // A string: u32 length (at most 255) and that many bytes; the text ends at
  // its first 0 byte or after the bytes. With `text`, the text itself.
  bool String(uint32_t* hash, std::string* text = nullptr);
  // Fails unless `count` records of at least `record_bytes` each fit in the
  // bytes left.
  bool CheckCount(int32_t count, uint32_t record_bytes);
  // Widgets nest at most kMenuLayoutMaxDepth deep: Enter fails with a fault
  // beyond that, Leave goes back up a level.
  bool Enter();
  void Leave() { --depth_; }
  // Stops reading with a fault at the current offset.
  bool Fail(const std::string& why);

  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  size_t Offset() const { return offset_; }
  size_t Left() const { return size_ - offset_; }
  const std::string& Name() const { return name_; }

 private:
  bool Take(void* out, size_t bytes);

  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  std::string name_;
  int depth_ = 0;
  bool failed_ = false;
  std::string error_;
};
