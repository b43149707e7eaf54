#pragma once
// Bounded text operations behind the narrow and wide fixed-capacity strings.
// Every writer takes the buffer and its capacity (characters of storage
// including the terminator), never writes past it and leaves the text
// terminated. Case rules are ASCII only. Instantiated for char and char16_t.
#include <cstddef>
#include <cstdint>

template <typename C>
struct FixedTextOps {
  static size_t Length(const C* text);
  static C Lower(C c);
  static C Upper(C c);

  // Copies a text cut at capacity - 1; null empties; the buffer's own text is a no-op.
  static void Assign(C* buffer, uint16_t capacity, const C* text);
  // Copies the first min(n, capacity - 1) characters (fewer when the text is shorter).
  static void AssignN(C* buffer, uint16_t capacity, const C* text, size_t n);
  // Appends what fits of a text; null does nothing.
  static void Append(C* buffer, uint16_t capacity, const C* text);
  // Appends one character when length + 1 < capacity; true when it was added.
  static bool AppendChar(C* buffer, uint16_t capacity, C c);

  static int Compare(const C* a, const C* b);
  static int CompareNoCase(const C* a, const C* b);
  static bool StartsWith(const C* text, const C* prefix, bool noCase);
  static bool EndsWith(const C* text, const C* suffix, bool noCase);
  static bool Contains(const C* text, const C* part, bool noCase);
  // '*' matches any run (also none), '?' any one character. A '*' that is not
  // the pattern's last character needs at least one character of text left.
  static bool Matches(const C* text, const C* pattern, bool noCase);

  static void ToUpper(C* buffer);
  static void ToLower(C* buffer);
  static void Reverse(C* buffer);
  static int Count(const C* text, C c);
  static bool CutAtLast(C* buffer, C c, bool emptyIfMissing);
  static void Trim(C* buffer, C c);

  // Operations whose destination may be the source string itself.
  static bool CopyUntil(const C* text, C c, C* destination, uint16_t destinationCapacity);
  static bool CopyAfterFirst(const C* text, uint16_t capacity, C c, C* destination, uint16_t destinationCapacity);
  static bool ExtendUntil(const C* text, uint16_t capacity, const C* candidate, C* destination,
                          uint16_t destinationCapacity, C c);
};

extern template struct FixedTextOps<char>;
extern template struct FixedTextOps<char16_t>;
