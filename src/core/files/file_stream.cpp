/*
 * Gives one stream interface over three sources: a package entry in memory, a disc file loaded
 * whole, and an open file handle. Open picks the source; character reads, byte reads and seeks
 * then use reader_ when it is set and the handle otherwise, while writes go straight to the
 * handle. A loaded file whose first byte marks the record form is read by ReadLine and Scanf
 * through RecordAt, which checks a record's bounds first. Those record reads advance cursor_, not
 * the reader's position. Open starts with Close, so a stream can be reused for another file.
 */
#include "core/files/file_stream.h"

#include "core/text/format_text.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/package_chain.h"
#include "core/files/text_scanner.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

using platform::Files;
using platform::kInvalidFileHandle;

namespace {

// Tell and the seeks work with int32_t, so this is the largest offset they can express.
constexpr uint32_t kMaxLoadSize = 0x7FFFFFFFu;

// Both low bits clear means read only, which is also how Open chooses the access.
bool Writes(uint32_t flags) { return (flags & 3u) != 0; }

class StreamSource final : public ICharSource {
 public:
  explicit StreamSource(CFileStream& stream) : stream_(stream) {}
  int Get() override { return stream_.ReadChar(); }
  void Unget(int c) override { stream_.UngetChar(c); }

 private:
  CFileStream& stream_;
};

// Builds the little-endian value byte by byte, because records vary in length and their fields can
// sit at unaligned offsets.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Parses a decimal width at `f`; 0 when none.
const char* ParseWidth(const char* f, uint32_t* width) {
  *width = 0;
  while (*f >= '0' && *f <= '9') {
    *width = *width * 10 + static_cast<uint32_t>(*f - '0');
    // The cap keeps a long run of digits from overflowing the next multiplication.
    if (*width > 0xFFFF) *width = 0xFFFF;
    ++f;
  }
  return f;
}

// Matches the quoted-string conversion "\"%[^\"]\"" (with an optional width)
// at `f`; returns the position after it or null.
const char* MatchQuoted(const char* f, uint32_t* width) {
  if (f[0] != '"' || f[1] != '%') return nullptr;
  f = ParseWidth(f + 2, width);
  if (std::strncmp(f, "[^\"]\"", 5) != 0) return nullptr;
  return f + 5;
}

}  // namespace

// Letters apply from left to right and unknown ones, 'r' included, change nothing, so "r" or a
// null mode means read only. For "w+", 'w' sets create, truncate and write-only, then '+' swaps
// write-only for read-write.
uint32_t ParseOpenMode(const char* mode) {
  uint32_t flags = kOpenSequential;
  for (const char* m = mode; m && *m; ++m) {
    switch (*m) {
      case 'w': flags |= kOpenCreate | kOpenTruncate | kOpenWriteOnly; break;
      case 'a': flags |= kOpenCreate | kOpenAppend | kOpenWriteOnly; break;
      case '+': flags = (flags & ~kOpenWriteOnly) | kOpenReadWrite; break;
      case 'b': flags |= kOpenBinary; break;
      case 't': flags |= kOpenText; break;
      default: break;
    }
  }
  return flags;
}

CFileStream::CFileStream() = default;

CFileStream::CFileStream(const char* name, const char* mode) { Open(name, mode); }

CFileStream::CFileStream(uint32_t nameHash, const char* mode) { OpenFromPackage(nameHash, ParseOpenMode(mode)); }

CFileStream::~CFileStream() { Close(); }

void CFileStream::Open(const char* name, const char* mode) {
  Close();
  reader_ = nullptr;
  const uint32_t flags = ParseOpenMode(mode);
  flags_ = flags;
  // A read by a bare name looks only in the mounted packages, by the hash of the name. A name with
  // a slash, or any mode that writes, goes to the disc.
  if (!Writes(flags) && !(name && (std::strchr(name, '\\') || std::strchr(name, '/')))) {
    OpenFromPackage(name ? CrcString(0, name) : 0, flags);
    return;
  }
  if (!name) return;
  const char* rest = name;
  // The drive and any leading dots and slashes are dropped before the root is put back, so
  // "..\data\a.txt" and "D:\data\a.txt" both open "D:\data\a.txt".
  if ((rest[0] == 'D' || rest[0] == 'd') && rest[1] == ':') rest += 2;
  while (*rest == '.' || *rest == '\\' || *rest == '/') ++rest;
  const std::string path = std::string("D:\\") + rest;

  uint32_t access = 0;
  if ((flags & 3u) == 0) access = platform::kAccessRead;
  else if (flags & kOpenReadWrite) access = platform::kAccessRead | platform::kAccessWrite;
  else access = platform::kAccessWrite;
  // By mode: "w" empties or creates the file, "a" keeps the contents and creates a missing file,
  // and "r+" needs the file to exist.
  platform::Disposition disposition = platform::Disposition::kOpenExisting;
  if ((flags & kOpenCreate) && (flags & kOpenTruncate)) disposition = platform::Disposition::kCreateAlways;
  else if (flags & kOpenCreate) disposition = platform::Disposition::kOpenAlways;
  else if (flags & kOpenTruncate) disposition = platform::Disposition::kTruncateExisting;
  handle_ = Files().CreateFile(path, access, platform::kShareRead, disposition, platform::kAttributeNormal);
  // Only read-only streams are loaded; a stream that also writes keeps using the handle, so its
  // reads see the file itself.
  if (handle_ != kInvalidFileHandle && !Writes(flags)) LoadWhole();
}

