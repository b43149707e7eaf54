#pragma once
// The file object of every loader of tuning files, tables and level files.
//
// A name opened for reading that holds neither a backslash nor a slash is
// looked up only in the mounted packages, by its CrcString. Every other name,
// and every writing mode, is opened on the disc as "D:\" followed by the name
// without a leading "D:" and without leading dots and separators. A disc file
// opened for reading is loaded whole; reading then goes through an in-memory
// reader. A loaded file whose first byte is 0 to 5 is in the binary ini form
// (records instead of text) and the line and scanf readers read records.
//
// Binary ini records: 0 end of the data; 1 end of a line; 2 section {u32
// hash}; 3 key {u32 hash, u8 L, L characters}; 4 string {u8 L, L characters};
// 5 number {f32}; all little-endian. A record that does not fit the data
// reads as the end of the data.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/files/stream_reader.h"
#include "platform/fs/file_system.h"

// Open flags of a mode text, starting from 0x20 (sequential): 'w' or 0x301,
// 'a' or 0x109, '+' clears 0x1 and ors 0x2, 'b' or 0x8000, 't' or 0x4000.
// The stream reads when the low two bits are 0.
uint32_t ParseOpenMode(const char* mode);

inline constexpr uint32_t kOpenWriteOnly = 0x0001;
inline constexpr uint32_t kOpenReadWrite = 0x0002;
inline constexpr uint32_t kOpenAppend = 0x0008;
inline constexpr uint32_t kOpenSequential = 0x0020;
inline constexpr uint32_t kOpenCreate = 0x0100;
inline constexpr uint32_t kOpenTruncate = 0x0200;
inline constexpr uint32_t kOpenText = 0x4000;
inline constexpr uint32_t kOpenBinary = 0x8000;

// Binary ini record codes.
enum BinaryIniRecord : uint8_t {
  kIniEndOfData = 0,
  kIniEndOfLine = 1,
  kIniSection = 2,
  kIniKey = 3,
  kIniString = 4,
  kIniNumber = 5,
};

class CFileStream {
 public:
  CFileStream();
  CFileStream(const char* name, const char* mode);
  CFileStream(uint32_t nameHash, const char* mode);
  virtual ~CFileStream();
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;

  void Open(const char* name, const char* mode);
  void OpenFromPackage(uint32_t nameHash, uint32_t flags);
  void Close();
  bool IsOpen() const { return handle_ != platform::kInvalidFileHandle || reader_ != nullptr; }

  // Next byte as 0-255, or -1 at the end.
  int ReadChar();
  // Steps back one byte (see the file comment); -1 when it cannot.
  int UngetChar(int c);
  // Reads elementSize x count bytes; returns the whole elements read.
  size_t Read(void* buffer, size_t elementSize, size_t count);
  // One line without its line feed (binary form: a key line as text). Null at
  // the end of the data, even when characters were stored. The buffer is
  // always terminated when size > 0.
  char* ReadLine(char* buffer, int size);
  // scanf-style reading: the C rules on text, the record reader on the
  // binary form. The number of values stored, or -1 when the data ended
  // before the first.
  int Scanf(const char* format, ...);
  int VScanf(const char* format, va_list args);
  bool IsEOF();
  int32_t Tell();
  uint32_t GetSize();
  int32_t SeekSet(int32_t position);
  int32_t SeekCur(int32_t delta);
  // In memory: from the end backwards (size - offset); on disk: size + offset.
  int32_t SeekEnd(int32_t offset);
  void Rewind();

  size_t Write(const void* buffer, size_t elementSize, size_t count);
  int WriteChar(int c);
  // Formats and writes the text without its terminator; the bytes written.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Flush();

  bool IsBinaryForm() const { return binaryForm_; }
  // Bytes loaded (disk files read whole); 0 otherwise.
  uint32_t LoadedSize() const { return dataSize_; }

  // Record access of the binary form (ini reader). Offsets count from the
  // first byte of the data.
  uint32_t RecordCursor() const { return cursor_; }
  void SetRecordCursor(uint32_t offset) { cursor_ = offset <= dataSize_ ? offset : dataSize_; }
  // Code of the record at `offset` and its length in bytes; a record that does
  // not fit reads as kIniEndOfData (length 1).
  uint8_t RecordAt(uint32_t offset, uint32_t* length) const;
  // Hash of a section or key record at `offset`.
  uint32_t RecordHash(uint32_t offset) const;

 private:
  void LoadWhole();
  char* ReadLineBinary(char* buffer, int size);
  int ScanBinary(const char* format, va_list args);
  uint32_t WriteBytes(const void* buffer, uint32_t count);

  platform::FileHandle handle_ = platform::kInvalidFileHandle;
  const uint8_t* data_ = nullptr;
  uint8_t* ownedBuffer_ = nullptr;
  uint32_t dataSize_ = 0;
  uint32_t cursor_ = 0;
  bool binaryForm_ = false;
  uint32_t flags_ = 0;
  CStreamReader* reader_ = nullptr;
  CMemoryReader memoryReader_;
};
