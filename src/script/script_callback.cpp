/*
 * Ties registered methods to scripts by id and keeps the calls scheduled from such bindings. The
 * id is looked up among the live scripts at each use, so a destroyed script makes the call answer
 * false instead of leaving a dangling pointer. A pending call holds one reference and one watcher
 * on its trigger, taken and given back as a pair.
 */
#include "script/script_callback.h"

#include <bit>

#include "script/expression.h"
#include "script/script.h"

CBoundScriptCallback::CBoundScriptCallback(const CScriptCallback* callback, const CScript* script)
    : callback_(callback), script_id_(script != nullptr ? script->ScriptId() : -1) {}

bool CBoundScriptCallback::Invoke() const {
  CScript* script = GetObject();
  if (script == nullptr || callback_ == nullptr || callback_->function == nullptr) return false;
  return callback_->function(script);
}

bool CBoundScriptCallback::IsSame(const CScript* script, const CScriptCallback* callback) const {
  // Compares the functions, not the records, so one function registered under two names counts as
  // the same.
  return IsBoundTo(script) && callback != nullptr && callback_ != nullptr &&
         callback->function == callback_->function;
}

bool CBoundScriptCallback::IsBoundTo(const CScript* script) const {
  // Without the sign test, two scripts that have no id (-1) would match.
  return script != nullptr && script_id_ >= 0 && script->ScriptId() == script_id_;
}

CScript* CBoundScriptCallback::GetObject() const { return script_ids::LiveScript(script_id_); }

uint32_t CBoundScriptCallback::GetObjectId() const {
  const CScript* script = GetObject();
  return script != nullptr ? CSerializable::GetId(script) : 0;
}

uint32_t CBoundScriptCallback::GetHash() const { return callback_ != nullptr ? callback_->name_hash : 0; }

CPendingCallback::CPendingCallback(const CBoundScriptCallback& bound_callback, CExpression* watched,
                                   float delay_seconds)
    : delay(delay_seconds), trigger(watched), bound(bound_callback) {
  if (trigger != nullptr) {
    trigger->AddRef();
    trigger->AddWatcher();
  }
}

CPendingCallback::~CPendingCallback() { ReleaseTrigger(); }

void CPendingCallback::ReleaseTrigger() {
  CExpression* held = trigger;
  // Cleared first, so the destructor's call after Cancel finds null and releases nothing twice.
  trigger = nullptr;
  if (held != nullptr) {
    held->RemoveWatcher();
    held->Release();
  }
}

void CPendingCallback::Cancel() {
  cancelled = 1;
  ReleaseTrigger();
}

void CPendingCallback::ReplaceExpression(CExpression* old_expression, CExpression* replacement) {
  if (trigger == nullptr) return;
  trigger->Replace(old_expression, replacement);
  if (trigger != old_expression) return;
  old_expression->RemoveWatcher();
  // Taken before the old trigger is released, since that one may be all that keeps the replacement
  // alive.
  replacement->AddRef();
  replacement->AddWatcher();
  trigger = replacement;
  old_expression->Release();
}

uint32_t CPendingCallback::Checksum() const {
  // The times enter as raw bits: a delay of 1.0 adds 0x3F800000.
  uint32_t sum = (is_new != 0 ? 1u : 0u) ^ (cancelled != 0 ? 1u : 0u) ^ std::bit_cast<uint32_t>(delay) ^
                 std::bit_cast<uint32_t>(elapsed);
  if (trigger != nullptr) sum ^= trigger->GetChecksum();
  return sum ^ bound.GetHash();
}
