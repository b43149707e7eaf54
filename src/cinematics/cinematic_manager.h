#pragma once
// Cameras and cinematics as the game flow sees them: the camera set with its
// per-frame step and the hand-over of the view to the renderer, and the
// cinematic manager's per-frame steps, drawing and unload.
#include <cstdint>
#include <string>
#include <vector>

#include "cinematics/camera_system.h"

class CAIActor;
class CBitStream;

struct VornCamera;

// What a radio report or a takedown asks the cinematic manager to start:
// the cinematic's name hash, the unit it is about, its time (-1.0 for the
// cinematic's own length) and flags.
struct CCinematicRequest {
  uint32_t name_hash = 0;
  const class CGameObject* unit = nullptr;
  float time = -1.0f;
  uint32_t flags = 0;
};

class CCinematicManager {
 public:
  static CCinematicManager& Get();
  // Starts the cinematic the request names; false when none starts. Until
  // radio reports and takedown cinematics are built none starts; the last
  // name asked for is kept.
  bool StartCinematic(const CCinematicRequest& request);
  uint32_t last_requested_cinematic = 0;
  // The cinematic overlay's blend (0 hidden) and its rate (above 0 fading
  // in, below 0 fading out); the overlay step moves them.
  float overlay_blend = 0.0f;
  float overlay_blend_rate = 0.0f;
  // Shown or fading in: the HUD presentation passes keep quiet then.
  bool OverlayShownOrFadingIn() const { return overlay_blend > 0.0f && overlay_blend_rate >= 0.0f; }
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);

  // The current cinematic's own update.
  void UpdateCurrent(float step_seconds);
  void ExpireEvents();
  void UpdateLoads();
  void UpdatePlaying(float step_seconds);
  void UpdateUnitCinematic();
  void UpdateQueued(float step_seconds);
  void UpdateFade(float step_seconds);
  void UpdateOverlayBlend(float step_seconds);
  void DrawLetterbox(const VornCamera* camera);
  void DrawFade(const VornCamera* camera);
  // Waits for pending loads, then releases the loaded cinematic data.
  void UnloadCinematics();
  // Stops a running cinematic event (the stop-cinematic message).
  void StopEvent(uint32_t event_id);

  // Loads "common.CIN" (1) or the level's own cinematic file (0): from
  // "D:\Cinematics\", or from the downloaded campaign's directory.
  void LoadCinematicFile(int common);
  // The files asked for since the last unload (their paths, at most 63
  // characters each).
  const std::vector<std::string>& CinematicFilesAsked() const { return files_asked_; }

  // Console switches ("cinematic.animations", "cinematic.debugtext") and
  // the kill cam's two flags, which the kill-cam commands set and clear.
  bool animations_enabled = true;
  bool debug_text = true;
  bool kill_cam_disabled = false;
  bool opfor_kill_cam = false;

  bool EventRunning() const { return running_events > 0; }
  // Whether a cinematic holds the actor: a team whose fire team lacks team
  // flag bit 9 is held; otherwise (and without an actor) while a cinematic
  // plays.
  bool IsActorLocked(const CAIActor* actor) const;
  // Whether the unit takes part in a running cinematic event.
  bool IsUnitInCinematic(const class CGameObject* unit) const;
  // Finishes the running cinematic events that bind the actor.
  void StopEventsForActor(const CAIActor* actor);
  // Starts the queued cinematic event of that id (every console starts it at
  // the same turn).
  void StartQueuedEvent(uint32_t event_id);
  uint32_t queued_event_starts = 0;
  uint32_t last_started_event = 0;

  uint8_t playing = 0;
  // Events of the current cinematic that are running.
  int32_t running_events = 0;
  // Above 0 while the kill cam plays.
  int32_t kill_cam_play_count = 0;
  // The kill cam's queue of (victim, attacker) pairs, by object id
  // (kill_cam_queue.cpp): offered while the kill cam is idle or collecting;
  // the death option lets deaths be offered too.
  bool KillCamAcceptsPairs() const { return kill_cam_play_count <= 0 || kill_cam_collecting; }
  void OfferKillCamPair(const class CCore* victim, const class CGameObject* attacker);
  bool kill_cam_collecting = false;
  bool kill_cam_death_option = true;
  uint32_t kill_cam_victim = 0;
  uint32_t kill_cam_attacker = 0;
  uint32_t kill_cam_offers = 0;
  uint32_t loaded_files = 0;

 private:
  CCinematicManager() = default;
  std::vector<std::string> files_asked_;
};

// Registers the console entries of the cinematics: the two switches and the
// four kill-cam commands, which share one handler.
void RegisterCinematicConsoleEntries();

// The per-frame step of the in-game camera prop.
void UpdateInGameCameraProp(const VornCamera* camera);

// A screen rectangle, edges inclusive.
struct ScreenRect {
  int32_t left, top, right, bottom;
};
// Clips `rect` against `clip`: -1 when both corners lie outside on a common
// side (rect unchanged), 0 when both corners are inside, else 1 after moving
// the outside edges onto the clipping rectangle's.
int ClipScreenRect(const ScreenRect& clip, ScreenRect& rect);
