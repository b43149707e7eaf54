#pragma once
// The navigation graph of the whole interface: one state machine whose
// state belongs to the screen made current together with it. Each state
// lists the results that lead somewhere; a step either makes another screen
// current and moves to another state, or leaves a sub-flow through the
// return stack (continue or back) or the saved stack (overlays).
//
// The graph is kept as text, one line a state, in the notation the screen
// designers use ("26 (at 19): 4: 42/28; 5: push continue 19/26 and back
// 19/26, then 20/96"); it is parsed once on first use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a transition does.
enum class FlowStep : uint8_t {
  kGo,               // make the target screen current and move to its state
  kPushThenGo,       // store the continue and back pairs, then go
  kReturnContinue,   // pop the return stack to its continue pair
  kReturnBack,       // pop the return stack to its back pair
  kReturnSaved,      // pop the saved stack
  kDropSavedThenGo,  // forget the newest saved entry, then go
};

struct FlowPair {
  uint32_t screen = 0;
  uint32_t state = 0;
};

struct FlowTransition {
  static constexpr int32_t kAnyResult = -1;
  int32_t result = 0;  // kAnyResult: whatever the result ("always")
  FlowStep step = FlowStep::kGo;
  FlowPair target;
  uint32_t timeout_ms = 0;
  FlowPair push_continue;
  FlowPair push_back;
};

struct FlowState {
  uint32_t state = 0;
  // The screens current in this state; empty for the overlay state, which
  // keeps whatever screen was current when the overlay was asked for.
  std::vector<uint32_t> screens;
  bool at_any_screen = false;
  // The state sets the result to 4 and moves whatever it was.
  bool always = false;
  // Every step in this state empties the return stack first.
  bool clears_return_stack = false;
  std::vector<FlowTransition> transitions;

  // The transition for a result, or null when the result leads nowhere.
  const FlowTransition* Find(int32_t result) const;
};

inline constexpr uint32_t kFlowStateLimit = 588;
// The overlay state, and the states the host-lost branch enters.
inline constexpr uint32_t kFlowOverlayState = 551;
inline constexpr uint32_t kFlowHostLostLanState = 580;
inline constexpr uint32_t kFlowHostLostOnlineState = 582;
inline constexpr uint32_t kFlowNetworkEndState = 584;

// The state's record, or null when the graph has no such state.
const FlowState* FindFlowState(uint32_t state);
// Every state of the graph, in the order of its text.
const std::vector<FlowState>& FlowStates();
// The graph's text, one line a state.
const std::vector<const char*>& FlowGraphLines();
// Parses one line of the notation; false with a message naming the fault.
bool ParseFlowStateLine(const char* line, FlowState* out, std::string* error);
