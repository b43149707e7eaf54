#pragma once
// The "Shell" application state: the front end. It registers itself with the
// state manager before the program's entry runs. Its Enter loads the front
// end's package "Shell.pak" (without a loading screen) and sets up its
// contents, reads the controller maps when they are not packed, reads the
// bonus-movie list and queues the background copies of the large files; each
// frame steps the real clock, the input, the sound and the package manager;
// its Exit waits for the open copies, showing the first quarter of the
// loading bar, from which the level load then goes on.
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
  // Whether an Enter ran before in this run (later ones show the loading
  // screen while the package loads).
  bool EnteredBefore() const { return entered_before_; }
  uint32_t FramesUpdated() const { return frames_; }
  // Test support: the next start command is taken again.
  void ForgetStartCommand() { start_command_taken_ = false; }

 private:
  uint32_t value0_ = 0;
  uint8_t active_ = 0;
  uint32_t frames_ = 0;
  bool start_command_taken_ = false;
  bool entered_before_ = false;
};

// Time the front end keeps the legal screen up after it was drawn.
inline constexpr uint32_t kLegalScreenMinimumMs = 5000;
