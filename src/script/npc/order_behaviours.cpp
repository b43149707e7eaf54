/*
 * Gives a script group one prepared order whenever the behaviour fires. The constructors set the
 * fixed part of the record, ReadParam fills in the group and path from the level data, and
 * OnActivate passes both to the group manager. Serialize carries only values that the constructor
 * cannot supply.
 */
#include "script/npc/order_behaviours.h"

#include "core/serial/bit_stream.h"
#include "script/behaviour_params.h"
#include "script/npc/group_manager.h"
#include "script/script_records.h"

REGISTER_SCRIPT_DESCRIPTOR(COrderHoldStrict, "[COrderHoldStrictDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(COrderDespawn, "[COrderDespawnDescriptor]")

std::string COrderBehavior::DescribeState() const { return DescribeOrder(group_, order_); }

bool COrderBehavior::OnActivate() {
  // The name goes in before the hand-over, because the manager is given the record as it stands at
  // the call.
  order_.orderName = NameHash();
  CGroupManager::Get().AssignUnit(group_, order_);
  return false;
}

void COrderBehavior::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(group_, 32);
    stream.WriteBits(order_.path, 32);
  } else if (pass == 5) {
    group_ = stream.ReadBits(32);
    order_.path = stream.ReadBits(32);
  }
}

COrderHoldStrict::COrderHoldStrict() { order_.orderKind = order_kind::kHoldStrict; }

void COrderHoldStrict::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<COrderHoldStrict> kKeys[] = {
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(COrderHoldStrict, group_)},
      {"Path", ParamKind::kHash, BEHAVIOUR_PARAM(COrderHoldStrict, order_.path)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

COrderDespawn::COrderDespawn() {
  order_.goalsEnabled = 1;
  order_.idle = kIdleDespawn;
  order_.moveType = order_move::kSprint;
}

void COrderDespawn::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<COrderDespawn> kKeys[] = {
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(COrderDespawn, group_)},
      {"DespawnPath", ParamKind::kHash, BEHAVIOUR_PARAM(COrderDespawn, order_.idlePath)},
  };
  // Leaves for a null key or value as well, so the "Walk" test below works on real text.
  if (ReadParamTable(*this, kKeys, key, value) || key == nullptr || value == nullptr) return;
  if (!ParamKeyIs(key, "Walk")) return;
  int32_t walk = 0;
  ReadParamValue(ParamKind::kInt, &walk, 0, value);
  // Only 1 changes the pace; any other number keeps the sprint set by the constructor.
  if (walk == 1) order_.moveType = order_move::kSlowAdvance;
}

void COrderDespawn::Serialize(CBitStream& stream, int pass) {
  COrderBehavior::Serialize(stream, pass);
  if (pass == 4) {
    // One bit is enough because this class uses just two move types. On reading, a clear bit
    // leaves the constructor's sprint in place.
    stream.WriteBool(order_.moveType != order_move::kSprint);
  } else if (pass == 5) {
    if (stream.ReadBool()) order_.moveType = order_move::kSlowAdvance;
  }
}
