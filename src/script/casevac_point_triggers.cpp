/*
 * Evaluates two conditions on one casualty-evacuation point, which is looked up by its id at every
 * evaluation, so no pointer to a point is kept in between.
 */
#include "script/casevac_point_triggers.h"

#include "core/serial/bit_stream.h"
#include "rules/rules_services.h"
#include "script/script_registries.h"

REGISTER_EXPRESSION_FACTORY(CCASEVACFreeTrigger)
REGISTER_EXPRESSION_FACTORY(CCASEVACWoundedTrigger)

namespace {

const CCasevacPoint* FindPoint(int32_t id) { return id >= 0 ? CCasevacManager::Get().FindPoint(id) : nullptr; }

}  // namespace

void CCasevacPointTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    // The casts carry the sign through the unsigned stream: -1 is written as 0xFFFFFFFF and read
    // back as -1.
    stream.WriteBits(static_cast<uint32_t>(point_id_), 32);
  } else if (pass == 5) {
    point_id_ = static_cast<int32_t>(stream.ReadBits(32));
  }
}

CTrigger CCASEVACFreeTrigger::Create(int32_t point_id) { return CTrigger(new CCASEVACFreeTrigger(point_id)); }

// Starts out naming no point; pass 5 of Serialize then sets the saved id.
CExpression* CCASEVACFreeTrigger::CreateForLoad(CBitStream&) { return new CCASEVACFreeTrigger(-1); }

bool CCASEVACFreeTrigger::Evaluate(float) {
  // Busy: past its second state, or a live medic treating or with wounded
  // waiting.
  const CCasevacPoint* point = FindPoint(point_id_);
  // A point that is not found counts as free, whereas the wounded trigger answers false for it.
  return point == nullptr || !point->IsBusy();
}

CTrigger CCASEVACWoundedTrigger::Create(int32_t point_id) { return CTrigger(new CCASEVACWoundedTrigger(point_id)); }

CExpression* CCASEVACWoundedTrigger::CreateForLoad(CBitStream&) { return new CCASEVACWoundedTrigger(-1); }

bool CCASEVACWoundedTrigger::Evaluate(float) {
  const CCasevacPoint* point = FindPoint(point_id_);
  return point != nullptr && !point->wounded.empty();
}
