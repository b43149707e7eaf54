#pragma once
// printf-style formatting into a whole std::string, whatever its length.
#include <cstdarg>
#include <string>

// Formats `format` with `args`; an encoding error gives the empty text and
// `ok` false when given.
std::string FormatTextV(const char* format, va_list args, bool* ok = nullptr);
