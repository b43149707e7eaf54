/*
 * Reads values from a character source under a scanf format and stores them through the caller's
 * pointers. ScanText walks the format once, gathers the characters that match each conversion
 * through a Counter, and converts numbers with the C library's strto functions. A source needs to
 * step back only one character, because each scanner puts back at most the one that ended its
 * match. Inside the scanners, -1 stands for the end of the data and -2 for a width that ran out,
 * and neither is put back.
 */
#include "core/files/text_scanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// Letters count only in base 16. In base 8 the digit '8' fails, as 8 < 8 is false.
bool IsDigitIn(int c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < base;
  if (base == 16) return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return false;
}

// The size prefix of a conversion, which selects the type that the next argument points to.
enum class Size { kNone, kChar, kShort, kLong, kLongLong, kMax, kSizeT, kPtrDiff, kLongDouble };

// Counts the characters taken from the source.
class Counter {
 public:
  explicit Counter(ICharSource& s) : source_(s) {}
  int Get() {
    const int c = source_.Get();
    if (c >= 0) ++count_;
    return c;
  }
  // Ignores the negative end marks, so callers may pass back whatever they read last, and the
  // count stays equal to the characters really used up.
  void Unget(int c) {
    if (c < 0) return;
    source_.Unget(c);
    --count_;
  }
  // Returns the first character that is not a blank, which is still unread, or a negative value at
  // the end of the data.
  int SkipSpace() {
    int c;
    do {
      c = Get();
    } while (IsSpace(c));
    Unget(c);
    return c;
  }
  long long Count() const { return count_; }

 private:
  ICharSource& source_;
  long long count_ = 0;
};

// Takes the list by reference, so that each va_arg moves the caller's list on to the next
// argument. Unsigned results come through here too: the cast keeps their low bits, and the signed
// pointer has the same size.
void StoreSigned(va_list& args, Size size, long long v) {
  switch (size) {
    case Size::kChar: *va_arg(args, signed char*) = static_cast<signed char>(v); break;
    case Size::kShort: *va_arg(args, short*) = static_cast<short>(v); break;
    case Size::kLong: *va_arg(args, long*) = static_cast<long>(v); break;
    case Size::kLongLong: *va_arg(args, long long*) = v; break;
    case Size::kMax: *va_arg(args, intmax_t*) = static_cast<intmax_t>(v); break;
    case Size::kSizeT: *va_arg(args, size_t*) = static_cast<size_t>(v); break;
    case Size::kPtrDiff: *va_arg(args, ptrdiff_t*) = static_cast<ptrdiff_t>(v); break;
    default: *va_arg(args, int*) = static_cast<int>(v); break;
  }
}

// Parses a scanset after "%[" into `set`; returns the position after ']' or
// null when the set is not closed.
const char* ParseScanset(const char* f, bool set[256]) {
  bool negate = false;
  if (*f == '^') {
    negate = true;
    ++f;
  }
  bool members[256] = {};
  // A ']' directly after "[" or "[^" is a member and not the end, so "[]a]" matches ']' and 'a'.
  if (*f == ']') {
    members[static_cast<unsigned char>(']')] = true;
    ++f;
  }
  while (*f && *f != ']') {
    const unsigned char lo = static_cast<unsigned char>(*f);
    // A '-' makes a range only between two characters in rising order. In "a-]" the '-' is an
    // ordinary member, and "z-a" gives the three members 'z', '-' and 'a'.
    if (f[1] == '-' && f[2] && f[2] != ']' && static_cast<unsigned char>(f[2]) >= lo) {
      for (int c = lo; c <= static_cast<unsigned char>(f[2]); ++c) members[c] = true;
      f += 3;
    } else {
      members[lo] = true;
      ++f;
    }
  }
  if (*f != ']') return nullptr;
  // The comparison flips every entry when the set is negated, so "^0-9" accepts each byte except
  // the digits.
  for (int c = 0; c < 256; ++c) set[c] = members[c] != negate;
  return f + 1;
}

