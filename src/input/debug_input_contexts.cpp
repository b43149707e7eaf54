/*
 * Adds and removes debug contexts on the main input stack and counts them in g_debug_contexts,
 * which decides when ReactivateTop runs: after the push that raises it from 0 and the removal that
 * returns it to 0.
 */
#include "input/debug_input_contexts.h"

#include "input/controller_input.h"
#include "input/input_context.h"

namespace {
uint32_t g_debug_contexts = 0;
}  // namespace

void PushDebugInputContext(CInputContext* context) {
  if (context == nullptr || context->IsOnStack()) return;
  CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  stack.Push(context);
  if (g_debug_contexts++ == 0) stack.ReactivateTop();
}

void RemoveDebugInputContext(CInputContext* context) {
  if (context == nullptr) return;
  CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  // A level change may have emptied the stack already; the count still
  // goes down.
  if (context->IsOnStack()) stack.Remove(context);
  // The test for 0 keeps an extra removal from wrapping the unsigned count.
  if (g_debug_contexts > 0 && --g_debug_contexts == 0) stack.ReactivateTop();
}

uint32_t DebugInputContextCount() { return g_debug_contexts; }
