#include "script/unit_triggers.h"

#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "script/script_registries.h"
#include "script/unit_trigger_refs.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CPickUpTrigger)
REGISTER_EXPRESSION_FACTORY(CCasevacTrigger)

void CUnitWordTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(word_, 32);
  } else if (pass == 5) {
    word_ = stream.ReadBits(32);
  }
}

CCore* CUnitWordTrigger::GetUnit() const { return CSpawnManager::Get().FindCore(word_); }

CTrigger CPickUpTrigger::Create(int32_t script_id) {
  NoteStandIn("CPickUpTrigger::Create");
  return CTrigger(new CPickUpTrigger(static_cast<uint32_t>(script_id)));
}

CExpression* CPickUpTrigger::CreateForLoad(CBitStream&) { return new CPickUpTrigger(0); }

bool CPickUpTrigger::Evaluate(float) { return false; }

CTrigger CCasevacTrigger::Create(const CCore* core) {
  NoteStandIn("CCasevacTrigger::Create");
  return CTrigger(new CCasevacTrigger(UnitIdOf(core)));
}

CExpression* CCasevacTrigger::CreateForLoad(CBitStream&) { return new CCasevacTrigger(0); }

bool CCasevacTrigger::Evaluate(float) { return false; }
