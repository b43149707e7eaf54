#pragma once
// The cinematic manager owns everything that plays a cinematic in a level:
// the cinematic events with their lists (pending while their definition
// loads, queued until they may start, running, lingering after they end),
// the kill cam, the letterbox and the screen fade, the tables of the level's
// ".CIN" file and of "common.CIN", and the records of events that ended.
// Other subsystems keep event ids, never pointers, and ask FindEvent.
#include <cstdint>
#include <string>
#include <vector>

#include "cinematics/camera_system.h"
#include "cinematics/cinematic_event.h"
#include "cinematics/cinematic_file_format.h"
#include "cinematics/cinematic_request.h"
#include "cinematics/kill_cam.h"
#include "core/containers/list.h"

class CAIActor;
class CAISoldier;
class CAsyncFile;
class CBitStream;
class CCinematic;
class CGameObject;

struct VornCamera;

// An ambient cinematic group record (its members come with the ambient
// cinematics); the manager keeps and steps the list.
struct CAmbientCinematicGroup {
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }
  // One frame: the running member's time, or the time since the last one.
  void Update(float frame_seconds);
  // Deletes every member; the caller frees the record.
  void Destroy();
  // The world snapshot's share of the group (after its team and timing):
  // pass 0 writes its times and members (a member the manager holds by its
  // id, any other in full), pass 1 reads them; passes 4 and 5 carry the
  // values of the members written in full. A read that fails refuses the
  // snapshot (logged).
  void Write(CBitStream& stream) const;
  bool Read(CBitStream& stream);
  void ForwardValues(CBitStream& stream);
  bool ForwardValuesRead(CBitStream& stream);
  uint32_t id = 0;
  uint32_t team_name_hash = 0;
  // The settle threshold and the gap, in seconds.
  float timing[2] = {0.0f, 0.0f};
  // The running member's event id, or -1.
  int32_t current_event = -1;
  float idle_time = 0.0f;
  float running_time = 0.0f;
  CList<CCinematicEvent*> members;
};

class CCinematicManager {
 public:
  static CCinematicManager& Get();
  // Deletes every event of the list, unlinking each before it goes.
  static void DeleteEventList(CList<CCinematicEvent*>& list);

  // ---- level lifetime ------------------------------------------------------
  // The level start's rebuild: every field cleared (the kill cam made
  // anew, both debug switches on). The lists must already be empty
  // (UnloadCinematics ran at the last teardown).
  void Reset();
  // Loads "common.CIN" (1) or the level's file (0): see cinematic_loader.cpp.
  void LoadCinematicFile(int common);
  // Level teardown: finishes the loads, destroys every event, definition
  // and group, lets go of both files and their sound banks.
  void UnloadCinematics();

  // Whether nothing of a level is held (no event, definition, shared event,
  // group or open file): what the engine-heap reset expects.
  bool HoldsNothingOfALevel() const;

  // ---- creation ------------------------------------------------------------
  // Creates an in-engine cinematic that takes `request` (owned from here,
  // freed on every path) and adds it; its id, -1 when refused.
  int32_t StartCinematic(CCinematicRequest* request);
  // The same for a timed cinematic of the request's cinematic: its takes
  // with pauses between the two delays, `repeat_count` more times (-1 for
  // ever), chosen by the selection mode (0..5).
  int32_t StartTimedCinematic(CCinematicRequest* request, float minimum_delay, float maximum_delay,
                              int32_t repeat_count, int32_t selection_mode);
  // Hands the event to the manager: -1 (the event deleted) when no
  // definition of its name exists.
  int32_t AddEvent(CCinematicEvent* event);
  // Gives the event its definition (shared through the library). False
  // when neither the library nor the chosen file's directory holds it.
  bool BindDefinition(CCinematicEvent* event, bool from_level_file);