// The data stays the property of the package: ownedBuffer_ is left null, so Close does not free
// it. Nothing is closed here first, so the stream must not hold an open source when this is
// called.
void CFileStream::OpenFromPackage(uint32_t nameHash, uint32_t flags) {
  handle_ = kInvalidFileHandle;
  flags_ = flags;
  if (Writes(flags)) return;
  const PackageEntry* entry = FindMountedEntry(nameHash);
  if (!entry) return;
  data_ = entry->data;
  cursor_ = 0;
  memoryReader_.Reset(entry->data, entry->data ? entry->size : 0);
  reader_ = &memoryReader_;
}

void CFileStream::LoadWhole() {
  const int64_t size = Files().GetFileSize(handle_);
  Files().SetFilePointer(handle_, 0, platform::SeekOrigin::kBegin);
  if (size <= 0) {
    dataSize_ = 0;
    return;  // reading goes to the file
  }
  if (size > int64_t{kMaxLoadSize}) {
    Close();  // beyond what the stream can address
    return;
  }
  dataSize_ = static_cast<uint32_t>(size);
  // One byte more than the file leaves room for the terminator, which dataSize_ does not count.
  ownedBuffer_ = static_cast<uint8_t*>(MemAlloc(dataSize_ + 1u));
  if (!ownedBuffer_) {
    Close();
    return;
  }
  uint32_t read = 0;
  Files().ReadFile(handle_, ownedBuffer_, dataSize_, &read);
  if (flags_ & kOpenText) {
    // Text mode: carriage return plus line feed becomes a line feed.
    uint32_t out = 0;
    for (uint32_t i = 0; i < read; ++i) {
      // Compacts in place, which works because out never passes i. The four bytes a, CR, LF, b
      // become three; a carriage return without a line feed after it stays.
      if (ownedBuffer_[i] == '\r' && i + 1 < read && ownedBuffer_[i + 1] == '\n') continue;
      ownedBuffer_[out++] = ownedBuffer_[i];
    }
    read = out;
  }
  // From here the size is what was really read and kept, which can be less than the file's size
  // after a short read or the text conversion.
  dataSize_ = read;
  ownedBuffer_[dataSize_] = 0;
  data_ = ownedBuffer_;
  cursor_ = 0;
  if (dataSize_ > 0 && ownedBuffer_[0] <= kIniNumber) binaryForm_ = true;
  memoryReader_.Reset(data_, dataSize_);
  reader_ = &memoryReader_;
}

// Each resource is checked and then cleared, so a second call does no harm. LoadWhole relies on
// this when it closes the stream on failure and the destructor later closes it again.
void CFileStream::Close() {
  if (handle_ != kInvalidFileHandle) {
    Files().CloseHandle(handle_);
    handle_ = kInvalidFileHandle;
  }
  if (reader_) {
    reader_->Release();
    reader_ = nullptr;
  }
  // The reader is detached from the buffer before the buffer is freed.
  memoryReader_.Reset(nullptr, 0);
  if (ownedBuffer_) MemFree(ownedBuffer_);
  ownedBuffer_ = nullptr;
  data_ = nullptr;
  dataSize_ = 0;
  cursor_ = 0;
}

// Bytes come back as 0 to 255, so a 0xFF byte stays distinct from the -1 that marks the end or a
// failure.
int CFileStream::ReadChar() {
  uint8_t byte = 0;
  if (reader_) return reader_->Read(&byte, 1) == 1 ? byte : -1;
  if (handle_ == kInvalidFileHandle) return -1;
  uint32_t read = 0;
  return Files().ReadFile(handle_, &byte, 1, &read) && read == 1 ? byte : -1;
}

