#pragma once
// Case-insensitive searches over narrow and 16-bit text. Only the letters
// a to z and A to Z compare equal across case, whatever the locale.

// The first occurrence of `needle` in `haystack`, or null. A null needle
// returns the haystack as passed (even null); otherwise a null or empty
// haystack gives null; an empty needle matches at the first position.
const char* StrStrNoCase(const char* haystack, const char* needle);
const char16_t* WideStrStrNoCase(const char16_t* haystack, const char16_t* needle);
// True when `text` ends with `suffix`; an empty suffix matches every text.
// A null text or suffix gives false.
bool StrEndsWithNoCase(const char* text, const char* suffix);
