/*
 * Implements the scorers and the logged events of the score keeper: who owns a unit, when two
 * targets count as the same, debug texts and the stream format. Saving writes values in mode 0 and
 * references in mode 2; loading reads them back in modes 1 and 3. Targets must be in the keeper's
 * list before actions run mode 3, because references are resolved there by id. Derived classes
 * call their base's Serialize first, so base fields lead in the stream. Reads and writes must keep
 * the same order and widths.
 */
#include "rules/score_targets.h"

#include <cstring>

#include "ai/ai_stream.h"
#include "core/serial/bit_stream.h"
#include "core/text/fixed_string.h"
#include "core/time/clock.h"
#include "rules/score_keeper.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Indexed by ScoreWeaponKind, so the order must follow that enum, with the word for kWeaponUnknown
// last.
constexpr const char* kWeaponWords[] = {"bullet", "precision shot", "grenade", "RPG",
                                        "tank shot", "crushing", "airstrike", "unknown"};

}  // namespace

const char* ScoreWeaponWord(int32_t weapon) {
  return weapon >= 0 && weapon <= kWeaponUnknown ? kWeaponWords[weapon] : kWeaponWords[kWeaponUnknown];
}

const char* ScoreUnitKindWord(int32_t kind) {
  switch (kind) {
    case kUnitCivilian:
      return "Civilian";
    case kUnitSoldier:
      return "Soldier";
    case kUnitVehicle:
      return "Vehicle";
    default:
      return "Unknown";
  }
}

// The 0 for a null unit matches no case in ScoreUnitKindWord and so prints as "Unknown".
int32_t ScoreUnitKind(const CCore* unit) { return unit != nullptr ? static_cast<int32_t>(unit->control_kind) : 0; }

// --- CScoreTarget ----------------------------------------------------------

bool CScoreTarget::Matches(const ScorePlayerKey&) const { return false; }

// Compares the id, which tells two targets of one faction apart; IsSame below compares only the
// faction.
bool CScoreTarget::Equals(const CScoreTarget* other) const { return other != nullptr && other->id == id; }

// A plain target has no words, so the call does nothing; CPlayerScoreTarget overrides it.
void CScoreTarget::AddToWord(int, int32_t) {}

void CScoreTarget::Describe(CFixedString<256>& text) const { text.Format("Unknown Score Target."); }

ScorePlayerKey CScoreTarget::GetKey() const { return ScorePlayerKey{}; }

bool CScoreTarget::OwnsUnit(const CCore* unit) const { return unit != nullptr && unit->GetFaction() == faction; }

// Ignores the other target's kind: a faction target accepts a player target of its faction, while
// the player target's own IsSame rejects the faction target.
bool CScoreTarget::IsSame(const CScoreTarget* other) const { return other != nullptr && other->faction == faction; }

void CScoreTarget::ClearFeatCounts() { std::memset(feat_counts, 0, sizeof feat_counts); }

// The byte counts are added in an int32_t, so the total can pass 255.
int32_t CScoreTarget::SumFeatCounts() const {
  int32_t sum = 0;
  for (uint8_t count : feat_counts) sum += count;
  return sum;
}

bool CScoreTarget::Serialize(CBitStream& stream, int mode) {
  if (mode == 0) {
    stream.WriteBits(static_cast<uint32_t>(id), 32);
    stream.WriteBits(static_cast<uint32_t>(kind), 32);
    stream.WriteBits(faction, 32);
    for (uint8_t count : feat_counts) stream.WriteBits(count, 8);
    return true;
  }
  if (mode != 1) return true;
  // The whole length is checked before the first read, so a short stream leaves the target
  // unchanged.
  if (StreamBitsLeft(stream) < kValueBits) return false;
  id = static_cast<int32_t>(stream.ReadBits(32));
  kind = static_cast<int32_t>(stream.ReadBits(32));
  faction = stream.ReadBits(32);
  for (uint8_t& count : feat_counts) count = static_cast<uint8_t>(stream.ReadBits(8));
  return true;
}

// --- CPlayerScoreTarget ----------------------------------------------------

void CPlayerScoreTarget::AddToWord(int word, int32_t amount) {
  // The words array has kWords entries, so any other index is dropped; the sum below wraps in
  // uint32_t instead of overflowing as a signed value.
  if (word < 0 || word >= kWords) return;
  words[word] = static_cast<int32_t>(static_cast<uint32_t>(words[word]) + static_cast<uint32_t>(amount));
}

