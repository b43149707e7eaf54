#include "core/debug/console_input.h"

namespace {
// The list head; its links close the circle.
CInputHandler& ListHead() {
  static CInputHandler head;
  return head;
}
}  // namespace

void CInputHandler::Register(CInputHandler& handler) {
  CInputHandler& head = ListHead();
  if (&handler == &head) return;
  handler.Unlink();
  handler.prev_ = head.prev_;
  handler.next_ = &head;
  head.prev_->next_ = &handler;
  head.prev_ = &handler;
}

void CInputHandler::Unlink() {
  prev_->next_ = next_;
  next_->prev_ = prev_;
  prev_ = this;
  next_ = this;
}

bool CInputHandler::Dispatch(const InputEvent& event) {
  CInputHandler& head = ListHead();
  for (CInputHandler* h = head.prev_; h != &head;) {
    CInputHandler* older = h->prev_;  // the callback may unlink its own record
    if (h->callback_ && h->callback_(h->owner_, event)) return true;
    h = older;
  }
  return false;
}
