#include "script/unit_triggers.h"

#include "ai/ai_actor.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CCoreActiveTrigger)
REGISTER_EXPRESSION_FACTORY(CDownTrigger)
REGISTER_EXPRESSION_FACTORY(CPickUpTrigger)
REGISTER_EXPRESSION_FACTORY(CCasevacTrigger)

namespace {
uint32_t UnitEntityOf(const CCore* core) { return core != nullptr ? core->entity_id : 0; }
}  // namespace

void CUnitWordTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(word_, 32);
  } else if (pass == 5) {
    word_ = stream.ReadBits(32);
  }
}

CCore* CUnitWordTrigger::GetUnit() const { return CSpawnManager::Get().FindCore(word_); }

CTrigger CCoreActiveTrigger::Create(const CCore* core, bool health_condition) {
  NoteStandIn("CCoreActiveTrigger::Create");
  return CTrigger(new CCoreActiveTrigger(UnitEntityOf(core), health_condition));
}

CExpression* CCoreActiveTrigger::CreateForLoad(CBitStream&) { return new CCoreActiveTrigger(0, false); }

bool CCoreActiveTrigger::Evaluate(float) {
  const CCore* core = GetUnit();
  if (core == nullptr || core->spawn_state != CCore::kSpawned) return false;
  return health_ == 0 || core->ai_actor == nullptr || !core->ai_actor->IsOutOfAction();
}

void CCoreActiveTrigger::Serialize(CBitStream& stream, int pass) {
  CUnitWordTrigger::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(health_ != 0);
  } else if (pass == 5) {
    health_ = stream.ReadBool() ? 1 : 0;
  }
}

CTrigger CDownTrigger::Create(const CCore* core) {
  NoteStandIn("CDownTrigger::Create");
  return CTrigger(new CDownTrigger(UnitEntityOf(core)));
}

CExpression* CDownTrigger::CreateForLoad(CBitStream&) { return new CDownTrigger(0); }

bool CDownTrigger::Evaluate(float) {
  const CCore* core = GetUnit();
  return core != nullptr && core->ai_actor != nullptr && core->ai_actor->IsOutOfAction();
}

CTrigger CPickUpTrigger::Create(int32_t script_id) {
  NoteStandIn("CPickUpTrigger::Create");
  return CTrigger(new CPickUpTrigger(static_cast<uint32_t>(script_id)));
}

CExpression* CPickUpTrigger::CreateForLoad(CBitStream&) { return new CPickUpTrigger(0); }

bool CPickUpTrigger::Evaluate(float) { return false; }

CTrigger CCasevacTrigger::Create(const CCore* core) {
  NoteStandIn("CCasevacTrigger::Create");
  return CTrigger(new CCasevacTrigger(UnitEntityOf(core)));
}

CExpression* CCasevacTrigger::CreateForLoad(CBitStream&) { return new CCasevacTrigger(0); }

bool CCasevacTrigger::Evaluate(float) { return false; }
