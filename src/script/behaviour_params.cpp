/*
 * Turns the text of script parameters into typed fields and keeps a script's held trigger and its
 * pending callbacks on the same expression. The two trigger functions work in opposite directions:
 * ReplaceHeldTrigger moves waiting callbacks over to a new expression, while AdoptPendingTrigger
 * takes the expression from a callback that already waits.
 */
#include "script/behaviour_params.h"

#include <algorithm>

#include "script/logical_expressions.h"
#include "script/script_manager.h"

void ReplaceHeldTrigger(CTrigger& held, const CTrigger& fresh) {
  // Must run before the assignment, while held still names the old expression. If either trigger
  // is empty no callback is moved and only held changes.
  if (!held.IsEmpty() && !fresh.IsEmpty()) CScriptManager::Get().ReplaceCallbackExpression(held.Get(), fresh.Get());
  held = fresh;
}

bool AdoptPendingTrigger(const CScript& script, uint32_t callback_hash, CTrigger& held, bool negated) {
  CScriptManager& manager = CScriptManager::Get();
  const CPendingCallback* record =
      manager.FindPendingCallback(&script, CScriptManager::FindCallback(callback_hash), false);
  CExpression* condition = record != nullptr ? record->trigger : nullptr;
  // A condition that is not a NOT, or a missing record, ends as null here and so takes the false
  // return below with held untouched.
  if (negated) {
    const auto* negation = dynamic_cast<const CExpNot*>(condition);
    condition = negation != nullptr ? negation->Operand() : nullptr;
  }
  if (condition == nullptr) return false;
  held = CTrigger(condition);
  return true;
}

// The kind alone decides how the untyped field is cast, so it must match the field's real type: a
// flag writes one byte, an integer four.
void ReadParamValue(ParamKind kind, void* field, size_t capacity, const char* value) {
  if (field == nullptr || value == nullptr || kind == ParamKind::kAccepted) return;
  // The tokenizer writes into its line: a copy of the value.
  std::vector<char> line(value, value + std::strlen(value) + 1);
  char* cursor = line.data();
  switch (kind) {
    case ParamKind::kFlagOne:
      *static_cast<uint8_t*>(field) = ScriptReadIntToken(cursor) == 1 ? 1 : 0;
      break;
    case ParamKind::kFlagNonZero:
      *static_cast<uint8_t*>(field) = ScriptReadIntToken(cursor) != 0 ? 1 : 0;
      break;
    case ParamKind::kFlagPositive:
      *static_cast<uint8_t*>(field) = ScriptReadIntToken(cursor) > 0 ? 1 : 0;
      break;
    case ParamKind::kInt:
      *static_cast<int32_t*>(field) = ScriptReadIntToken(cursor);
      break;
    case ParamKind::kFloat:
      *static_cast<float*>(field) = ScriptReadFloatToken(cursor);
      break;
    case ParamKind::kHash:
      *static_cast<uint32_t*>(field) = ScriptReadHashToken(cursor);
      break;
    case ParamKind::kHashList:
      ScriptReadHashListEntry(cursor, *static_cast<CList<uint32_t>*>(field));
      break;
    case ParamKind::kTriggerEntry: {
      auto* list = static_cast<BehaviourTriggerList*>(field);
      ScriptReadTriggerListEntry(cursor, list->names, list->flags);
      break;
    }
    case ParamKind::kText: {
      // Without room for even the terminator nothing is written; capacity - 1 would also wrap
      // round at 0.
      if (capacity == 0) break;
      const char* token = ScriptNextToken(cursor);
      // With a capacity of 8, a token of 10 characters is cut to 7 and the terminator goes into
      // text[7].
      const size_t length = std::min(std::strlen(token), capacity - 1);
      auto* text = static_cast<char*>(field);
      std::memcpy(text, token, length);
      text[length] = '\0';
      break;
    }
    case ParamKind::kAccepted:
      break;
  }
}
