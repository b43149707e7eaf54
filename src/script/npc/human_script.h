#pragma once
// The script of a unit with a human character: it mirrors the script's
// enabled state into the character, places and turns the character, answers
// position and look queries, runs a wounded soldier's aid countdown and
// offers the character commands the NPC scripts and mission behaviours use.
// Most commands also exist by script id; those do nothing, or answer a fixed
// neutral value, when the id names no entity script.
//
// The character is the AI soldier's unit when it is a human; a unit of
// another kind (or none) leaves the character steps out.
#include <cstddef>
#include <cstdint>

#include "core/containers/list.h"
#include "script/npc/entity_script.h"

class CCore;
class CHuman;
class CMountedWeapon;
struct CWaypoint;
struct CWaypointPath;
struct CAIThreatEntry;

// The two placement records the placement setters copy: a matrix, a tag and
// four words; the long one is followed by two texts inside its container.
struct CPlacementRecord {
  float matrix[16] = {};
  uint16_t tag = 0;
  uint32_t word_a = 0;
  uint32_t word_b = 0;
  uint32_t word_c = 0;
  int32_t value = 0;
};
struct CShortPlacementRecord : CPlacementRecord {};
struct CLongPlacementRecord : CPlacementRecord {};

// A copy of one of a character's point records: two points and a word.
struct CCharacterPoint {
  Vector3 first{0.0f, 0.0f, 0.0f};
  Vector3 second{0.0f, 0.0f, 0.0f};
  uint32_t word = 0;
};

class CHumanScript : public CEntityScript {
 public:
  // The aid countdown's member callbacks.
  static const uint32_t kOnAidedCallback;
  static const uint32_t kOnTreatedCallback;
  static const uint32_t kOnNoAidCallback;
  static const uint32_t kOnInjuredReminder1Callback;
  static const uint32_t kOnInjuredReminder2Callback;
  static const uint32_t kOnInjuredReminder3Callback;

  CHumanScript() = default;
  // Frees the placement copies.
  ~CHumanScript() override;

  // The entity script's part, then after the values are read the enabled
  // state is applied to the character again.
  void Serialize(CBitStream& stream, int pass) override;

  // Nothing when the (virtual) enabled test already answers the value; with
  // an actor the character is activated or deactivated; then the enabled
  // state changes (enabling runs Activate).
  void SetEnabled(bool enabled) override;
  // Stores the enabled state and tells OnEnabledChanged; the character is
  // not touched.
  void SetEnabledFlag(bool enabled);

  // The character's set-position (snapped to the ground when standing) and
  // set-facing (body and look).
  void SetPosition(const Vector3& point) override;
  void SetFacing(const Vector3& direction) override;
  void SetCharacterMoveState(int32_t move_state) override;
  // The actor's position; (1.0e6, 0, 1.0e6) without an actor.
  Vector3 GetPosition() const override;
  // (sin yaw, 0, cos yaw) of the character's heading; (0, 0, 1) without one.
  Vector3 GetLookDirection() const override;

  // The unit's character, or null.
  CHuman* Character() const;

  // --- The aid countdown. ---
  // Schedules the six aid callbacks: picked up, treated, three reminders at
  // 25, 40 and 70 % of the drawn aid time (counting through cinematics) and
  // the end of it (paused by cinematics).
  void StartAidCountdown();
  // Cancels every pending record of the six callbacks bound to this script.
  void CancelAidCallbacks();
  bool OnAided();
  bool OnTreated();
  bool OnNoAid();
  // The reminders log and change nothing.
  bool OnInjuredReminder1();
  bool OnInjuredReminder2();
  bool OnInjuredReminder3();
  // The aid time of the difficulty (the side relations' draw).
  static float DrawAidTime();

