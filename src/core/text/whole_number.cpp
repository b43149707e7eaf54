/*
 * Wraps std::from_chars so that a token counts only when it is consumed to its end; values are
 * read into a local and reach the caller's output only on success.
 */
#include "core/text/whole_number.h"

#include <charconv>
#include <cmath>

bool ParseWholeInt(std::string_view text, int64_t& out, int base) {
  if (text.empty()) return false;
  if (base == 0) {
    const std::string_view digits = text.substr(text.front() == '-' ? 1 : 0);
    // A bare "0x" falls through to decimal, where reading stops at the 'x' and fails.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      int64_t magnitude = 0;
      // The recursive call would accept a sign after the prefix, so "0x-5" is refused here;
      // "-0x1F" gives magnitude 31, then -31.
      if (!ParseWholeInt(digits.substr(2), magnitude, 16) || digits[2] == '-') return false;
      out = text.front() == '-' ? -magnitude : magnitude;
      return true;
    }
    base = 10;
  }
  if (base < 2 || base > 36) return false;
  int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return false;
  out = value;
  return true;
}

bool ParseWholeIntIn(std::string_view text, int64_t low, int64_t high, int64_t& out, int base) {
  int64_t value = 0;
  if (!ParseWholeInt(text, value, base) || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParseWholeFloat(std::string_view text, float& out) {
  if (text.empty()) return false;
  float value = 0.0f;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return false;
  out = value;
  return true;
}
