#include "app/game_state.h"

#include "core/text/crc_string.h"

CGameState::CGameState() : CAppState(CrcStringConst("Game")) {}

CGameState::~CGameState() { CAppStateManager::Get().Unregister(this); }

CGameState& CGameState::Get() {
  static CGameState state;
  return state;
}

void CGameState::Enter() { frames_ = 0; }

void CGameState::Exit() {}

void CGameState::Restart() {
  Exit();
  Enter();
}

void CGameState::Update() { ++frames_; }
