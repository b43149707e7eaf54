#pragma once
// The input contexts of the debug controls (the replay camera's fly
// control): each goes on top of the main input stack, and a count of those
// pushed is kept, so that the stack's top is made active afresh when the
// first goes on and when the last comes off.
#include <cstdint>

class CInputContext;

// Pushes `context` onto the main input stack; nothing for null or a context
// already on it.
void PushDebugInputContext(CInputContext* context);
// Takes a context pushed by PushDebugInputContext off the main input stack
// (if still on it) and counts it off; nothing for null.
void RemoveDebugInputContext(CInputContext* context);
// The debug contexts on the stack now.
uint32_t DebugInputContextCount();
