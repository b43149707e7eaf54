/*
 * Implements the character loops behind the fixed-capacity strings, once for narrow and once for
 * wide characters. Writers take the buffer with its capacity, find the end of the text by scanning
 * for the terminator, and cut what does not fit. Most build on Length, AssignN and AppendChar;
 * operations whose output may overlap their input read from a TempText copy instead. Case folding
 * covers ASCII letters only.
 */
#include "core/text/fixed_text_ops.h"

#include <cstring>
#include <functional>
#include <type_traits>

#include "core/memory/mem_alloc.h"

namespace {

// Plain char may be signed, so the comparisons convert through this type to order bytes from 0x80
// up after ASCII.
template <typename C>
using Unsigned = std::make_unsigned_t<C>;

// A copy of a text in a block from MemAlloc, for operations whose output may
// overwrite their input.
template <typename C>
class TempText {
 public:
  // Keeps at most capacity - 1 characters. The capacity must be at least 1, since the terminator
  // is written even for a null text.
  TempText(const C* text, size_t capacity) {
    m_text = static_cast<C*>(MemAlloc(capacity * sizeof(C)));
    size_t n = 0;
    if (text)
      for (; n + 1 < capacity && text[n]; ++n) m_text[n] = text[n];
    m_text[n] = 0;
  }
  ~TempText() { MemFree(m_text); }
  TempText(const TempText&) = delete;
  TempText& operator=(const TempText&) = delete;
  const C* Text() const { return m_text; }

 private:
  C* m_text;
};

// True when p points into the buffer, its end excluded. The std::less family orders pointers into
// unrelated arrays consistently, which the built-in operators do not promise.
template <typename C>
bool Inside(const C* p, const C* buffer, size_t capacity) {
  return p && std::less_equal<const C*>()(buffer, p) && std::less<const C*>()(p, buffer + capacity);
}

template <typename C>
bool SameChar(C a, C b, bool noCase) {
  return noCase ? FixedTextOps<C>::Lower(a) == FixedTextOps<C>::Lower(b) : a == b;
}

}  // namespace

