#pragma once
// The C library's scanf rules (ISO C) over a character source that can step
// back one character: whitespace directives, ordinary characters, and the
// conversions d i u o x X e f g E G a s c [ n p % with widths, '*'
// suppression and the size prefixes hh h l ll j z t L. Floating conversions
// read only the decimal form (sign, digits, point, digits, exponent after at
// least one digit). The result is the number of values stored, or -1 when the
// data ends before the first value was stored.
//
// As in C, "%s" and "%[" without a width store as many characters as match;
// callers bound them with a width.
#include <cstdarg>

class ICharSource {
 public:
  virtual ~ICharSource() = default;
  // Next byte as 0-255, or -1 at the end.
  virtual int Get() = 0;
  // Steps back over `c` (never called with -1).
  virtual void Unget(int c) = 0;
};

int ScanText(ICharSource& source, const char* format, va_list args);

// The same rules over a terminated text (the C library's sscanf).
int ScanString(const char* text, const char* format, ...);