// Nothing is pushed back: the position moves back by one. In memory the byte returned is the one
// stored there, whatever c was, and the second Seek undoes the advance of reading it. Passing -1
// does nothing, so the result of a read at the end can be handed in unchecked.
int CFileStream::UngetChar(int c) {
  if (c == -1) return -1;
  if (reader_) {
    if (reader_->Tell() <= 0) return -1;
    reader_->Seek(-1);
    uint8_t byte = 0;
    reader_->Read(&byte, 1);
    reader_->Seek(-1);
    return byte;
  }
  if (handle_ == kInvalidFileHandle) return -1;
  return Files().SetFilePointer(handle_, -1, platform::SeekOrigin::kCurrent) < 0 ? -1 : c;
}

size_t CFileStream::Read(void* buffer, size_t elementSize, size_t count) {
  if (!buffer || elementSize == 0 || count == 0) return 0;
  // Limits the product to kMaxLoadSize, so it cannot overflow the 32-bit byte count.
  if (count > kMaxLoadSize / elementSize) count = kMaxLoadSize / elementSize;
  const uint32_t want = static_cast<uint32_t>(elementSize * count);
  uint32_t got = 0;
  if (reader_) got = reader_->Read(buffer, want);
  else if (handle_ != kInvalidFileHandle) Files().ReadFile(handle_, buffer, want, &got);
  // Only whole elements count: 10 bytes read as 4-byte elements give 2.
  return got / elementSize;
}

// A line longer than size - 1 characters is split, and the next call continues with the rest. At
// the end of the data the result is null, though the buffer holds the characters read until then.
char* CFileStream::ReadLine(char* buffer, int size) {
  if (!buffer || size <= 0) return nullptr;
  if (binaryForm_ && ownedBuffer_) return ReadLineBinary(buffer, size);
  int n = 0;
  while (n < size - 1) {
    const int c = ReadChar();
    if (c < 0) {
      buffer[n] = '\0';
      return nullptr;
    }
    if (c == '\n') break;
    buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = '\0';
  return buffer;
}

// Works out the kind and full length of the record at an offset. A section or number is a code
// plus 4 bytes; a key is a code, a 4-byte hash, a length byte and the name, so a 3-letter name
// makes 9 bytes; a string is a code, a length byte and the text. A record that would run past the
// data is given as kIniEndOfData, so callers may read the fields of any other kind without checks
// of their own.
uint8_t CFileStream::RecordAt(uint32_t offset, uint32_t* length) const {
  uint32_t len = 1;
  uint8_t code = kIniEndOfData;
  if (ownedBuffer_ && offset < dataSize_) {
    const uint32_t avail = dataSize_ - offset;  // the terminator is not counted
    const uint8_t* p = data_ + offset;
    switch (p[0]) {
      case kIniEndOfLine: code = kIniEndOfLine; break;
      case kIniSection:
      case kIniNumber:
        if (avail >= 5) {
          code = p[0];
          len = 5;
        }
        break;
      case kIniKey:
        if (avail >= 6 && avail >= 6u + p[5]) {
          code = kIniKey;
          len = 6u + p[5];
        }
        break;
      case kIniString:
        if (avail >= 2 && avail >= 2u + p[1]) {
          code = kIniString;
          len = 2u + p[1];
        }
        break;
      default: break;  // end of data, or a code no writer produces
    }
  }
  if (length) *length = len;
  return code;
}

// Zero stands for a record that carries no hash, or for an offset outside the data.
uint32_t CFileStream::RecordHash(uint32_t offset) const {
  uint32_t len = 0;
  const uint8_t code = RecordAt(offset, &len);
  return (code == kIniSection || code == kIniKey) ? ReadU32(data_ + offset + 1) : 0;
}

// Rebuilds a text line from a key and the values after it: key a, number 1.5 and string b give a =
// 1.500000 "b". If the cursor is not on a key the result is null and the cursor stays where it is.
char* CFileStream::ReadLineBinary(char* buffer, int size) {
  uint32_t len = 0;
  if (RecordAt(cursor_, &len) != kIniKey) return nullptr;
  const uint8_t* key = data_ + cursor_;
  std::string line(reinterpret_cast<const char*>(key + 6), key[5]);
  line += " =";
  cursor_ += len;
  for (;;) {
    const uint8_t code = RecordAt(cursor_, &len);
    const uint8_t* p = data_ + cursor_;
    if (code == kIniNumber) {
      char number[64];
      std::snprintf(number, sizeof number, " %f", static_cast<double>(std::bit_cast<float>(ReadU32(p + 1))));
      line += number;
    } else if (code == kIniString) {
      line += " \"";
      line.append(reinterpret_cast<const char*>(p + 2), p[1]);
      line += '"';
    } else {
      if (code == kIniEndOfLine) cursor_ += len;
      break;  // end of the line (a record of another kind ends it too)
    }
    cursor_ += len;
  }
  line += '\n';
  // The text is cut to the buffer, but the cursor has already passed the whole line, so the cut
  // part is not delivered later. ReadLine has made sure that size is at least 1.
  const size_t n = line.size() < static_cast<size_t>(size - 1) ? line.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, line.data(), n);
  buffer[n] = '\0';
  return buffer;
}

