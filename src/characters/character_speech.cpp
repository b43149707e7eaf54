#include "characters/character_speech.h"

#include <vector>

#include "characters/human.h"
#include "core/debug/stand_in.h"

namespace {

std::vector<LipSyncEntry>& Tracks() {
  static std::vector<LipSyncEntry> tracks;
  return tracks;
}

// The one voice the sample banks record lines in.
constexpr const char* kSampleVoice = "soldier";

}  // namespace

const char* CHuman::GetSpeakerName() const {
  // Character records carry no voice name yet: every character speaks with
  // the one sample voice.
  NoteStandIn("CHuman::GetSpeakerName");
  return kSampleVoice;
}

const char* GetSpeakerName(const CGameObject* character) {
  const auto* human = dynamic_cast<const CHuman*>(character);
  return human != nullptr ? human->GetSpeakerName() : kSampleVoice;
}

const LipSyncEntry* FindLipSyncTrack(uint32_t line_hash) {
  std::vector<LipSyncEntry>& tracks = Tracks();
  if (tracks.empty()) {
    NoteStandIn("FindLipSyncTrack");
    static LipSyncEntry plain;
    plain = LipSyncEntry{};
    plain.line_hash = line_hash;
    plain.from_face_data = false;
    return &plain;
  }
  for (const LipSyncEntry& entry : tracks) {
    if (entry.line_hash == line_hash) return &entry;
  }
  return nullptr;
}

void AddLipSyncTrack(const LipSyncEntry& entry) { Tracks().push_back(entry); }

void ClearLipSyncTracks() { Tracks().clear(); }

void StartFaceAnimation(CGameObject* character, uint32_t line_hash, float offset) {
  (void)character;
  (void)line_hash;
  (void)offset;
  NoteStandIn("CHuman::StartFaceAnimation");
}

bool IsFaceAnimationPlaying(const CGameObject* character) {
  // Face tracks are not played on the heads: no face animation ever runs.
  (void)character;
  NoteStandIn("IsFaceAnimationPlaying (face tracks are not played)");
  return false;
}
