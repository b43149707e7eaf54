#pragma once
// A command track: one row of a cinematic's command table with its
// schedule. The rows name each other as targets; a track waits for its
// targets, its start delay and its actor, runs its command until the
// command ends, then launches the tracks that follow it. A cinematic's
// tracks form a forest: the roots are the rows without targets, and each
// track owns the tracks whose first target it is.
#include <cstdint>

#include "cinematics/cinematic_definition.h"
#include "core/containers/list.h"
#include "core/memory/mem_alloc.h"

class CBitStream;
class CCinematic;
class CCore;
class CExpression;
class CAISoldier;
class CAITeam;
class CHuman;

// One parsed row.
struct CCinematicCommand {
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }
  ~CCinematicCommand() { MemFree(text); }

  // 0 no targets; 1 the after-column is present but empty; 2 start
  // together with the first target; 4 start after every target ended.
  static constexpr int32_t kModeRoot = 0;
  static constexpr int32_t kModeEmptyAfter = 1;
  static constexpr int32_t kModeWith = 2;
  static constexpr int32_t kModeAfterAll = 4;

  int32_t mode = kModeRoot;
  CList<CCinematicTarget> targets;
  uint32_t key = 0;
  int32_t kind = 0;
  float start_delay = 0.0f;
  float radius = 0.0f;
  CCinematicActorRef refs[4];  // columns 2 to 5 (R2 .. R5)
  int32_t condition = 0;
  char* text = nullptr;  // column 3 of the speech kinds (owned), else null
  int32_t row = 0;       // the row's number in the table, from 1

  const CCinematicActorRef& R2() const { return refs[0]; }
  const CCinematicActorRef& R3() const { return refs[1]; }
  const CCinematicActorRef& R4() const { return refs[2]; }
  const CCinematicActorRef& R5() const { return refs[3]; }
};

class CCinematicTrack {
 public:
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }

  // Flag bits.
  static constexpr uint8_t kNoBodyPart = 1u << 0;
  static constexpr uint8_t kStarted = 1u << 1;
  static constexpr uint8_t kEnded = 1u << 2;
  static constexpr uint8_t kSkipped = 1u << 3;
  static constexpr uint8_t kDeferred = 1u << 4;

  struct WaitEntry {
    CCinematicTrack* track;
    uint8_t and_link;
  };

  // Takes the command (owned).
  CCinematicTrack(CCinematicCommand* command, CCinematic* owner);
  // Deletes the dependents (depth first) and the command; a wait-for-trigger
  // command lets its expression go.
  virtual ~CCinematicTrack();
  CCinematicTrack(const CCinematicTrack&) = delete;
  CCinematicTrack& operator=(const CCinematicTrack&) = delete;

  // Passes 4 (write) and 5 (read); the dependents first, depth first. False
  // when a read is refused.
  virtual bool Serialize(CBitStream& stream, int pass);

  // True while the track stays in the active list.
  bool Poll(float frame_seconds);
  // The range test of the launch.
  bool InRange();
  // The busy count the track holds is given back.
  void Release();
  // Started, ended, skipped and deferred cleared here and in every
  // dependent.
  void Reset();
  // The kind's start and its per-update end test (cinematic_commands.cpp).
  void StartCommand();
  void UpdateCommand(float frame_seconds);

  bool Has(uint8_t bit) const { return (flags & bit) != 0; }
  void Set(uint8_t bit) { flags = static_cast<uint8_t>(flags | bit); }
  void Clear(uint8_t bit) { flags = static_cast<uint8_t>(flags & ~bit); }
  void EndAndSkip() { Set(kEnded | kSkipped); }

  // The actor, looked up by its object id at each use (null when gone).
  CCore* Actor() const;
  void SetActor(const CCore* core);
  // The actor resolved from R2 again and stored.
  CCore* ResolveActorNow();
  CAISoldier* ActorSoldier() const;
  CHuman* ActorHuman() const;
  // The actor has an AI soldier that is neither down nor dead.
  bool ActorAlive() const;

  // Depth-first search of this track and its dependents.
  CCinematicTrack* FindByKey(uint32_t key);
  const char* StateName() const;

  CCinematicCommand* command = nullptr;
  CList<CCinematicTrack*> dependents;
  CCinematicTrack* parent = nullptr;
  uint8_t parent_and_link = 0;
  CList<WaitEntry> wait_list;
  CList<CCinematicTrack*> waiters;
  uint32_t actor_id = 0;
  uint32_t ai_handle = 0;
  // The trigger of a set-trigger or wait-for-trigger command (a reference
  // of ours while held).
  CExpression* trigger = nullptr;
  // The vehicle events' ids.
  CList<uint32_t> vehicle_events;
  float timer = 0.0f;
  uint32_t talk_state = 0;
  uint8_t flags = 0;
  CCinematic* owner = nullptr;
  // The busy count of this soldier (object id) was raised by the track.
  uint32_t busy_holder_id = 0;
  // The camera-track object's id (kind 21).
  uint32_t camera_object_id = 0;

  // Holds the expression (a reference; a watch for a wait-for-trigger
  // command), letting the one held before go.
  void SetTrigger(CExpression* expression, bool watch);
  // The AI team of the handle, when it still lives.
  CAITeam* HandleTeam() const;
  // The hold bit of the actor's soldier, or of the handle team's soldiers.
  void TakeControl(bool on);
};

// The kind properties (kind 13 also looks at R3's keyword).
bool CommandKindOccupiesNoActor(const CCinematicTrack& track);
bool CommandKindTakesControl(const CCinematicTrack& track);
bool CommandKindSurvivesKill(const CCinematicTrack& track);
bool CommandKindOccupiesNoActor(int32_t kind, uint32_t r3_name);
bool CommandKindTakesControl(int32_t kind, uint32_t r3_name);
bool CommandKindSurvivesKill(int32_t kind, uint32_t r3_name);
