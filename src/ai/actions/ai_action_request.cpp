/*
 * Holds the values an action is built from, the owner and the goal, and carries them through the
 * save passes. References to game objects travel in passes 2 and 3, plain values in 4 and 5.
 * Navigation cells are saved by id and looked up again on reading, so the navigation world must be
 * in place before pass 5.
 */
#include "ai/actions/ai_action_request.h"

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_stream.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

namespace {

uint32_t CellId(const CNavCell* cell) { return cell != nullptr ? cell->Id() : 0; }

}  // namespace

// A null owner leaves the defaults: no unit and team 0. Otherwise exactly one of the two owner
// fields is filled in.
CAIActionRequest::CAIActionRequest(const CAIActor* owner) {
  if (owner == nullptr) return;
  if (owner->AsTeam() != nullptr) {
    owner_team = CActorHandle::FromActor(owner);
  } else {
    owner_unit = owner->GetUnit();
  }
}

bool CAIActionRequest::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      CActorHandle::Write(stream, owner_team);
      WriteObjectRef(stream, owner_unit);
      return true;
    case 3:
      CActorHandle::Read(stream, owner_team);
      owner_unit = ReadObjectRefAs<CGameObject>(stream);
      return true;
    case 4:
      stream.WriteBits(id, 32);
      stream.WriteBool(local);
      return true;
    case 5:
      // 32 bits of id and one of the local flag.
      if (StreamBitsLeft(stream) < 33) return false;
      id = stream.ReadBits(32);
      local = stream.ReadBool();
      return true;
    default:
      return true;
  }
}

// The values match the member initialisers in the header, so a reset target equals a newly built
// one; a change to one set needs the same change in the other.
void CAITarget::Reset() {
  word_a = 0;
  word_b = 1;
  word_c = 0;
  point = Vector3{0.0f, 0.0f, 0.0f};
  kind = 2;
  cell = nullptr;
  second_cell = nullptr;
  side = 0;
  object = nullptr;
  second_point = Vector3{0.0f, 0.0f, 0.0f};
  third_point = Vector3{0.0f, 0.0f, 0.0f};
  index = -1;
  word_d = 0;
  second_object = nullptr;
  handle_slot = nullptr;
  flags = kTargetReset400 | kTargetReset800;
}

bool AITargetFlagsTest(const CAITarget& target) {
  const uint16_t flags = static_cast<uint16_t>(target.flags);
  // 0x15 joins kTargetUnderFire, kTargetOrderFlag and the bit 0x4. Flags of 0xC10 pass through
  // 0x10, while the reset value 0xC00 does not pass.
  return (flags & 0x100) != 0 || (flags & 0x15) != 0;
}

void WritePoint(CBitStream& stream, const Vector3& point) { stream.WriteVector3(point); }

Vector3 ReadPoint(CBitStream& stream) { return stream.ReadVector3(); }

bool CAITarget::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, object);
      WriteObjectRef(stream, second_object);
      return true;
    case 3:
      object = ReadObjectRefAs<CGameObject>(stream);
      second_object = ReadObjectRefAs<CGameObject>(stream);
      return true;
    case 4:
      stream.WriteBits(word_a, 32);
      stream.WriteBits(word_b, 32);
      stream.WriteBits(word_c, 32);
      WritePoint(stream, point);
      stream.WriteBits(static_cast<uint32_t>(kind), 32);
      stream.WriteBits(CellId(cell), 32);
      stream.WriteBits(CellId(second_cell), 32);
      stream.WriteBool(side != 0);
      WritePoint(stream, second_point);
      WritePoint(stream, third_point);
      stream.WriteBits(static_cast<uint32_t>(index), 32);
      stream.WriteBits(flags, 32);
      return true;
    case 5: {
      // 545 bits: nothing is read from a stream that cannot hold them.
      if (StreamBitsLeft(stream) < 545) return false;
      word_a = stream.ReadBits(32);
      word_b = stream.ReadBits(32);
      word_c = stream.ReadBits(32);
      point = ReadPoint(stream);
      kind = static_cast<int32_t>(stream.ReadBits(32));
      const uint32_t cell_id = stream.ReadBits(32);
      const uint32_t second_cell_id = stream.ReadBits(32);
      side = stream.ReadBool() ? 1 : 0;
      second_point = ReadPoint(stream);
      third_point = ReadPoint(stream);
      index = static_cast<int32_t>(stream.ReadBits(32));
      flags = stream.ReadBits(32);
      cell = CNavWorld::FindCellById(CNavWorld::Get(), cell_id);
      second_cell = CNavWorld::FindCellById(CNavWorld::Get(), second_cell_id);
      return true;
    }
    default:
      return true;
  }
}
