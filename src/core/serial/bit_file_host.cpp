/*
 * Wraps a C file stream with positioned reads and writes for the paged bit stream. Transfers go
 * through the stream, while the size query and the final resize go by the stored path, so the path
 * is kept as long as the file is open. Both open calls first close a file already open.
 */
#include "core/serial/bit_file_host.h"

#include <filesystem>
#include <system_error>

bool CBitFileHost::OpenNew(const char* name) {
  Close();
  if (name == nullptr || name[0] == '\0') return false;
  // This mode empties an existing file and also permits reading, which a writer needs to reload a
  // window it left earlier.
  file_ = std::fopen(name, "w+b");
  if (file_ == nullptr) return false;
  path_ = name;
  return true;
}

bool CBitFileHost::OpenExisting(const char* name) {
  Close();
  if (name == nullptr || name[0] == '\0') return false;
  std::error_code error;
  // Turns away directories and missing paths before the open; the error code form reports a
  // failure without throwing.
  if (!std::filesystem::is_regular_file(name, error)) return false;
  file_ = std::fopen(name, "rb");
  if (file_ == nullptr) return false;
  path_ = name;
  return true;
}

bool CBitFileHost::Size(uint64_t& bytes) const {
  if (file_ == nullptr) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  if (error) return false;
  bytes = size;
  return true;
}

size_t CBitFileHost::ReadAt(uint64_t offset, void* destination, size_t count) {
  if (file_ == nullptr || count == 0) return 0;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  return std::fread(destination, 1, count, file_);
}

bool CBitFileHost::WriteAt(uint64_t offset, const void* data, size_t count) {
  if (file_ == nullptr) return false;
  if (count == 0) return true;
  // Seeking before each transfer also meets the C rule that an update stream be repositioned
  // between reading and writing.
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fwrite(data, 1, count, file_) == count;
}

bool CBitFileHost::Flush() { return file_ != nullptr && std::fflush(file_) == 0; }

bool CBitFileHost::SetEnd(uint64_t bytes) {
  // Buffered bytes must reach the file before the resize by path, or a later flush could write
  // past the new end.
  if (file_ == nullptr || std::fflush(file_) != 0) return false;
  std::error_code error;
  std::filesystem::resize_file(path_, bytes, error);
  return !error;
}

bool CBitFileHost::Close() {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  // Cleared even when fclose fails, since the stream may not be used again either way.
  file_ = nullptr;
  path_.clear();
  return ok;
}
