#pragma once
// The AI manager's table of fire teams and buddy teams: 256 slots, each a
// handle word (slot index and serial) and the team it holds. Teams are
// created on demand by name, found by handle (actor_handle.h) and deleted by
// handle; the table owns them.
#include <cstdint>

class CAITeam;
class CBitStream;

class CTeamTable {
 public:
  static constexpr int kSlots = 256;

  struct Slot {
    uint32_t handle = 0;
    CAITeam* team = nullptr;
  };

  // Every slot empty with handle = its index.
  CTeamTable() { Init(); }
  // Forgets what it holds: each level end has deleted its teams, and what a
  // level left went with its memory.
  ~CTeamTable() = default;
  CTeamTable(const CTeamTable&) = delete;
  CTeamTable& operator=(const CTeamTable&) = delete;

  // Every slot: team null, handle = index (serial 0).
  void Init();
  // The first slot without a team, or -1 when all are taken.
  int FindFreeSlot() const;
  // The handle of the first slot whose team has that name hash; 0 for none.
  uint32_t FindHandleByName(uint32_t name_hash) const;
  bool HasName(uint32_t name_hash) const { return FindHandleByName(name_hash) != 0; }
  // The handle word of a slot (0..255), else 0.
  uint32_t HandleAt(int index) const;
  CAITeam* TeamAt(int index) const { return index >= 0 && index < kSlots ? slots_[index].team : nullptr; }
  // The handle of the fire team with that name when it exists; otherwise a
  // new fire team (with its own ammunition pool) in the first free slot. 0
  // when the table is full.
  uint32_t GetOrCreateTeam(uint32_t name_hash);
  // The same for a buddy team (which shares its fire team's pool).
  uint32_t GetOrCreateBuddyTeam(uint32_t name_hash);
  // Destroys the team of a handle that still resolves; the slot keeps its
  // serial, so the handle never resolves again.
  void DeleteTeam(uint32_t handle);
  // Destroys every team (level end).
  void DeleteAll();
  // Forgets every team without destroying it (their memory went with the
  // level); the serials stay.
  void ForgetAll();
  // The table's share of a snapshot: passes 0 to 3 (see the .cpp). False when
  // a read is refused.
  bool Serialize(CBitStream& stream, int pass);

  // Finds the slot of a handle, for the handle operations.
  const Slot& SlotOfHandle(uint32_t handle) const { return slots_[handle & 0xFF]; }
  int TeamCount() const;

 private:
  uint32_t Create(uint32_t name_hash, bool buddy);
  // Stores a new team in a slot and raises the slot's serial.
  uint32_t Install(int index, CAITeam* team);

  Slot slots_[kSlots];
};