int CFileStream::Scanf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = VScanf(format, args);
  va_end(args);
  return r;
}

int CFileStream::VScanf(const char* format, va_list args) {
  if (!IsOpen() || !format) return -1;
  if (binaryForm_ && ownedBuffer_) return ScanBinary(format, args);
  StreamSource source(*this);
  return ScanText(source, format, args);
}

// Walks the format and the records side by side and, like scanf, returns the number of values
// stored. A record of the wrong kind ends the scan and stays unread. With "%s = %f" on key x and
// number 2, the key is copied, the equals sign is matched in the format only, the number is stored
// and the result is 2.
int CFileStream::ScanBinary(const char* format, va_list argsIn) {
  va_list args;
  va_copy(args, argsIn);
  int count = 0;
  const char* f = format;
  uint32_t len = 0;
  if (f[0] == '%') {
    uint32_t width = 0;
    const char* g = ParseWidth(f + 1, &width);
    if (g[0] == 's' && g[1] == ' ' && g[2] == '=') {
      // An earlier scan whose format had no line feed leaves its end-of-line record behind; it is
      // skipped here so that the key after it can be found.
      if (RecordAt(cursor_, &len) == kIniEndOfLine) cursor_ += len;
      char* out = va_arg(args, char*);
      if (RecordAt(cursor_, &len) != kIniKey) {
        if (out) out[0] = '\0';
        va_end(args);
        return 0;
      }
      const uint8_t* p = data_ + cursor_;
      uint32_t n = p[5];
      // The width does not include the terminator, so the caller's buffer needs width + 1 bytes.
      // Without a width up to 255 characters are copied, the most a length byte can give.
      if (width > 0 && n > width) n = width;
      if (out) {
        std::memcpy(out, p + 6, n);
        out[n] = '\0';
      }
      count = 1;
      cursor_ += len;
      f = g + 1;
    }
  }
  while (*f == ' ') ++f;
  if (*f != '=') {
    va_end(args);
    return count;
  }
  ++f;
  while (*f == ' ') ++f;

  while (*f) {
    uint32_t width = 0;
    if (const char* after = MatchQuoted(f, &width)) {
      if (RecordAt(cursor_, &len) != kIniString) break;
      const uint8_t* p = data_ + cursor_;
      uint32_t n = p[1];
      if (width > 0 && n > width) n = width;
      char* out = va_arg(args, char*);
      if (out) {
        std::memcpy(out, p + 2, n);
        out[n] = '\0';
      }
      ++count;
      cursor_ += len;
      f = after;
      if (*f == ' ') ++f;
      continue;
    }
    if (f[0] == '%' && f[1] == 'f') {
      if (RecordAt(cursor_, &len) != kIniNumber) break;
      float* out = va_arg(args, float*);
      if (out) *out = std::bit_cast<float>(ReadU32(data_ + cursor_ + 1));
      ++count;
      cursor_ += len;
      f += 2;
      if (*f == ' ') ++f;
      continue;
    }
    // Accepts a real line feed or the two characters backslash and n. The end-of-line record is
    // optional: if another record is there, the scan goes on without moving.
    if ((f[0] == '\\' && f[1] == 'n') || f[0] == '\n') {
      if (RecordAt(cursor_, &len) == kIniEndOfLine) cursor_ += len;
      f += f[0] == '\n' ? 1 : 2;
      continue;
    }
    if (f[0] == '%') break;  // no record form for other conversions
    // Other literal characters have no counterpart in the records and are passed over unchecked.
    ++f;
  }
  va_end(args);
  return count;
}

bool CFileStream::IsEOF() {
  if (reader_) return reader_->Tell() >= static_cast<int32_t>(reader_->GetSize());
  if (handle_ == kInvalidFileHandle) return true;
  const int64_t pos = Files().SetFilePointer(handle_, 0, platform::SeekOrigin::kCurrent);
  // A position that cannot be read counts as the end, so a loop that reads until IsEOF stops.
  return pos < 0 || pos >= Files().GetFileSize(handle_);
}

