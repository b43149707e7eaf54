// The screen flow: one step of the state machine that reads (state, result)
// and makes the next screen current.
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "ui/console_ui_manager.h"
#include "ui/screen_flow_graph.h"

// Moves to a screen and a state together. The log line has to come first, since it reports
// current_screen before SetScreen is called. The result is not cleared here.
void CConsoleUIManager::Go(uint32_t screen, uint32_t state, uint32_t timeout_ms) {
  const char* page = ScreenPageName(screen);
  // The result that moved the flow, as the screen left it.
  LOG_INFO(logcat::kUI, "screen %u %s, state %u (result %d of screen %u)", screen, page != nullptr ? page : "(no page)",
           state, result, current_screen);
  flow_state = state;
  SetScreen(screen, timeout_ms);
}

// Drops every pending return and overlay entry. Used when a lost host abandons the flow, so that a
// later return step cannot lead back into it.
void CConsoleUIManager::EmptyStacks() {
  for (ReturnEntry& entry : return_stack_) entry = ReturnEntry();
  for (SavedEntry& entry : saved_stack_) entry = SavedEntry();
  return_depth = 0;
  saved_depth = 0;
}

// Takes the top return entry, which sits at return_depth - 1. On failure the depth and *entry stay
// as they were, and the caller must not use the entry. The upper bound keeps the index inside the
// array.
bool CConsoleUIManager::PopReturn(ReturnEntry* entry) {
  if (return_depth == 0 || return_depth > kReturnEntries) {
    LOG_ERROR(logcat::kUI, "screen flow: return from state %u with an empty return stack", flow_state);
    return false;
  }
  --return_depth;
  *entry = return_stack_[return_depth];
  return_stack_[return_depth] = ReturnEntry();
  return true;
}

// Works as PopReturn does, on the stack of places left for an overlay.
bool CConsoleUIManager::PopSaved(SavedEntry* entry) {
  if (saved_depth == 0 || saved_depth > kSavedEntries) {
    LOG_ERROR(logcat::kUI, "screen flow: return from state %u with an empty saved stack", flow_state);
    return false;
  }
  --saved_depth;
  *entry = saved_stack_[saved_depth];
  saved_stack_[saved_depth] = SavedEntry();
  return true;
}

// Takes at most one table transition per call; `value` is read only with `push`. Steps 1 and 2 may
// first change the state that step 3 then looks up.
void CConsoleUIManager::RunScreenFlow(bool push, uint32_t value) {
  // 1. An overlay: remember where the player was and go to the overlay
  // state. A value that opens no overlay does nothing, and a full saved
  // stack refuses the overlay.
  if (push) {
    const FlowState* overlay = FindFlowState(kFlowOverlayState);
    // Value 0 stands for the result kUIResultDone, value 1 for the one after it, and so on.
    const int32_t overlay_result = static_cast<int32_t>(value) + kUIResultDone;
    if (value > 0xFFFFu || overlay == nullptr || overlay->Find(overlay_result) == nullptr) {
      LOG_WARN(logcat::kUI, "screen flow: overlay %u opens nothing", value);
      return;
    }
    if (saved_depth >= kSavedEntries) {
      LOG_ERROR(logcat::kUI, "screen flow: overlay %u refused: the saved stack is full", value);
      return;
    }
    // Must be stored before flow_state is overwritten below, or kReturnSaved would lead back to
    // the overlay state.
    saved_stack_[saved_depth] = {static_cast<int32_t>(current_screen), static_cast<int32_t>(flow_state)};
    ++saved_depth;
    result = overlay_result;
    flow_state = kFlowOverlayState;
  }

  // 2. A lost host overrides every state except on the loading screens.
  if (host_lost != 0 && current_screen != 58 && current_screen != 84) {
    result = kUIResultNothing;
    CNetSession& session = CNetSession::Get();
    switch (host_lost) {
      case 1:
      case 2:
        session.Reset();
        session.StartNetwork();
        Go(139, host_lost == 1 ? kFlowHostLostLanState : kFlowHostLostOnlineState, 0);
        break;
      case 3:
        COnlineManager::Get().StopMessagesAndFriends();
        session.Reset();
        session.StartNetwork();
        Go(0, kFlowNetworkEndState, 0);
        break;
      default:
        break;
    }
    // This also discards an overlay entry stored by step 1 of the same call.
    EmptyStacks();
    host_lost = 0;
    // Step 3 still runs for the state just entered, and must not act on a result left by the old
    // screen.
    result = kUIResultNothing;
  }

  // 3. The transition of (state, result).
  const FlowState* state = FindFlowState(flow_state);
  if (state == nullptr) {
    LOG_ERROR(logcat::kUI, "screen flow: no state %u", flow_state);
    return;
  }
  // Happens before the lookup, so the stack is emptied even when the result matches no transition.
  if (state->clears_return_stack) {
    for (ReturnEntry& entry : return_stack_) entry = ReturnEntry();
    return_depth = 0;
  }
  if (state->always) result = kUIResultDone;
  const FlowTransition* transition = state->Find(result);
  if (transition == nullptr) return;
  TraceCall("CUIManager::RunScreenFlow");
  switch (transition->step) {
    case FlowStep::kGo:
      Go(transition->target.screen, transition->target.state, transition->timeout_ms);
      break;
    case FlowStep::kPushThenGo:
      // Checked before anything changes: a refused step leaves screen, state and stack alone.
      if (return_depth >= kReturnEntries) {
        LOG_ERROR(logcat::kUI, "screen flow: return stack overflow in state %u; the step is refused", flow_state);
        return;
      }
      return_stack_[return_depth] = {static_cast<int32_t>(transition->push_continue.screen),
                                     static_cast<int32_t>(transition->push_continue.state),
                                     static_cast<int32_t>(transition->push_back.screen),
                                     static_cast<int32_t>(transition->push_back.state)};
      ++return_depth;
      Go(transition->target.screen, transition->target.state, transition->timeout_ms);
      break;
    // The entry pushed on the way in decides where a sub-flow ends. State 150 pushes continue
    // 99/110 and back 0/151, then goes to 58/509; result 6 there is "return back", which leads to
    // screen 0, state 151.
    case FlowStep::kReturnContinue:
    case FlowStep::kReturnBack: {
      ReturnEntry entry;
      if (!PopReturn(&entry)) return;
      const bool back = transition->step == FlowStep::kReturnBack;
      Go(static_cast<uint32_t>(back ? entry.back_screen : entry.continue_screen),
         static_cast<uint32_t>(back ? entry.back_state : entry.continue_state), 0);
      break;
    }
    case FlowStep::kReturnSaved: {
      SavedEntry entry;
      if (!PopSaved(&entry)) return;
      Go(static_cast<uint32_t>(entry.screen), static_cast<uint32_t>(entry.state), 0);
      break;
    }
    // Leaves the overlay for good, as state 556 does on its way to 84/143. The move is made even
    // if there was no entry to drop.
    case FlowStep::kDropSavedThenGo: {
      SavedEntry dropped;
      PopSaved(&dropped);
      Go(transition->target.screen, transition->target.state, transition->timeout_ms);
      break;
    }
  }
}
