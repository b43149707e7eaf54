/*
 * Holds the teams in fixed slots and hands out handles that combine a slot index with a serial
 * raised at each filling, so a handle kept after its team is deleted stops matching. Lookup by
 * name comes first and creation follows only when no team of the wanted kind has that name.
 * Snapshots take four passes: 0 writes the teams and 1 rebuilds them, then 2 writes their sides
 * and links and 3 reads these. Links come last because a buddy team may refer to a team in a later
 * slot, which must exist before the reference is read.
 */
#include "ai/team_table.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"

namespace {

// Always returns false so that a failed read can log and leave in one statement. Teams read before
// the refusal stay in the table.
bool Refuse(const char* reason) {
  LOG_ERROR("ai", "saved team table refused: %s", reason);
  return false;
}

template <class T>
T* NewTeam(uint32_t name_hash) {
  // Raw memory plus placement new, so a team has to be released through DestroyTeamObject and not
  // with delete. A failed allocation gives null.
  void* block = MemAlloc(sizeof(T));
  return block != nullptr ? new (block) T(name_hash) : nullptr;
}

// The slot's handle with its serial raised by 1; a serial never comes back
// to 0, so a handle of a filled slot is never 0.
uint32_t NextHandle(uint32_t handle, int index) {
  // The low 8 bits are the index and the upper 24 the serial: 0x00000205 becomes 0x00000305. At
  // the top, 0xFFFFFF05 would wrap to serial 0 and becomes 0x00000105 instead.
  uint32_t serial = (handle >> 8) + 1;
  if ((serial & 0xFFFFFFu) == 0) serial = 1;
  return ((serial & 0xFFFFFFu) << 8) | static_cast<uint32_t>(index);
}

void DestroyTeamObject(CAITeam* team) {
  if (team == nullptr) return;
  team->~CAITeam();
  MemFree(team);
}

}  // namespace

// Also sets the serials back to 0, unlike ForgetAll and DeleteAll. The next team in slot 5 then
// gets handle 0x105 again, so handles from before must not be in use any more.
void CTeamTable::Init() {
  for (int index = 0; index < kSlots; ++index) slots_[index] = Slot{static_cast<uint32_t>(index), nullptr};
}

int CTeamTable::FindFreeSlot() const {
  for (int index = 0; index < kSlots; ++index) {
    if (slots_[index].team == nullptr) return index;
  }
  return -1;
}

// Does not tell fire teams from buddy teams; if both kinds share a name, the lower slot wins.
uint32_t CTeamTable::FindHandleByName(uint32_t name_hash) const {
  for (const Slot& slot : slots_) {
    if (slot.team != nullptr && slot.team->name_hash == name_hash) return slot.handle;
  }
  return 0;
}

uint32_t CTeamTable::HandleAt(int index) const {
  // The handle is returned for an empty slot too, so a nonzero result does not prove that a team
  // is there. An untouched slot 5 gives 5.
  return index >= 0 && index < kSlots ? slots_[index].handle : 0;
}

int CTeamTable::TeamCount() const {
  int count = 0;
  for (const Slot& slot : slots_) count += slot.team != nullptr ? 1 : 0;
  return count;
}

// Overwrites the slot without destroying what it holds and does not check the index, so it must be
// given a free slot.
uint32_t CTeamTable::Install(int index, CAITeam* team) {
  Slot& slot = slots_[index];
  slot.team = team;
  slot.handle = NextHandle(slot.handle, index);
  CSerializable::SetFlag(team, true);
  return slot.handle;
}

uint32_t CTeamTable::Create(uint32_t name_hash, bool buddy) {
  // The slot is found before anything is allocated, so a full table leaves no team to clean up.
  const int index = FindFreeSlot();
  if (index < 0) {
    LOG_ERROR("ai", "team %08X not made: all %d slots of the team table hold teams", name_hash, kSlots);
    return 0;
  }
  CAITeam* team = buddy ? NewTeam<CAIBuddyTeam>(name_hash) : NewTeam<CAITeam>(name_hash);
  // The slot has not been touched yet, so a failed allocation leaves it free with its old serial.
  if (team == nullptr) return 0;
  if (!buddy) team->team_flags |= kTeamOwnsAmmo;
  return Install(index, team);
}

uint32_t CTeamTable::GetOrCreateTeam(uint32_t name_hash) {
  for (const Slot& slot : slots_) {
    // A buddy team with the same name is no match, so one name can stand for a team of each kind.
    if (slot.team != nullptr && slot.team->name_hash == name_hash && !slot.team->IsBuddyTeam())
      return slot.handle;
  }
  return Create(name_hash, false);
}

uint32_t CTeamTable::GetOrCreateBuddyTeam(uint32_t name_hash) {
  for (const Slot& slot : slots_) {
    if (slot.team != nullptr && slot.team->name_hash == name_hash && dynamic_cast<CAIBuddyTeam*>(slot.team)) {
      return slot.handle;
    }
  }
  return Create(name_hash, true);
}

void CTeamTable::DeleteTeam(uint32_t handle) {
  // The mask gives 0 to 255, which always fits the 256 slots. The whole handle is then compared,
  // so an old serial is turned away.
  Slot& slot = slots_[handle & 0xFF];
  if (slot.handle != handle || slot.team == nullptr) return;
  CAITeam* team = slot.team;
  // Emptied before the destructor runs, so a table lookup made during destruction no longer finds
  // the team.
  slot.team = nullptr;
  DestroyTeamObject(team);
}