// Reads an integer in `base` (0: detect), at most `width` characters. False on
// a matching failure; `eof` is set when the data ended first.
bool ScanInteger(Counter& in, int base, long long width, std::string* digits, bool* eof) {
  std::string text;
  int c = in.Get();
  if (c < 0) {
    *eof = true;
    return false;
  }
  // The sign uses up one character of the width, so "%1d" over "-5" takes the '-' and then fails
  // for want of a digit.
  if ((c == '+' || c == '-') && width > 0) {
    text.push_back(static_cast<char>(c));
    --width;
    c = width > 0 ? in.Get() : -2;
  }
  // A leading 0 may open a "0x" prefix or, when the base is detected, mean octal. With "%i",
  // "0x1F" leaves the text "01F" in base 16, which is 31, and "017" stays in base 8, which is 15.
  // The 'x' is never added to the text.
  if (c == '0' && width > 0 && (base == 0 || base == 16)) {
    text.push_back('0');
    --width;
    const int x = width > 0 ? in.Get() : -2;
    if ((x == 'x' || x == 'X') && width > 0) {
      --width;
      base = 16;
      c = width > 0 ? in.Get() : -2;
      if (!IsDigitIn(c, 16)) {
        // "0x" without hex digits: the value is the 0.
        if (c >= 0) in.Unget(c);
        *digits = text;
        digits->push_back(static_cast<char>(16));
        return true;
      }
    } else {
      if (base == 0) base = 8;
      c = x;
    }
  }
  if (base == 0) base = 10;
  while (c >= 0 && width > 0 && IsDigitIn(c, base)) {
    text.push_back(static_cast<char>(c));
    --width;
    c = width > 0 ? in.Get() : -2;
  }
  if (c >= 0) in.Unget(c);
  // Looking at the last character is enough: it is a digit unless the text is empty or holds only
  // a sign.
  const bool anyDigit = !text.empty() && IsDigitIn(static_cast<unsigned char>(text.back()), base);
  if (!anyDigit) {
    if (c == -1) *eof = true;
    return false;
  }
  *digits = text;
  digits->push_back(static_cast<char>(base));  // the last byte carries the base out
  return true;
}

// Reads the decimal floating form, at most `width` characters.
bool ScanFloat(Counter& in, long long width, std::string* out, bool* eof) {
  std::string text;
  int c = in.Get();
  if (c < 0) {
    *eof = true;
    return false;
  }
  auto next = [&]() { return width > 0 ? in.Get() : -2; };
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    --width;
    c = next();
  }
  // Set by digits on either side of the point, so "5." and ".5" are numbers but "." alone is not.
  bool digits = false;
  while (width > 0 && c >= '0' && c <= '9') {
    text.push_back(static_cast<char>(c));
    digits = true;
    --width;
    c = next();
  }
  if (width > 0 && c == '.') {
    text.push_back('.');
    --width;
    c = next();
    while (width > 0 && c >= '0' && c <= '9') {
      text.push_back(static_cast<char>(c));
      digits = true;
      --width;
      c = next();
    }
  }
  if (!digits) {
    if (c >= 0) in.Unget(c);
    if (c == -1 && text.empty()) *eof = true;
    return false;
  }
  if (width > 0 && (c == 'e' || c == 'E')) {
    text.push_back('e');
    --width;
    c = next();
    if (width > 0 && (c == '+' || c == '-')) {
      text.push_back(static_cast<char>(c));
      --width;
      c = next();
    }
    bool expDigits = false;
    while (width > 0 && c >= '0' && c <= '9') {
      text.push_back(static_cast<char>(c));
      expDigits = true;
      --width;
      c = next();
    }
    if (!expDigits) {
      // An exponent without digits does not form a number.
      if (c >= 0) in.Unget(c);
      return false;
    }
  }
  if (c >= 0) in.Unget(c);
  *out = text;
  return true;
}

}  // namespace

