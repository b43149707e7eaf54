#pragma once
// The in-engine cinematic: the event that plays a cinematic definition's
// command table with the game's own actors. Its start reads the table into
// command tracks linked by the names the rows give each other; its updates
// launch the roots, poll the running tracks and, when none is left, give
// the actors back. It owns its request.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_event.h"
#include "cinematics/cinematic_request.h"
#include "core/containers/list.h"

class CAITeam;
struct CCinematicCommand;
class CCinematicTrack;
class CCore;
class CGameObject;

class CCinematic : public CCinematicEvent {
 public:
  // State bits.
  static constexpr uint8_t kParsed = 1u << 0;
  static constexpr uint8_t kBeginPostponed = 1u << 1;
  // Actor-list bits beside the reference's own '*' bit.
  static constexpr uint32_t kRefStarred = 1u << 0;
  static constexpr uint32_t kRefReferencedOnly = 1u << 1;
  static constexpr uint32_t kRefHoldWasSet = 1u << 2;
  // A killed cinematic waits this long (game seconds) for its actors to
  // come back to an ordinary idle, then lets them go as they are.
  static constexpr float kFinishWaitSeconds = 10.0f;
  // The camera a camera track drives and the priority slot it takes.
  static constexpr int32_t kCinematicCameraController = 11;
  static constexpr int32_t kCinematicCameraSlot = 4;

  // Takes `request` (owned; a default one when null).
  explicit CCinematic(CCinematicRequest* request);
  ~CCinematic() override;

  // Reads the command table into tracks; always true.
  bool Start() override;
  // Reads a command table's text into the tracks (the ones read before
  // go). Rows whose key repeats or whose targets do not exist are refused
  // with a warning naming the cinematic and the row.
  void ReadCommandTable(std::string_view text);
  void Kill() override;
  void Update(float step_seconds) override;
  CCinematic* AsCinematic() override { return this; }
  bool IsKillCam() const override { return false; }
  bool LaunchByKey(uint32_t key) override { return LaunchRootTrack(key); }
  void Finish() override;
  // Pass 0/1: the base's data, then the request; pass 4/5: the subject,
  // the tracks, the held scripts, the active keys and the state bits.
  bool Serialize(CBitStream& stream, int pass) override;

  // The root whose key it is, launched without its condition.
  bool LaunchRootTrack(uint32_t key);
  // Launches or skips the track (its skipped and-linked followers with it).
  void LaunchTrack(CCinematicTrack* track, bool check_condition);
  // Killed, and not a timed cinematic that ends with its last take.
  virtual bool WindingDown() const { return killed != 0; }

  // Start tests of the queue.
  bool ActorsReady() const;
  bool ConflictsWithRunning() const;
  void InterruptSharing();

  // The core a reference names: '*' Root is the subject, '*' NAME a speaker
  // of the subject's side named so, a plain NAME the soldier whose AI name
  // it is; null when none.
  CCore* ResolveActor(const CCinematicActorRef& ref) const;
  // The cores of one reference (a callsign gives its team's members), each
  // once.
  void GatherRefActors(std::vector<CCore*>* out, const CCinematicActorRef& ref) const;
  void GatherActorCores(std::vector<CCore*>* out) const;
  // The characters (or vehicles) of the actors.
  void GatherActors(std::vector<CGameObject*>* actors) const;

  CCinematicRequest& Request() { return *request_; }
  const CCinematicRequest& Request() const { return *request_; }

  // The console's view: one line a track (key, kind, state, actor,
  // waiters).
  std::vector<std::string> TrackLines() const;
  const CList<CCinematicTrack*>& Roots() const { return roots_; }
  const CList<CCinematicTrack*>& Active() const { return active_; }
  const CList<CCinematicActorRef>& ActorRefs() const { return actors_; }
  CCinematicTrack* FindTrack(uint32_t key) const;
  uint8_t state_bits = 0;
  // Frames played since it began.
  uint32_t frames_played = 0;
  // Game seconds spent waiting in Finish for actors to come back.
  float finish_wait = 0.0f;
  // Rows the reader refused (duplicate keys, unresolved targets).
  uint32_t rows_dropped = 0;
  // A camera track put the cinematic camera into its slot.
  bool holds_camera_slot = false;
  // The frame time of the update under way.
  float LastStep() const { return last_step_; }

 protected:
  // Launches the roots; false while a root's condition postpones it.
  bool Begin();
  void DestroyTracks();
  // Appends a bound cast reference to the actor list.
  void AppendActorRef(const CCinematicActorRef& ref) { actors_.PushBack(ref); }
  // Rows of kinds 19 and 20: the ambient kind takes them, others ignore
  // them.
  virtual void ConfigureAmbient(const CCinematicCommand&) {}
  CList<CCinematicTrack*> roots_;
  CList<CCinematicTrack*> active_;

 private:
  // Each actor core with an AI soldier, once, with the reference that
  // named it first.
  template <class Visit>
  void VisitActorSoldiers(Visit visit);
  void TakeScreen();
  void ReleaseActors(bool* pending);
  void UpdateActorList(const CCinematicActorRef& r2, bool referenced_only);
  CCinematicRequest* request_ = nullptr;
  CList<CCinematicActorRef> actors_;
  CList<uint32_t> held_scripts_;
  bool screen_taken_ = false;
  float last_step_ = 0.0f;
};

// Whether some soldier of the level has a primary target (the
// wait-while-engaged test).
bool AnySoldierHasPrimaryTarget();
// The commanding team of "ALPHA", "BRAVO" or "CHARLIE" of the current
// faction; null for any other name.
CAITeam* FindTeamByCallsign(uint32_t name_hash);
// The idle pose an actor returns to after a cinematic.
int32_t RestorePoseFor(int32_t current_pose, bool civilian, bool has_character);
// Stops every soldier unit's current line and drops what it was to say.
void SilenceAllSpeech();
// For the speech kinds: the actor's face animation still plays.
bool IsAnimationRunningAtEnd(const CCinematicTrack& track);
