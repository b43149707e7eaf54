#pragma once
// The line form of the data sources that the data tools read: one
// instruction a line, words separated by white space, '#' starting a comment
// line.
#include <filesystem>
#include <string>
#include <vector>

// The words of one line (a carriage return at its end is dropped); empty for
// a blank or comment line.
std::vector<std::string> InstructionWords(std::string line);
// The words from `first` on, joined by single spaces.
std::string JoinWords(const std::vector<std::string>& words, size_t first);

// The text of an optional source file: false with `error` set when the file
// exists but cannot be read; an empty text and *present false without it.
bool ReadOptionalSource(const std::filesystem::path& path, bool* present, std::string* text, std::string* error);