template <typename C>
size_t FixedTextOps<C>::Length(const C* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

template <typename C>
C FixedTextOps<C>::Lower(C c) {
  return (c >= C('A') && c <= C('Z')) ? static_cast<C>(c + ('a' - 'A')) : c;
}

template <typename C>
C FixedTextOps<C>::Upper(C c) {
  return (c >= C('a') && c <= C('z')) ? static_cast<C>(c - ('a' - 'A')) : c;
}

template <typename C>
void FixedTextOps<C>::Assign(C* buffer, uint16_t capacity, const C* text) {
  if (text == buffer) return;
  AssignN(buffer, capacity, text, capacity);
}

// Copies up to n characters, stopping early at the terminator. On the buffer's own text it
// truncates: "abcdef" with n = 3 becomes "abc". A null text empties the buffer.
template <typename C>
void FixedTextOps<C>::AssignN(C* buffer, uint16_t capacity, const C* text, size_t n) {
  if (capacity == 0) return;
  if (n > static_cast<size_t>(capacity - 1)) n = capacity - 1;
  size_t i = 0;
  // Forward copy: a source inside the buffer never lies before the destination.
  if (text)
    for (; i < n && text[i]; ++i) buffer[i] = text[i];
  buffer[i] = 0;
  buffer[capacity - 1] = 0;
}

// Both lengths are taken before the first write, so a string can be appended to itself even though
// the copy overwrites its terminator: "ab" with capacity 4 has room for one more character and
// becomes "aba".
template <typename C>
void FixedTextOps<C>::Append(C* buffer, uint16_t capacity, const C* text) {
  if (!text || capacity == 0) return;
  const size_t length = Length(buffer);
  // Leaves early when full, which also keeps the subtraction below from wrapping.
  if (length + 1 >= capacity) return;
  size_t n = Length(text);
  if (n > capacity - 1 - length) n = capacity - 1 - length;
  for (size_t i = 0; i < n; ++i) buffer[length + i] = text[i];
  buffer[length + n] = 0;
  buffer[capacity - 1] = 0;
}

// Needs two free slots, one for the character and one for the terminator. It rescans the text on
// each call, so building a string with it takes time quadratic in the length.
template <typename C>
bool FixedTextOps<C>::AppendChar(C* buffer, uint16_t capacity, C c) {
  const size_t length = Length(buffer);
  if (length + 1 >= capacity) return false;
  buffer[length] = c;
  buffer[length + 1] = 0;
  return true;
}

// Returns the difference of the first unequal characters, so only its sign and zero matter to
// callers. "ab" against "abc" compares the terminator with 'c' and comes out negative.
template <typename C>
int FixedTextOps<C>::Compare(const C* a, const C* b) {
  static const C kEmpty[1] = {0};
  if (!a) a = kEmpty;
  if (!b) b = kEmpty;
  while (*a && *a == *b) ++a, ++b;
  return static_cast<int>(static_cast<Unsigned<C>>(*a)) - static_cast<int>(static_cast<Unsigned<C>>(*b));
}

// Orders by lower-cased values, which places '_' before the letters, while Compare places it after
// the capitals.
template <typename C>
int FixedTextOps<C>::CompareNoCase(const C* a, const C* b) {
  static const C kEmpty[1] = {0};
  if (!a) a = kEmpty;
  if (!b) b = kEmpty;
  while (*a && Lower(*a) == Lower(*b)) ++a, ++b;
  return static_cast<int>(static_cast<Unsigned<C>>(Lower(*a))) - static_cast<int>(static_cast<Unsigned<C>>(Lower(*b)));
}

template <typename C>
bool FixedTextOps<C>::StartsWith(const C* text, const C* prefix, bool noCase) {
  if (!prefix) return true;
  if (!text) return !*prefix;
  for (; *prefix; ++prefix, ++text)
    if (!*text || !SameChar(*text, *prefix, noCase)) return false;
  return true;
}

template <typename C>
bool FixedTextOps<C>::EndsWith(const C* text, const C* suffix, bool noCase) {
  const size_t length = Length(text);
  const size_t n = Length(suffix);
  // Without this test, length - n would wrap around for a suffix longer than the text.
  if (n > length) return false;
  for (size_t i = 0; i < n; ++i)
    if (!SameChar(text[length - n + i], suffix[i], noCase)) return false;
  return true;
}

template <typename C>
bool FixedTextOps<C>::Contains(const C* text, const C* part, bool noCase) {
  if (!part || !*part) return true;
  if (!text) return false;
  for (; *text; ++text)
    if (StartsWith(text, part, noCase)) return true;
  return false;
}

// Matches the whole text, with '?' standing for one character and '*' for a run. After a star the
// rest of the pattern is tried at each remaining position: "*.txt" on "a.txt" fails at 'a' and
// succeeds at the dot. Each star with pattern after it adds a recursion level, so patterns with
// several stars can be costly.
template <typename C>
bool FixedTextOps<C>::Matches(const C* text, const C* pattern, bool noCase) {
  static const C kEmpty[1] = {0};
  if (!text) text = kEmpty;
  if (!pattern) pattern = kEmpty;
  for (;;) {
    if (!*pattern) return !*text;
    if (*pattern == C('*')) {
      if (!pattern[1]) return true;
      if (!*text) return false;
      for (; *text; ++text)
        if (Matches(text, pattern + 1, noCase)) return true;
      return false;
    }
    // Comes before the '?' test so that '?' cannot match the terminator and step past the end.
    if (!*text) return false;
    if (*pattern != C('?') && !SameChar(*text, *pattern, noCase)) return false;
    ++text, ++pattern;
  }
}

template <typename C>
void FixedTextOps<C>::ToUpper(C* buffer) {
  for (; *buffer; ++buffer) *buffer = Upper(*buffer);
}

template <typename C>
void FixedTextOps<C>::ToLower(C* buffer) {
  for (; *buffer; ++buffer) *buffer = Lower(*buffer);
}

template <typename C>
void FixedTextOps<C>::Reverse(C* buffer) {
  size_t length = Length(buffer);
  // Stops at the middle, or the pairs would be swapped back; for "abc" only the outer two change
  // places.
  for (size_t i = 0; i < length / 2; ++i) {
    const C t = buffer[i];
    buffer[i] = buffer[length - 1 - i];
    buffer[length - 1 - i] = t;
  }
}

template <typename C>
int FixedTextOps<C>::Count(const C* text, C c) {
  int n = 0;
  if (text)
    for (; *text; ++text) n += *text == c;
  return n;
}

// With c = '/', "a/b/c" becomes "a/b". The decrement inside the condition lets the unsigned index
// reach 0 and stop, also for an empty text.
template <typename C>
bool FixedTextOps<C>::CutAtLast(C* buffer, C c, bool emptyIfMissing) {
  for (size_t i = Length(buffer); i-- > 0;) {
    if (buffer[i] == c) {
      buffer[i] = 0;
      return true;
    }
  }
  if (!emptyIfMissing) return false;
  buffer[0] = 0;
  return true;
}

// For "--a-b--" and '-', begin is 2 and end is 5, giving "a-b"; inner matches stay. When the text
// is nothing but c, begin meets end and the result is empty.
template <typename C>
void FixedTextOps<C>::Trim(C* buffer, C c) {
  size_t end = Length(buffer);
  size_t begin = 0;
  while (begin < end && buffer[begin] == c) ++begin;
  while (end > begin && buffer[end - 1] == c) --end;
  for (size_t i = begin; i < end; ++i) buffer[i - begin] = buffer[i];
  buffer[end - begin] = 0;
}

template <typename C>
bool FixedTextOps<C>::CopyUntil(const C* text, C c, C* destination, uint16_t destinationCapacity) {
  if (destinationCapacity == 0) return false;
  // The destination is emptied first: a string copied onto itself ends empty.
  destination[0] = 0;
  if (!text) return false;
  for (; *text; ++text) {
    if (*text == c) return true;
    // A full destination does not stop the scan, so the result still reports a c beyond the cut:
    // "abcdef=1" into capacity 4 gives "abc" and true.
    AppendChar(destination, destinationCapacity, *text);
  }
  return false;
}

template <typename C>
bool FixedTextOps<C>::CopyAfterFirst(const C* text, uint16_t capacity, C c, C* destination,
                                     uint16_t destinationCapacity) {
  if (!text) return false;
  size_t i = 0;
  while (text[i] && text[i] != c) ++i;
  if (!text[i]) return false;
  // Two ranges overlap when either one starts inside the other, so both directions are tested
  // before choosing the direct copy.
  if (Inside(text + i, destination, destinationCapacity) || Inside(destination, text, capacity)) {
    TempText<C> copy(text + i + 1, capacity);
    AssignN(destination, destinationCapacity, copy.Text(), destinationCapacity);
  } else {
    AssignN(destination, destinationCapacity, text + i + 1, destinationCapacity);
  }
  return true;
}

// With text "sx", candidate "src/core" and c = '/', the common start is "s", then "rc" is added
// and the slash ends it: "src" and true.
template <typename C>
bool FixedTextOps<C>::ExtendUntil(const C* text, uint16_t capacity, const C* candidate, C* destination,
                                  uint16_t destinationCapacity, C c) {
  if (destinationCapacity == 0) return false;
  // Both inputs are read through copies, so the destination may be either of them.
  TempText<C> self(text, capacity);
  const size_t candidateLength = Length(candidate);
  TempText<C> other(candidate, candidateLength + 1);
  const C* s = self.Text();
  const C* k = other.Text();
  destination[0] = 0;
  size_t i = 0;
  // A c inside the common start is copied like any other character; only the second loop stops at
  // one. A shorter text ends this loop through its terminator.
  for (; k[i] && s[i] == k[i]; ++i) AppendChar(destination, destinationCapacity, k[i]);
  for (; k[i]; ++i) {
    if (k[i] == c) return true;
    AppendChar(destination, destinationCapacity, k[i]);
  }
  return false;
}

// The member bodies live in this source file, so a further character type needs its own
// instantiation here to link.
template struct FixedTextOps<char>;
template struct FixedTextOps<char16_t>;
