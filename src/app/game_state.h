#pragma once
// The "Game" application state: a level.
#include <cstdint>

#include "app/app_state.h"

class CGameState final : public CAppState {
 public:
  // Builds the state on first use, which registers it with the manager.
  static CGameState& Get();
  ~CGameState() override;

  void Enter() override;
  void Exit() override;
  void Restart() override;
  void Update() override;

  void SetPaused(bool paused) { paused_ = paused ? 1 : 0; }
  bool IsPaused() const { return paused_ != 0; }
  uint32_t FramesSinceEnter() const { return frames_; }

 private:
  CGameState();
  uint8_t paused_ = 0;
  uint32_t frames_ = 0;
};
