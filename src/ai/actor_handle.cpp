/*
 * Turns handles into teams and back through the AI manager's team table, and passes them through
 * bit streams. Write checks the handle with Resolve first, so a stale one is sent as a single
 * clear bit.
 */
#include "ai/actor_handle.h"

#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "core/serial/bit_stream.h"

CAITeam* CActorHandle::Resolve(uint32_t handle) {
  const CTeamTable::Slot& slot = CAIManager::Get().team_table.SlotOfHandle(handle);
  return slot.handle == handle ? slot.team : nullptr;
}

uint32_t CActorHandle::FromActor(const CAIActor* actor) {
  if (actor == nullptr) return 0;
  const CTeamTable& table = CAIManager::Get().team_table;
  for (int index = 0; index < CTeamTable::kSlots; ++index) {
    if (table.TeamAt(index) == actor) return table.HandleAt(index);
  }
  return 0;
}

void CActorHandle::Write(CBitStream& stream, uint32_t handle) {
  const bool valid = IsValid(handle);
  stream.WriteBool(valid);
  if (valid) stream.WriteBits(SlotOf(handle), 8);
}

void CActorHandle::Read(CBitStream& stream, uint32_t& handle) {
  if (!stream.ReadBool()) return;
  // Only the slot was sent, so the serial comes from the reader's own table.
  handle = CAIManager::Get().team_table.HandleAt(static_cast<int>(stream.ReadBits(8)));
}