void CPlayerScoreTarget::Describe(CFixedString<256>& text) const {
  // The name is looked up at the time of the call. Without a roster record for the id the text
  // still gives the kills and bullets, and without a keeper the kills read 0.
  const CPlayerRecord* player = CPlayerManager::Get().FindPlayerById(key.player_id);
  const CScoreKeeper* keeper = CScoreKeeper::Instance();
  const int kills = keeper != nullptr ? keeper->CountKills(this) : 0;
  const int bullets = words[kBulletWord];
  if (player == nullptr) {
    text.Format("UnknownPlayer...Kills: %d, BulletsUsed: %d", kills, bullets);
    return;
  }
  // The name in a 16-byte buffer: at most 15 characters.
  char name[16];
  int i = 0;
  for (; i < 15 && player->name[i] != 0; ++i) name[i] = static_cast<char>(player->name[i]);
  name[i] = '\0';
  text.Format("%s...Kills: %d, BulletsUsed: %d", name, kills, bullets);
}

bool CPlayerScoreTarget::OwnsUnit(const CCore* unit) const {
  // The test for a non-negative id matters because an unset key holds -1: without it, such a
  // target would own every unit whose player_id is also -1.
  return unit != nullptr && unit->player_id >= 0 && unit->player_id == key.player_id;
}

bool CPlayerScoreTarget::IsSame(const CScoreTarget* other) const {
  // The kind is tested before the downcast. The cast is valid only while kTargetPlayer is reserved
  // for CPlayerScoreTarget objects.
  return other != nullptr && other->kind == kTargetPlayer &&
         static_cast<const CPlayerScoreTarget*>(other)->key.player_id == key.player_id;
}

bool CPlayerScoreTarget::Serialize(CBitStream& stream, int mode) {
  if (mode == 0) {
    CScoreTarget::Serialize(stream, 0);
    for (int32_t word : words) stream.WriteBits(static_cast<uint32_t>(word), 32);
    // The player's key travels too: a target read back stays the player's.
    stream.WriteBits(static_cast<uint32_t>(key.player_id), 32);
    for (uint32_t word : key.words) stream.WriteBits(word, 32);
    return true;
  }
  if (mode != 1) return true;
  // Here kValueBits is the player's larger size, covering base fields, words and key. The base
  // read that follows therefore cannot run short, and its result is not checked.
  if (StreamBitsLeft(stream) < kValueBits) return false;
  CScoreTarget::Serialize(stream, 1);
  for (int32_t& word : words) word = static_cast<int32_t>(stream.ReadBits(32));
  key.player_id = static_cast<int32_t>(stream.ReadBits(32));
  for (uint32_t& word : key.words) word = stream.ReadBits(32);
  return true;
}

// --- CScoreAction ----------------------------------------------------------

float CScoreAction::GetAge() const { return CClock::GetGameClock().GetTotalSeconds() - time; }

void CScoreAction::Describe(CFixedString<256>& text) const {
  text.Format("Unknown Score Action at time %.1f", static_cast<double>(time));
}

// Writes in mode 2 and reads in any other mode; Serialize passes in only 2 and 3.
bool CScoreAction::SerializeReferences(CBitStream& stream, int mode, CScoreKeeper& keeper) {
  if (mode == 2) {
    stream.WriteBool(acting != nullptr);
    stream.WriteBool(affected != nullptr);
    if (acting != nullptr) stream.WriteBits(static_cast<uint32_t>(acting->id), 32);
    if (affected != nullptr) stream.WriteBits(static_cast<uint32_t>(affected->id), 32);
    return true;
  }
  if (StreamBitsLeft(stream) < 2) return false;
  const bool has_acting = stream.ReadBool();
  const bool has_affected = stream.ReadBool();
  // The two flags decide how many id bits follow: 0, 32 or 64. An action with only an acting
  // target needs 32.
  const uint32_t need = (has_acting ? 32u : 0u) + (has_affected ? 32u : 0u);
  if (StreamBitsLeft(stream) < need) return false;
  const int32_t acting_id = has_acting ? static_cast<int32_t>(stream.ReadBits(32)) : -1;
  const int32_t affected_id = has_affected ? static_cast<int32_t>(stream.ReadBits(32)) : -1;
  // Both pointers are set only after all reads succeeded, so a short stream leaves them as they
  // were. A cleared flag gives null without a lookup.
  acting = has_acting ? keeper.FindTargetById(acting_id) : nullptr;
  affected = has_affected ? keeper.FindTargetById(affected_id) : nullptr;
  return true;
}

