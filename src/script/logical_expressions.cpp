/*
 * Combines script expressions with And, Or and Not into trees, and builds such trees from postfix
 * token lists. A node holds one reference to each operand it has, and passes watchers and
 * activation down to it. Truth is pulled from the top: IsTrue asks the operands and stores the
 * answer in the node. The trees must stay free of loops, because the calls recurse through the
 * operands without a depth check, so loading and replacing both test Contains before they link a
 * node. Saved nodes get their operands back in serialization pass 3.
 */
#include "script/logical_expressions.h"

#include <algorithm>
#include <vector>

#include "core/serial/object_ref.h"
#include "script/difficulty_trigger.h"
#include "script/manual_trigger.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_registries.h"

namespace {

// A missing operand counts as false. So And with a gap is never made true by its operands, Or
// depends on the operand it has, and Not of nothing is true.
bool OperandTrue(CExpression* operand) { return operand != nullptr && operand->IsTrue(); }

// Reads an operand reference of pass 3 into `slot` of `owner`: the one read
// takes a reference, the one held before lets go. A reference that would
// make the owner its own operand (a damaged stream) reads as none.
void ReadOperand(CBitStream& stream, CExpression*& slot, const CExpression* owner) {
  // The loop test sees only links already read. If A and B name each other and A is read first, A
  // takes B because B's slot is still empty; when B then reads A, A already contains B, so B's
  // slot stays null.
  CExpression* read = ReadObjectRefAs<CExpression>(stream);
  if (read != nullptr && read->Contains(owner)) read = nullptr;
  // Taken before the held reference goes: if both are the same object and the slot had its last
  // reference, releasing first would destroy what the slot is about to hold.
  if (read != nullptr) read->AddRef();
  CExpression* held = slot;
  slot = read;
  if (held != nullptr) held->Release();
}

// The slot is cleared before the release, so nothing that runs during the release can reach the
// operand through it.
void ReleaseOperand(CExpression*& slot) {
  CExpression* held = slot;
  slot = nullptr;
  if (held != nullptr) held->Release();
}

// Replaces `old_expression` in one operand slot of `owner`, moving the
// watchers that the owner passed down to it (its own watcher count). A
// replacement that holds the owner would close a loop and is not taken.
void ReplaceOperand(CExpression*& slot, CExpression* old_expression, CExpression* replacement,
                    const CExpression* owner, int watchers) {
  // The call goes down into the operand first, so matches deeper in the tree are replaced even
  // when this slot holds something else. The replacement must not be null once a slot matches.
  if (slot == nullptr) return;
  slot->Replace(old_expression, replacement);
  if (slot != old_expression || replacement->Contains(owner)) return;
  // An owner with 2 watchers has passed 2 down, so 2 come off the old operand and 2 go onto the
  // new one. The old reference is dropped last, since a watcher call on a destroyed operand would
  // be invalid.
  for (int i = 0; i < watchers; ++i) old_expression->RemoveWatcher();
  replacement->AddRef();
  for (int i = 0; i < watchers; ++i) replacement->AddWatcher();
  slot = replacement;
  old_expression->Release();
}

int32_t HandleOf(const CExpression* operand) { return operand != nullptr ? operand->GetHandle() : -1; }

}  // namespace

REGISTER_EXPRESSION_FACTORY(CExpAnd)
REGISTER_EXPRESSION_FACTORY(CExpOr)
REGISTER_EXPRESSION_FACTORY(CExpNot)

// --- CExpAnd, CExpOr -----------------------------------------------------------

CExpBinary::CExpBinary(CExpression* first, CExpression* second, bool conjunction)
    : CExpression(false), first_(first), second_(second), conjunction_(conjunction) {
  if (first_ != nullptr) first_->AddRef();
  if (second_ != nullptr) second_->AddRef();
}

CExpBinary::~CExpBinary() {
  ReleaseOperand(first_);
  ReleaseOperand(second_);
}

