#pragma once
// The front end's bank "Shell.mbk" of the sample data, written from a text
// source (the data tool and the tests use it). One instruction a line ('#'
// starts a comment line):
//   length FRAMES                          the loop's length (30 a second)
//   track IMAGE [A B]                      a track showing texture IMAGE,
//                                          with blend flags A and B (0/1)
//   key FRAME LEFT TOP RIGHT BOTTOM OPACITY  a key of the last track
//   records N                              N zeroed 20-byte records
//   event FRAME SUBTITLE CUE               a timed line: subtitle key and
//                                          cue name (hashed)
//   subtitle KEY TEXT...                   the text of a subtitle key
// Key frames must ascend within a track, events must come in frame order
// and subtitle keys once each; the table is sorted by key hash.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The source's name in the front end's package folder.
inline constexpr const char* kShellBackgroundSourceName = "background.txt";

// The bank's bytes from `source_text`; false with a reason naming the line.
bool BuildShellBackgroundBank(const std::string& source_text, std::vector<uint8_t>* bank, std::string* error);
// Reads `source` and writes the bank to `out`.
bool WriteShellBackgroundBank(const std::filesystem::path& source, const std::filesystem::path& out,
                              std::string* error);
