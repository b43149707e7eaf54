#include "ui/ui_manager.h"

#include <cstring>

#include "app/app_state.h"
#include "core/debug/call_trace.h"
#include "net/net_session.h"

namespace {
class CGameUIManager final : public CUIManager {};
CButtonLatches* g_latches = nullptr;
}  // namespace

CUIManager& CUIManager::Get() {
  static CGameUIManager manager;
  return manager;
}

void CUIManager::Update(uint32_t, uint32_t, uint32_t) {
  TraceCall("CUIManager::Update");
  UpdateSession();
  ++updates;
}

void CUIManager::UpdateSession() {
  const uint32_t frame = CAppStateManager::Get().Steps();
  if (frame == session_frame) return;
  session_frame = frame;
  CNetSession::Get().StepGameMessages();
}

void CUIManager::SystemEvent(uint32_t code, uint32_t, uint32_t) { last_system_event = code; }

void CUIManager::ClearPlayerSlots() {
  TraceCall("CUIManager::ClearPlayerSlots");
  std::memset(player_slots, 0, sizeof player_slots);
}

bool IsMultiplayerGame() { return CNetSession::IsNetworkedType(CNetSession::Get().mode); }

void LoadMenuLayout(const char*) { TraceCall("LoadMenuLayout"); }

CButtonLatches* CButtonLatches::Create() {
  static CButtonLatches latches;
  if (g_latches == nullptr) g_latches = &latches;
  return g_latches;
}

CButtonLatches* CButtonLatches::Get() { return g_latches; }