  // ---- queries ---------------------------------------------------------------
  enum ListId { kNoList = 0, kRunningList, kQueuedList, kPendingList };
  CCinematicEvent* FindEvent(int32_t id, ListId* list = nullptr) const;
  CCinematicEvent* FindRunningEvent(int32_t id) const;
  CCinematicEvent* FindEventByName(uint32_t name_hash, ListId* list = nullptr) const;
  bool IsEventNameActive(uint32_t name_hash) const { return FindEventByName(name_hash) != nullptr; }
  bool IsEventNameFree(uint32_t name_hash) const { return FindEventByName(name_hash) == nullptr; }
  bool IsFlagSet(int32_t id) const;
  bool IsSecondFlagSet(int32_t id) const;
  bool IsObjectInRunningCinematic(const CGameObject* object) const;
  bool IsUnitInCinematic(const CGameObject* object) const { return IsObjectInRunningCinematic(object); }
  bool AnyRunningEventLaunches(uint32_t key_hash);
  // True while the actor's cinematic-free bit is clear; otherwise (and
  // without an actor) the cinematic-running flag.
  bool IsActorLocked(const CAIActor* actor) const;
  bool IsGroupActive(uint32_t group_id) const;
  bool IsDialogOngoing(uint32_t group_id) const { return IsGroupActive(group_id); }
  bool IsAnyEventRunning() const { return !running.IsEmpty(); }
  bool EventRunning() const { return IsAnyEventRunning(); }
  // The AI offers a kill while no cinematic holds the screen or while the
  // kill cam already has kills.
  bool KillCamAcceptsKills() const { return cinematic_running == 0 || kill_cam.IsBusy(); }
  // The fade is moving.
  bool IsFading() const { return fade_rate != 0.0f; }

  // ---- commands ----------------------------------------------------------------
  // The receiver of game message kind 29.
  bool StartQueuedEvent(int32_t id);
  bool ActivateEvent(CCinematic* cinematic);
  // FindEvent, then Kill.
  void StopEvent(int32_t id);
  void StopEventsForActor(const CAIActor* actor);
  void KillAll();
  void RemoveRunningEvent(CCinematicEvent* event);
  bool ClearCinematicRunning() {
    cinematic_running = 0;
    return true;
  }
  void RemoveGroup(uint32_t group_id);
  void StopDialogue(uint32_t group_id) { RemoveGroup(group_id); }
  void SetActorsLocked(const std::vector<CGameObject*>& actors, bool lock);
  void SetInCinematicSpace(CAISoldier* soldier, bool on);
  void SetSoldierHeld(CAISoldier* soldier, bool on) { SetInCinematicSpace(soldier, on); }
  // Gives the view back to the unit the HUD controls.
  void RestorePlayerCamera();

  // ---- frame steps, in the frame's order -----------------------------------------
  void UpdateKillCam(float step_seconds);
  void ReapLingering();
  void UpdateLoads();
  void UpdateRunning(float step_seconds);
  void UpdateGroups(float step_seconds);
  void UpdateQueued(float step_seconds);
  // The game frame's names for the same steps.
  void UpdateCurrent(float step_seconds);
  void ExpireEvents();
  void UpdatePlaying(float step_seconds);
  void UpdateUnitCinematic(float step_seconds);

  // ---- screen effects (cinematic_screen_effects.cpp) ---------------------------------
  void SetOverlay(bool on);
  void UpdateOverlayBlend(float step_seconds);
  void UpdateFade(float step_seconds);
  void DrawFade(const VornCamera* camera);
  void DrawLetterbox(const VornCamera* camera);
  void SetFadeValue(float value);
  void FadeToBlack(float seconds);
  void FadeFromBlack(float seconds);
  void HoldBlack();
  void StartTint(float seconds, uint8_t alpha);
  void UpdateScreenEffects(float step_seconds);
  void DrawScreenEffects(const VornCamera* camera);
  void CloseOverlay(bool smoothly);
  void StopScreenFade();
  void FadeToMissionEndColour();
  // Shown or opening: the HUD presentation passes keep quiet then.
  bool OverlayShownOrFadingIn() const { return letterbox_blend > 0.0f && letterbox_rate >= 0.0f; }
  // The screen the two draws cover (half extents); the renderer's screen
  // unless a test sets its own.
  void SetScreenHalfExtents(float half_width, float half_height);

