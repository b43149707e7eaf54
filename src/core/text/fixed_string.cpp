/*
 * Formats and converts text into caller-owned buffers, cutting the result to the capacity.
 * Formatting runs in scratch storage and is copied back by AssignN, while the two conversions
 * write straight into the buffer. A capacity of 0 leaves the buffer untouched, as it has no slot
 * for a terminator.
 */
#include <cstdio>

#include "core/memory/mem_alloc.h"
#include "core/text/fixed_string.h"
#include "core/text/fixed_wstring.h"
#include "core/text/wide_text.h"

namespace {

// Formats into scratch storage and copies the result, so that an argument
// pointing into the string being formatted reads the emptied text instead of
// overlapping the output.
template <typename C, typename Formatter>
void FormatThroughScratch(C* buffer, uint16_t capacity, Formatter format) {
  if (capacity == 0) return;
  buffer[0] = 0;
  C local[256];
  // A capacity of 256 still fits the stack array; 257 takes a heap block, which the pointer
  // comparison at the end releases.
  C* scratch = capacity <= 256 ? local : static_cast<C*>(MemAlloc(capacity * sizeof(C)));
  // Keeps the result empty when a null format makes the callback write nothing.
  scratch[0] = 0;
  format(scratch);
  scratch[capacity - 1] = 0;
  FixedTextOps<C>::AssignN(buffer, capacity, scratch, capacity);
  if (scratch != local) MemFree(scratch);
}

}  // namespace

void FixedTextFormatV(char* buffer, uint16_t capacity, const char* format, va_list args) {
  FormatThroughScratch(buffer, capacity, [&](char* scratch) {
    if (format) std::vsnprintf(scratch, capacity, format, args);
  });
}

void FixedTextFormatWideV(char16_t* buffer, uint16_t capacity, const char16_t* format, va_list args) {
  FormatThroughScratch(buffer, capacity, [&](char16_t* scratch) {
    if (format) WideFormatV(scratch, capacity, format, args);
  });
}

void FixedTextAssignWide(char* buffer, uint16_t capacity, const char16_t* text, size_t count) {
  if (capacity == 0) return;
  // With capacity 8, a count of 20 becomes 7 and a count of 3 stays 3.
  const size_t characters = count < capacity ? count : capacity - 1u;
  WideToNarrow(buffer, characters + 1, text);
  buffer[capacity - 1] = 0;
}

void FixedTextAssignNarrow(char16_t* buffer, uint16_t capacity, const char* text) {
  if (capacity == 0) return;
  NarrowToWide(buffer, capacity, text);
  buffer[capacity - 1] = 0;
}
