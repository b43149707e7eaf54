#pragma once
// The 16-bit text runtime: wide texts are char16_t (UTF-16 code units), since
// the host's wchar_t is 32 bits wide. Case rules are ASCII only.
#include <cstdarg>
#include <cstddef>

// Number of code units before the terminator; null gives 0.
size_t WideLength(const char16_t* text);
// Character-by-character comparison as unsigned values (a prefix orders first).
int WideCompare(const char16_t* a, const char16_t* b);
// Same, with 'A'..'Z' folded to lower case.
int WideCompareNoCase(const char16_t* a, const char16_t* b);

// Bounded formatter in the manner of vsnprintf: writes at most capacity - 1
// code units and a terminator (nothing when capacity is 0) and returns the
// length of the full output. Conversions follow the narrow formatter except for
// texts and characters, whose default width is wide:
//   %s, %ls, %ws  a wide text (const char16_t*)     %S, %hs  a narrow text (const char*)
//   %c, %lc, %wc  a wide character (int)            %C, %hc  a narrow character (int)
// A null text prints "(null)". %n is not supported: it consumes its argument
// and writes nothing.
int WideFormatV(char16_t* out, size_t capacity, const char16_t* format, va_list args);
int WideFormat(char16_t* out, size_t capacity, const char16_t* format, ...);

// Narrow to wide: each byte becomes the code unit of the same value (Latin-1).
// Copies at most capacity - 1 characters and terminates; returns the count.
size_t NarrowToWide(char16_t* out, size_t capacity, const char* text);
// Wide to narrow: code units below 0x100 become the byte of the same value, any
// other becomes '?'. Copies at most capacity - 1 characters and terminates;
// returns the count.
size_t WideToNarrow(char* out, size_t capacity, const char16_t* text);
