#pragma once
// The lines of a voice-over text file as the file reader gives them: at
// most 1023 characters a line (a longer one goes on as the next line), a
// carriage return before the line feed dropped, and a last line without a
// line feed not read.
#include <cstddef>
#include <string>

inline constexpr size_t kVOLineBytes = 1024;

class VOTextLines {
 public:
  explicit VOTextLines(const std::string& text) : text_(text) {}
  // The next line (without its line feed) into `line`; false at the end of
  // the text, also for a last line without a line feed.
  bool Next(char (&line)[kVOLineBytes]) {
    size_t length = 0;
    while (at_ < text_.size() && length < kVOLineBytes - 1) {
      const char c = text_[at_++];
      if (c == '\n') {
        line[length] = '\0';
        ++number_;
        TrimCarriageReturn(line, length);
        return true;
      }
      line[length++] = c;
    }
    line[length] = '\0';
    if (length == kVOLineBytes - 1 && at_ < text_.size()) {
      // A long line: its first 1023 characters are one line.
      ++number_;
      return true;
    }
    return false;
  }
  int Number() const { return number_; }

 private:
  // A file written with carriage returns reads as the same lines.
  static void TrimCarriageReturn(char* line, size_t length) {
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
  }

  const std::string& text_;
  size_t at_ = 0;
  int number_ = 0;
};
