#pragma once
// Actor handles: one 32-bit word naming a team in the AI manager's team
// table. The low 8 bits are the slot, the upper 24 bits the slot's serial,
// which goes up each time a new team is put into the slot; a handle resolves
// only while its slot holds exactly that word and a team, so copies of a
// handle become harmless once their team is gone. 0 never resolves.
#include <cstdint>

class CAIActor;
class CAITeam;
class CBitStream;

class CActorHandle {
 public:
  static uint32_t SlotOf(uint32_t handle) { return handle & 0xFF; }

  // The team of the handle's slot when the slot holds exactly this handle;
  // null otherwise.
  static CAITeam* Resolve(uint32_t handle);
  static CAITeam* GetActor(uint32_t handle) { return Resolve(handle); }
  static bool IsValid(uint32_t handle) { return Resolve(handle) != nullptr; }
  // The handle of the slot that holds the actor; 0 when none does.
  static uint32_t FromActor(const CAIActor* actor);
  static uint32_t FromActorCopy(const CAIActor* actor) { return FromActor(actor); }
  // One bit, 1 when the handle is valid, then its 8-bit slot.
  static void Write(CBitStream& stream, uint32_t handle);
  // One bit; when set, 8 bits of slot and the slot's current handle into
  // `handle`; when clear, `handle` stays.
  static void Read(CBitStream& stream, uint32_t& handle);
};
