// The player roster: who plays the running level, which faction each player
// belongs to and which faction slots each commands; the level's slot list;
// players that leave a network game; the roster's share of the whole-world
// snapshot.
#include <algorithm>
#include <cstring>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "app/static_tables.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"

namespace {

// Bounds of a snapshot's counts: the records of 8 session slots, the
// level's slots.
constexpr uint32_t kMaxSnapshotRecords = 8;
constexpr uint32_t kMaxSnapshotSlots = CLevelSlotList::kMaxSlots;
constexpr uint32_t kMaxSnapshotUnits = 1024;

const LevelRecord* CurrentLevel() {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return nullptr;
  return CCampaignList::FindLevel(CCampaignList::Get().FindCampaign(setup->CampaignId()), setup->LevelId());
}

bool NetworkGame() {
  const uint32_t mode = CNetSession::Get().GameType();
  return mode == 3 || mode == 4 || mode == 6;
}

// A position at or past the end yields 0; the plain unsigned difference would wrap to a huge count
// and let the snapshot checks pass.
uint64_t BitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position < size ? uint64_t{size} - position : 0;
}

// Keeps a slot list free of nulls and duplicates, so failed lookups drop out here and loops over
// the slots can dereference them without a test.
void AddSlotOnce(std::vector<CFactionSlot*>& slots, CFactionSlot* slot) {
  if (slot != nullptr && std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
}

}  // namespace

// ---- The level slot list ----------------------------------------------

CLevelSlotList& CLevelSlotList::Get() {
  static CLevelSlotList list;
  return list;
}

void CLevelSlotList::Build(uint32_t level) {
  // An empty list is rebuilt even for the same id, so a level that was not found earlier gets
  // another try.
  if (level_id == static_cast<int32_t>(level) && count > 0) return;
  const CCampaignList& campaigns = CCampaignList::Get();
  BuildFrom(level, CCampaignList::FindLevel(campaigns.FindCampaign(campaigns.FindCampaignOfLevel(level)), level));
}

void CLevelSlotList::BuildFrom(uint32_t level, const LevelRecord* record) {
  // The id is taken even when the record is null; the list is then empty and GetHash returns
  // kInvalidHash for each index.
  level_id = static_cast<int32_t>(level);
  count = 0;
  if (record == nullptr) return;
  for (uint32_t f = 0; f < record->factionCount; ++f) {
    const FactionRecord* faction = record->Faction(f);
    if (faction == nullptr) continue;
    for (uint32_t s = 0; s < faction->slotCount; ++s) {
      const SlotRecord* slot = faction->Slot(s);
      if (slot == nullptr) continue;
      // A slot's index is its position in this walk, so slots past the 33rd have none. The walk
      // must give the same order on every console, since session players name their selections by
      // these indices.
      if (count >= kMaxSlots) return;
      hashes[count++] = slot->hash;
    }
  }
}

uint8_t CLevelSlotList::IndexOf(uint32_t hash) const {
  for (uint8_t i = 0; i < count; ++i)
    if (hashes[i] == hash) return i;
  return kNoSlotIndex;
}

// ---- Records ------------------------------------------------------------

CPlayerRecord::CPlayerRecord() {
  // The one player of a game without a session is player 0: the units it
  // commands are a player's units (the score keeper logs their events).
  player_id = 0;
  const LevelRecord* level = CurrentLevel();
  const FactionRecord* faction = level != nullptr ? level->GetDefaultFaction() : nullptr;
  if (faction != nullptr) {
    this->faction = faction->hash;
    for (uint32_t s = 0; s < faction->slotCount; ++s)
      if (const SlotRecord* entry = faction->Slot(s)) AddSlotOnce(slots, CFactionManager::Get().FindSlot(entry->hash));
  }
  if (const CProfileManager* profiles = CProfileManager::Get()) {
    const char16_t* text = profiles->CurrentProfileName().Text();
    for (int i = 0; text != nullptr && i < kNameChars - 1 && text[i] != 0; ++i) name[i] = text[i];
  }
}