  // ---- the files' tables (cinematic_loader.cpp) ----------------------------------
  const CinematicAnimRecordA* FindSoldierRecord(uint32_t key) const;
  const CinematicAnimRecordB* FindSoldierShortRecord(uint32_t key) const;
  const CinematicAnimRecordA* FindCivilianRecord(uint32_t key) const;
  const CinematicAnimRecordB* FindCivilianShortRecord(uint32_t key) const;
  const uint8_t* FindCastRecord(uint32_t cinematic_name_hash) const;
  const AnimSet* GetAnimSet(bool second, uint32_t cinematic_name_hash) const;
  const std::vector<CinematicDirectoryEntry>& Directory(bool common) const {
    return common ? common_tables_.directory : level_tables_.directory;
  }
  CAsyncFile* Stream(bool common) const { return common ? common_stream_ : level_stream_; }
  // The files asked for since the last unload (their paths).
  const std::vector<std::string>& CinematicFilesAsked() const { return files_asked_; }

  // ---- snapshot (cinematic_snapshot.cpp) ---------------------------------------------
  // Passes 0 and 1 the events, 4 and 5 the values; false refuses a read.
  bool Serialize(CBitStream& stream, int pass);
  CCinematicEvent* CreateEventFromStream(CBitStream& stream, bool wait_for_load);

  // ---- debug ----------------------------------------------------------------------
  static void RegisterDebugOptions();
  void OnDebugCommand(uint32_t command_hash);

  // ---- for the event base -------------------------------------------------------
  uint32_t TakeEventId() { return next_event_id++; }
  void AddFinishedRecord(const CFinishedEventRecord& record) { finished.PushBack(record); }

  CList<CCinematicEvent*> pending;
  CList<CCinematicEvent*> running;
  CList<CCinematicEvent*> queued;
  CList<CCinematicEvent*> lingering;
  CList<CAmbientCinematicGroup*> groups;
  CList<CFinishedEventRecord> finished;
  CKillCam kill_cam;

  uint8_t spare_flag = 0;
  // Set while an exclusive cinematic or the kill cam holds the screen.
  uint8_t cinematic_running = 0;
  bool debug_text = true;
  bool animations = true;
  int32_t cinematic_space_count = 0;
  uint32_t next_event_id = 0;
  uint32_t next_group_id = 0;

  float letterbox_blend = 0.0f;
  float letterbox_rate = 0.0f;
  float fade_value = 0.0f;
  float fade_rate = 0.0f;
  int32_t fade_hold_frames = 0;
  uint8_t tint_on = 0;
  uint8_t tint_alpha = 0;
  float tint_time = 0.0f;
  // Set once per run; the first letterbox opened in the first five seconds
  // of play is at full size at once.
  static bool first_letterbox;
  // Files read whole since the last unload.
  uint32_t loaded_files = 0;

 private:
  CCinematicManager();
  // Every event of the four lists, then the finished records and the
  // groups.
  void DeleteLevelEvents();
  bool MayPlayNow(CCinematic* cinematic) const;

  CinematicFileTables level_tables_;
  CinematicFileTables common_tables_;
  CAsyncFile* level_stream_ = nullptr;
  CAsyncFile* common_stream_ = nullptr;
  uint8_t* level_sound_image_ = nullptr;
  uint8_t* common_sound_image_ = nullptr;
  std::vector<std::string> files_asked_;
  float screen_half_width_ = 0.0f;
  float screen_half_height_ = 0.0f;
};

// A black screen quad of the cinematic effects: its place, size and colour.
struct CinematicQuad {
  float x, y, width, height;
  uint32_t colour;
};
// The two letterbox bars at `blend` over a screen of the half extents
// (none at blend 0), and the fade's full-screen quad (none when neither the
// fade nor the tint shows).
int LetterboxQuads(float blend, float half_width, float half_height, CinematicQuad out[2]);
int FadeQuads(float fade_value, bool tint_on, uint8_t tint_alpha, float half_width, float half_height,
              CinematicQuad out[1]);

// The six "cinematic.*" console entries (the manager's RegisterDebugOptions)
// and the area commands "Cinematic.List", "Cinematic.Start",
// "Cinematic.Stop", "Cinematic.Fade" and "Cinematic.Tracks".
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
