/*
 * Answers from the action manager at each evaluation whether the action behind the stored handle
 * has gone or finished, so it holds no pointer that could dangle.
 */
#include "script/action_trigger.h"

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "core/serial/bit_stream.h"
#include "script/script_registries.h"

REGISTER_EXPRESSION_FACTORY(CActionTrigger)

CTrigger CActionTrigger::Create(const CAIActionHandle& handle) {
  return CTrigger(new CActionTrigger(handle));
}

CExpression* CActionTrigger::CreateForLoad(CBitStream&) {
  // None stands in until Serialize fills the handle.
  return new CActionTrigger(CAIActionHandle::None());
}

bool CActionTrigger::Evaluate(float) {
  const CAIAction* action = CAIActionManager::Get().Find(handle_);
  return action == nullptr || action->HasFlag(kActionFinished);
}

void CActionTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  handle_.Serialize(stream, pass);
}
