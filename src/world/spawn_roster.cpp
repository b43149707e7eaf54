/*
 * Carries a campaign's soldier losses, replacements and saved script flags from one level to the
 * next. The signed profile file holds one record per level: loading starts from the previous
 * level's record, and saving merges the current state in as this level's record. During play,
 * losses and replacements are added as they happen, and ApplyAtLevelStart turns the loaded lists
 * into despawns and swaps. The same state can also travel as a fixed-size block or in a world
 * snapshot.
 */
#include "world/spawn_roster.h"

#include <algorithm>
#include <cstdio>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/signed_stream.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "ai/ai_actor.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "script/waypoint_path.h"
#include "shell/shell_services.h"
#include "world/world_services.h"

namespace {

// The largest roster file read back (its own size is the content's).
constexpr size_t kRosterReadBytes = 1u << 16;
// Stands for the player's faction in RecordLoss while there is no local player faction.
constexpr uint32_t kFirstFactionName = CrcStringConst("FirstFaction");

// Gives 0 rather than a wrapped, huge value when the position is at or past the end, since the
// size checks below compare against it.
uint32_t RosterBitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t at = stream.GetPosition();
  return size > at ? size - at : 0;
}

}  // namespace

// Index 0 gives "MT_Saved01" and index 4 gives "MT_Saved05"; the same name serves to create, read
// and set the flag.
uint32_t SavedFlagName(int index) {
  char name[24];
  std::snprintf(name, sizeof name, "MT_Saved0%d", index + 1);
  return CrcString(0, name);
}

void CSpawnRosterBlock::Clear() { std::fill(std::begin(bytes), std::end(bytes), uint8_t{0}); }

