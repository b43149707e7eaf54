/*
 * Answers a difficulty condition that is settled once: the public constructor stores the result,
 * Evaluate only returns it, and a load restores the saved bit without consulting the difficulty
 * again.
 */
#include "script/difficulty_trigger.h"

#include "core/serial/bit_stream.h"
#include "rules/rules_services.h"
#include "script/script_manager.h"
#include "script/script_registries.h"

REGISTER_EXPRESSION_FACTORY(CDifficultyTrigger)

CDifficultyTrigger::CDifficultyTrigger(bool for_level0, bool for_levels1_and2, bool for_option_flag)
    : CExpression(true) {
  const uint32_t difficulty = CSideRelations::Get().difficulty;
  // The flags are alternatives. Difficulty 2 with only for_levels1_and2 set gives 1; a difficulty
  // above 2 can pass only through the option flag.
  const bool value = (for_level0 && difficulty == 0) ||
                     (for_levels1_and2 && (difficulty == 1 || difficulty == 2)) ||
                     (for_option_flag && CScriptManager::Get().cheatFlag != 0);
  value_ = value ? 1 : 0;
}

CTrigger CDifficultyTrigger::Create(bool for_level0, bool for_levels1_and2, bool for_option_flag) {
  return CTrigger(new CDifficultyTrigger(for_level0, for_levels1_and2, for_option_flag));
}

CExpression* CDifficultyTrigger::CreateForLoad(CBitStream&) { return new CDifficultyTrigger(); }

void CDifficultyTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(value_ != 0);
  } else if (pass == 5) {
    value_ = stream.ReadBool() ? 1 : 0;
  }
}
