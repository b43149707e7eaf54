#pragma once
// Walks a text one line at a time ('\n' ends a line; a last line without
// one counts too), numbering the lines from 1 for messages.
#include <cstddef>
#include <cstdint>
#include <string_view>

class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}

  // The next line, without its '\n'; false after the last.
  bool Next(std::string_view* line) {
    if (position_ >= text_.size()) return false;
    size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(position_, end - position_);
    position_ = end + 1;
    ++number_;
    return true;
  }
  // The number of the line `Next` gave last (0 before the first).
  uint32_t Number() const { return number_; }

 private:
  std::string_view text_;
  size_t position_ = 0;
  uint32_t number_ = 0;
};
