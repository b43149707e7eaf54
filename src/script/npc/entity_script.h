#pragma once
// The script of a world entity: every mission script bound to one unit (a
// soldier, a civilian, a vehicle) is a CEntityScript. It knows the unit's AI
// actor, answers the entity-script query so that anybody holding the unit's
// script id can reach it (SendUnitQueryEvent), carries the unit's control
// mode (whether the script's own AI steers the unit or something else does)
// and saves that binding.
//
// Lifetime: CScript::Init gives the script its own reference and the
// script list's; CEntityScript::Init adds the owner's (the unit's core). The
// owner lets it go with ReleaseByOwner (a unit that leaves during play), and
// the level's end, which ends every owner, takes all three. The query
// listener goes with the script, also when its registration is still queued
// at the dispatcher.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "core/messages/message.h"
#include "core/messages/message_handler.h"
#include "core/messages/message_type.h"
#include "rules/combat_tuning.h"
#include "script/script.h"

class CAIActor;
class CCore;
class CVehicleScript;

// The entity-script query: the listener of an entity script writes its
// script into the answer, which starts null (pointer-wide on every build).
struct CEntityScriptQueryMessage : CMessage {
  class CEntityScript* answer = nullptr;
};
extern const CMessageType kEntityScriptQueryMessageType;

// Control modes: 0 and 2 suspend the script's own AI (a behaviour drives the
// unit; 2 is never left for 0 directly), 1 lets it run.
inline constexpr int32_t kControlSuspended = 0;
inline constexpr int32_t kControlOwnAI = 1;
inline constexpr int32_t kControlDriven = 2;
// The highest mode a saved script may carry.
inline constexpr int32_t kHighestControlMode = 2;

class CEntityScript : public CScript {
 public:
  CEntityScript();
  // The query listener leaves the dispatcher, also a queued registration.
  ~CEntityScript() override;

  const char* GetClassName() const override { return "CEntityScript"; }
  // CScript's first; pass 2 writes the actor reference (one presence bit)
  // and the control mode in 32 bits, pass 3 reads them. A read that names
  // something other than an AI actor, or a mode above 2, is refused: the
  // binding stays as it was and the load is told (TakeScriptLoadFault).
  void Serialize(CBitStream& stream, int pass) override;

  // CScript::Init, then the query listener is queued for registration, the
  // actor kept and the owner's reference taken.
  void Init(const CScriptCreationRecord& record) override;
  // The identity of a script a loaded snapshot creates again: a script id,
  // the script list and the query listener, without an owner (the level
  // teardown takes it); the binding comes from the snapshot's passes.
  void InitForLoad();
  bool HasOwner() const { return owned_; }

  // A point far outside any level without a unit.
  Vector3 GetPosition() const override = 0;
  virtual Vector3 GetLookDirection() const = 0;
  virtual bool IsNPCScript() const { return false; }
  // The behaviour that drives the unit now (NPC scripts), and a vehicle
  // script's controlling behaviour; null here.
  virtual class CBehavior* GetBehavior() const { return nullptr; }
  virtual class CBehavior* GetController() const { return nullptr; }
  // Records the driving behaviour (NPC scripts); nothing here.
  virtual void SetBehavior(class CBehavior*) {}
  // Refused (false, nothing changes) from mode 2 to 0 and without an actor
  // whose core is spawned; the same mode is accepted without a hook; else
  // the mode is stored and the AI suspended (0, 2) or resumed.
  virtual bool SetControlMode(int32_t mode);
  virtual void OnAISuspended() {}
  virtual void OnAIResumed() {}
  // The member flags of group members; false here.
  virtual bool IsDespawned() const { return false; }
  virtual bool IsSpawning() const { return false; }
  virtual bool IsOfficer() const { return false; }
  virtual void ResetSpawnFlags() {}
  // With an actor that is not out of action, the actor's move to the point
  // with the two words unchanged.
  virtual void MoveTo(int32_t move_kind, const Vector3& point, int32_t word);
  // A member soldier holds its own AI until it is idle; nothing here.
  virtual void PauseAIUntilIdle() {}
  // The script kinds below the human script; null here.
  virtual class CGroupMemberScript* AsGroupMemberScript() { return nullptr; }
  virtual CEntityScript* AsCivilianScript() { return nullptr; }
  virtual CEntityScript* AsMedicScript() { return nullptr; }
  // A member soldier's assigned points; none here.
  virtual const std::vector<Vector3>* GetAssignedPoints() const { return nullptr; }
  virtual void SetAssignedPoint(const Vector3&) {}

