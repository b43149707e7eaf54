#include "ui/ui_manager.h"

#include <cstring>

#include "app/app_state.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "net/net_session.h"

namespace {
class CGameUIManager final : public CUIManager {};
}  // namespace

CUIManager& CUIManager::Get() {
  static CGameUIManager manager;
  return manager;
}

void CUIManager::Update(uint32_t, uint32_t, uint32_t) {
  TraceCall("CUIManager::Update");
  NoteStandIn("CUIManager::Update");
  UpdateSession();
  ++updates;
}

void CUIManager::UpdateSession() {
  const uint32_t frame = CAppStateManager::Get().Steps();
  if (frame == session_frame) return;
  session_frame = frame;
  CNetSession::Get().StepGameMessages();
}

// The platform's state is not polled yet: the code is kept.
void CUIManager::SystemEvent(uint32_t code, uint32_t, uint32_t) {
  NoteStandIn("CUIManager::SystemEvent");
  last_system_event = code;
}

void CUIManager::ClearPlayerSlots() {
  TraceCall("CUIManager::ClearPlayerSlots");
  std::memset(player_slots, 0, sizeof player_slots);
}

bool IsMultiplayerGame() { return CNetSession::IsNetworkedType(CNetSession::Get().mode); }