  // --- Character commands. ---
  void SetLookDirection(const Vector3& direction);
  void LookAtAngle(float angle_degrees);
  // The character moved to A - d * |P - A| (the same distance from A, on
  // the side opposite to d) and faced along d; true.
  bool PlaceOnLine(const Vector3& a, const Vector3& d);
  void SetMoveState(int32_t move_state, bool immediate);
  bool IsWithinRadius(const Vector3& point, float radius) const;
  void SetHidden(bool hidden);
  bool IsVisible() const;
  bool IsIdle() const;
  bool IsDead() const;
  bool IsIncapacitated() const;
  int32_t GetHealthState() const;
  void FinishActions();
  // The actions of the actor's fire team (an AI soldier in a team only).
  void FinishTeamActions();
  // The AI soldier's health-state change, caused by no unit.
  void SetHealthState(int32_t state);
  // The character's script flag byte (false without a character).
  bool GetCharacterFlag() const;
  void SetCharacterFlag(bool flag);
  // False when the character holds no weapon; else the AI soldier's weapon
  // timer test.
  bool IsWeaponTimerRunning() const;
  // The first of the actor's two side masks (the hostile one); 0 without an
  // actor.
  uint32_t GetSideMask() const;
  void SetSideMask(uint32_t mask);
  // Bit 17 of the AI soldier's first flag word.
  void SetActorFlag17(bool on);
  // The actor's float setting that scripts read and write.
  float GetActorValue() const;
  void SetActorValue(float value);
  // Plays the cue (a hash of 0 plays nothing) on the character's voice.
  void Say(uint32_t cue_hash);
  // The line, heard within 10.0 of the point, spoken by the unit.
  void SayLine(const Vector3& point, const char* line_name);
  static constexpr float kSayLineRange = 10.0f;

  void SetMarker(uint8_t marker) { marker_ = marker; }
  uint8_t GetMarker() const { return marker_; }
  void SetDeadFlag(bool dead) { dead_flag_ = dead ? 1 : 0; }
  // Every field of the human script 0, the placement copies included,
  // without freeing them: for a script whose copies are still null.
  void ClearHumanFields();
  // Copies the record and its two texts; each text is read only inside the
  // record's container (`container_bytes` from the record's start) and a
  // text without its NUL there is cut at the container's end.
  void SetLongPlacement(const CLongPlacementRecord& record, size_t container_bytes);
  void SetShortPlacement(const CShortPlacementRecord& record);
  uint16_t GetPlacementTag() const;
  const char* PlaceText1() const { return place_text1_; }
  const char* PlaceText2() const { return place_text2_; }
  uint32_t PlaceWordA() const { return place_word_a_; }
  float PlaceValue() const { return place_value_; }
  // 1 to 4 for the four hashes of the named slots, 0 for any other.
  static int32_t NameToIndex(uint32_t name_hash);

  // --- AI-action commands (human_script_actions.cpp). ---
  // Each builds its request(s) from the script's actor, queues them through
  // the action's table and hands them to the actor on the action's own
  // channel; the fire requests go through the scripts' one fire queue
  // (script_fire_requests.h). The commands that finish first replace
  // whatever the unit was doing.
  // A clip by name (kept as its hash); no target point: no turn first. A
  // move state of -1 keeps the character's. False, nothing added, when the
  // action table is full.
  bool PlayAnimation(const char* name, const Vector3* target, int32_t move_state, bool finish_first);
  bool PlayAnimationIndex(int32_t index, const Vector3* target, bool finish_first);
  bool ThrowGrenade(const Vector3& throw_vector, int32_t word_a, int32_t grenade_kind);
  // The 45-degree throw toward the point: (s n.x, s, s n.z), s = sqrt(1.5 d)
  // with d the horizontal distance and n the horizontal unit direction.
  Vector3 GetGrenadeThrowVector(const Vector3& target) const;
  bool ThrowGrenadeAt(const Vector3& target, int32_t grenade_kind);
  bool TakeCover(bool flag);
  // False without a point.
  bool UseCover(const Vector3* point, bool flag);
  bool MoveToFacing(const Vector3& point, const Vector3& facing, int32_t word_a, int32_t word_b);
  bool MoveToFacingAngle(const Vector3& point, float angle_degrees, int32_t word_a, int32_t word_b);
  bool MoveToFacingTravel(const Vector3& point, int32_t word_a, int32_t word_b);
  // A walk to the waypoint (its direction as the facing for angle -1); move
  // kind 12 fires on the way. Answers false even when it queued.
  bool MoveToWaypoint(const CWaypoint* waypoint, float angle_degrees, int32_t move_kind, int32_t word_b);
  bool MoveToNamedWaypoint(const char* name, float angle_degrees, int32_t move_kind, int32_t word_b);
  // The path from the waypoint at `start` to the last; nothing when no
  // waypoint lies at or after it.
  bool MoveAlongWaypoints(const CWaypointPath* path, int32_t start, float angle_degrees, int32_t move_kind,
                          int32_t word_b);
  bool MoveToPoint(const Vector3& point, const Vector3& facing, float angle_degrees, int32_t move_kind,
                   int32_t word_b);
  bool FireAtPoint(const Vector3& point);
  // False without a target point.
  bool FireAtUnit(const Vector3* target, float value, bool flag, int32_t further, bool second_flag);
  // Along the aim ray toward the point: the sector, the shots (-1 no
  // limit), the start move state and the seconds of fire (0 no limit).
  bool FireAlongRay(const Vector3& point, float sector, int32_t shots, int32_t move_state, float seconds,
                    bool flag);
  // The same aim; no sector given: the rules' one.
  bool FireAlongRayLow(const Vector3& point, bool standing, int32_t shots, const float* sector, bool flag);
  // False without a target point. With `mounted` the aim ray starts at the
  // muzzle of the mounted weapon the unit uses, at its eye without one. The
  // value, the aim-at-point option, a word, the shots and a last option are
  // passed on into the request.
  bool FireAtPointMounted(const Vector3* target, bool mounted, float value, bool aim_at_point, int32_t word,
                          int32_t shots, bool last_option);
  // The end of the 100.0 aim ray from `from` toward the point.
  static Vector3 AimRayEnd(const Vector3& from, const Vector3& point);
  static constexpr float kAimRayLength = 100.0f;
  // The mounted weapon the unit mans, or the one of the vehicle or post it
  // is placed on (the world registry's), or null.
  CMountedWeapon* UsedMountedWeapon() const;

