#pragma once
// The "Shell" application state: the front end. It registers itself with the
// state manager before the program's entry runs.
#include <cstdint>

#include "app/app_state.h"

class CShellState final : public CAppState {
 public:
  CShellState();
  ~CShellState() override;
  // The state registered by the static initialiser.
  static CShellState& Get();

  void Enter() override;
  void Exit() override;
  void Restart() override;
  void Update() override;

  bool IsActive() const { return active_ != 0; }
  uint32_t FramesUpdated() const { return frames_; }
  // Test support: the next start command is taken again.
  void ForgetStartCommand() { start_command_taken_ = false; }

 private:
  uint32_t value0_ = 0;
  uint8_t active_ = 0;
  uint32_t frames_ = 0;
  bool start_command_taken_ = false;
};

// Time the front end keeps the legal screen up after it was drawn.
inline constexpr uint32_t kLegalScreenMinimumMs = 5000;
