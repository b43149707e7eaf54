/*
 * Splits instruction lines into words, joins words again, and loads a source file that is allowed
 * to be absent.
 */
#include "foundation/level/instruction_lines.h"

#include <fstream>
#include <iterator>
#include <sstream>

std::vector<std::string> InstructionWords(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  // Only the first word is tested, so an indented "# note" is a comment, while "set #4" keeps both
  // words.
  if (!words.empty() && words[0][0] == '#') words.clear();
  return words;
}

std::string JoinWords(const std::vector<std::string>& words, size_t first) {
  std::string joined;
  for (size_t i = first; i < words.size(); ++i) joined += (i > first ? " " : "") + words[i];
  return joined;
}

bool ReadOptionalSource(const std::filesystem::path& path, bool* present, std::string* text, std::string* error) {
  std::error_code ec;
  *present = std::filesystem::is_regular_file(path, ec);
  text->clear();
  // Absence counts as success, so callers must look at *present to tell a missing file from an
  // empty one.
  if (!*present) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
