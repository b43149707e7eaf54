/*
 * Keeps contexts in a ring around an ownerless sentinel whose next link is the top, so an empty
 * stack gives a null top without a special case. Push and Remove deactivate before they relink and
 * activate after it. Each frame the overlay's top is processed first, then the main one unless it
 * is suspended.
 */
#include "input/input_context_stack.h"

#include "core/debug/log.h"

CInputContextStack::~CInputContextStack() {
  while (!IsEmpty()) sentinel_.next->Unlink();
}

bool CInputContextStack::Push(CInputContext* context) {
  if (context == nullptr || Top() == context) return false;
  CInputContext* top = Top();
  if (top != nullptr && top->IsActive()) top->SetActive(false);
  // A context may still be linked lower down or on another stack; its old neighbours must be
  // joined before its links are overwritten.
  context->link_.Unlink();
  context->link_.InsertAfter(&sentinel_);
  context->SetActive(true);
  return true;
}

bool CInputContextStack::Remove(CInputContext* context) {
  if (context == nullptr) return false;
  const bool was_top = Top() == context;
  if (context->IsActive()) context->SetActive(false);
  context->link_.Unlink();
  if (was_top && !IsEmpty()) Top()->SetActive(true);
  return was_top;
}

void CInputContextStack::ReactivateTop() {
  CInputContext* top = Top();
  if (top == nullptr) return;
  if (top->IsActive()) top->SetActive(false);
  top->SetActive(true);
}

void CInputContextStack::RemoveAll() {
  while (!IsEmpty()) Remove(Top());
}

void CInputContextStack::ProcessTop(CInputSystem* input, uint32_t argument) {
  CInputContext* top = Top();
  if (top != nullptr) ProcessInputContext(top, input, argument);
}

bool CInputContextStack::Contains(const CInputContext* context) const {
  for (const InputContextLink* link = sentinel_.next; link != &sentinel_; link = link->next) {
    if (link->owner == context) return true;
  }
  return false;
}

void InputContextStacks::SuspendMain() {
  // The count has 8 bits: one more at 255 would wrap to 0 and let the main stack run.
  if (suspend_count == 0xFF) {
    LOG_ERROR(logcat::kCore, "input: main stack suspended too many times");
    return;
  }
  if (++suspend_count == 1) main.ReactivateTop();
}

void InputContextStacks::ResumeMain() {
  if (suspend_count == 0) {
    LOG_WARN(logcat::kCore, "input: main stack resumed without a suspend");
    return;
  }
  if (--suspend_count == 0) main.ReactivateTop();
}

void InputContextStacks::ProcessFrame(uint32_t argument) {
  overlay.ProcessTop(system, argument);
  // Read after the overlay ran, so a suspension made by an overlay handler holds the main stack
  // back in this same frame.
  if (suspend_count == 0) main.ProcessTop(system, argument);
}

void InputContextStacks::RemoveAllContexts() {
  main.RemoveAll();
  overlay.RemoveAll();
}
