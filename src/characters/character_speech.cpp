/*
 * Ties a character to its spoken lines: which voice it uses, which entry describes a line and
 * whether its head is playing a face animation. Character lookups go through a cast to CHuman, so
 * null or another kind of object gets a default answer. Line lookups ask the face banks first,
 * then one table shared by the whole program.
 */
#include "characters/character_speech.h"

#include <cstdio>
#include <vector>

#include "characters/face_bank.h"
#include "characters/human.h"
#include "characters/human_head.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"

namespace {

std::vector<LipSyncEntry>& Tracks() {
  static std::vector<LipSyncEntry> tracks;
  return tracks;
}

}  // namespace

// Null or empty text becomes the default voice; snprintf cuts a longer name to fit the array and
// still ends it with a zero.
void CHumanDescription::SetSpeakerName(const char* text) {
  const char* voice = text != nullptr && text[0] != '\0' ? text : kDefaultSpeakerName;
  std::snprintf(speaker_name, sizeof speaker_name, "%s", voice);
}

const char* CHuman::GetSpeakerName() const {
  const CHumanDescription* record = Description();
  return record != nullptr && record->speaker_name[0] != '\0' ? record->speaker_name : kDefaultSpeakerName;
}

const char* GetSpeakerName(const CGameObject* character) {
  const auto* human = dynamic_cast<const CHuman*>(character);
  return human != nullptr ? human->GetSpeakerName() : kDefaultSpeakerName;
}

const char* GetCharacterName(const CGameObject* character) {
  const auto* human = dynamic_cast<const CHuman*>(character);
  const CHumanDescription* record = human != nullptr ? human->Description() : nullptr;
  return record != nullptr ? record->character_name : "";
}

const LipSyncEntry* FindLipSyncTrack(uint32_t line_hash) {
  if (const LipSyncEntry* entry = FindFaceBankLine(line_hash)) return entry;
  std::vector<LipSyncEntry>& tracks = Tracks();
  if (tracks.empty() && !FaceBanksHoldTracks()) {
    // A level without face data speaks every line as a plain speech line.
    NoteStandIn("FindLipSyncTrack (a level without face tracks)");
    // One shared entry, refilled on each call that gets here: read it before looking up another
    // line and do not keep the pointer.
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

// Adding can move the entries, so pointers that FindLipSyncTrack gave into this table may not
// outlast it. With duplicate hashes the first one added is found.
void AddLipSyncTrack(const LipSyncEntry& entry) { Tracks().push_back(entry); }

void ClearLipSyncTracks() { Tracks().clear(); }

void StartFaceAnimation(CGameObject* character, uint32_t line_hash, float offset) {
  auto* human = dynamic_cast<CHuman*>(character);
  CHumanHead* head = human != nullptr ? human->Head() : nullptr;
  if (head == nullptr) return;
  if (head->PlayFaceTrack(line_hash, offset))
    LOG_DEBUG("anim", "face: character 0x%08X plays track %08X from %.2f s", human->NameHash(), line_hash,
              static_cast<double>(offset));
}

bool IsFaceAnimationPlaying(const CGameObject* character) {
  const auto* human = dynamic_cast<const CHuman*>(character);
  const CHumanHead* head = human != nullptr ? human->Head() : nullptr;
  return head != nullptr && head->CurrentFaceTrack() != nullptr;
}