int32_t CFileStream::Tell() {
  if (reader_) return reader_->Tell();
  if (handle_ == kInvalidFileHandle) return -1;
  return static_cast<int32_t>(Files().SetFilePointer(handle_, 0, platform::SeekOrigin::kCurrent));
}

uint32_t CFileStream::GetSize() {
  if (reader_) return reader_->GetSize();
  if (handle_ == kInvalidFileHandle) return 0;
  const int64_t size = Files().GetFileSize(handle_);
  return size < 0 ? 0 : static_cast<uint32_t>(size);
}

int32_t CFileStream::SeekSet(int32_t position) {
  // The reader seeks only by a distance, so the target is turned into one: from 4 to 10 it seeks
  // by 6.
  if (reader_) return reader_->Seek(position - reader_->Tell());
  if (handle_ == kInvalidFileHandle) return -1;
  return static_cast<int32_t>(Files().SetFilePointer(handle_, position, platform::SeekOrigin::kBegin));
}

int32_t CFileStream::SeekCur(int32_t delta) {
  if (reader_) return reader_->Seek(delta);
  if (handle_ == kInvalidFileHandle) return -1;
  return static_cast<int32_t>(Files().SetFilePointer(handle_, delta, platform::SeekOrigin::kCurrent));
}

int32_t CFileStream::SeekEnd(int32_t offset) {
  if (reader_) {
    const int64_t target = int64_t{reader_->GetSize()} - offset;
    return reader_->Seek(static_cast<int32_t>(target - reader_->Tell()));
  }
  if (handle_ == kInvalidFileHandle) return -1;
  return static_cast<int32_t>(Files().SetFilePointer(handle_, offset, platform::SeekOrigin::kEnd));
}

void CFileStream::Rewind() {
  if (reader_) {
    reader_->Seek(-reader_->Tell());
  } else if (handle_ != kInvalidFileHandle) {
    Files().SetFilePointer(handle_, 0, platform::SeekOrigin::kBegin);
  }
}

uint32_t CFileStream::WriteBytes(const void* buffer, uint32_t count) {
  if (handle_ == kInvalidFileHandle || !Writes(flags_) || !buffer) return 0;
  // Done before each write, so an append lands at the end even after a seek elsewhere.
  if (flags_ & kOpenAppend) Files().SetFilePointer(handle_, 0, platform::SeekOrigin::kEnd);
  const char* bytes = static_cast<const char*>(buffer);
  if (!(flags_ & kOpenText)) {
    uint32_t written = 0;
    Files().WriteFile(handle_, bytes, count, &written);
    return written;
  }
  // Text mode: a line feed is written as carriage return plus line feed.
  std::string text;
  text.reserve(count + count / 8);
  for (uint32_t i = 0; i < count; ++i) {
    // A carriage return already in front of the line feed is not noticed and would be doubled, so
    // text that carries its own line ends belongs in a stream without the text flag.
    if (bytes[i] == '\n') text.push_back('\r');
    text.push_back(bytes[i]);
  }
  uint32_t written = 0;
  Files().WriteFile(handle_, text.data(), static_cast<uint32_t>(text.size()), &written);
  // The result is in the caller's bytes, not the expanded ones: a, LF, b writes 4 bytes and
  // returns 3. A partial write gives 0, since it cannot be mapped back to a count.
  return written == text.size() ? count : 0;
}

size_t CFileStream::Write(const void* buffer, size_t elementSize, size_t count) {
  if (elementSize == 0 || count == 0) return 0;
  if (count > kMaxLoadSize / elementSize) count = kMaxLoadSize / elementSize;
  // A partly written last element is not counted.
  return WriteBytes(buffer, static_cast<uint32_t>(elementSize * count)) / elementSize;
}

int CFileStream::WriteChar(int c) {
  const char byte = static_cast<char>(c);
  return WriteBytes(&byte, 1) == 1 ? (c & 0xFF) : -1;
}

// Returns the length of the formatted text before any line-feed expansion; 0 means empty text or a
// failed write.
int CFileStream::Printf(const char* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  // Written whole, however long.
  return text.empty() ? 0 : static_cast<int>(WriteBytes(text.data(), static_cast<uint32_t>(text.size())));
}

// Writes are not buffered in this class, so there is nothing to push out; the result only tells
// whether a file handle is open, and is false for a package stream.
bool CFileStream::Flush() { return handle_ != kInvalidFileHandle; }