uint32_t CSpawnRosterBlock::Word(size_t at) const {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// Writes the low byte first whatever the machine's byte order, matching Word: 0x11223344 is stored
// as 44 33 22 11.
void CSpawnRosterBlock::SetWord(size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads all records or none: any failure empties the list, gives the reason through `error` when
// one is wanted, and returns false. Counts are checked against the bits left before memory is
// sized from them.
bool ReadRosterFile(CBitStream& stream, std::vector<CRosterFileRecord>* records, std::string* error) {
  records->clear();
  auto fail = [&](const char* why) {
    records->clear();
    if (error != nullptr) *error = why;
    return false;
  };
  // The header is two words, the version and the record count.
  if (RosterBitsLeft(stream) < 64) return fail("is too short for its header");
  const uint32_t version = stream.ReadBits(32);
  if (version != kRosterFileVersion) return fail("is of another version");
  const uint32_t count = stream.ReadBits(32);
  // A record takes at least 3 words and the mask.
  if (count > RosterBitsLeft(stream) / 104) return fail("holds more records than its size allows");
  // The count is bounded by now: with 208 bits left, for example, at most 2 records pass the test
  // above.
  records->reserve(count);
  for (uint32_t r = 0; r < count; ++r) {
    if (RosterBitsLeft(stream) < 104) return fail("ends inside a record");
    CRosterFileRecord record;
    record.level_id = stream.ReadBits(32);
    const uint32_t pair_count = stream.ReadBits(32);
    const uint32_t lost_count = stream.ReadBits(32);
    // The sum is done in 64 bits because a large count times 64 would wrap in 32 and pass. Two
    // pairs and one lost name need 128 + 32 + 8 = 168 bits.
    if (uint64_t{pair_count} * 64 + uint64_t{lost_count} * 32 + 8 > RosterBitsLeft(stream))
      return fail("has a record whose counts pass its end");
    record.pairs.resize(pair_count);
    for (auto& pair : record.pairs) {
      pair.first = stream.ReadBits(32);
      pair.second = stream.ReadBits(32);
    }
    record.lost.resize(lost_count);
    for (uint32_t& name : record.lost) name = stream.ReadBits(32);
    record.mask = static_cast<uint8_t>(stream.ReadBits(8));
    records->push_back(std::move(record));
  }
  return true;
}

// Must stay in step with WriteRosterFile, as the save buffer is sized from it. One record with two
// pairs and one lost name makes 64 + 104 + 128 + 32 = 328 bits.
uint64_t RosterFileBits(const std::vector<CRosterFileRecord>& records) {
  uint64_t bits = 64;
  for (const CRosterFileRecord& record : records) bits += 104 + record.pairs.size() * 64 + record.lost.size() * 32;
  return bits;
}

// The field order is the one ReadRosterFile expects; a change to either needs the same change in
// the other and in RosterFileBits.
void WriteRosterFile(CBitStream& stream, const std::vector<CRosterFileRecord>& records) {
  stream.WriteBits(kRosterFileVersion, 32);
  stream.WriteBits(static_cast<uint32_t>(records.size()), 32);
  for (const CRosterFileRecord& record : records) {
    stream.WriteBits(record.level_id, 32);
    stream.WriteBits(static_cast<uint32_t>(record.pairs.size()), 32);
    stream.WriteBits(static_cast<uint32_t>(record.lost.size()), 32);
    for (const auto& pair : record.pairs) {
      stream.WriteBits(pair.first, 32);
      stream.WriteBits(pair.second, 32);
    }
    for (uint32_t name : record.lost) stream.WriteBits(name, 32);
    stream.WriteBits(record.mask, 8);
  }
}

void CSpawnRoster::Reset() {
  level_id = 0;
  pairs.clear();
  lost.clear();
  mask = 0;
  present = false;
  for (CTrigger& trigger : saved_triggers) trigger = CTrigger();
}

// Keeps only soldiers of the local player's faction, each once, however often the loss is
// reported.
void CSpawnRoster::RecordLoss(const CCore* core) {
  if (core == nullptr || core->control_kind != kCoreControlSoldier) return;
  const CFactionManager& factions = CFactionManager::Get();
  const CFaction* player = GetLocalPlayerFaction();
  const uint32_t player_faction = player != nullptr ? player->name : kFirstFactionName;
  if (core->GetFaction() != player_faction) return;
  if (std::find(lost.begin(), lost.end(), core->entity_id) != lost.end()) return;
  (void)factions;
  lost.push_back(core->entity_id);
  LOG_INFO(logcat::kWorld, "roster: %08X lost", core->entity_id);
}

// Keeps one pair per original soldier. If B replaced A and C now replaces B, the pair (A, B)
// becomes (A, C), so the first name stays the one whose place is held.
void CSpawnRoster::RecordReplacement(const CCore* lost_core, const CCore* replacement) {
  if (lost_core == nullptr || replacement == nullptr) return;
  for (auto& pair : pairs) {
    if (pair.second == lost_core->entity_id) {
      pair.second = replacement->entity_id;
      LOG_INFO(logcat::kWorld, "roster: %08X now replaced by %08X", pair.first, pair.second);
      return;
    }
  }
  pairs.emplace_back(lost_core->entity_id, replacement->entity_id);
  LOG_INFO(logcat::kWorld, "roster: %08X replaced by %08X", lost_core->entity_id, replacement->entity_id);
}

// Packs the lists into the block's fixed arrays. Entries after the last one written keep their old
// bytes, so a reused block must be cleared first, or ImportBlock would read the leftovers as
// names.
void CSpawnRoster::ExportBlock(CSpawnRosterBlock& block) const {
  const CSpawnManager& spawns = CSpawnManager::Get();
  block.SetWord(CSpawnRosterBlock::kLevelAt, level_id);
  block.bytes[CSpawnRosterBlock::kMaskAt] = mask;
  int written = 0;
  for (const auto& pair : pairs) {
    if (written == CSpawnRosterBlock::kPairs) break;
    // Pairs with a core unknown to this level are skipped without using up an entry, so the
    // written ones stay contiguous.
    if (spawns.FindCore(pair.first) == nullptr || spawns.FindCore(pair.second) == nullptr) continue;
    block.SetWord(CSpawnRosterBlock::kPairsAt + static_cast<size_t>(written) * 8, pair.first);
    block.SetWord(CSpawnRosterBlock::kPairsAt + static_cast<size_t>(written) * 8 + 4, pair.second);
    ++written;
  }
  written = 0;
  for (uint32_t name : lost) {
    if (written == CSpawnRosterBlock::kLost) break;
    if (spawns.FindCore(name) == nullptr) continue;
    block.SetWord(CSpawnRosterBlock::kLostAt + static_cast<size_t>(written) * 4, name);
    ++written;
  }
}

// Replaces the whole roster, triggers included. A zero name marks an empty entry, and a pair needs
// both names; `present` stays false because the block does not carry it.
void CSpawnRoster::ImportBlock(const CSpawnRosterBlock& block) {
  Reset();
  level_id = block.Word(CSpawnRosterBlock::kLevelAt);
  mask = block.bytes[CSpawnRosterBlock::kMaskAt];
  for (int i = 0; i < CSpawnRosterBlock::kPairs; ++i) {
    const uint32_t a = block.Word(CSpawnRosterBlock::kPairsAt + static_cast<size_t>(i) * 8);
    const uint32_t b = block.Word(CSpawnRosterBlock::kPairsAt + static_cast<size_t>(i) * 8 + 4);
    if (a != 0 && b != 0) pairs.emplace_back(a, b);
  }
  for (int i = 0; i < CSpawnRosterBlock::kLost; ++i) {
    const uint32_t name = block.Word(CSpawnRosterBlock::kLostAt + static_cast<size_t>(i) * 4);
    if (name != 0) lost.push_back(name);
  }
}

// level_id must be set before this call. The previous level's record supplies the lists and flags,
// while the current level's own record only sets `present`: a replayed level starts from what the
// level before it left.
void CSpawnRoster::TakeFromRecords(const std::vector<CRosterFileRecord>& records, uint32_t previous_level) {
  bool taken = false;
  // Every record is looked at: the current level's record may lie after the
  // previous level's.
  for (const CRosterFileRecord& record : records) {
    if (record.level_id == level_id) present = true;
    // The first matching record wins. A previous level of 0 means there is none, so it must not
    // match a record whose id is 0.
    if (!taken && previous_level != 0 && record.level_id == previous_level) {
      pairs = record.pairs;
      lost = record.lost;
      mask = record.mask;
      taken = true;
    }
  }
}

// Returns the old records in their order with this level's record replaced where it stood, or
// added at the end when it had none. Null stands for no old file.
std::vector<CRosterFileRecord> CSpawnRoster::MergeInto(const std::vector<CRosterFileRecord>* old_records) const {
  CRosterFileRecord mine;
  mine.level_id = level_id;
  mine.pairs = pairs;
  mine.lost = lost;
  mine.mask = mask;
  std::vector<CRosterFileRecord> out;
  bool replaced = false;
  if (old_records != nullptr) {
    for (const CRosterFileRecord& record : *old_records) {
      if (record.level_id == level_id) {
        // The level's first record takes the new roster; a second copy that
        // an older program appended is dropped.
        if (!replaced) out.push_back(mine);
        replaced = true;
      } else {
        out.push_back(record);
      }
    }
  }
  if (!replaced) out.push_back(std::move(mine));
  return out;
}

// The roster file is named after the campaign file with "_R" added. An empty result means there is
// no campaign file to go with, and callers test for that.
std::string CSpawnRoster::FileName() {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return {};
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(setup->CampaignId());
  if (campaign == nullptr || campaign->CampaignId() != setup->CampaignId() || campaign->Data() == nullptr) return {};
  const char* name = campaign->Data()->Header().fileName;
  if (name == nullptr || name[0] == 0) return {};
  // The length is bounded by the field size, so a name that fills the field without a terminator
  // is not read past its end.
  return std::string(name, strnlen(name, kCampaignFileNameSize)) + "_R";
}

namespace {

// The current campaign and the level before the current one in it (0 when
// the current level is the first or is not found).
uint32_t PreviousLevelId(uint32_t level_id, uint32_t* last_level) {
  // For levels 10, 20 and 30, asking for 20 returns 10 and sets last_level to 30. The loop runs to
  // the end even after a match, because the last id is needed too.
  if (last_level != nullptr) *last_level = 0;
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return 0;
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(setup->CampaignId());
  if (campaign == nullptr) return 0;
  uint32_t previous = 0;
  uint32_t result = 0;
  for (uint32_t i = 0; i < campaign->LevelCount(); ++i) {
    const LevelRecord* level = campaign->Level(i);
    if (level == nullptr) continue;
    if (level->id == level_id && result == 0) result = previous;
    previous = level->id;
  }
  if (last_level != nullptr) *last_level = previous;
  return result;
}

bool ReadRosterRecords(const std::string& file, std::vector<CRosterFileRecord>* records, std::string* error) {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr || file.empty()) return false;
  CBitBuffer buffer(kRosterReadBytes);
  uint32_t bytes = 0;
  if (!ReadSignedStream(*profiles->GetCurrentRecord(), file.c_str(), &buffer, &bytes, error)) return false;
  // The read buffer is larger than the file, so a second one limited to the bytes actually read
  // lets the size checks in ReadRosterFile measure the real content.
  CBitBuffer content(buffer.Data(), bytes, false);
  return ReadRosterFile(content, records, error);
}

}  // namespace

bool CSpawnRoster::LoadFromProfile() {
  const CGameSetup* setup = CGameSetup::Get();
  level_id = setup != nullptr ? setup->LevelId() : 0;
  // Cleared field by field instead of through Reset, which would also drop the saved triggers.
  pairs.clear();
  lost.clear();
  mask = 0;
  present = false;
  const uint32_t previous = PreviousLevelId(level_id, nullptr);
  const std::string file = FileName();
  std::vector<CRosterFileRecord> records;
  std::string error;
  if (!ReadRosterRecords(file, &records, &error)) {
    // A "missing" error is not logged as a refusal: there may be no roster yet, and the empty one
    // is then the right start.
    if (!file.empty() && error != "missing")
      LOG_WARN(logcat::kWorld, "roster file \"%s\" refused: %s; the roster starts empty", file.c_str(), error.c_str());
    return false;
  }
  TakeFromRecords(records, previous);
  LOG_INFO(logcat::kWorld, "roster: level %08X, %zu replacements, %zu lost, flags %02X%s", level_id, pairs.size(),
           lost.size(), mask, present ? " (the level has a record)" : "");
  return true;
}

// Rebuilds the mask from the live triggers. Flags 0 and 2 set give 0x05; a trigger that is not
// found counts as not set.
void CSpawnRoster::ReadSavedFlags() {
  mask = 0;
  for (int i = 0; i < kSavedFlagCount; ++i) {
    bool value = false;
    if (CManualTrigger::GetValueByName(SavedFlagName(i), value) && value) mask |= static_cast<uint8_t>(1u << i);
  }
}

// Takes the script flags, reads the old file, merges this level in and writes the whole file anew.
// A level_id of 0 means no level is set, and nothing is written.
bool CSpawnRoster::SaveToProfile() {
  if (level_id == 0) return false;
  ReadSavedFlags();
  const std::string file = FileName();
  CProfileManager* profiles = CProfileManager::Get();
  if (file.empty() || profiles == nullptr) {
    LOG_WARN(logcat::kWorld, "roster not saved: no campaign file or profile");
    return false;
  }
  std::vector<CRosterFileRecord> old_records;
  std::string error;
  const bool have_old = ReadRosterRecords(file, &old_records, &error);
  const std::vector<CRosterFileRecord> records = MergeInto(have_old ? &old_records : nullptr);
  // The buffer is sized from the content, with room for the signature.
  CBitBuffer stream(static_cast<size_t>((RosterFileBits(records) + 7) / 8 + 64));
  WriteRosterFile(stream, records);
  if (!WriteSignedStream(profiles, file.c_str(), *profiles->GetCurrentRecord(), &stream)) {
    LOG_ERROR(logcat::kWorld, "roster file \"%s\" could not be written", file.c_str());
    return false;
  }
  LOG_INFO(logcat::kWorld, "roster file \"%s\" written: %zu records", file.c_str(), records.size());
  return true;
}

// Finds the losses recorded for the campaign's last level. True with an empty list means that
// level has a record without losses; false leaves the list empty.
bool CSpawnRoster::ReadLastLevelLosses(std::vector<uint32_t>* out) const {
  out->clear();
  uint32_t last = 0;
  // Only the last level's id is wanted, so the level asked for is 0 and the result is ignored.
  PreviousLevelId(0, &last);
  if (last == 0) return false;
  std::vector<CRosterFileRecord> records;
  std::string error;
  if (!ReadRosterRecords(FileName(), &records, &error)) return false;
  for (const CRosterFileRecord& record : records) {
    if (record.level_id != last) continue;
    *out = record.lost;
    return true;
  }
  return false;
}

void CSpawnRoster::CreateSavedTriggers() {
  CScriptManager& scripts = CScriptManager::Get();
  for (int i = 0; i < kSavedFlagCount; ++i) {
    const uint32_t name = SavedFlagName(i);
    CTrigger trigger = scripts.GetTrigger(name);
    bool value = false;
    // A trigger is created only when neither the script manager nor the manual triggers know the
    // name, so one that the level brings itself is kept.
    if (trigger.IsEmpty() && !CManualTrigger::GetValueByName(name, value)) trigger = CManualTrigger::Create(false, true, name);
    saved_triggers[i] = trigger;
  }
}

void CSpawnRoster::SetSavedTriggers() const {
  // The reverse of ReadSavedFlags. Clear bits are written as false too, so a trigger does not keep
  // an earlier value.
  for (int i = 0; i < kSavedFlagCount; ++i) CManualTrigger::SetByName(SavedFlagName(i), ((mask >> i) & 1u) != 0, 0);
}

// Takes lost soldiers out first, then puts replacements in place, so a swap finds the lost one
// already out of play. Names without a core in this level are skipped in both lists.
void CSpawnRoster::ApplyAtLevelStart() {
  CSpawnManager& spawns = CSpawnManager::Get();
  for (uint32_t name : lost) {
    CCore* core = spawns.FindCore(name);
    if (core == nullptr) continue;
    if (CAIActor* actor = core->GetAIActor()) {
      // The character placed this level start stands where it was put;
      // its world matrix (which the actor's position reads) is set at its
      // first frame.
      const CHuman* character = core->GetHuman();
      core->SetPosition(character != nullptr ? character->Position() : actor->GetPosition());
      spawns.DespawnCore(core);
    }
    // The mark also keeps FindListedReplacement from choosing this core as a spare later.
    core->lost = 1;
    LOG_INFO(logcat::kWorld, "roster: core %08X stays out (lost in an earlier level)", core->entity_id);
  }
  for (const auto& pair : pairs) {
    CCore* replaced = spawns.FindCore(pair.first);
    CCore* replacement = spawns.FindCore(pair.second);
    // Without a team record the replaced core has no team place to hand over.
    if (replaced == nullptr || replacement == nullptr || replaced->team_record == 0) continue;
    SwapIntoPlace(replaced, replacement);
    CWaypoint start;
    // For a lost soldier this is the position stored in the loop above before the despawn, which
    // is one more reason for the order of the two loops.
    start.position = replaced->GetPosition();
    start.direction = replacement->GetFlatFacing();
    start.name_hash = kSpawnStartName;
    spawns.SpawnCore(replacement, start, &start, true, false);
    LOG_INFO(logcat::kWorld, "roster: core %08X holds the place of %08X from the start", replacement->entity_id,
             replaced->entity_id);
  }
  // The players take the units of their slots, now that they are spawned.
  CPlayerManager::Get().RefreshAll();
}

// Pass 2 writes and pass 3 reads back; other passes do nothing here. The lost names come before
// the pairs, the other way round from the roster file, so the two layouts can't share code.
void CSpawnRoster::Serialize(CBitStream& stream, int pass) {
  if (pass == 2) {
    stream.WriteBits(level_id, 32);
    stream.WriteBits(static_cast<uint32_t>(lost.size()), 32);
    stream.WriteBits(static_cast<uint32_t>(pairs.size()), 32);
    for (uint32_t name : lost) stream.WriteBits(name, 32);
    for (const auto& pair : pairs) {
      stream.WriteBits(pair.first, 32);
      stream.WriteBits(pair.second, 32);
    }
    stream.WriteBits(mask, 8);
    stream.WriteBool(present);
    for (const CTrigger& trigger : saved_triggers) WriteObjectRef(stream, trigger.Get());
  } else if (pass == 3) {
    const uint32_t level = stream.ReadBits(32);
    const uint32_t lost_count = stream.ReadBits(32);
    const uint32_t pair_count = stream.ReadBits(32);
    // The 9 is the 8-bit mask and the `present` bit, with at least one bit more for each trigger
    // reference. The test comes before Reset, so a refused snapshot leaves the current roster as
    // it was.
    if (uint64_t{lost_count} * 32 + uint64_t{pair_count} * 64 + 9 + kSavedFlagCount > RosterBitsLeft(stream)) {
      LOG_ERROR(logcat::kWorld, "saved roster refused: %u lost and %u pairs pass the end of the snapshot", lost_count,
                pair_count);
      return;
    }
    Reset();
    level_id = level;
    lost.resize(lost_count);
    for (uint32_t& name : lost) name = stream.ReadBits(32);
    pairs.resize(pair_count);
    for (auto& pair : pairs) {
      pair.first = stream.ReadBits(32);
      pair.second = stream.ReadBits(32);
    }
    mask = static_cast<uint8_t>(stream.ReadBits(8));
    present = stream.ReadBool();
    // No count is stored for the triggers: reader and writer both rely on the array's fixed size
    // and order.
    for (CTrigger& trigger : saved_triggers) trigger = CTrigger(ReadObjectRefAs<CExpression>(stream));
  }
}