bool CScoreAction::Serialize(CBitStream& stream, int mode, CScoreKeeper& keeper) {
  switch (mode) {
    case 0:
      stream.WriteBits(static_cast<uint32_t>(id), 32);
      stream.WriteBits(static_cast<uint32_t>(kind), 32);
      stream.WriteFloat(time);
      return true;
    case 1:
      // Names CScoreAction's own 96 bits; derived classes check their larger totals before they
      // get here.
      if (StreamBitsLeft(stream) < kValueBits) return false;
      id = static_cast<int32_t>(stream.ReadBits(32));
      kind = static_cast<int32_t>(stream.ReadBits(32));
      time = stream.ReadFloat();
      return true;
    case 2:
    case 3:
      return SerializeReferences(stream, mode, keeper);
    default:
      return true;
  }
}

bool CLocatedScoreAction::Serialize(CBitStream& stream, int mode, CScoreKeeper& keeper) {
  // Checks base fields and positions together, 96 + 192 = 288 bits, so a short stream fails before
  // the base class has changed id, kind or time. Modes 2 and 3 pass through to the base, as
  // positions hold no references.
  if (mode == 1 && StreamBitsLeft(stream) < kValueBits) return false;
  if (!CScoreAction::Serialize(stream, mode, keeper)) return false;
  if (mode == 0) {
    stream.WriteVector3(acting_position);
    stream.WriteVector3(affected_position);
  } else if (mode == 1) {
    acting_position = stream.ReadVector3();
    affected_position = stream.ReadVector3();
  }
  return true;
}

bool CKillScoreAction::Serialize(CBitStream& stream, int mode, CScoreKeeper& keeper) {
  // Asks for 320 bits, the 288 of the located action plus 32 for the weapon, which is why the mode
  // 1 case below reads without a further check.
  if (mode == 1 && StreamBitsLeft(stream) < kValueBits) return false;
  if (!CLocatedScoreAction::Serialize(stream, mode, keeper)) return false;
  switch (mode) {
    case 0:
      stream.WriteBits(static_cast<uint32_t>(weapon), 32);
      return true;
    case 1:
      weapon = static_cast<int32_t>(stream.ReadBits(32));
      return true;
    case 2:
      // Units carry no presence flags as the targets do: two ids are always written, and 0 means
      // no unit.
      stream.WriteBits(acting_unit != nullptr ? acting_unit->entity_id : 0u, 32);
      stream.WriteBits(affected_unit != nullptr ? affected_unit->entity_id : 0u, 32);
      return true;
    case 3: {
      // The base call has already read and resolved the two targets, so a failure here leaves them
      // set and only the units untouched.
      if (StreamBitsLeft(stream) < 64) return false;
      const uint32_t acting_id = stream.ReadBits(32);
      const uint32_t affected_id = stream.ReadBits(32);
      const CSpawnManager& spawns = CSpawnManager::Get();
      // Looks the id up among the spawned cores, so the units must exist before mode 3 runs.
      acting_unit = acting_id != 0 ? spawns.FindCore(acting_id) : nullptr;
      affected_unit = affected_id != 0 ? spawns.FindCore(affected_id) : nullptr;
      return true;
    }
    default:
      return true;
  }
}

void CKillScoreAction::Describe(CFixedString<256>& text) const {
  // The victim's place on the ground.
  const Vector3 at = affected_position;
  // The unit kinds are read from the cores at the time of the call and are not stored in the
  // action, so the unit pointers must be null or still valid.
  text.Format("%s killed %s by %s at (%.1f, %.1f) at time %.1f.", ScoreUnitKindWord(GetActingUnitKind()),
              ScoreUnitKindWord(GetAffectedUnitKind()), ScoreWeaponWord(weapon), static_cast<double>(at.x),
              static_cast<double>(at.z), static_cast<double>(time));
}
