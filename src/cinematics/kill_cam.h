#pragma once
// The kill cam: when a soldier goes down the letterbox opens, the game runs
// at a tenth of its speed, the camera follows the victim, turns to the
// killer and zooms in, and after three and a half unscaled seconds the view
// returns to the player's unit. Kills taken meanwhile may replace the one on
// screen when their victim moves faster. The manager owns the one kill cam;
// it is never in the manager's event lists.
#include <cstdint>

#include "cinematics/cinematic_event.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"

class CCore;

// One kill: the victim's and the killer's cores by object id (0 for none),
// looked up at each use.
struct CKillCamEntry {
  uint32_t victim = 0;
  uint32_t killer = 0;
};

class CKillCam : public CCinematicEvent {
 public:
  static constexpr float kShowSeconds = 3.5f;
  static constexpr float kStartDelay = 0.1f;

  CKillCam();
  ~CKillCam() override;
  // The level start's kill cam: every field as built, with the given id.
  void ResetForLevel(uint32_t event_id);

  // Queues a kill unless the same pair already waits. Refused in the
  // multiplayer game types.
  void AddKill(const CCore* victim, const CCore* killer);
  bool IsBusy() const { return active.Count() > 0 || pending.Count() > 0; }
  bool IsShowing() const { return active.Count() > 0; }
  void SetDisabled(bool flag) { disabled = flag ? 1 : 0; }

  void Kill() override;
  void Update(float step_seconds) override;
  bool IsKillCam() const override { return true; }
  // Passes 4 and 5: the show's values and its kills.
  bool Serialize(CBitStream& stream, int pass) override;
  void Activate() override {}

  // The length of the victim's ragdoll body velocity; 0 without one.
  static float VictimSpeed(const CCore* core);

  Matrix44 saved_view{};
  CList<CKillCamEntry> active;
  CList<CKillCamEntry> pending;
  // The kill on screen (one of the active kills), or null.
  CKillCamEntry* current = nullptr;
  float show_timer = 0.0f;
  float start_delay = 0.0f;
  float saved_time_scale = 1.0f;
  uint8_t disabled = 0;
  uint8_t opfor = 0;

 private:
  void TakePending();
  void FocusCurrent();
};

// Whether the session plays one of the multiplayer game types (3, 4, 6),
// where the kill cam never shows.
bool KillCamBarredByGameType();
