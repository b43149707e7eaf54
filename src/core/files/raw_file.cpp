/*
 * Wraps one platform file handle in blocking calls. Open stores the handle, the other operations
 * work on it at the platform's own file position, and Close gives it up. Platform failures come
 * back as 0, a short count or false, so a 0 from Tell or Seek can mean either the start of the
 * file or an error.
 */
#include "core/files/raw_file.h"

#include "core/text/format_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/files/disk_error.h"

using platform::Files;
using platform::kInvalidFileHandle;

bool CRawFile::Open(const char* path, bool forReading, bool truncate) {
  // Closing first means that a failed open, even one with a null path, leaves the object closed
  // and not on its former file.
  Close();
  if (!path) return false;
  if (forReading) {
    handle_ = Files().CreateFile(path, platform::kAccessRead, platform::kShareRead,
                                 platform::Disposition::kOpenExisting, platform::kAttributeNormal);
  } else {
    handle_ = Files().CreateFile(path, platform::kAccessRead | platform::kAccessWrite, platform::kShareNone,
                                 truncate ? platform::Disposition::kCreateAlways : platform::Disposition::kOpenAlways,
                                 platform::kAttributeNormal);
  }
  // The handler runs only for a failed open. Its outcome does not change the result, since the
  // handle stays invalid.
  if (handle_ == kInvalidFileHandle && IsDiscPath(path)) CallDiskErrorHandler(path);
  return IsOpen();
}

void CRawFile::Close() {
  if (!IsOpen()) return;
  Files().CloseHandle(handle_);
  // Marks the object closed, so a second Close, or the destructor after it, does not close the
  // handle again.
  handle_ = kInvalidFileHandle;
}

uint32_t CRawFile::Read(void* buffer, uint32_t count) {
  uint32_t read = 0;
  if (IsOpen()) Files().ReadFile(handle_, buffer, count, &read);
  return read;
}

uint32_t CRawFile::Write(const void* buffer, uint32_t count) {
  uint32_t written = 0;
  if (IsOpen()) Files().WriteFile(handle_, buffer, count, &written);
  return written;
}

uint32_t CRawFile::Tell() {
  if (!IsOpen()) return 0;
  const int64_t pos = Files().SetFilePointer(handle_, 0, platform::SeekOrigin::kCurrent);
  return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

uint32_t CRawFile::Seek(uint32_t position) {
  if (!IsOpen()) return 0;
  const int64_t pos = Files().SetFilePointer(handle_, position, platform::SeekOrigin::kBegin);
  return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

uint32_t CRawFile::GetSize() {
  if (!IsOpen()) return 0;
  const int64_t size = Files().GetFileSize(handle_);
  return size < 0 ? 0 : static_cast<uint32_t>(size);
}

bool CRawFile::SetSize(uint32_t size) {
  if (!IsOpen()) return false;
  auto& files = Files();
  // The platform ends the file at the current position, so the position is moved to `size` and
  // then back. With position 100 and size 40, the file ends at 40 and the position returns to 100,
  // past the end.
  const int64_t old = files.SetFilePointer(handle_, 0, platform::SeekOrigin::kCurrent);
  if (old < 0) return false;
  if (files.SetFilePointer(handle_, size, platform::SeekOrigin::kBegin) != int64_t{size}) return false;
  const bool ended = files.SetEndOfFile(handle_);
  // Runs even when SetEndOfFile failed, so that failure alone does not move the caller's position.
  const bool restored = files.SetFilePointer(handle_, old, platform::SeekOrigin::kBegin) == old;
  return ended && restored;
}

bool CRawFile::Printf(const char* format, ...) {
  if (!IsOpen() || !format) return false;
  va_list args;
  va_start(args, format);
  bool ok = false;
  const std::string text = FormatTextV(format, args, &ok);
  va_end(args);
  // Written whole, however long.
  return ok && Write(text.data(), static_cast<uint32_t>(text.size())) == static_cast<uint32_t>(text.size());
}