int ScanText(ICharSource& source, const char* format, va_list argsIn) {
  if (!format) return 0;
  va_list args;
  // StoreSigned needs a real va_list to refer to. Where va_list is an array type, the parameter is
  // only a pointer and would not bind, while this local copy does.
  va_copy(args, argsIn);
  Counter in(source);
  int stored = 0;
  bool inputFailure = false;
  const char* f = format;

  while (*f) {
    const unsigned char fc = static_cast<unsigned char>(*f);
    // Blanks in the format match any run of blanks in the data, even an empty one, so this step
    // cannot fail.
    if (IsSpace(fc)) {
      while (IsSpace(static_cast<unsigned char>(*f))) ++f;
      in.SkipSpace();
      continue;
    }
    if (fc != '%' || f[1] == '%') {
      if (fc == '%') {
        // "%%" skips blanks before it matches a '%', unlike an ordinary character.
        f += 2;
        in.SkipSpace();
        const int c = in.Get();
        if (c < 0) { inputFailure = true; break; }
        if (c != '%') { in.Unget(c); break; }
        continue;
      }
      ++f;
      const int c = in.Get();
      if (c < 0) { inputFailure = true; break; }
      if (c != fc) { in.Unget(c); break; }
      continue;
    }

    // A conversion.
    ++f;
    bool suppress = false;
    if (*f == '*') {
      suppress = true;
      ++f;
    }
    long long width = 0;
    bool hasWidth = false;
    while (*f >= '0' && *f <= '9') {
      hasWidth = true;
      width = width * 10 + (*f - '0');
      // Clamped at each digit, so a long run of digits in the format cannot overflow the product.
      if (width > 0x7FFFFFFF) width = 0x7FFFFFFF;
      ++f;
    }
    // A width of 0 counts as no width, so the scanners can rely on a limit of at least 1.
    if (hasWidth && width == 0) hasWidth = false;
    Size size = Size::kNone;
    if (f[0] == 'h' && f[1] == 'h') { size = Size::kChar; f += 2; }
    else if (f[0] == 'h') { size = Size::kShort; ++f; }
    else if (f[0] == 'l' && f[1] == 'l') { size = Size::kLongLong; f += 2; }
    else if (f[0] == 'l') { size = Size::kLong; ++f; }
    else if (f[0] == 'j') { size = Size::kMax; ++f; }
    else if (f[0] == 'z') { size = Size::kSizeT; ++f; }
    else if (f[0] == 't') { size = Size::kPtrDiff; ++f; }
    else if (f[0] == 'L' || f[0] == 'q') { size = Size::kLongDouble; ++f; }
    const char conv = *f;
    if (!conv) break;
    ++f;
    const long long limit = hasWidth ? width : 0x7FFFFFFF;
    bool eof = false;

    // Handled before the test for the end of the data, so "%n" works there too. It is not counted
    // as a stored value: "%d%n" over "12 abc" stores 12 and 2 and returns 1.
    if (conv == 'n') {
      if (!suppress) StoreSigned(args, size, in.Count());
      continue;
    }
    // "%c" and "%[" take blanks as data, so only the other conversions skip them.
    if (conv != 'c' && conv != '[') {
      if (in.SkipSpace() < 0) { inputFailure = true; break; }
    }

    if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 'o' || conv == 'x' || conv == 'X' || conv == 'p') {
      const int base = conv == 'd' || conv == 'u' ? 10 : conv == 'i' ? 0 : conv == 'o' ? 8 : 16;
      std::string digits;
      if (!ScanInteger(in, base, limit, &digits, &eof)) {
        if (eof) inputFailure = true;
        break;
      }
      // Takes the base from the last byte, which then becomes a terminator, so strtoll and
      // strtoull see only the sign and digits.
      const int realBase = static_cast<unsigned char>(digits.back());
      digits.back() = '\0';
      if (!suppress) {
        if (conv == 'p') {
          *va_arg(args, void**) = reinterpret_cast<void*>(
              static_cast<uintptr_t>(std::strtoull(digits.c_str(), nullptr, 16)));
        } else if (conv == 'd' || conv == 'i') {
          StoreSigned(args, size, std::strtoll(digits.c_str(), nullptr, realBase));
        } else {
          // strtoull accepts a sign and negates in unsigned arithmetic, so "-1" read with "%u"
          // stores an int with all bits set.
          StoreSigned(args, size, static_cast<long long>(std::strtoull(digits.c_str(), nullptr, realBase)));
        }
        ++stored;
      }
      continue;
    }
    if (conv == 'e' || conv == 'f' || conv == 'g' || conv == 'E' || conv == 'F' || conv == 'G' || conv == 'a' ||
        conv == 'A') {
      std::string text;
      if (!ScanFloat(in, limit, &text, &eof)) {
        if (eof) inputFailure = true;
        break;
      }
      if (!suppress) {
        if (size == Size::kLong) *va_arg(args, double*) = std::strtod(text.c_str(), nullptr);
        else if (size == Size::kLongDouble) *va_arg(args, long double*) = std::strtold(text.c_str(), nullptr);
        else *va_arg(args, float*) = std::strtof(text.c_str(), nullptr);
        ++stored;
      }
      continue;
    }
    if (conv == 's') {
      // A suppressed conversion must not take an argument, or later values would go to the wrong
      // pointers.
      char* out = suppress ? nullptr : va_arg(args, char*);
      long long n = 0;
      int c = in.Get();
      while (c >= 0 && !IsSpace(c) && n < limit) {
        if (out) out[n] = static_cast<char>(c);
        ++n;
        // Once the width is used up, no further character is read, so the next directive starts
        // right after the match.
        c = n < limit ? in.Get() : -2;
      }
      if (c >= 0) in.Unget(c);
      if (n == 0) { inputFailure = true; break; }
      if (out) {
        out[n] = '\0';
        ++stored;
      }
      continue;
    }
    if (conv == 'c') {
      // Reads exactly this many characters and adds no terminator. Too few count as an input
      // failure, though those already read have been written.
      const long long want = hasWidth ? width : 1;
      char* out = suppress ? nullptr : va_arg(args, char*);
      long long n = 0;
      while (n < want) {
        const int c = in.Get();
        if (c < 0) break;
        if (out) out[n] = static_cast<char>(c);
        ++n;
      }
      if (n < want) { inputFailure = true; break; }
      if (out) ++stored;
      continue;
    }
    if (conv == '[') {
      bool set[256];
      const char* after = ParseScanset(f, set);
      if (!after) break;  // a malformed directive ends reading
      f = after;
      char* out = suppress ? nullptr : va_arg(args, char*);
      long long n = 0;
      int c = in.Get();
      while (c >= 0 && set[c] && n < limit) {
        if (out) out[n] = static_cast<char>(c);
        ++n;
        c = n < limit ? in.Get() : -2;
      }
      if (c >= 0) in.Unget(c);
      if (n == 0) {
        // Only the end of the data is an input failure. A character outside the set just ends the
        // scan with the count so far.
        if (c == -1) inputFailure = true;
        break;
      }
      if (out) {
        out[n] = '\0';
        ++stored;
      }
      continue;
    }
    break;  // an unknown conversion ends reading
  }
  va_end(args);
  // An input failure after at least one stored value still returns the count.
  if (inputFailure && stored == 0) return -1;
  return stored;
}

namespace {

class StringSource final : public ICharSource {
 public:
  explicit StringSource(const char* text) : text_(text) {}
  int Get() override {
    // Does not step past the terminator, so reading again at the end keeps returning -1.
    if (!text_[at_]) return -1;
    return static_cast<unsigned char>(text_[at_++]);
  }
  // The character is not needed, because the text is unchanged and stepping the index back is
  // enough.
  void Unget(int) override {
    if (at_ > 0) --at_;
  }

 private:
  const char* text_;
  size_t at_ = 0;
};

}  // namespace

int ScanString(const char* text, const char* format, ...) {
  if (!text) return -1;
  StringSource source(text);
  va_list args;
  va_start(args, format);
  const int r = ScanText(source, format, args);
  va_end(args);
  return r;
}