  static bool ThrowGrenadeAtById(int32_t id, const Vector3& target, int32_t grenade_kind);
  static bool PlayAnimationById(int32_t id, const char* name, const Vector3* target, int32_t move_state,
                                bool finish_first);
  static bool PlayAnimationIndexById(int32_t id, int32_t index, const Vector3* target, bool finish_first);
  static bool FireAlongRayById(int32_t id, const Vector3& point, float sector, int32_t shots, int32_t move_state,
                               float seconds, bool flag);
  static bool FireAlongRayLowById(int32_t id, const Vector3& point, bool standing, int32_t shots,
                                  const float* sector, bool flag);
  static bool MoveAlongWaypointsById(int32_t id, const CWaypointPath* path, int32_t start, float angle_degrees,
                                     int32_t move_kind, int32_t word_b);
  static bool MoveToWaypointById(int32_t id, const CWaypoint* waypoint, float angle_degrees, int32_t move_kind,
                                 int32_t word_b);
  static bool MoveToNamedWaypointById(int32_t id, const char* name, float angle_degrees, int32_t move_kind,
                                      int32_t word_b);

  // --- Threat, team and world operations (human_script_world.cpp). ---
  // B is the unit of `other_id`. A new entry for B in this unit's threat list
  // (and its team's) unless it holds one already.
  bool AddThreat(int32_t other_id);
  bool HasThreat(int32_t other_id) const;
  bool IsThreatFlag1Set(int32_t other_id) const;
  // The entry exists, bit 1 clear, and its timer is not 0.0 or bit 0 is set.
  bool IsThreatRemembered(int32_t other_id) const;
  // The entry exists, its timer 0.0 and bits 0 and 1 clear.
  bool IsThreatCurrent(int32_t other_id) const;
  // C (`to_id`) learns B from this unit's entry; false when there is none.
  bool ShareThreat(int32_t to_id, int32_t other_id);
  static bool HasThreatById(int32_t id, int32_t other_id);
  static bool IsThreatFlag1SetById(int32_t id, int32_t other_id);
  static bool IsThreatRememberedById(int32_t id, int32_t other_id);
  static bool IsThreatCurrentById(int32_t id, int32_t other_id);
  static bool ShareThreatById(int32_t id, int32_t to_id, int32_t other_id);
  // The AI team of that name (made when missing) takes the unit.
  void JoinTeam(uint32_t team_name);
  // Out of its AI team, back to the unassigned units.
  void LeaveTeam();
  static void JoinTeamById(int32_t id, uint32_t team_name);
  static void LeaveTeamById(int32_t id);
  // The script id of the team's member in the slot (buddy teams too); -1
  // when any step finds nothing.
  static int32_t ScriptIdOfTeamSlot(uint32_t team_name, int32_t slot);
  // A soldier of the AI manager strictly within the radius of segment A-B
  // whose direction from A makes a cosine strictly above the limit with
  // A-B (a soldier at A counts as cosine 0).
  static bool AnySoldierInCone(const Vector3& a, const Vector3& b, float cosine_limit, float radius);
  // Hides the "dummy1" to "dummy4" children of the named world object; the
  // number hidden.
  static int HideDummies(uint32_t object_name);
  // The primary target of this unit's threat list while it is current
  // (timer 0.0, bit 0 clear) and its unit's actor has a script: true, with
  // the target's position and that script's id; false, the outputs as they
  // were, otherwise.
  bool GetPrimaryTarget(Vector3& position, int32_t& script_id) const;
  static bool GetPrimaryTargetById(int32_t id, Vector3& position, int32_t& script_id);
  // A lethal hit on this unit's soldier from the attacking core with that
  // core's current weapon; a null core, or one without an AI soldier, hits
  // with no attacker or no weapon. `flag` is the hit's flag word.
  void HitBy(const CCore* attacker, bool flag);
  // The same from the unit of the attacker's script (no attacker and no
  // weapon when the id names no script); the second form with the flag set.
  void HitByScript(int32_t attacker_id, bool flag);
  void HitByScriptAlways(int32_t attacker_id) { HitByScript(attacker_id, true); }
  static void HitByScriptById(int32_t id, int32_t attacker_id, bool flag);
  static void HitByScriptAlwaysById(int32_t id, int32_t attacker_id);
  // Empties the list, then appends a copy of each of the script's
  // character's point records (the word 0); true when the list then holds
  // any.
  static bool CopyCharacterPoints(const CHumanScript* script, CList<CCharacterPoint>& list);
  // The debug sweep: every spawned AI soldier that is active, not out of
  // action and hostile to the actor of the unit under the HUD's control
  // dies. The number sent to their death.
  static int KillHostilesOfPlayer();