CPlayerRecord::CPlayerRecord(const NetPlayerSlot& slot) {
  player_id = static_cast<int32_t>(slot.player_id);
  std::memcpy(user_id, slot.user_id, sizeof user_id);
  user_flags = slot.user_flags;
  spectator = (slot.flags & 0x80u) != 0 ? 1 : 0;
  faction = spectator != 0 ? kSpectatorFactionHash : kInvalidHash;
  const LevelRecord* level = CurrentLevel();
  // Selections are indices into the level slot list, which must already hold the current level. An
  // index that leads to no faction slot is passed over, and a repeated one is added once.
  for (uint8_t index : slot.selections_a) {
    if (index == kNoSlotIndex) continue;
    const uint32_t hash = CLevelSlotList::Get().GetHash(index);
    CFactionSlot* found = CFactionManager::Get().FindSlot(hash);
    if (found == nullptr) continue;
    AddSlotOnce(slots, found);
    // The first selection that resolves sets the faction and later ones leave it. Without a level
    // it becomes 0, a value ShouldEndMatchOnLeave leaves out of its comparison.
    if (faction == kInvalidHash) faction = level != nullptr ? level->GetFactionOfSlot(hash) : 0;
  }
  for (int i = 0; i < kNameChars - 1 && i < static_cast<int>(sizeof slot.name) && slot.name[i] != 0; ++i)
    name[i] = static_cast<char16_t>(static_cast<uint8_t>(slot.name[i]));
  for (int i = 0; i < 4; ++i) eligible[i] = slot.selections_b[i];
}

int32_t CPlayerRecord::TotalCount() const {
  int32_t total = 0;
  for (const CFactionSlot* slot : slots) {
    if (slot->GetTickets() < 0) return -1;
    total += slot->GetTickets();
  }
  return total;
}

