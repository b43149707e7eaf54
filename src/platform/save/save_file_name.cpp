/*
 * Percent-encodes a save name byte by byte into a single path component, passing through only what
 * a fixed list of characters allows.
 */
#include "platform/save/save_file_name.h"

namespace platform {
namespace {

bool IsSafeByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case ' ':
    case '-':
    case '_':
    case '.':
    case '(':
    case ')':
    case '[':
    case ']':
    case '!':
    case '#':
    case '&':
    case '+':
    case ',':
    case ';':
    case '=':
    case '@':
    case '~':
    case '\'':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string EncodeSaveFileName(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A dot is escaped only in first place, so ".a.b" becomes "%2Ea.b". '%' is missing from the
    // safe list, so "%41" becomes "%2541" and cannot collide with an encoded byte.
    if (IsSafeByte(c) && !(i == 0 && c == '.')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace platform