  // --- By script id (an id that names no entity script: the value given). ---
  static void SetPositionById(int32_t id, const Vector3& point);
  static void SetFacingById(int32_t id, const Vector3& direction);
  static void LookAtAngleById(int32_t id, float angle_degrees);
  static void SetEnabledById(int32_t id, bool enabled);
  static bool IsIdleById(int32_t id);               // false
  static bool IsDeadById(int32_t id);               // true
  static bool IsIncapacitatedById(int32_t id);      // true
  static bool IsVisibleById(int32_t id);            // true
  static Vector3 GetPositionById(int32_t id);       // (0, 0, 0)
  static Vector3 GetLookDirectionById(int32_t id);  // (0, 0, 0)
  static void FinishActionsById(int32_t id);
  static void SetLookDirectionById(int32_t id, const Vector3& direction);
  static void SetMoveStateById(int32_t id, int32_t move_state, bool immediate);
  static void SetHiddenById(int32_t id, bool hidden);
  static bool GetCharacterFlagById(int32_t id);  // false
  static void SetCharacterFlagById(int32_t id, bool flag);
  static bool IsWeaponTimerRunningById(int32_t id);  // true
  static void SetSideMaskById(int32_t id, uint32_t mask);
  static void SetActorFlag17ById(int32_t id, bool on);
  static float GetActorValueById(int32_t id);  // 0.0
  static void SetActorValueById(int32_t id, float value);
  static void SayById(int32_t id, uint32_t cue_hash);
  static void SayLineById(int32_t id, const Vector3& point, const char* line_name);

 private:
  // The four values the placement setters take from a record.
  void TakePlacementWords(const CPlacementRecord& record);
  // The script of the id as a human script, or null.
  static CHumanScript* HumanOf(int32_t id);
  // The threat entry of this unit's list for the unit of the id, or null.
  const CAIThreatEntry* ThreatEntryFor(int32_t other_id) const;
  // The fire action added after a move of kind 12: aim along the facing.
  void QueueMoveFire(const Vector3& facing, const char* command);

  uint8_t marker_ = 0;
  uint8_t dead_flag_ = 0;
  uint32_t place_word_a_ = 0;
  uint32_t place_word_b_ = 0;
  float place_value_ = 0.0f;
  uint32_t place_word_c_ = 0;
  CLongPlacementRecord* long_placement_ = nullptr;
  CShortPlacementRecord* short_placement_ = nullptr;
  char* place_text1_ = nullptr;
  char* place_text2_ = nullptr;
};
