#pragma once
// What a character brings to speech: its speaker name (the voice its lines
// are recorded in), the face-animation table that knows each spoken line
// (its variant count, its bank kind and its subtitle), and the face
// animation that goes with a line.
#include <cstdint>
#include <string>

class CGameObject;

struct LipSyncEntry {
  uint32_t line_hash = 0;
  // Above 0: the line is played as its name followed by ".<variant>".
  int32_t variant = 0;
  // 0 speech, 1 cinematic, any other value common.
  int32_t bank_kind = 0;
  // Above 0: the line has a ".c" cue the subtitle filter may choose.
  uint8_t subtitle_flag = 0;
  // The subtitle text (empty: none is shown).
  std::u16string subtitle;
  // False for the plain entry answered while no face data is loaded.
  bool from_face_data = true;
};

// The speaker name of a character (CHuman::GetSpeakerName), at most 31
// characters; the sample voice for an object that is no character.
const char* GetSpeakerName(const CGameObject* character);
// The name text of a character's description record, at most 59
// characters; empty for an object that is no character or has no record.
const char* GetCharacterName(const CGameObject* character);

// The face-animation table's entry of a line, or null. Until a level's face
// data is loaded the table holds no entries, and every line is known as a
// plain speech line of variant 0.
const LipSyncEntry* FindLipSyncTrack(uint32_t line_hash);
// The table's entries (the level's face data; tests).
void AddLipSyncTrack(const LipSyncEntry& entry);
void ClearLipSyncTracks();

// Starts the face animation of the line on the character, the offset in
// seconds from the line's start.
void StartFaceAnimation(CGameObject* character, uint32_t line_hash, float offset);

// Whether a face animation plays on the character (the speech kinds wait
// for it to end).
bool IsFaceAnimationPlaying(const CGameObject* character);