void CTeamTable::DeleteAll() {
  for (Slot& slot : slots_) {
    CAITeam* team = slot.team;
    slot.team = nullptr;
    DestroyTeamObject(team);
  }
}

void CTeamTable::ForgetAll() {
  for (Slot& slot : slots_) slot.team = nullptr;
}

bool CTeamTable::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 0:
      for (int index = 0; index < kSlots; ++index) {
        const CAITeam* team = slots_[index].team;
        // An empty slot costs this one bit; a filled one adds 8 + 1 + 32 + 32 = 73, the sum the
        // reader checks for.
        stream.WriteBool(team != nullptr);
        if (team == nullptr) continue;
        stream.WriteBits(static_cast<uint32_t>(index), 8);
        stream.WriteBool(dynamic_cast<const CAIBuddyTeam*>(team) != nullptr);
        stream.WriteBits(team->name_hash, 32);
        stream.WriteBits(CSerializable::GetId(team), 32);
      }
      return true;
    case 1: {
      // The teams of the level being loaded give way to the saved ones.
      DeleteAll();
      for (int index = 0; index < kSlots; ++index) {
        if (StreamBitsLeft(stream) < 1) return Refuse("the table is cut short");
        if (!stream.ReadBool()) continue;
        if (StreamBitsLeft(stream) < 8 + 1 + 32 + 32) return Refuse("a team is cut short");
        // Eight bits cannot exceed 255, so the value needs no range check before it indexes the
        // table.
        const int slot = static_cast<int>(stream.ReadBits(8));
        const bool buddy = stream.ReadBool();
        const uint32_t name_hash = stream.ReadBits(32);
        const uint32_t id = stream.ReadBits(32);
        if (slots_[slot].team != nullptr) return Refuse("two teams in one slot");
        // The largest id with the flag set would read as an object outside the
        // scheme, so it is no team's. Above the loaded level's own ids, what
        // the fresh level made since gives way: the save does not name it.
        const CSerializable* taken = id >= 2 && id < CSerializable::kMaxId ? CSerializable::FindById(id) : nullptr;
        // Catches an id repeated within this save, which would otherwise give two teams the same
        // identity.
        const bool read_already = std::any_of(std::begin(slots_), std::end(slots_), [id](const Slot& read) {
          return read.team != nullptr && CSerializable::GetId(read.team) == id;
        });
        // An object holding the id blocks the load if it is at or below the marked highest id or
        // is itself a team. Other objects above the mark do not.
        const bool keeps_its_id = taken != nullptr && (id <= CSerializable::MarkedHighestId() ||
                                                       dynamic_cast<const CAITeam*>(taken) != nullptr);
        if (id < 2 || id >= CSerializable::kMaxId || read_already || keeps_its_id) {
          LOG_ERROR("ai", "saved team %08X in slot %d: object id %u is %s", name_hash, slot, id,
                    taken != nullptr ? taken->GetClassName() : read_already ? "a saved team's" : "out of range");
          return Refuse("a team's object id is out of range or taken");
        }
        CAITeam* team = ConstructWithId(id, [&]() -> CAITeam* {
          return buddy ? NewTeam<CAIBuddyTeam>(name_hash) : NewTeam<CAITeam>(name_hash);
        });
        if (team == nullptr) return Refuse("a team could not be made");
        if (!buddy) team->team_flags |= kTeamOwnsAmmo;
        Slot& target = slots_[slot];
        target.team = team;
        // The handle is made anew from the slot's present serial and not read from the save, so
        // handles from before the load do not match the new team.
        target.handle = NextHandle(target.handle, slot);
        CSerializable::SetFlag(team, true);
      }
      return true;
    }
    case 2:
      for (const Slot& slot : slots_) {
        stream.WriteBool(slot.team != nullptr);
        if (slot.team == nullptr) continue;
        stream.WriteBits(slot.team->side, 16);
        if (const auto* buddy = dynamic_cast<const CAIBuddyTeam*>(slot.team)) {
          WriteObjectRef(stream, buddy->parent);
          WriteObjectRef(stream, buddy->second);
        }
      }
      return true;
    case 3:
      for (Slot& slot : slots_) {
        if (StreamBitsLeft(stream) < 1) return Refuse("the team links are cut short");
        const bool present = stream.ReadBool();
        // Pass 1 must have filled exactly the slots pass 2 found filled; otherwise the bits that
        // follow would be read for the wrong team.
        if (present != (slot.team != nullptr)) return Refuse("the team links do not match the teams");
        if (!present) continue;
        if (StreamBitsLeft(stream) < 16) return Refuse("a team's side is cut short");
        const uint32_t side = stream.ReadBits(16);
        // The reads follow the order of pass 2: side, then parent, then second. Only buddy teams
        // wrote the two references.
        if (auto* buddy = dynamic_cast<CAIBuddyTeam*>(slot.team)) {
          buddy->parent = ReadObjectRefAs<CAITeam>(stream);
          buddy->second = ReadObjectRefAs<CAITeam>(stream);
          if (buddy->parent == buddy) buddy->parent = nullptr;
        }
        slot.team->side = static_cast<uint16_t>(side);
        // The threat list keeps its own side, so it is set along with the team's field.
        slot.team->threat_list.SetSide(side);
      }
      return true;
    default:
      return true;
  }
}
