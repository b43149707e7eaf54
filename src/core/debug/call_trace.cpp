/*
 * Keeps one process-wide list of call names, which grows only while recording is on; switching
 * recording off keeps the names already stored.
 */
#include "core/debug/call_trace.h"

namespace {
struct TraceState {
  bool enabled = false;
  std::vector<std::string> calls;
};
// Built on first use, so a caller running during static initialisation still finds it constructed.
TraceState& State() {
  static TraceState state;
  return state;
}
}  // namespace

void TraceCall(const char* name) {
  TraceState& state = State();
  if (state.enabled) state.calls.emplace_back(name);
}

void SetCallTraceEnabled(bool enabled) { State().enabled = enabled; }
bool CallTraceEnabled() { return State().enabled; }
const std::vector<std::string>& CallTrace() { return State().calls; }
void ClearCallTrace() { State().calls.clear(); }
