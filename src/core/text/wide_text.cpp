/*
 * Formats, compares and converts char16_t texts. The formatter walks the format once: literal
 * characters go straight to a sink, texts and characters are padded here, and numeric conversions
 * are rebuilt as a narrow format for snprintf, whose output is then widened byte by byte. The sink
 * goes on counting after the buffer is full, and that count becomes the return value. Finish has
 * to come after the last Put, since it places the terminator by the final count.
 */
#include "core/text/wide_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

char16_t FoldLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Collects output and counts what would have been written past the capacity.
class WideSink {
 public:
  WideSink(char16_t* out, size_t capacity) : m_out(out), m_capacity(capacity) {}
  void Put(char16_t c) {
    // Keeps the last slot for the terminator: with capacity 4, indices 0 to 2 are written and
    // later characters are only counted. A null buffer therefore just measures.
    if (m_out && m_length + 1 < m_capacity) m_out[m_length] = c;
    ++m_length;
  }
  void Finish() {
    if (!m_out || m_capacity == 0) return;
    // Ten characters put into capacity 4 end with the terminator at index 3; two end with it at
    // index 2.
    m_out[m_length < m_capacity ? m_length : m_capacity - 1] = 0;
  }
  size_t Length() const { return m_length; }

 private:
  char16_t* m_out;
  size_t m_capacity;
  size_t m_length = 0;
};

enum class Size { kDefault, kChar, kShort, kLong, kLongLong, kSizeT, kIntMax, kPtrDiff, kLongDouble, kWide };

// Widths and precisions are clamped so that a numeric conversion always fits
// the scratch buffer below.
constexpr int kMaxField = 400;

template <typename T>
void PutPadded(WideSink& sink, const T* text, size_t length, int width, bool left) {
  // A width of -1, meaning none was given, yields no padding. Padding here is blanks even when the
  // '0' flag was read.
  const size_t pad = (width > 0 && static_cast<size_t>(width) > length) ? width - length : 0;
  if (!left)
    for (size_t i = 0; i < pad; ++i) sink.Put(u' ');
  // Going through the unsigned type first keeps byte 0xE9 as 0x00E9; a signed char would be
  // sign-extended to 0xFFE9.
  for (size_t i = 0; i < length; ++i) sink.Put(static_cast<char16_t>(static_cast<std::make_unsigned_t<T>>(text[i])));
  if (left)
    for (size_t i = 0; i < pad; ++i) sink.Put(u' ');
}

}  // namespace

size_t WideLength(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

int WideCompare(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *a == *b) ++a, ++b;
  // The loop also stops where b ends first, because the terminator differs from a's character; the
  // difference then puts the shorter text first.
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int WideCompareNoCase(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && FoldLower(*a) == FoldLower(*b)) ++a, ++b;
  // Folding to lower case decides how letters order against the signs between 'Z' and 'a': '_'
  // (95) comes before 'B', which counts as 'b' (98).
  return static_cast<int>(FoldLower(*a)) - static_cast<int>(FoldLower(*b));
}

