#pragma once
// Positional formatting of wide texts: "%1" to "%9" insert the texts of the
// arguments, "%%" gives a percent sign, "%" before any other character gives
// that character alone.
#include <cstdint>

// Writes the result into `destination` (capacity `length` characters with
// the terminator). True when the whole result fits. False, with nothing
// written, for a null destination or a length of 0; otherwise the
// destination always ends up terminated, and false is also the answer for a
// null format, null arguments, a result cut to fit, and a format ending in
// a lone "%". At most 9 arguments count; a missing or null one writes
// nothing.
bool FormatWideString(char16_t* destination, int32_t length, const char16_t* format, const char16_t* const* arguments,
                      int32_t argumentCount);