// Pass 2 writes and pass 3 reads the operands in the same order, first then second; changing one
// side alone would swap them or misread the stream. Other passes carry only the base state.
void CExpBinary::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, first_);
    WriteObjectRef(stream, second_);
  } else if (pass == 3) {
    ReadOperand(stream, first_, this);
    ReadOperand(stream, second_, this);
  }
}

// The smallest count among the node and its operands. A missing operand stands in with the node's
// own count, so it can't lower the result: own 3, first 1, second missing gives min(3, 1, 3) = 1.
int CExpBinary::GetWatcherCount() const {
  const int own = WatcherCount();
  const int first = first_ != nullptr ? first_->GetWatcherCount() : own;
  const int second = second_ != nullptr ? second_->GetWatcherCount() : own;
  return std::min({own, first, second});
}

int CExpBinary::GetWatcherCountForRelease() const {
  const int own = WatcherCount();
  const int first = first_ != nullptr ? first_->GetWatcherCountForRelease() : own;
  const int second = second_ != nullptr ? second_->GetWatcherCountForRelease() : own;
  return std::min({own, first, second});
}

// The own count also records how many watchers were passed down, and Replace relies on that
// number, so every AddWatcher needs its matching RemoveWatcher.
void CExpBinary::AddWatcher() {
  ChangeWatchers(1);
  if (first_ != nullptr) first_->AddWatcher();
  if (second_ != nullptr) second_->AddWatcher();
}

void CExpBinary::RemoveWatcher() {
  if (first_ != nullptr) first_->RemoveWatcher();
  if (second_ != nullptr) second_->RemoveWatcher();
  ChangeWatchers(-1);
}

void CExpBinary::Replace(CExpression* old_expression, CExpression* replacement) {
  const int watchers = WatcherCount();
  ReplaceOperand(first_, old_expression, replacement, this, watchers);
  ReplaceOperand(second_, old_expression, replacement, this, watchers);
}

// A node contains itself, so the loop guards also refuse linking an owner directly to itself.
bool CExpBinary::Contains(const CExpression* expression) const {
  return expression == this || (first_ != nullptr && first_->Contains(expression)) ||
         (second_ != nullptr && second_->Contains(expression));
}

void CExpBinary::SetActive(bool active) {
  if (first_ != nullptr) first_->SetActive(active);
  if (second_ != nullptr) second_->SetActive(active);
}

// The first operand's handle wins if it is valid, otherwise the second's is returned, which is -1
// when that operand is missing.
int32_t CExpBinary::GetHandle() const {
  const int32_t first = HandleOf(first_);
  return ScriptIdIsValid(first) ? first : HandleOf(second_);
}

// XOR makes the result independent of operand order, and a missing operand adds nothing. Two
// operands with equal checksums cancel to 0, and And and Or over the same pair give the same
// value.
uint32_t CExpBinary::GetChecksum() const {
  return (first_ != nullptr ? first_->GetChecksum() : 0u) ^
         (second_ != nullptr ? second_->GetChecksum() : 0u);
}

void CExpBinary::Reset() {
  first_ = nullptr;
  second_ = nullptr;
  SetBit(kActiveBit, true);
}

// The bit test returns before any operand is asked. After that the second operand is asked only if
// the first hasn't settled the result: a false first ends And, a true first ends Or, and the
// second's IsTrue is then not called.
bool CExpBinary::IsTrue() {
  if (HasBits(kLatchedBit | kValueBit)) return true;
  const bool first = OperandTrue(first_);
  const bool value = conjunction_ ? first && OperandTrue(second_) : first || OperandTrue(second_);
  SetValue(value);
  return value;
}

// Follows the node's logic: And needs both operands active, Or needs one. A missing operand counts
// as inactive.
bool CExpBinary::AreOperandsActive() const {
  const bool first = first_ != nullptr && first_->IsActive();
  const bool second = second_ != nullptr && second_->IsActive();
  return conjunction_ ? first && second : first || second;
}

