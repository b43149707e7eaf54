/*
 * Provides two conditions that stay false while a soldier is still getting into or out of a
 * vehicle. Both keep the soldier's object id instead of a pointer and look him up at each
 * evaluation, so a soldier who has gone ends the wait. On a load CreateForLoad makes an expression
 * without a soldier, and the later Serialize passes fill in the reference and, for the enter
 * trigger, the mode.
 */
#include "script/boarding_triggers.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "script/script_registries.h"

REGISTER_EXPRESSION_FACTORY(CHumveeEnterTrigger)
REGISTER_EXPRESSION_FACTORY(CM923ExitTrigger)

namespace {

uint32_t SoldierIdOf(const CSoldier* soldier) { return soldier != nullptr ? CSerializable::GetId(soldier) : 0u; }

// Id 0 stands for no soldier and is not looked up; an object of another class under the id also
// gives null.
CSoldier* FindSoldier(uint32_t id) { return id != 0 ? dynamic_cast<CSoldier*>(CSerializable::FindById(id)) : nullptr; }

// The stream carries an object reference, not the id itself. Pass 3 takes the id anew from the
// object it resolves to, and other passes leave it alone.
void SerializeSoldierRef(CBitStream& stream, int pass, uint32_t& id) {
  if (pass == 2) {
    WriteObjectRef(stream, FindSoldier(id));
  } else if (pass == 3) {
    id = SoldierIdOf(ReadObjectRefAs<CSoldier>(stream));
  }
}

}  // namespace

// --- getting in ---------------------------------------------------------------------

CTrigger CHumveeEnterTrigger::Create(const CSoldier* soldier, bool mode) {
  return CTrigger(new CHumveeEnterTrigger(SoldierIdOf(soldier), mode));
}

CExpression* CHumveeEnterTrigger::CreateForLoad(CBitStream&) { return new CHumveeEnterTrigger(0, false); }

CSoldier* CHumveeEnterTrigger::Soldier() const { return FindSoldier(soldier_id_); }

bool CHumveeEnterTrigger::Evaluate(float) {
  const CSoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  if (mode_ == 0) return !soldier->IsEnteringVehicle();
  const CAIActor* actor = soldier->GetAIActor();
  const auto* ai = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
  // Unlike a soldier who is gone, one who exists without an AI soldier keeps the trigger false.
  if (ai == nullptr) return false;
  return !ai->HasActiveAction() && !soldier->IsExitingVehicle();
}

void CHumveeEnterTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeSoldierRef(stream, pass, soldier_id_);
  // One bit, written in pass 4 and read in pass 5; both sides must stay the same width.
  if (pass == 4) {
    stream.WriteBool(mode_ != 0);
  } else if (pass == 5) {
    mode_ = stream.ReadBool() ? 1 : 0;
  }
}

// --- getting out --------------------------------------------------------------------

CTrigger CM923ExitTrigger::Create(const CSoldier* soldier) { return CTrigger(new CM923ExitTrigger(SoldierIdOf(soldier))); }

CExpression* CM923ExitTrigger::CreateForLoad(CBitStream&) { return new CM923ExitTrigger(0); }

CSoldier* CM923ExitTrigger::Soldier() const { return FindSoldier(soldier_id_); }

bool CM923ExitTrigger::Evaluate(float) {
  const CSoldier* soldier = Soldier();
  // The null test comes first, so a missing soldier counts as already out.
  return soldier == nullptr || !soldier->IsExitingVehicle();
}

void CM923ExitTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeSoldierRef(stream, pass, soldier_id_);
}
