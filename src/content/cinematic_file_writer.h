#pragma once
// The ".CIN" writer of the data tool and the tests, the text source it is
// written from, and the validator that runs the loader's own checks on every
// file written.
//
// A source ('#' starts a comment; words are separated by spaces):
//
//   cinematic NAME                 a cinematic block; the lines up to "end"
//     row CELLS...                 a command-table row, written as it stands
//     trigger NAME                 a level trigger the cinematic watches
//     condition TOKEN...           one condition in postfix tokens ("&", "|",
//                                  "!", "false" or trigger names)
//     face LINE frames BYTE...     the face track of a line the block
//                                  speaks (hex frame bytes); the faces make
//                                  the block's face bank (a cinematic bank)
//     language NAME                the texts of a language (every block
//       text WORDS...              has at least "English"), one a face entry
//                                  in the order of the lines' hashes
//     cast MODE SETTLE GAP A... / B...  the cinematic's cast record
//   end
//   soldier CLIP POSE START END HOLD      a soldier record of the first table
//   soldier-short CLIP LEAD-IN FOLLOW-UP  of the second table
//   civilian CLIP POSE START END HOLD     a civilian record
//   civilian-short CLIP LEAD-IN FOLLOW-UP
//   skip BYTES                     a skipped block of that many bytes
//   sound SOUNDS WAVES             a sound-bank description ("sounds.txt"
//                                  form) and a wave-bank one ("wavebanks.txt"
//                                  form), beside the source: the first bank
//                                  of each goes into the file
//
// Names are hashed with CrcString; a name of the form 0xXXXXXXXX is taken
// as the hash itself. Each block's two animation sets are empty.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CinematicLanguageSource {
  std::string name;
  std::vector<std::u16string> texts;
};
struct CinematicBlockSource {
  std::string name;
  std::string command_text;
  std::vector<uint8_t> set_a;  // animation-set images (empty: an empty set)
  std::vector<uint8_t> set_b;
  std::vector<uint32_t> triggers;
  std::vector<std::vector<uint32_t>> conditions;
  std::vector<uint8_t> face_bank;
  std::vector<CinematicLanguageSource> languages;
  bool has_cast = false;
  std::vector<uint8_t> cast;
};
struct CinematicFileContent {
  std::vector<CinematicBlockSource> blocks;
  std::vector<uint32_t> skipped;  // sizes of skipped blocks
  std::vector<uint32_t> soldier_a, soldier_b, civilian_a, civilian_b;  // the records' words, flat
  std::vector<uint8_t> sound_bank;
  std::vector<uint8_t> wave_bank;
};

// The file's bytes.
std::vector<uint8_t> WriteCinematicFile(const CinematicFileContent& content);
// Runs the loader's checks: the table section and every block. `common`
// reads it as "common.CIN" does. False with the file, the cinematic and the
// reason.
bool ValidateCinematicFile(const std::vector<uint8_t>& bytes, bool common, const std::string& file,
                           std::string* error);
// Parses a source; "sound" lines read their descriptions from `folder`.
bool ParseCinematicSource(const std::string& text, const std::string& where, const std::filesystem::path& folder,
                          CinematicFileContent* out, std::string* error);
// Whether the source holds every vehicle cinematic the seat locators lead
// to (what "common.CIN" must). False with the first missing one.
bool CheckVehicleDefinitions(const CinematicFileContent& content, const std::string& file, std::string* error);
// Writes "Cinematics/<name>.CIN" under `root` for each "<name>.cin_source" in
// `source_folder`, validating each. False with the reason.
bool WriteSampleCinematicFiles(const std::filesystem::path& source_folder, const std::filesystem::path& root,
                               std::string* error);
// Hash of a source name (0xXXXXXXXX taken as it stands).
uint32_t CinematicSourceHash(const std::string& name);