int WideFormatV(char16_t* out, size_t capacity, const char16_t* format, va_list args) {
  WideSink sink(out, capacity);
  if (!format) {
    sink.Finish();
    return 0;
  }
  va_list ap;
  // Arguments are fetched from a copy, so the caller's list keeps its position.
  va_copy(ap, args);
  for (const char16_t* p = format; *p;) {
    if (*p != u'%') {
      sink.Put(*p++);
      continue;
    }
    // Remembered so that an incomplete or unknown conversion can be printed as it was written.
    const char16_t* start = p++;
    char narrowFormat[64];
    size_t narrowLength = 0;
    narrowFormat[narrowLength++] = '%';
    bool left = false;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
      if (*p == u'-') left = true;
      // Flags stop at index 7, which leaves ample room in the 64 bytes for width, precision, size,
      // conversion letter and terminator. Further flags are read but dropped.
      if (narrowLength < 8) narrowFormat[narrowLength++] = static_cast<char>(*p);
      ++p;
    }
    int width = -1;
    if (*p == u'*') {
      width = va_arg(ap, int);
      if (width < 0) left = true, width = -width;
      ++p;
    } else if (*p >= u'0' && *p <= u'9') {
      // Digits are still consumed once the value has reached the limit, so none is taken for the
      // conversion letter: "12345" stops at 1234, skips the 5 and is clamped to 400 below.
      width = 0;
      while (*p >= u'0' && *p <= u'9') width = width < kMaxField ? width * 10 + (*p++ - u'0') : (++p, width);
    }
    if (width > kMaxField) width = kMaxField;
    int precision = -1;
    if (*p == u'.') {
      ++p;
      // A '.' without digits means precision 0, so "%.s" prints no characters.
      precision = 0;
      if (*p == u'*') {
        precision = va_arg(ap, int);
        // A negative precision argument counts as none given.
        if (precision < 0) precision = -1;
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision < kMaxField ? precision * 10 + (*p++ - u'0') : (++p, precision);
      }
      if (precision > kMaxField) precision = kMaxField;
    }
    Size size = Size::kDefault;
    switch (*p) {
      case u'h':
        ++p;
        size = Size::kShort;
        if (*p == u'h') ++p, size = Size::kChar;
        break;
      case u'l':
        ++p;
        size = Size::kLong;
        if (*p == u'l') ++p, size = Size::kLongLong;
        break;
      case u'w': ++p, size = Size::kWide; break;
      case u'z': ++p, size = Size::kSizeT; break;
      case u'j': ++p, size = Size::kIntMax; break;
      case u't': ++p, size = Size::kPtrDiff; break;
      case u'L': ++p, size = Size::kLongDouble; break;
      default: break;
    }
    const char16_t conversion = *p;
    if (!conversion) {
      // The format ended inside a conversion: a trailing "%5" is printed as "%5".
      for (const char16_t* q = start; q < p; ++q) sink.Put(*q);
      break;
    }
    ++p;
    // The numeric conversion handed to the narrow formatter.
    if (width >= 0) narrowLength += std::snprintf(narrowFormat + narrowLength, sizeof narrowFormat - narrowLength, "%d", width);
    // Width and precision go in as plain numbers, so a '*' never reaches snprintf, which would
    // expect an argument for it: "%*.2f" with width 8 becomes "%8.2f".
    if (precision >= 0) narrowLength += std::snprintf(narrowFormat + narrowLength, sizeof narrowFormat - narrowLength, ".%d", precision);
    // Completes the narrow format with size and letter; it must run after width and precision were
    // added and before snprintf reads the format.
    auto finishNarrow = [&](const char* length, char conv) {
      for (const char* l = length; *l; ++l) narrowFormat[narrowLength++] = *l;
      narrowFormat[narrowLength++] = conv;
      narrowFormat[narrowLength] = 0;
    };
    char scratch[kMaxField * 2 + 64];
    // Stays -1 for conversions that write to the sink directly, so the copy after the switch is
    // skipped.
    int produced = -1;
    switch (conversion) {
      case u'%': sink.Put(u'%'); break;
      case u'd':
      case u'i':
        // Each size fetches its own type, since a wrong one in va_arg would misread this argument
        // and possibly those after it.
        switch (size) {
          case Size::kLong: finishNarrow("l", 'd'); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, long)); break;
          case Size::kLongLong: finishNarrow("ll", 'd'); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, long long)); break;
          case Size::kSizeT:
          case Size::kPtrDiff: finishNarrow("t", 'd'); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, ptrdiff_t)); break;
          case Size::kIntMax: finishNarrow("j", 'd'); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, intmax_t)); break;
          // A short arrives promoted to int, so int is fetched and the "h" in the narrow format
          // cuts the value: 65537 prints as 1.
          case Size::kShort: finishNarrow("h", 'd'); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, int)); break;
          case Size::kChar: finishNarrow("hh", 'd'); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, int)); break;
          default: finishNarrow("", 'd'); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, int)); break;
        }
        break;
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        const char conv = static_cast<char>(conversion);
        switch (size) {
          case Size::kLong: finishNarrow("l", conv); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, unsigned long)); break;
          case Size::kLongLong: finishNarrow("ll", conv); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, unsigned long long)); break;
          case Size::kSizeT:
          case Size::kPtrDiff: finishNarrow("z", conv); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, size_t)); break;
          case Size::kIntMax: finishNarrow("j", conv); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, uintmax_t)); break;
          case Size::kShort: finishNarrow("h", conv); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, unsigned)); break;
          case Size::kChar: finishNarrow("hh", conv); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, unsigned)); break;
          default: finishNarrow("", conv); produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, unsigned)); break;
        }
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        const char conv = static_cast<char>(conversion);
        if (size == Size::kLongDouble) {
          finishNarrow("L", conv);
          produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, long double));
        } else {
          // A float arrives promoted to double, so every size but 'L' is dropped and "%lf" equals
          // "%f".
          finishNarrow("", conv);
          produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, double));
        }
        break;
      }
      case u'p':
        finishNarrow("", 'p');
        produced = std::snprintf(scratch, sizeof scratch, narrowFormat, va_arg(ap, void*));
        break;
      case u'c':
      case u'C': {
        const int value = va_arg(ap, int);
        // 'h' makes either letter narrow, while 'l' or 'w' makes even the capital one wide;
        // without a size the letter decides. Texts below follow the same rule.
        const bool narrow = size == Size::kShort || (conversion == u'C' && size != Size::kLong && size != Size::kWide);
        // The narrow form keeps only the low byte: 0x141 becomes 0x41.
        const char16_t c = narrow ? static_cast<char16_t>(static_cast<unsigned char>(value)) : static_cast<char16_t>(value);
        PutPadded(sink, &c, 1, width, left);
        break;
      }
      case u's':
      case u'S': {
        const bool narrow = size == Size::kShort || (conversion == u'S' && size != Size::kLong && size != Size::kWide);
        if (narrow) {
          const char* text = va_arg(ap, const char*);
          if (!text) text = "(null)";
          // Precision caps the length before padding: "%5.3s" of "abcdef" gives two blanks and
          // "abc".
          size_t length = 0;
          while (text[length] && (precision < 0 || length < static_cast<size_t>(precision))) ++length;
          PutPadded(sink, text, length, width, left);
        } else {
          const char16_t* text = va_arg(ap, const char16_t*);
          if (!text) text = u"(null)";
          size_t length = 0;
          while (text[length] && (precision < 0 || length < static_cast<size_t>(precision))) ++length;
          PutPadded(sink, text, length, width, left);
        }
        break;
      }
      // Fetching the pointer keeps later conversions in step with their arguments.
      case u'n': (void)va_arg(ap, void*); break;
      default:
        for (const char16_t* q = start; q < p; ++q) sink.Put(*q);
        break;
    }
    if (produced > 0) {
      // snprintf reports the uncut length, so the copy is bounded to the characters really in the
      // buffer, at most 863.
      const size_t n = static_cast<size_t>(produced) < sizeof scratch ? static_cast<size_t>(produced) : sizeof scratch - 1;
      for (size_t i = 0; i < n; ++i) sink.Put(static_cast<unsigned char>(scratch[i]));
    }
  }
  va_end(ap);
  sink.Finish();
  // A result equal to or above the capacity tells the caller that the text was cut.
  return static_cast<int>(sink.Length());
}

int WideFormat(char16_t* out, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = WideFormatV(out, capacity, format, args);
  va_end(args);
  return n;
}

size_t NarrowToWide(char16_t* out, size_t capacity, const char* text) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  if (text)
    for (; text[n] && n + 1 < capacity; ++n) out[n] = static_cast<unsigned char>(text[n]);
  out[n] = 0;
  // Counts the characters stored, not the source length, so unlike the formatter's result it does
  // not reveal a cut.
  return n;
}

// Works per code unit, so a surrogate pair becomes two '?'.
size_t WideToNarrow(char* out, size_t capacity, const char16_t* text) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  if (text)
    for (; text[n] && n + 1 < capacity; ++n) out[n] = text[n] < 0x100 ? static_cast<char>(text[n]) : '?';
  out[n] = 0;
  return n;
}
