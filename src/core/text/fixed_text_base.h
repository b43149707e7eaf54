/*
 * Wraps an in-object character array and hands the text work to static functions of FixedTextOps,
 * giving them the compile-time N rather than the stored capacity. Callers read through const
 * methods; derived classes reach the writable array through Buffer for operations of their own.
 */
#pragma once
// Storage and the operations common to the narrow and wide fixed-capacity
// strings. The object is plain data: a 16-bit capacity N (characters of
// storage including the terminator) followed by N characters. Copying it as a
// block copies the string. Every writer keeps the text terminated within N.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/text/fixed_text_ops.h"

template <typename C, uint16_t N>
class FixedTextBase {
  static_assert(N >= 1, "a fixed string needs room for its terminator");

 public:
  using Char = C;
  using Ops = FixedTextOps<C>;

  // Sets the first character only. The rest of the array stays uninitialised, so a block copy
  // carries leftover bytes past the terminator.
  FixedTextBase() : m_capacity(N) { m_text[0] = 0; }

  static constexpr uint16_t kCapacity = N;
  uint16_t Capacity() const { return m_capacity; }
  const C* Text() const { return m_text; }
  size_t Length() const { return Ops::Length(m_text); }
  bool IsEmpty() const { return m_text[0] == 0; }
  // The bound is N, not the text length: an index past the terminator but below N returns whatever
  // the array still holds there.
  C operator[](size_t index) const { return index < N ? m_text[index] : C(0); }
  void Clear() { m_text[0] = 0; }

  void Assign(const C* text) { Ops::Assign(m_text, N, text); }
  // Takes a string of another capacity; with N = 4, "hello" arrives as "hel".
  template <uint16_t M>
  void Assign(const FixedTextBase<C, M>& other) { Ops::Assign(m_text, N, other.Text()); }
  void Append(const C* text) { Ops::Append(m_text, N, text); }
  // Drops the character silently when the text already has N - 1 characters, because the result of
  // Ops::AppendChar is ignored.
  void AppendChar(C c) { Ops::AppendChar(m_text, N, c); }

  // The comparisons treat a null text as empty, so Equals(nullptr) is true for an empty string.
  bool Equals(const C* text) const { return Ops::Compare(m_text, text) == 0; }
  bool EqualsNoCase(const C* text) const { return Ops::CompareNoCase(m_text, text) == 0; }
  bool IsLess(const C* text) const { return Ops::Compare(m_text, text) < 0; }
  bool IsLessOrEqual(const C* text) const { return Ops::Compare(m_text, text) <= 0; }
  bool IsGreater(const C* text) const { return Ops::Compare(m_text, text) > 0; }
  bool IsGreaterOrEqual(const C* text) const { return Ops::Compare(m_text, text) >= 0; }

  // A null or empty argument counts as found in the prefix, suffix and part tests, whereas a null
  // pattern in Matches fits only an empty text.
  bool StartsWith(const C* text) const { return Ops::StartsWith(m_text, text, false); }
  bool StartsWithNoCase(const C* text) const { return Ops::StartsWith(m_text, text, true); }
  bool EndsWith(const C* text) const { return Ops::EndsWith(m_text, text, false); }
  bool EndsWithNoCase(const C* text) const { return Ops::EndsWith(m_text, text, true); }
  bool Contains(const C* text) const { return Ops::Contains(m_text, text, false); }
  bool ContainsNoCase(const C* text) const { return Ops::Contains(m_text, text, true); }
  bool Matches(const C* pattern) const { return Ops::Matches(m_text, pattern, false); }
  bool MatchesNoCase(const C* pattern) const { return Ops::Matches(m_text, pattern, true); }

  void ToUpper() { Ops::ToUpper(m_text); }
  void ToLower() { Ops::ToLower(m_text); }
  void Reverse() { Ops::Reverse(m_text); }

 protected:
  C* Buffer() { return m_text; }

 private:
  uint16_t m_capacity;
  C m_text[N];
};
