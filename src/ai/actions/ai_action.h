#pragma once
// The base of every AI action: a unit of behaviour that an actor carries out
// over many frames (move a team, walk a path, fire, take cover). Actions live
// in the action table (ai_action_manager.h), are referred to by handle, and
// are stepped by the six action lists of the actor that owns them
// (ai/ai_actor.h). An action may own child actions, which it watches through
// their handles only; a parent whose children are all over ends by itself.
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAIActionRequest;
class CAIActor;
class CAITeam;
struct VornCamera;
struct CAIFormation;
class CBitStream;
class CGameObject;

// The flags word of an action.
enum AIActionFlag : uint32_t {
  kActionActive = 0x1,           // runs; the base Update does nothing while clear
  kActionFinished = 0x2,         // over; its list drops it at the next step
  kActionNoCancel = 0x4,         // a cancel that asks for the check is refused
  kActionLocal = 0x8,            // exists on this console only (id 1, no checksum)
  kActionBackground = 0x10,      // starting it leaves yielding actions alone
  kActionYielding = 0x20,        // gives way to the next action of its actor
  kActionStarted = 0x40,         // Start has run at least once
  kActionPushed = 0x80,          // pushed in front of a running action
  kActionSavedYielding = 0x100,  // YIELDING kept while suspended
  // The same flags under the names other parts of the AI use for them.
  kActionLock = kActionNoCancel,
  kActionDeferrable = kActionBackground,
  kActionDeferred = kActionYielding,
};

// The finish arguments: an ordinary end, and an action cut short (a cancel,
// its actor out of action, a yielding action giving way). Some classes pass
// other values of their own.
inline constexpr int kFinishNormal = 0;
inline constexpr int kFinishInterrupted = 1;
// A finish that hands the action's work over to another (a halt of a team
// that fires: a corner fire passes to its end-fire action).
inline constexpr int kFinishHandOver = 2;

class CAIAction {
 public:
  // Owner unit null, owner team 0, no holder, no parent, no children, and
  // flags FINISHED: an action that was never initialised counts as over.
  CAIAction() = default;
  // Empties the child list (the children themselves are not touched).
  virtual ~CAIAction();
  CAIAction(const CAIAction&) = delete;
  CAIAction& operator=(const CAIAction&) = delete;

  // The default channel of CAIActor::AddAction (channel 99): 97 here.
  virtual int GetKindCode() const { return 97; }
  virtual bool IsKindRange0To1() const;
  virtual bool IsKindRange2To3() const;
  virtual bool BlocksMoveOrder() const { return false; }
  // Sets STARTED and, unless BACKGROUND or PUSHED, finishes every yielding
  // action of the owner actor. True; a class answers false to be asked again
  // next frame.
  virtual bool Start();
  // The base step; classes call it first and do their own step only on true.
  virtual bool Update(float dt);
  // Sets FINISHED, finishes the unfinished children newest first with the
  // same argument and tells the parent. Runs the class's finish hook the
  // first time. True.
  virtual bool Finish(int interrupted);
  virtual void OnActorEvent(uint32_t value) { (void)value; }
  // The renderer's view of the frame (the AI's late update): for what is
  // seen only, never for the action's logic.
  virtual void OnView(const VornCamera* view) { (void)view; }
  // SAVED_YIELDING := YIELDING, then YIELDING cleared.
  virtual void Suspend();
  // YIELDING := SAVED_YIELDING.
  virtual void Resume();
  // Told by a child that finished.
  virtual void OnChildFinished(CAIAction* child, int interrupted) {
    (void)child;
    (void)interrupted;
  }
  // A class writes the CrcString of its name into `out`; the base leaves it.
  virtual uint32_t GetTypeHash(uint32_t& out) const { return out; }
  // The class name; null in the base.
  virtual const char* GetClassName() const { return nullptr; }
  // The base fields by passes (see the .cpp); classes add theirs. False when
  // a read meets a value it cannot take (the load is refused).
  virtual bool Serialize(CBitStream& stream, int pass);
  virtual bool AcceptsMember(CGameObject* unit) {
    (void)unit;
    return true;
  }
  virtual CAIFormation* GetFormation() { return nullptr; }
  virtual CAIAction* GetMemberAction(CAIActor* actor) {
    (void)actor;
    return nullptr;
  }

