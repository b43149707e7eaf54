#pragma once
// A stack of input contexts: the context on top is the one receiver of
// controller input. Every change of top deactivates the old top first and
// activates the new one last.
#include <cstdint>

#include "input/input_context.h"

class CInputContextStack {
 public:
  CInputContextStack() = default;
  // Contexts still on the stack are unlinked (without activation changes).
  ~CInputContextStack();
  CInputContextStack(const CInputContextStack&) = delete;
  CInputContextStack& operator=(const CInputContextStack&) = delete;

  // Makes `context` the top, taking it from wherever it is linked (lower on
  // this stack too). False for null or when it already is the top.
  bool Push(CInputContext* context);
  // Deactivates and unlinks `context`; when it was the top, the new top is
  // activated. Returns whether it was the top; false for null.
  bool Remove(CInputContext* context);
  // Deactivates the top, then activates it again (clearing its input state
  // unless it has an activation callback).
  void ReactivateTop();
  // Removes the top until the stack is empty.
  void RemoveAll();
  // ProcessInputContext for the top, when there is one.
  void ProcessTop(CInputSystem* input, uint32_t argument);

  CInputContext* Top() const { return sentinel_.next->owner; }
  bool IsEmpty() const { return !sentinel_.IsLinked(); }
  bool Contains(const CInputContext* context) const;
  // Calls visit(context) from the top down until it answers false.
  template <class Visit>
  void ForEachFromTop(Visit visit) {
    for (InputContextLink* node = sentinel_.next; node != &sentinel_ && node->owner != nullptr; node = node->next)
      if (!visit(node->owner)) return;
  }

 private:
  InputContextLink sentinel_;
};

// The two stacks of the controller input object: the main stack (front end
// and game) and the overlay stack (debug views above everything), with the
// count of reasons why the main stack is suspended.
struct InputContextStacks {
  CInputContextStack main;
  CInputContextStack overlay;
  uint8_t suspend_count = 0;
  bool polling = true;
  CInputSystem* system = nullptr;  // passed through to the input steps

  // Adds a reason to suspend the main stack; the first one reactivates the
  // main top (clearing its input state).
  void SuspendMain();
  // Takes a reason away; when none remain the main top is reactivated. An
  // unmatched call is ignored.
  void ResumeMain();
  bool IsMainSuspended() const { return suspend_count != 0; }
  // One frame: the overlay top, then the main top unless suspended.
  void ProcessFrame(uint32_t argument);
  // Empties the main stack, then the overlay stack.
  void RemoveAllContexts();
};
