/*
 * Turns the pick-up and casualty-evacuation broadcasts into trigger values. The event handlers
 * reduce the message's unit to a core entity id through CoreIdOfMessageUnit, so a message may
 * carry either the core or its soldier. Evaluate then works from what the handlers stored. On
 * loading, CreateForLoad makes a blank trigger and the Serialize passes fill in its fields.
 */
#include "script/unit_triggers.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "script/npc/entity_script.h"
#include "script/script_messages.h"
#include "script/script_registries.h"
#include "world/core.h"

REGISTER_EXPRESSION_FACTORY(CPickUpTrigger)
REGISTER_EXPRESSION_FACTORY(CCasevacTrigger)

uint32_t CoreIdOfMessageUnit(const CSerializable* unit) {
  if (const auto* core = dynamic_cast<const CCore*>(unit)) return core->entity_id;
  const CAISoldier* soldier = GetUnitAISoldier(unit);
  return soldier != nullptr ? UnitIdOf(FindCoreOfActor(soldier)) : 0u;
}

// --- pick-up --------------------------------------------------------------------

CTrigger CPickUpTrigger::Create(int32_t script_id) { return CTrigger(new CPickUpTrigger(script_id)); }

CExpression* CPickUpTrigger::CreateForLoad(CBitStream&) { return new CPickUpTrigger(-1); }

void CPickUpTrigger::OnPickupEvent(const CPickupEventMessage& message) {
  const CCore* core = FindUnitCore(CoreIdOfMessageUnit(message.unit));
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  // The negative test keeps a trigger that still holds the placeholder -1 from CreateForLoad from
  // matching any answer to the query.
  if (actor == nullptr || script_id_ < 0 || SendScriptUnitQueryEvent(actor) != script_id_) return;
  LOG_DEBUG(logcat::kScript, "pick-up trigger: the unit of script %d was picked up", script_id_);
  SetValue(true);
}

bool CPickUpTrigger::Evaluate(float) { return GetValue(); }

void CPickUpTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(script_id_), 32);
  } else if (pass == 5) {
    script_id_ = static_cast<int32_t>(stream.ReadBits(32));
  }
}

// --- casualty evacuation ----------------------------------------------------------

CTrigger CCasevacTrigger::Create(const CCore* core) { return CTrigger(new CCasevacTrigger(UnitIdOf(core))); }

CExpression* CCasevacTrigger::CreateForLoad(CBitStream&) { return new CCasevacTrigger(0); }

void CCasevacTrigger::OnCasevacEvent(const CHealthStateMessage& message) {
  received_unit_ = CoreIdOfMessageUnit(message.unit);
  received_ = 1;
}

bool CCasevacTrigger::Evaluate(float) {
  // CoreIdOfMessageUnit gives 0 when it finds no core, so without the test of watched_ a trigger
  // watching nothing would match such an event as 0 == 0. A match leaves the state alone, so the
  // result stays true until another event or Reset.
  if (received_ != 0 && watched_ != 0 && received_unit_ == watched_) {
    if (!GetValue()) LOG_DEBUG(logcat::kScript, "casualty-evacuation trigger: unit %08X delivered", watched_);
    return true;
  }
  // An event for another unit is used up here. Only the last event before an evaluation counts, as
  // each one overwrites received_unit_.
  received_ = 0;
  received_unit_ = 0;
  return false;
}

void CCasevacTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteUnitRef(stream, watched_);
    WriteUnitRef(stream, received_unit_);
  } else if (pass == 3) {
    // The reads must keep the order of the writes in pass 2.
    watched_ = ReadUnitRef(stream);
    received_unit_ = ReadUnitRef(stream);
  } else if (pass == 4) {
    stream.WriteBool(received_ != 0);
  } else if (pass == 5) {
    received_ = stream.ReadBool() ? 1 : 0;
  }
}
