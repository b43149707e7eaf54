#pragma once
// Writes face banks in the stored layout the game reads (a level package's
// voice-over table, a cinematic block's bank): the bank word, the tracks and
// the variant cues, each sorted by cue hash, then every track's data (no
// skipped pairs, its frame bytes and a 0).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FaceTrackSource {
  uint32_t cue = 0;
  std::vector<uint8_t> frames;  // each 1..0xFF
};

// The image; `tracks` are sorted by cue hash on the way (their texts must
// follow that order).
std::vector<uint8_t> BuildFaceBankImage(uint32_t word, std::vector<FaceTrackSource> tracks,
                                        std::vector<std::pair<uint32_t, uint32_t>> variants);
// Sorts tracks by cue hash, the order a bank and its texts keep.
void SortFaceTracks(std::vector<FaceTrackSource>& tracks);
// One frame byte written as hex ("1a"): 1..0xFF. False for anything else.
bool ParseFaceFrame(const std::string& word, uint8_t* frame);