// --- CExpNot --------------------------------------------------------------------

CExpNot::CExpNot(CExpression* operand) : CExpression(false), operand_(operand) {
  if (operand_ != nullptr) operand_->AddRef();
}

CExpNot::~CExpNot() { ReleaseOperand(operand_); }

void CExpNot::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, operand_);
  } else if (pass == 3) {
    ReadOperand(stream, operand_, this);
  }
}

bool CExpNot::IsTrue() {
  if (HasBits(kLatchedBit | kValueBit)) return true;
  const bool value = !OperandTrue(operand_);
  SetValue(value);
  return value;
}

int CExpNot::GetWatcherCount() const {
  const int own = WatcherCount();
  return operand_ != nullptr ? std::min(own, operand_->GetWatcherCount()) : own;
}

int CExpNot::GetWatcherCountForRelease() const {
  const int own = WatcherCount();
  return operand_ != nullptr ? std::min(own, operand_->GetWatcherCountForRelease()) : own;
}

void CExpNot::AddWatcher() {
  ChangeWatchers(1);
  if (operand_ != nullptr) operand_->AddWatcher();
}

void CExpNot::RemoveWatcher() {
  if (operand_ != nullptr) operand_->RemoveWatcher();
  ChangeWatchers(-1);
}

void CExpNot::Replace(CExpression* old_expression, CExpression* replacement) {
  ReplaceOperand(operand_, old_expression, replacement, this, WatcherCount());
}

bool CExpNot::Contains(const CExpression* expression) const {
  return expression == this || (operand_ != nullptr && operand_->Contains(expression));
}

void CExpNot::SetActive(bool active) {
  if (operand_ != nullptr) operand_->SetActive(active);
}

int32_t CExpNot::GetHandle() const { return HandleOf(operand_); }

uint32_t CExpNot::GetChecksum() const { return operand_ != nullptr ? operand_->GetChecksum() : 0u; }

void CExpNot::Reset() {
  operand_ = nullptr;
  SetBit(kActiveBit, true);
}

bool CExpNot::AreOperandsActive() const { return operand_ != nullptr && operand_->IsActive(); }

// Starts without an operand; pass 3 of Serialize fills it in.
CExpression* CExpNot::CreateForLoad(CBitStream&) { return new CExpNot(nullptr); }

// --- builders -------------------------------------------------------------------

namespace {

CExpressionRef Adopt(CExpression* node) {
  CExpressionRef result(node);  // the result's reference; the creation one stays the manager's
  return result;
}

}  // namespace

// The builders accept empty operands and pass them on as null, so Not of an empty trigger is true.
// The node takes its own references, so the caller's may end afterwards.
CExpressionRef MakeNotExpression(const CTrigger& operand) { return Adopt(new CExpNot(operand.Get())); }
CExpressionRef MakeNotExpressionRef(const CExpressionRef& operand) {
  return Adopt(new CExpNot(operand.Get()));
}
CExpressionRef MakeAndExpression(const CTrigger& first, const CTrigger& second) {
  return Adopt(new CExpAnd(first.Get(), second.Get()));
}
CExpressionRef MakeAndExpressionTriggerRef(const CTrigger& first, const CExpressionRef& second) {
  return Adopt(new CExpAnd(first.Get(), second.Get()));
}
CExpressionRef MakeAndExpressionRef(const CExpressionRef& first, const CTrigger& second) {
  return Adopt(new CExpAnd(first.Get(), second.Get()));
}
CExpressionRef MakeAndExpressionRefs(const CExpressionRef& first, const CExpressionRef& second) {
  return Adopt(new CExpAnd(first.Get(), second.Get()));
}
CExpressionRef MakeOrExpression(const CTrigger& first, const CTrigger& second) {
  return Adopt(new CExpOr(first.Get(), second.Get()));
}
CExpressionRef MakeOrExpressionTriggerRef(const CTrigger& first, const CExpressionRef& second) {
  return Adopt(new CExpOr(first.Get(), second.Get()));
}
CExpressionRef MakeOrExpressionRefTrigger(const CExpressionRef& first, const CTrigger& second) {
  return Adopt(new CExpOr(first.Get(), second.Get()));
}
CExpressionRef MakeOrExpressionRef(const CExpressionRef& first, const CExpressionRef& second) {
  return Adopt(new CExpOr(first.Get(), second.Get()));
}

