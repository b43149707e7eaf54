#include "core/files/raw_file.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/files/disk_error.h"

using platform::Files;
using platform::kInvalidFileHandle;

bool CRawFile::Open(const char* path, bool forReading, bool truncate) {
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
  if (handle_ == kInvalidFileHandle && IsDiscPath(path)) CallDiskErrorHandler();
  return IsOpen();
}

void CRawFile::Close() {
  if (!IsOpen()) return;
  Files().CloseHandle(handle_);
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
  const int64_t old = files.SetFilePointer(handle_, 0, platform::SeekOrigin::kCurrent);
  if (old < 0) return false;
  if (files.SetFilePointer(handle_, size, platform::SeekOrigin::kBegin) != int64_t{size}) return false;
  const bool ended = files.SetEndOfFile(handle_);
  const bool restored = files.SetFilePointer(handle_, old, platform::SeekOrigin::kBegin) == old;
  return ended && restored;
}

bool CRawFile::Printf(const char* format, ...) {
  if (!IsOpen() || !format) return false;
  char local[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  bool ok = false;
  if (length < 0) {
    ok = false;
  } else if (static_cast<size_t>(length) < sizeof local) {
    ok = Write(local, static_cast<uint32_t>(length)) == static_cast<uint32_t>(length);
  } else {
    // Longer than the local buffer: format again into one that fits.
    std::vector<char> big(static_cast<size_t>(length) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    ok = Write(big.data(), static_cast<uint32_t>(length)) == static_cast<uint32_t>(length);
  }
  va_end(again);
  return ok;
}