bool CPlayerRecord::Commands(const CFactionSlot* slot) const {
  return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

CFactionSlot* CPlayerRecord::FindFreeEligibleSlot() const {
  // The order in eligible is the order of preference: with 7, 2 and two empty entries, and slot 7
  // commanded by an active player, slot 2 is returned if it is free.
  for (uint8_t index : eligible) {
    if (index == kNoSlotIndex) continue;
    CFactionSlot* slot = CFactionManager::Get().FindSlot(CLevelSlotList::Get().GetHash(index));
    if (slot != nullptr && !CPlayerManager::Get().IsSlotCommanded(slot)) return slot;
  }
  return nullptr;
}

// Slots and units are not written here but in a later pass of SerializeRoster. Field order and
// widths must match ReadFields, and their sum kSnapshotBits, by which the reader checks the
// stream's length.
void CPlayerRecord::WriteFields(CBitStream& stream) const {
  for (uint8_t index : eligible) stream.WriteBits(index, 8);
  stream.WriteBits(faction, 32);
  for (char16_t c : name) {
    stream.WriteBits(static_cast<uint32_t>(c) & 0xFFu, 8);
    stream.WriteBits(static_cast<uint32_t>(c) >> 8, 8);
  }
  stream.WriteBool(alive != 0);
  stream.WriteBool(spectator != 0);
  stream.WriteBool(active != 0);
  stream.WriteBits(static_cast<uint32_t>(player_id), 32);
}

void CPlayerRecord::ReadFields(CBitStream& stream) {
  for (uint8_t& index : eligible) index = static_cast<uint8_t>(stream.ReadBits(8));
  faction = stream.ReadBits(32);
  for (char16_t& c : name) {
    // Read into a variable first because the operands of | have no set order; two reads in one
    // expression could swap the bytes.
    const uint32_t low = stream.ReadBits(8);
    c = static_cast<char16_t>(low | stream.ReadBits(8) << 8);
  }
  // The stream may hold 16 nonzero characters, while code such as the log loop in OnPlayerLeft
  // walks the name up to its zero.
  name[kNameChars - 1] = 0;
  alive = stream.ReadBool() ? 1 : 0;
  spectator = stream.ReadBool() ? 1 : 0;
  active = stream.ReadBool() ? 1 : 0;
  player_id = static_cast<int32_t>(stream.ReadBits(32));
}

// ---- The roster -----------------------------------------------------------

void CPlayerManager::DeleteAllPlayers() {
  // The roster owns its records: pointers handed out by the find functions dangle after this.
  for (CPlayerRecord* record : records) delete record;
  records.clear();
}

void CPlayerManager::Reset() {
  DeleteAllPlayers();
  radar_faction = kInvalidHash;
  radar_unit_ids.clear();
}

void CPlayerManager::BuildFromSession(const uint8_t* slot_table) {
  TraceCall("CPlayerManager::BuildFromSession");
  DeleteAllPlayers();
  // Has to come before the records are made, as their constructor turns selection indices into
  // slots through this list.
  if (const CGameSetup* setup = CGameSetup::Get()) CLevelSlotList::Get().Build(setup->LevelId());
  const CNetSlotTable table = slot_table != nullptr ? CNetSlotTable(slot_table) : CNetSlotTable();
  const int count = NetworkGame() ? table.PlayerCount() : 0;
  // The host's settings travel in the table's options byte: without manual
  // slot selection the slots were assigned automatically, and a leaver's
  // slots are handed to the others. Outside a session nobody leaves.
  automatic_slots = count > 0 && (table.options & kSettingsManualSlots) == 0 ? 1 : 0;
  if (count <= 0) {
    records.push_back(new CPlayerRecord());
  } else {
    for (int k = 0; k < count && k < CNetSlotTable::kSlots; ++k) {
      const NetPlayerSlot* slot = table.GetNthUsed(k);
      // A missing table entry still gets a record, so the roster keeps one per counted player; a
      // blank one has player_id -1 and no slots.
      records.push_back(slot != nullptr ? new CPlayerRecord(*slot) : new CPlayerRecord(CPlayerRecord::Blank{}));
    }
  }
  players = static_cast<uint32_t>(records.size());
  RefreshAll();
  LOG_INFO("shell", "roster: %zu player(s), local faction %08X with %zu slot(s), %s", records.size(),
           GetLocalPlayer() != nullptr ? GetLocalPlayer()->faction : kInvalidHash,
           GetLocalPlayer() != nullptr ? GetLocalPlayer()->slots.size() : size_t{0},
           automatic_slots != 0 ? "slots assigned automatically" : count > 0 ? "slots chosen by hand" : "no session");
}

CPlayerRecord* CPlayerManager::GetLocalPlayer() const {
  if (NetworkGame()) {
    const NetPlayerSlot* local = CNetSession::Get().slots.GetLocalSlot();
    // In a network game the result is null when there is no local slot or no record carries its
    // id, so callers must test for it.
    return local != nullptr ? FindPlayerById(static_cast<int32_t>(local->player_id)) : nullptr;
  }
  return records.empty() ? nullptr : records.front();
}

CPlayerRecord* CPlayerManager::FindPlayerById(int32_t player_id) const {
  for (CPlayerRecord* record : records)
    if (record->player_id == player_id) return record;
  return nullptr;
}

CPlayerRecord* CPlayerManager::FindPlayerOfSlot(const CFactionSlot* slot) const {
  for (CPlayerRecord* record : records)
    if (record->Commands(slot)) return record;
  return nullptr;
}

bool CPlayerManager::IsSlotCommanded(const CFactionSlot* slot) const {
  // Inactive records are skipped, so a leaver's slots count as free although they remain in its
  // list.
  for (const CPlayerRecord* record : records)
    if (record->active != 0 && record->Commands(slot)) return true;
  return false;
}

bool CPlayerManager::LocalFactionFlag() const {
  const CPlayerRecord* local = GetLocalPlayer();
  const CFaction* faction = CFactionManager::Get().FindFaction(local != nullptr ? local->faction : current_faction);
  return faction != nullptr && faction->squad_interface != 0;
}

void CPlayerManager::MergeIntoLocalPlayer() {
  TraceCall("CPlayerManager::MergeIntoLocalPlayer");
  ++merges;
  if (CPlayerRecord* local = GetLocalPlayer()) {
    for (CPlayerRecord* other : records) {
      if (other == local) continue;
      other->active = 0;
      // The slots move rather than being shared: added here without duplicates, then cleared from
      // the other record, so the local record ends up commanding them all.
      for (CFactionSlot* slot : other->slots) AddSlotOnce(local->slots, slot);
      other->slots.clear();
    }
  }
  RefreshAll();
}

void CPlayerManager::DistributeFreeSlots() {
  // Each round gives the claimants with the fewest slots one slot each; a
  // round that gives nothing ends the distribution, so it always ends.
  for (;;) {
    // Starts at the limit, so a record with 4 slots is no claimant. With claimants at 1 and 2
    // slots, the first round raises the 1 to 2 and the next serves both, as long as eligible slots
    // are free.
    size_t fewest = 4;
    for (const CPlayerRecord* record : records)
      if (record->active != 0 && record->spectator == 0 && record->slots.size() < fewest &&
          record->FindFreeEligibleSlot() != nullptr)
        fewest = record->slots.size();
    if (fewest >= 4) break;
    bool given = false;
    for (CPlayerRecord* record : records) {
      if (record->active == 0 || record->spectator != 0 || record->slots.size() != fewest) continue;
      // Asked again for each record, since a slot given earlier in this round is commanded by now
      // and must not go out twice.
      CFactionSlot* slot = record->FindFreeEligibleSlot();
      if (slot != nullptr && !record->Commands(slot)) {
        record->slots.push_back(slot);
        given = true;
      }
    }
    if (!given) break;
  }
  RefreshAll();
}

bool CPlayerManager::ShouldEndMatchOnLeave(const CPlayerRecord* leaving) const {
  if (leaving == nullptr || leaving->faction == kSpectatorFactionHash) return false;
  // With manual slots, or in a campaign without the flag, the leaving of anyone but a spectator
  // ends the match; the faction comparison is reached only with automatic slots in a flagged
  // campaign.
  if (automatic_slots == 0 || !CCampaignList::Get().IsCurrentCampaignFlagged()) return true;
  // 0 means no faction seen yet, which is why records with faction 0 are skipped. Remaining
  // players of factions A, A and B return false and the match goes on; A and A, or nobody, return
  // true. The leaver must already be inactive to be left out.
  uint32_t shared = 0;
  for (const CPlayerRecord* record : records) {
    if (record->active == 0 || record->spectator != 0 || record->faction == 0) continue;
    if (shared == 0) {
      shared = record->faction;
    } else if (record->faction != shared) {
      return false;
    }
  }
  return true;
}

// Passes 0 and 2 write what passes 1 and 3 read. Pass 3 fills the records that pass 1 made, in the
// same order, so pass 1 has to run first. A false return can leave the roster partly read.
bool CPlayerManager::SerializeRoster(CBitStream& stream, int pass) {
  TraceCall("CPlayerManager::Serialize");
  switch (pass) {
    case 0:
      stream.WriteBits(radar_faction, 32);
      stream.WriteBool(automatic_slots != 0);
      stream.WriteBits(static_cast<uint32_t>(records.size()), 32);
      for (const CPlayerRecord* record : records) record->WriteFields(stream);
      return true;
    case 1: {
      DeleteAllPlayers();
      // The 65 bits are the header: 32 for radar_faction, 1 for the flag and 32 for the record
      // count.
      if (BitsLeft(stream) < 65) {
        LOG_ERROR("shell", "roster snapshot: the records' header runs past the end");
        return false;
      }
      radar_faction = stream.ReadBits(32);
      automatic_slots = stream.ReadBool() ? 1 : 0;
      const uint32_t n = stream.ReadBits(32);
      if (n > kMaxSnapshotRecords || uint64_t{n} * CPlayerRecord::kSnapshotBits > BitsLeft(stream)) {
        LOG_ERROR("shell", "roster snapshot: %u records refused", n);
        return false;
      }
      for (uint32_t i = 0; i < n; ++i) {
        CPlayerRecord* record = new CPlayerRecord(CPlayerRecord::Blank{});
        record->ReadFields(stream);
        records.push_back(record);
      }
      players = static_cast<uint32_t>(records.size());
      return true;
    }
    case 2:
      stream.WriteBits(static_cast<uint32_t>(radar_unit_ids.size()), 32);
      for (uint32_t id : radar_unit_ids) stream.WriteBits(id, 32);
      for (const CPlayerRecord* record : records) {
        stream.WriteBits(static_cast<uint32_t>(record->slots.size()), 32);
        // Slots are saved by hash and looked up again on reading, since a pointer means nothing in
        // another process.
        for (const CFactionSlot* slot : record->slots) stream.WriteBits(slot->name, 32);
        stream.WriteBits(static_cast<uint32_t>(record->unit_ids.size()), 32);
        for (uint32_t id : record->unit_ids) stream.WriteBits(id, 32);
      }
      return true;
    case 3: {
      if (BitsLeft(stream) < 32) return false;
      const uint32_t m = stream.ReadBits(32);
      if (m > kMaxSnapshotUnits || uint64_t{m} * 32 > BitsLeft(stream)) {
        LOG_ERROR("shell", "roster snapshot: %u radar units run past the end", m);
        return false;
      }
      for (uint32_t i = 0; i < m; ++i) radar_unit_ids.push_back(stream.ReadBits(32));
      for (CPlayerRecord* record : records) {
        record->slots.clear();
        record->unit_ids.clear();
        if (BitsLeft(stream) < 32) return false;
        const uint32_t s = stream.ReadBits(32);
        // The extra 32 bits are the unit count that follows the slots, so its read below needs no
        // test of its own: 3 slots need 128 bits.
        if (s > kMaxSnapshotSlots || uint64_t{s} * 32 + 32 > BitsLeft(stream)) {
          LOG_ERROR("shell", "roster snapshot: %u slots refused", s);
          return false;
        }
        // A hash with no faction slot is dropped, so the list can end up shorter than the count
        // read.
        for (uint32_t i = 0; i < s; ++i) AddSlotOnce(record->slots, CFactionManager::Get().FindSlot(stream.ReadBits(32)));
        const uint32_t u = stream.ReadBits(32);
        if (u > kMaxSnapshotUnits || uint64_t{u} * 32 > BitsLeft(stream)) {
          LOG_ERROR("shell", "roster snapshot: %u units refused", u);
          return false;
        }
        for (uint32_t i = 0; i < u; ++i) record->unit_ids.push_back(stream.ReadBits(32));
      }
      return true;
    }
    default:
      return true;
  }
}

void CPlayerManager::RemovePlayer(uint32_t player_id) {
  // The id is kept even when OnPlayerLeft finds no record for it.
  removed_players.push_back(player_id);
  OnPlayerLeft(player_id);
}
