#pragma once
// The texts of a package built from sample-data sources (the data tool and
// the tests use it):
//
//   FOLDER/texts/LANGUAGE.txt  ->  the package's text-key table (the keys of
//                                  "English.txt") and "LANGUAGE.ui" in its
//                                  loading directory
//   FOLDER/voiceover.txt       ->  the package's voice-over table (a face
//                                  bank) and "English.vo" in its loading
//                                  directory
//
// A text line is "KEY TEXT..." ('#' starts a comment line); the text is the
// rest of the line after the blanks that follow the key. Every language
// file gives texts for the table's keys (a key it lacks gets the empty
// text). A voice-over line is "CUE frames BYTE... text TEXT...": the cue's
// face track (viseme frame bytes in hexadecimal, none of them 0) and its
// subtitle. Texts are plain ASCII.
//
// The text-key table is {u32 count, u32 text-block slot, count x {u32 key
// hash, u32 text slot}} sorted by key hash; the language file holds the
// texts in the table's order, UTF-16LE, each ended by a 0 character. The
// face bank is {u32 bank word, u32 track count N, u32 variant count 0, u32
// text-block slot, N x {u32 cue hash, u32 data offset, u32 text slot} sorted
// by cue hash, the tracks' data}; a track's data is {i8 0, the frame bytes,
// 0}, and its offset counts from the end of the (empty) variant entries.
// "English.vo" holds the N subtitles in track order like a language file.
// Without sources the package gets no tables of its own.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

// Adds the tables and files above to `writer`; `bankWord` identifies the
// face bank. False with a reason naming the file and line.
bool AddSampleTexts(LevelPackageWriter& writer, const std::filesystem::path& folder, uint32_t bankWord,
                    std::string* error);

// UTF-16LE bytes of `texts`, each ended by a 0 character.
std::vector<uint8_t> EncodeLanguageTexts(const std::vector<std::u16string>& texts);