// Runs the list on a stack: A, B, And, Not, 0 goes from [A] to [A, B] to [And(B, A)] to
// [Not(And(B, A))]. An empty trigger comes back for a null list, no 0 within max_tokens, an
// operator short of operands, a name without an expression, too deep a stack, or anything but one
// entry left at the end.
CTrigger BuildTriggerFromPostfix(const uint32_t* tokens, size_t max_tokens, bool latch, bool for_level0,
                                 bool for_levels1_and2, bool for_option_flag) {
  std::vector<CExpressionRef> stack;
  stack.reserve(kPostfixStackDepth);
  bool ended = false;
  for (size_t i = 0; tokens != nullptr && i < max_tokens; ++i) {
    const uint32_t token = tokens[i];
    if (token == 0) {
      ended = true;
      break;
    }
    if (token == kPostfixAnd || token == kPostfixOr) {
      if (stack.size() < 2) return CTrigger();
      // The popped references keep both operands alive until the new node has taken its own. The
      // top becomes the first operand, so for A, B, And it is B that IsTrue asks first.
      CExpressionRef top = std::move(stack.back());
      stack.pop_back();
      CExpressionRef below = std::move(stack.back());
      stack.pop_back();
      CExpression* node = token == kPostfixAnd
                              ? static_cast<CExpression*>(new CExpAnd(top.Get(), below.Get()))
                              : static_cast<CExpression*>(new CExpOr(top.Get(), below.Get()));
      stack.emplace_back(node);
    } else if (token == kPostfixNot) {
      if (stack.empty()) return CTrigger();
      CExpressionRef top = std::move(stack.back());
      stack.pop_back();
      stack.emplace_back(new CExpNot(top.Get()));
    } else {
      // Only names need the depth check: And and Or shrink the stack by one and Not leaves its
      // size alone.
      if (stack.size() >= static_cast<size_t>(kPostfixStackDepth)) return CTrigger();
      const CTrigger named = CScriptManager::Get().GetTrigger(token);
      CExpression* expression = named.Get();
      if (expression == nullptr) return CTrigger();
      const uint32_t type = expression->GetType();
      // A leaf not yet evaluated gets its first value here, with a time step of 0. Logical nodes
      // are left out because they work out their value from their operands in IsTrue, and manual
      // triggers keep the value they have.
      if (type != CExpAnd::kTypeHash && type != CExpOr::kTypeHash && type != CExpNot::kTypeHash &&
          type != CManualTrigger::kTypeHash && !expression->IsEvaluated())
        expression->SetValue(expression->Evaluate(0.0f));
      stack.emplace_back(expression);
    }
  }
  if (!ended || stack.size() != 1) return CTrigger();
  CExpressionRef result = std::move(stack.back());
  stack.clear();
  // Only flags that differ add a difficulty condition. True, false, false wraps the result in
  // And(difficulty, result); all true or all false adds nothing.
  if (for_level0 != for_levels1_and2 || for_level0 != for_option_flag) {
    const CTrigger difficulty = CDifficultyTrigger::Create(for_level0, for_levels1_and2, for_option_flag);
    result = CExpressionRef(new CExpAnd(difficulty.Get(), result.Get()));
  }
  // Set after the difficulty node is added, so the latch sits on the outermost node and covers the
  // condition as a whole.
  result.Get()->SetLatched(latch);
  return CTrigger(result.Get());
}
