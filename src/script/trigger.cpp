/*
 * Keeps the reference counts of expressions right while their holders are copied, moved, loaded
 * and destroyed. A holder with a non-null pointer owns one reference, and where old and new may be
 * the same expression the new reference is taken before the old one goes. Triggers add two things
 * to this: assignment redirects callbacks through the script manager, and IsTrue evaluates on
 * demand unless a watch record or other watcher is present.
 */
#include "script/trigger.h"

#include "core/serial/object_ref.h"
#include "script/expression.h"
#include "script/script_manager.h"

CExpressionRef::CExpressionRef(CExpression* expression) : expression_(expression) {
  if (expression_ != nullptr) expression_->AddRef();
}

CExpressionRef::CExpressionRef(const CExpressionRef& other) : CExpressionRef(other.expression_) {}

CExpressionRef& CExpressionRef::operator=(const CExpressionRef& other) {
  CExpression* held = expression_;
  expression_ = other.expression_;
  if (expression_ != nullptr) expression_->AddRef();
  if (held != nullptr) held->Release();
  return *this;
}

CExpressionRef& CExpressionRef::operator=(CExpressionRef&& other) noexcept {
  // Without this check a self-move would clear the pointer it is about to take.
  if (this != &other) {
    Clear();
    expression_ = other.expression_;
    other.expression_ = nullptr;
  }
  return *this;
}

CExpressionRef::~CExpressionRef() { Clear(); }

void CExpressionRef::Clear() {
  CExpression* held = expression_;
  expression_ = nullptr;
  if (held != nullptr) held->Release();
}

CTrigger::CTrigger(CExpression* expression) : expression_(expression) {
  if (expression_ != nullptr) expression_->AddRef();
}

CTrigger::CTrigger(const CTrigger& other) : CTrigger(other.expression_) {}

CTrigger& CTrigger::operator=(const CTrigger& other) {
  CExpression* held = expression_;
  CExpression* taken = other.expression_;
  // The new one is taken first, so that assigning a trigger to itself never
  // lets the expression go.
  if (taken != nullptr) taken->AddRef();
  // Both expressions are still referenced here, so both pointers stay valid during the call.
  if (held != nullptr && taken != nullptr && held != taken)
    CScriptManager::Get().ReplaceCallbackExpression(held, taken);
  expression_ = taken;
  if (held != nullptr) held->Release();
  return *this;
}

CTrigger::~CTrigger() {
  if (expression_ != nullptr) expression_->Release();
}

bool CTrigger::IsTrue() const {
  if (expression_ == nullptr) return false;
  // Evaluate can change the world (CDetectedTrigger clears its unit's flag), so asking an
  // unwatched trigger twice may differ from asking once.
  if (expression_->GetWatcherCount() <= 0) expression_->StoreEvaluated(expression_->Evaluate(0.0f));
  return expression_->IsTrue();
}

void CTrigger::Serialize(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, expression_);
  } else if (pass == 3) {
    CExpression* read = ReadObjectRefAs<CExpression>(stream);
    // Taken before the release below, in case the stream names the expression already held.
    if (read != nullptr) read->AddRef();
    CExpression* held = expression_;
    expression_ = read;
    if (held != nullptr) held->Release();
  }
}

CTriggerWatchRecord::CTriggerWatchRecord(CExpression* watched) : expression(watched) {
  if (expression != nullptr) {
    expression->AddRef();
    expression->AddWatcher();
  }
}

CTriggerWatchRecord::~CTriggerWatchRecord() { ReleaseTriggerWatch(*this); }

void ReleaseTriggerWatch(CTriggerWatchRecord& record) {
  CExpression* expression = record.expression;
  record.expression = nullptr;
  if (expression == nullptr) return;
  // The watcher goes first: the release may be the one that destroys it.
  expression->RemoveWatcher();
  expression->Release();
}
