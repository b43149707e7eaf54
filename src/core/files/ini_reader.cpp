#include "core/files/ini_reader.h"

#include <cstdarg>
#include <cstring>

#include "core/text/crc_string.h"

namespace {

constexpr size_t kBinaryNameLength = 63;

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

bool IsTokenChar(int c) { return c >= 0 && c != '\t' && c != '\r' && c != '\n' && c != '=' && c != ' '; }

bool FindTokenText(CFileStream& stream, const char* name) {
  CIniTokenWalker tokens(stream);
  while (const char* token = tokens.Next())
    if (EqualNoCase(token, name)) return true;
  return false;
}

uint32_t BinaryNameHash(const char* name) {
  char text[kBinaryNameLength + 1];
  size_t length = std::strlen(name);
  const char* start = name;
  if (name[0] == '[') {
    ++start;
    length = length >= 2 ? length - 2 : 0;
  }
  if (length > kBinaryNameLength) length = kBinaryNameLength;
  std::memcpy(text, start, length);
  text[length] = '\0';
  return CrcString(0, text);
}

// Walks the records from the cursor. The end of the data moves the cursor to
// the first record once, and the walk stops where it began.
bool FindTokenBinary(CFileStream& stream, const char* name) {
  const uint32_t hash = BinaryNameHash(name);
  const uint32_t start = stream.RecordCursor();
  uint32_t at = start;
  bool wrapped = false;
  for (;;) {
    if (wrapped && at >= start) return false;
    uint32_t length = 0;
    const uint8_t code = stream.RecordAt(at, &length);
    if (code == kIniEndOfData) {
      if (wrapped) return false;
      wrapped = true;
      at = 0;
      continue;
    }
    if ((code == kIniSection || code == kIniKey) && stream.RecordHash(at) == hash) {
      stream.SetRecordCursor(at + length);
      return true;
    }
    at += length;
  }
}

}  // namespace

const char* CIniTokenWalker::Next() {
  // Step over the character that ended the last token.
  if (afterToken_) stream_.SeekCur(1);
  afterToken_ = false;
  for (;;) {
    token_[0] = '\0';
    const int got = stream_.Scanf("%511[^\t\r\n= ]", token_);
    bool tooLong = false;
    if (got == 1 && std::strlen(token_) == kCapacity - 1) {
      // Pass over the rest of an overlong token; it matches nothing.
      int c;
      while (IsTokenChar(c = stream_.ReadChar())) tooLong = true;
      stream_.UngetChar(c);
    }
    if (stream_.IsEOF()) return nullptr;
    if (got == 1 && !tooLong) {
      afterToken_ = true;
      return token_;
    }
    stream_.SeekCur(1);
  }
}

bool IniFindToken(CFileStream& stream, const char* name) {
  if (!stream.IsOpen() || !name) return false;
  if (stream.IsBinaryForm() && stream.LoadedSize() > 0) return FindTokenBinary(stream, name);
  return FindTokenText(stream, name);
}

int IniReadValue(CFileStream& stream, const char* section, const char* key, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = IniReadValueV(stream, section, key, format, args);
  va_end(args);
  return r;
}

int IniReadValueV(CFileStream& stream, const char* section, const char* key, const char* format, va_list args) {
  if (!stream.IsOpen() || !section || !key || !format) return 0;
  // On the binary form the rewind moves only the byte reader: the record
  // cursor stays where the last read left it and each search wraps round the
  // records once, so a key after its section may also be found in an earlier
  // section when the walk passes the end.
  stream.Rewind();
  if (!IniFindToken(stream, section)) return 0;
  if (!IniFindToken(stream, key)) return 0;
  return stream.VScanf(format, args);
}

int IniReadNext(CFileStream& stream, const char* key, const char* format, ...) {
  if (!IniFindToken(stream, key) || !format) return -1;
  va_list args;
  va_start(args, format);
  const int r = stream.VScanf(format, args);
  va_end(args);
  return r;
}