  int32_t GetControlMode() const { return control_mode_; }
  CAIActor* GetActor() const { return actor_; }
  void SetActor(CAIActor* actor) { actor_ = actor; }
  // No actor, mode 0.
  void ResetBinding() {
    actor_ = nullptr;
    control_mode_ = kControlSuspended;
  }

  // The move state (-1 keeps it), the point, then the facing of the angle
  // in degrees: (cos a, 0, sin a).
  void TurnCharacter(const Vector3& point, float angle_degrees, int32_t move_state);
  // The same with angle 0 and move state 0.
  static void TurnCharacterById(int32_t script_id, const Vector3& point);
  // What the script's unit does with a point and a facing; human scripts
  // pass them on to the character.
  virtual void SetCharacterMoveState(int32_t) {}
  virtual void SetPosition(const Vector3&) {}
  virtual void SetFacing(const Vector3&) {}
  // The script core's point and facing commands reach the unit as those
  // two.
  void TurnTowards(float x, float y, float z) override { SetPosition(Vector3{x, y, z}); }
  void PositionCommand(float x, float y, float z) override { SetFacing(Vector3{x, y, z}); }

  // The owner's release: the script leaves the script list (when the level
  // teardown has not taken it out already) and loses the owner's reference;
  // the script and its query listener are gone afterwards.
  void ReleaseByOwner();
  // The level's end is the owner's end too.
  void ReleaseAtLevelEnd() override { ReleaseByOwner(); }

  // The network layer's hold of the player's control over the unit.
  virtual void SetPlayerControl(uint32_t on);
  virtual CVehicleScript* AsVehicleScript() { return nullptr; }
  uint32_t scripted_order = 0;
  uint32_t player_control = 0;
  uint32_t control_changes = 0;

  // For the query listener.
  uint32_t MessageReceiverId() const { return ListenerId(); }
  int OnEntityQuery(CMessage& message);
  // True while the listener is queued or bound at the dispatcher.
  bool QueryListenerQueued() const { return query_queued_; }

 protected:
  // A class's own starting mode, set by its constructor.
  void SetInitialControlMode(int32_t mode) { control_mode_ = mode; }

 private:
  void QueueQueryListener();

  TMessageHandler<CEntityScript> query_listener_;
  int32_t control_mode_ = kControlSuspended;
  CAIActor* actor_ = nullptr;
  bool query_queued_ = false;
  bool owned_ = false;
};

// The class-table factory of a unit script class: the script with the
// identity of a loaded one.
template <class Script>
CSerializable* CreateLoadedUnitScript() {
  auto* script = new Script();
  script->InitForLoad();
  return script;
}

// The direction (cos a, 0, sin a) of an angle in degrees.
Vector3 DirectionOfAngle(float angle_degrees);

// The entity script of a script id; null for a negative id, an id without a
// script or a script that is no entity script.
CEntityScript* SendUnitQueryEvent(int32_t script_id);
// The script id of the entity script of an actor's core; -1 when the actor,
// its core or the core's script is missing or no entity script answers.
int32_t SendScriptUnitQueryEvent(const CAIActor* actor);

// After a snapshot is read: each unit script of the fresh level whose unit's
// core now holds the loaded script goes, and the loaded script takes its
// script id (and its name when it has none). Answers how many went.
size_t SettleUnitScriptsAfterLoad();

// A saved script's binding that did not read; the world snapshot's reader
// asks after each pass and refuses the load.
void NoteScriptLoadFault(const char* what);
bool TakeScriptLoadFault();

// The game command of the script manager's game-mode object (code 6 ends the
// match).
void RunGameCommand(uint32_t code);