  // Kind casts: each answers the action itself in exactly one class.
  virtual CAIAction* AsTeamHalt() { return nullptr; }
  virtual CAIAction* AsTeamFire() { return nullptr; }
  virtual CAIAction* AsTeamMoveFormation() { return nullptr; }
  virtual CAIAction* AsTeamCoverPortal() { return nullptr; }
  virtual CAIAction* AsTeamCoverWindow() { return nullptr; }
  virtual CAIAction* AsSoldierCoverWindow() { return nullptr; }
  virtual CAIAction* AsSoldierSelfPreservation() { return nullptr; }
  virtual CAIAction* AsSoldierFire() { return nullptr; }
  virtual CAIAction* AsSoldierEndFire() { return nullptr; }
  virtual CAIAction* AsSoldierPath() { return nullptr; }
  virtual CAIAction* AsSoldierGrenade() { return nullptr; }
  virtual CAIAction* AsClearArea() { return nullptr; }
  virtual CAIAction* AsBuddyTeamMove() { return nullptr; }
  virtual CAIAction* AsBuddyTeamDrag() { return nullptr; }
  virtual CAIAction* AsTeamGetLOS() { return nullptr; }
  virtual CAIAction* AsVehiclePointFire() { return nullptr; }
  virtual CAIAction* AsVehiclePath() { return nullptr; }
  virtual CAIAction* AsTeamPickup() { return nullptr; }
  virtual CAIAction* AsSoldierMap() { return nullptr; }

  // 0 for a local action; otherwise the flags XOR the holder count.
  virtual uint32_t GetSyncChecksum() const;

  // The base part of every class initialisation: the request's owner unit,
  // owner team and id; FINISHED, LOCAL, BACKGROUND, YIELDING and STARTED
  // rewritten (LOCAL from the request), ACTIVE set. True.
  bool InitFromRequest(const CAIActionRequest& request);
  // The actor of the owner team when it resolves, else the owner unit's AI
  // actor; null when neither exists.
  CAIActor* GetOwnerActor() const;
  CAIActor* GetOwnerTeam() const;
  // The owner team as a team; null when it does not resolve or is no team.
  CAITeam* GetOwnerAITeam() const;
  CAIActor* GetOwnerSoldier() const;
  CAIActor* GetOwnerVehicle() const;
  // Puts the child in front of the child list, makes this its parent and
  // hands down BACKGROUND and PUSHED.
  void AddChild(CAIActionHandle child);
  // Makes this the child's parent without listing the child.
  void SetParentOf(CAIActionHandle child);
  // Holder count minus 1, never below 0.
  void DecrementCounter();
  void IncrementCounter() { ++holders; }
  // This action's handle in the program's table ({-1, 0} when it is in none).
  CAIActionHandle GetHandle() const;

  bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
  bool IsFinished() const { return HasFlag(kActionFinished); }
  bool IsLocal() const { return HasFlag(kActionLocal); }

  // A point a soldier's own action keeps an eye on while it runs: the team
  // action that moves the soldier hands over where the team-mates that go
  // before him are heading (their position and the way they will not face).
  struct WatchEntry {
    uint32_t word = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 direction{0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    float values[2] = {0.0f, 0.0f};
    uint32_t words[3] = {0, 0, 0};
  };
  CList<WatchEntry> watch_list;

  uint32_t id = 0;                    // 1 for local actions, else from the table's counter
  CGameObject* owner_unit = nullptr;  // null when a team owns the action
  uint32_t owner_team = 0;            // the team's actor handle, 0 for a unit
  int32_t holders = 0;                // action lists that hold the action
  CAIActionHandle parent;
  CList<CAIActionHandle> children;  // newest first
  uint32_t flags = kActionFinished;

 protected:
  // The class's own end: runs once, from the first base Finish, whichever
  // path finishes the action (its class, a parent, a cancel, the base step).
  virtual void OnFinish(int interrupted) { (void)interrupted; }
  // True in Start before the base Start ran the first time: one-shot work of
  // a class start is guarded with it, since Start runs again after Resume.
  bool IsFirstStart() const { return !HasFlag(kActionStarted); }

 private:
  bool finish_done_ = false;
};
