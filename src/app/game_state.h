#pragma once
// The "Game" application state: its Enter loads a level, its Exit tears the
// level down, and its Update runs the per-frame bookkeeping and then the
// game frame, which calls every game subsystem in one fixed order, gated by
// three per-frame conditions (not paused, drawn, shown).
#include <cstdint>

#include "app/app_state.h"

struct VornCamera;

class CGameState final : public CAppState {
 public:
  // Builds the state on first use, which registers it with the manager.
  static CGameState& Get();
  ~CGameState() override;

  void Enter() override;
  void Exit() override;
  void Restart() override;
  void Update() override;

  // One frame of the game.
  void RunFrame();
  // Brings the level from nothing loaded to ready to run (app/level/level_load.cpp).
  void InitLevel();
  // The state-level pause: sound categories 2 and 0 and the controllers'
  // rumble follow it; the game status's user pause request is set from it.
  void SetPaused(bool paused);
  bool IsPaused() const { return paused_ != 0; }
  int32_t DrawnFrames() const { return drawn_frames_; }
  uint32_t FramesSinceEnter() const { return frames_; }

  // What the last frame decided.
  bool LastFrameDrawn() const { return last_drawn_; }
  bool LastFrameShown() const { return last_shown_; }

 private:
  CGameState();
  // The frame's steps, in the frame's order.
  struct FrameContext;
  void DecideFrameConditions(FrameContext& frame);
  void UpdateScriptsAndCameras(const FrameContext& frame);
  void DrawOccluderDepthPass(const FrameContext& frame);
  void UpdateWorld(const FrameContext& frame);
  void UpdateSpawning(float dt);
  void UpdateCinematics(float dt);
  void UpdateInterface(const FrameContext& frame);
  void UpdateSoundAndEffects(const FrameContext& frame);
  void EndFirstPass(const FrameContext& frame);
  void DrawLevelPass(const FrameContext& frame);
  void DrawScreenPasses(const FrameContext& frame);

  uint8_t paused_ = 0;
  int32_t drawn_frames_ = 0;
  uint32_t frames_ = 0;
  bool last_drawn_ = false;
  bool last_shown_ = false;
};

// The real-time part of a frame: the real clock, the input, the sound and
// the package manager.
void StepRealTime();
// The screen-space pass: an orthographic pixel projection for the menu layer.
void DrawScreenOverlay(const VornCamera* camera);

// Set when Enter failed to load the level package; Exit then does nothing.
extern uint8_t LevelLoadFailed;
// Level packages that Enter failed to load in this run.
uint32_t FailedLevelLoadCount();
// Frames not to show: 3 after an Exit, 2 while a movie plays.
extern int32_t PresentSuppressCounter;
// Set by mission-script camera behaviours: the camera set then advances by
// the game step instead of the real step.
extern uint8_t CameraGameTimeFlag;
// Milliseconds of the drawn frame's first render passes.
extern uint32_t RenderPassTimeMs;
// The fixed step of the buildings, whatever the game step.
inline constexpr float kBuildingStepSeconds = 0.033333335f;
