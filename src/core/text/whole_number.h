#pragma once
// Reading one token of text as one number, the way console commands and
// typed-in settings take their arguments: the whole token must be the number
// (no spaces around it, nothing after it) and the value must fit, or the read
// fails and the output is left unchanged.
#include <cstdint>
#include <string_view>

// An integer with an optional leading '-', in `base` (2 to 36); with base 0,
// "0x"/"0X" before hexadecimal digits, otherwise decimal.
bool ParseWholeInt(std::string_view text, int64_t& out, int base = 10);
// As above, and the value within [low, high].
bool ParseWholeIntIn(std::string_view text, int64_t low, int64_t high, int64_t& out, int base = 10);
// A finite float32 written in decimal ("1", "-0.5", "2e3"); "inf" and "nan"
// are refused.
bool ParseWholeFloat(std::string_view text, float& out);
