#pragma once
// One platform file handle with blocking read, write, seek and size
// operations. Every operation on a closed file returns 0 or false.
#include <cstdint>

#include "platform/fs/file_system.h"

class CRawFile {
 public:
  CRawFile() = default;
  ~CRawFile() { Close(); }
  CRawFile(const CRawFile&) = delete;
  CRawFile& operator=(const CRawFile&) = delete;

  // Reading: shared reading of an existing file. Writing: read and write
  // access, no sharing; `truncate` creates or empties the file, otherwise it
  // is opened or created as it is. A failed open of a "D:" path calls the
  // disk-error handler.
  bool Open(const char* path, bool forReading, bool truncate);
  void Close();
  bool IsOpen() const { return handle_ != platform::kInvalidFileHandle; }

  uint32_t Read(void* buffer, uint32_t count);
  uint32_t Write(const void* buffer, uint32_t count);
  uint32_t Tell();
  // Moves to an absolute position; the new position (0 on error).
  uint32_t Seek(uint32_t position);
  uint32_t GetSize();
  // Ends the file at `size`, keeping the position; true only when every step
  // worked and the position was restored.
  bool SetSize(uint32_t size);
  // Formats and writes the text without its terminator; true when every byte
  // was written. Texts of any length are written whole.
  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  platform::FileHandle Handle() const { return handle_; }

 private:
  platform::FileHandle handle_ = platform::kInvalidFileHandle;
};
