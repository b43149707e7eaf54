#pragma once
// The sound data of a sample package and of the data root.
//
// "sounds.txt" in a package folder lists sound banks that go into the
// package's sound-bank section, one line each ('#' starts a comment):
//
//   bank NAME [crc]                 a bank; "crc": cue names stored as hashes
//   cue NAME [category N] [placement point|2d|direct] [length MS|loop]
//   sound CUE WAVE [FIELD VALUE]...  the cue's sound (platform/audio/openal/
//                                   bank_builder.h); without one a cue gets
//                                   a quiet tone of its own
//   curve CUE [layer N] VARIABLE|global X MB ...  a volume curve of the
//                                   cue's sound (or of its N-th layer)
//                                   against a cue variable or global
//                                   variable 0 (bank_builder.h)
//   layer CUE BANK WAVE [volume MB]  a layer of the cue: a wave of a
//                                   (streamed) wave bank, played in step
//                                   with the cue's other layers
//
// "soundmap.txt" describes the level's sound map "level.smp":
//
//   vertex NAME X Z
//   cell ENVIRONMENT V1 V2 V3 ...   a convex cell, its corners anticlockwise
//                                   seen with x right and z up
//
// An edge that another cell has the other way round is a portal between
// them; every other edge is a wall. A cell with fewer than three corners, a
// zero-length edge, a reflex corner or no area is refused.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

bool AddSampleSounds(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
// The "level.smp" bytes from the text of "soundmap.txt".
bool CompileSoundMapSource(const std::string& text, const std::string& where, std::vector<uint8_t>* out,
                           std::string* error);
// A named bank file's bytes.
struct DescribedBankFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
// The sound-bank images (".xsb": cues, definitions and their own waves)
// that a "sounds.txt" description names, in order; its "file" sounds are
// read beside it. False with the file, line and reason.
bool BuildDescribedSoundBankFiles(const std::filesystem::path& description,
                                  std::vector<DescribedBankFile>* banks, std::string* error);
// The wave banks (".xwb") that a "wavebanks.txt" description names, in
// order: "wavebank NAME" followed by its "wave NAME KIND [FIELD VALUE]..."
// lines. A missing file names none. False with the file, line and reason.
bool BuildDescribedWaveBankFiles(const std::filesystem::path& description,
                                 std::vector<DescribedBankFile>* banks, std::string* error);
// The data root's streamed wave banks under "Audio", with those that
// `source`/"wavebanks.txt" describes.
bool WriteSampleAudioFiles(const std::filesystem::path& source, const std::filesystem::path& out,
                           std::string* error);
