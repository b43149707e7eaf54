#pragma once
// Reading tuning values from ini files one key at a time.
//
// Tokens are runs of characters other than tab, carriage return, line feed,
// '=' and space. A section begins at the token "[Name]"; a key is a token
// followed by '=' and the value the caller's format reads. Names match
// without regard to case. There are no comments and no section ends, so a key
// missing from its section is found in a later section. A missing file,
// section or key leaves the caller's variables as they were.
#include <cstdarg>
#include <cstddef>

#include "core/files/file_stream.h"

// Rewinds, finds the section (given with its brackets), then the key after
// it, then reads the value with the stream's Scanf. 0 when the section or the
// key is not found, otherwise the Scanf result.
int IniReadValue(CFileStream& stream, const char* section, const char* key, const char* format, ...);
int IniReadValueV(CFileStream& stream, const char* section, const char* key, const char* format, va_list args);
// Moves the stream to just after the next token equal to `name` (text), or
// the next section or key record named `name` (binary form). Tokens longer
// than 511 characters never match.
bool IniFindToken(CFileStream& stream, const char* name);
// From the current position, finds `key` and reads its value; -1 when the key
// is not found.
int IniReadNext(CFileStream& stream, const char* key, const char* format, ...);

// The tokens of the text form in file order, as IniFindToken walks them from
// the stream's position: each one a search could match (overlong tokens and a
// token the data ends in are passed over).
class CIniTokenWalker {
 public:
  explicit CIniTokenWalker(CFileStream& stream) : stream_(stream) {}
  // The next token, with the stream just after it; null at the end of the
  // data. Valid until the next call.
  const char* Next();

 private:
  static constexpr size_t kCapacity = 512;
  CFileStream& stream_;
  char token_[kCapacity] = {};
  bool afterToken_ = false;
};
