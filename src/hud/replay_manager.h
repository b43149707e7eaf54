#pragma once
// The replay controls: while a recording plays back, the replay manager owns
// what the player sees and can do on top of it: its own input context
// ("REPLAY_DISPLAY"), the overlay with its title bar, control panel and
// progress bar, the three indicator sprites (normal speed, fast, paused),
// the player's pause, the playback speed, the replay radar and the unit the
// view follows. The game state builds it at each level start, updates and
// draws it every frame and tears it down with the level.
#include <cstdint>
#include <memory>

#include "input/input_context.h"

class CCore;
class CReplayOverlay;
class HUDSprite;
struct VornCamera;

class CReplayManager {
 public:
  static CReplayManager& Get();
  virtual ~CReplayManager();
  // The overlay's own update.
  virtual void Update(float step_seconds);
  virtual void SetFlag(uint8_t value) { flag_byte = value; }
  // The overlay and the indicator, unless the HUD is hidden, the radar is
  // up, the overlay is hidden or no recording plays.
  virtual void Draw(const VornCamera* camera);
  virtual uint8_t GetFlag() const { return flag_byte; }

  // Every level start: what an earlier level left goes first, then the
  // sprites, the overlay and the input context are made and the flags
  // cleared.
  void InitLevel();
  // The level's end: sprites and overlay released, every pointer null, the
  // flags cleared.
  void Teardown();
  // A game started from a recording: the HUD shows the replay controls
  // (locked) and the replay context takes the input.
  void StartPlayback();
  void ActivateInput();
  // Pauses (sound categories 2 then 0, the game's pause request) or
  // resumes (the same categories, normal speed); false either way.
  bool SetPaused(bool pause);
  void MarkEnded(bool hide, bool quit);
  void RequestRestart() { restart_requested = 1; }
  // Hands the speed state (1 normal, 5, 8) to the game status, which runs
  // the recorded frames; only while a recording plays and when it changes.
  void SetPlaybackSpeed(int32_t state);
  void ToggleFullScreen();
  void OpenRadar();
  void CloseRadar();
  // The next of the active players' soldiers of live teams and vehicles
  // after the controlled unit (the first when it is none of them); nothing
  // with fewer than two.
  void ViewNextUnit();
  // The progress fraction: the signed time since the playback's start over
  // its length (1 when that is 0 or less), clamped to 0 to 1.
  static float ProgressFraction(uint32_t now_ms, uint32_t start_ms, uint32_t end_ms);
  // The indicator that shows: 0 normal, 1 fast, 2 paused.
  static int IndicatorIndex(bool paused, int32_t speed_state);

  CInputContext& Context() { return context_; }
  CReplayOverlay* Overlay() const { return overlay_.get(); }
  HUDSprite* Indicator(int index) const { return index >= 0 && index < 3 ? sprites_[index] : nullptr; }
  // The viewed unit's entity id (0 none), looked up on use.
  uint32_t viewed_unit = 0;

  uint8_t flag_byte = 0;
  // The replay's end or quit (the overlay then hides), hidden, quit asked:
  // set by MarkEnded and the recording's end.
  uint8_t ended_flags[3] = {0, 0, 0};
  uint8_t& ended() { return ended_flags[0]; }
  uint8_t& overlay_hidden() { return ended_flags[1]; }
  uint8_t& quit_requested() { return ended_flags[2]; }
  uint8_t restart_requested = 0;
  uint8_t radar_open = 0;
  uint8_t paused = 0;
  // Draws that reached the overlay (tests and the program run read them).
  uint32_t draws = 0;
  int last_indicator = -1;

 protected:
  CReplayManager();

 private:
  void ReleaseLevelObjects();
  void ClearFlags();

  CInputContext context_;
  HUDSprite* sprites_[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<CReplayOverlay> overlay_;
};

// The replay radar's close: the pending menu goes, the radar closes, the
// replay context takes the input again.
void CloseReplayRadar();
