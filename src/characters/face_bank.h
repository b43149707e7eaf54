#pragma once
// Face banks: the talking faces' tracks of a level package or a cinematic.
// A bank image holds, sorted by cue hash, one track per spoken line (a string
// of viseme frames at 15 frames a second) and the cues that are played as one
// of several numbered variants ("name.1", "name.2", ...). The image is read
// field by field into the runtime arrays below and stays read-only; its
// texts come from the language's ".vo" block, which the bank keeps a copy of.
#include <cstdint>
#include <string>
#include <vector>

#include "characters/character_speech.h"

// Frames of face tracks a second.
inline constexpr float kFaceFramesPerSecond = 15.0f;

struct FaceTrack {
  uint32_t cue = 0;
  // The frame bytes in the bank image (low nibble viseme, high nibble
  // fraction), frame_count of them followed by a 0 byte.
  const uint8_t* frames = nullptr;
  uint32_t frame_count = 0;
  // The track as a line of its own (variant 0) and as the variant a cue of
  // the bank's variant list drew.
  LipSyncEntry entry;
  LipSyncEntry as_variant;
};

struct FaceVariant {
  uint32_t cue = 0;
  uint32_t count = 0;  // V: the cue is played as "cue.1" to "cue.V"
};

struct FaceBank {
  const uint8_t* bank = nullptr;  // the image, the bank's identity in the list
  std::string source;             // the file it came with, for messages
  uint32_t word = 0;              // the bank word: 0 speech, 1 cinematic, else common
  std::vector<FaceTrack> tracks;
  std::vector<FaceVariant> variants;
  char16_t* text_block = nullptr;  // the copy, from MemAlloc; null with no texts
  uint32_t text_size = 0;
};

// Reads a bank image of `size` bytes (untrusted): counts against the size,
// both lists sorted, every track's skipped pairs and frames inside the
// image. False with a message naming `source` when it does not check.
bool ReadFaceBank(const uint8_t* image, uint32_t size, const char* source, FaceBank* out, std::string* error);

// Gives each track of the bank its text: the next 0-terminated 16-bit
// little-endian text of the block, in track order; the walk stops at the
// block's end and the remaining tracks get the empty text.
void AssignFaceTexts(FaceBank& bank, const uint8_t* text, uint32_t text_size);

// Lists the bank of `source` (a level package's voice-over table or a
// cinematic's), keeping a copy of its text block. A bank that does not check
// is refused with an error naming the file, and nothing is listed; loading a
// listed bank again replaces it.
bool LoadFaceBank(const char* source, const uint8_t* bank, uint32_t bank_size, uint32_t text_size,
                  const uint8_t* text_block);
inline bool LoadVoiceOverTexts(const char* source, const uint8_t* bank, uint32_t bank_size, uint32_t text_size,
                               const uint8_t* text_block) {
  return LoadFaceBank(source, bank, bank_size, text_size, text_block);
}
// Frees the bank's text copy and takes it off the list; an absent bank is
// ignored.
void ReleaseFaceBank(const uint8_t* bank);
const std::vector<FaceBank>& FaceBanks();
// Changes each time a bank is listed or released: a head playing a track
// looks its cue up again when it changed.
uint32_t FaceBankListGeneration();

// The track of a cue in the first bank that has it (no variant draw).
const FaceTrack* FindFaceBankTrack(uint32_t cue);
// The line's entry in the listed banks: a cue of a bank's variant list draws
// its variant on the sound generator and answers that variant's track (none
// when the bank lacks it); any other cue answers its own track.
const LipSyncEntry* FindFaceBankLine(uint32_t cue);
// Whether any listed bank holds a track.
bool FaceBanksHoldTracks();
