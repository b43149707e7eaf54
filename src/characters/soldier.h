#pragma once
// The soldier character: a human of the class table (so that a loaded
// snapshot can create it again) animated from the "soldier" animation set.
// Its skeleton set-up binds the body model, finds its bone and detail nodes,
// gives it its head, builds the shared pose-graph tables on the first
// soldier of a level and starts the idle loop of its pose; its update plays
// the command queue (UpdateAnimation), poses the bones and steps the body's
// detail.
//
// A soldier is always in, or on its way to, one of 42 idle poses. Requests
// (ChangePose, the weapon, hit and action requests, SetPath) walk the pose
// graph and append commands to the queue; the locomotion plans starts,
// half-cycles and stops along a path; UpdateAnimation composes the pose
// from the front command, its mix, the aim, two overlay layers and the
// blends, then puts the left hand on the weapon.
#include <cstdint>
#include <functional>

#include "characters/human.h"
#include "characters/soldier_pose_graph.h"

class CAISoldier;
class CAmmoPool;
class CProjectile;
class CCore;
namespace kit {
class ConstraintInstance;
}
class CWeapon;
class CMountedWeapon;
class CVehicle;

inline constexpr uint32_t kTypeCSoldier = CrcStringConst("CSoldier");
inline constexpr uint32_t kSoldierSetHash = CrcStringConst("soldier");

// A point of a path handed to SetPath.
struct SoldierPathPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

class CSoldier : public CHuman {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CSoldier"; }
  int GetClassIndex() const override { return ClassIndex(); }
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCSoldier || CHuman::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCSoldier; }

  ClipHandle FindClip(uint32_t clipHash) override;
  // The human's record, with the soldier's layers, aim and stairs state.
  void Serialize(CBitStream& stream, int pass) override;
  CHuman* AsSoldierHuman() override { return this; }
  void SetAimAngle(float value) override { aim_angle_ = value; }
  void Update(float dt) override;
  // The held weapon takes its rounds from the pool and has none loaded.
  bool NeedsPooledAmmo() const;
  // The held weapon has no round loaded and none left in the pool it draws
  // from; false without a weapon.
  bool IsOutOfAmmo() const;
  // Lying wounded: health state 2 or 3, past the first wounded phase.
  bool IsDownState() const;
  // Set when an enemy first detects the soldier; the detected trigger takes
  // it.
  bool IsDetected() const { return detected_ != 0; }
  void SetDetected(bool on) { detected_ = on ? 1 : 0; }

  // The skeleton set-up: the body (set "soldier", model `modelHash`, node
  // "soldier"), the bone and head nodes, the head, the pose-graph tables
  // when no soldier of the level built them yet, then the idle loop of pose
  // 0 (or `idleClip` when given).
  bool InitSkeleton(uint32_t modelHash, uint32_t headModelHash, uint32_t idleClip = 0);
  // The unit's full set-up: InitSkeleton, then (unless `skipEquipment`, a
  // soldier created again by a load gets its weapon from the load) the
  // equipment of the spawn record's seven words, then the level render.
  bool InitSkeleton(uint32_t modelHash, uint32_t headModelHash, const int32_t equipment[7], bool skipEquipment);
  ~CSoldier() override;

  // --- Weapon and hands. ---
  // Word 0 names the weapon; words 1 and 3 are amounts of its first and
  // second ammunition kinds, words 4 and 5 of the frag and smoke grenades,
  // added to the squad's pool when the soldier has one.
  void EquipFromSpawnRecord(const int32_t words[7]);
  // The rounds of a spawn record (words 1 and 3 to 5, read as above) go into
  // or come out of the pool of the soldier's team: a soldier that joins a
  // team brings them, one that leaves takes them (allotment and count, never
  // below 0). False, and nothing changes, without a team pool.
  bool GiveAmmunition(const int32_t words[7]);
  bool TakeAmmunition(const int32_t words[7]);
  // The weapon of the record with that name hash, in the right hand; none
  // for 0 or an unknown name.
  void GiveWeapon(uint32_t recordHash);
  // The weapon by record index (1..36; 0 drops the weapon). False for an
  // index outside the records.
  // `load`: a launcher gets its round (a projectile on its muzzle); a weapon
  // made again by a saved state's read gets its round from the state.
  bool GiveWeaponById(int32_t weaponId, bool load = true);
  // Drops the weapon and everything in the hands.
  void DropAllHeld();
  CWeapon* Weapon() const { return weapon; }
  // Starts a reload of the weapon in hand: the weapon's reload clip (its
  // place in the open) is queued and its "RELOAD" event refills the magazine
  // from the team's pool. True when a reload runs (also one already under
  // way); false without a weapon, with a full magazine, with no rounds in
  // the pool or while the character cannot play the clip now (it moves). A
  // weapon without a reload clip is refilled at once.
  bool StartReload();
  // Whether the animation queue holds a reload clip of the weapon.
  bool IsReloading() const;
  // The unit's AI soldier, or null.
  CAISoldier* AISoldierOfUnit() const;
  // One shot at a point (and the object aimed at, or null): see
  // soldier_update.cpp. False without a weapon or when it cannot fire now.
  bool FireAt(const Vector3& target, CGameObject* targetObject);
  // A shot's target that one hit takes down (its AI soldier's lethal flag)
  // goes to its side's lethal wound level unless fully covered from the
  // shooter.
  void TakeDownOneShotTarget(CAISoldier* shooter, CGameObject* targetObject);
  // --- Animation events (soldier_animation_events.cpp). ---
  // The event table of the soldier clips; an event it does not hold goes to
  // the human's handler; nothing while the events are off.
  void OnAnimationEvent(uint32_t eventHash, uint32_t argument) override;
  // The held weapon's magazine refilled from the team's pool.
  void ReloadHeldWeapon();
  // The held weapon's node of that name hash shown or hidden.
  void ShowWeaponPart(uint32_t partHash);
  void HideWeaponPart(uint32_t partHash);
  // --- Projectiles in the hands (soldier_projectiles.cpp). ---
  // Drops the grenade in hand (let go where it is, with no velocity and no
  // target) and takes a new one of the projectile kind, in the left hand
  // when `leftHand`, else at the right wrist. Nothing when the level has
  // no such node or the kind is not a grenade.
  void PrepareProjectile(bool leftHand);
  // Throws the grenade in hand with the stored launch vector, toward the
  // aim point (when stored) and from the throw target (when stored), then
  // lets it go. Nothing without a grenade in hand.
  void ThrowHeldProjectile();
  // A round for the held launcher, made under the left grab bone (the left
  // hand on a skeleton without one), when the grip is empty; the left hand stops following the weapon.
  void TakeProjectileInGrip();
  // The round in the grip becomes the held weapon's loaded projectile; the
  // left hand stops following the weapon.
  void LoadHeldProjectile();
  // Loads the held weapon with a new projectile when it has none.
  void LoadHeldWeapon();
  // A voice-over event (its name hash) for the soldier's unit at its neck;
  // nothing without an AI soldier.
  void SendVoiceEvent(uint32_t eventHash);
  CProjectile* ProjectileInHand() const { return projectile_in_hand_; }
  CProjectile* ProjectileInGrip() const { return projectile_in_grip_; }
  bool LeftGrabFollowsWeapon() const { return left_grab_follows_weapon_ != 0; }
  void SetLeftGrabFollowsWeapon(bool on) { left_grab_follows_weapon_ = on ? 1 : 0; }
  // --- Held objects (soldier_held_objects.cpp). ---
  // One shot of the held weapon (loaded first when empty): at the aim point
  // for id 0, else at the named script point of that name hash, else at the
  // AI actor of the core with that object id; nothing when neither exists.
  void FireHeldWeapon(uint32_t targetId);
  // The weapon leaves the hand where it is and stays in the world, drawn
  // by the level render until the soldier drops it.
  void ReleaseHeldObjectToWorld();
  bool WeaponIsFree() const { return weapon_free_ != 0; }
  // The gun of the vehicle or emplacement the soldier is in (its vehicle
  // name hash) taken as gunner: the gunner pose, the gun in hand, the
  // soldier's own weapon hidden with `hideOwnWeapon`. Nothing without a gun.
  void ManMountedWeapon(bool hideOwnWeapon);
  // Lets go of that gun when it is the one in hand; the soldier stands at
  // the sight with its own weapon again.
  void LeaveMountedWeapon();
  // The gun manned, or null.
  CMountedWeapon* MannedGun() const;
  // The left grab bone levelled on `target`: the target's matrix, moved
  // along its second axis level with the bone, becomes the bone's.
  void LevelLeftGrabOn(VornObject* target);
  // The same on the "p_drawer_locator" node of the soldier's vehicle.
  void LevelLeftGrabOnDrawer();
  // The soldier's unit is commanded by the local player.
  bool BelongsToLocalPlayer() const;
  // The camera rides the soldier's right grab bone: not while the HUD is
  // hidden or a cinematic holds the camera, only for the local player's.
  void TakeCameraToHand();
  // The head is hidden for a first-person view of the followed soldier
  // (not in a cinematic, not paused).
  void HideHeadForFirstPerson();
  bool HeadHidden() const { return head_hidden_ != 0; }

  // --- Weapon parts in the hands (soldier_hand_props.cpp). ---
  static constexpr int kRightHand = 0;
  static constexpr int kLeftHand = 1;
  // The held weapon's part of that name hash moves under the hand's grab
  // bone, staying where it is; a part already in that hand goes back first.
  // Nothing without a weapon, the part or the bone.
  void AttachPropToHand(int hand, uint32_t partHash);
  void AttachPropToRightHand(uint32_t partHash) { AttachPropToHand(kRightHand, partHash); }
  void AttachPropToLeftHand(uint32_t partHash) { AttachPropToHand(kLeftHand, partHash); }
  // The part in the hand goes back under its former parent with its former
  // matrix; nothing when the hand holds none.
  void ReleaseHandProp(int hand);
  void ReleaseRightHandProp() { ReleaseHandProp(kRightHand); }
  void ReleaseLeftHandProp() { ReleaseHandProp(kLeftHand); }
  void ReleaseHandProps();
  VornObject* HandPropNode(int hand) const { return hand_props_[hand & 1].node; }

  // --- Aim and fire services (soldier_services.cpp). ---
  // Whether the front command lets the soldier fire now: an idle loop or
  // turn of its own pose with a firing clip, outside the first 0.25 s of a
  // blend in and the last 0.25 s of a blend out; a movement half-cycle of
  // movement kinds 5 to 12 or 14; an action, hold or scene loop with the
  // fire-ready byte set.
  bool CanFire() const;
  bool CanFireNow() const { return CanFire(); }
  void SetFireReady(bool on) { fire_ready_ = on ? 1 : 0; }
  // Being treated: aided, in the treated phase, the front an idle or hold
  // loop. Lying wounded: health state 2 or 3 and not coming to rest.
  bool IsBeingTreated() const;
  bool IsLyingWounded() const;
  // The travel time a caller may assume for any move.
  static float EstimateTravelTime() { return 1.0f; }
  // The held weapon's frame step.
  void ForwardWeaponOp(float dt);
  // The first overlay layer holds a clip.
  bool HasOverlayClip() const { return !layer_clip_[0].IsNull(); }
  // Clears the held weapon's firing state.
  void ResetWeaponState();
  // The aim operations of the AI: a new aim direction (normalised; ignored
  // while a weapon action 8 or 9 is queued or for a zero vector) that ends
  // the rest and the hold, the heading following it unless `hold`;
  // ResetAim lets the aim rest unless it is held; settled once resting with
  // both sweeps within 0.01 of 0.
  void SetAimDirection(bool hold, const Vector3& direction, float aimSpeed);
  void ResetAim();
  bool IsAimSettled() const;
  bool IsAimHeld() const { return aim_hold_ != 0; }
  // Where the soldier aims now, from its aim sweep: the heading turned by
  // the yaw sweep times the yaw limit, pitched by the pitch sweep times the
  // pitch limit (the held weapon's record's, else a quarter turn and none).
  Vector3 GetAimDirection() const;
  // The limits (radians) the aim sweep is a fraction of: the held weapon's
  // record's while the soldier aims with pitch, else a quarter turn to each
  // side and no pitch.
  void AimLimits(float* yawLimit, float* pitchLimit) const;
  // The held weapon's report clip (by the weapon-clip argument) played as a
  // weapon action, and the report's voice event posted; false without a
  // weapon, a clip or when the clip is refused.
  bool PlayWeaponReport();
  static constexpr uint32_t kWeaponReportVoiceEvent = 0x858F5F8Au;
  // The aim's rate limit for a remaining sweep d: 2 (|d| 1.8 + 0.1).
  static float AimRateCap(float d);
  // acos with cosines at or beyond +-1 giving 0 and pi.
  static float SafeAcos(float c);
  float AimSpeed() const { return aim_speed_; }

  // The orders' name for FireAt.
  bool FireWeapon(const Vector3& target, CGameObject* targetObject) { return FireAt(target, targetObject); }
  // The ready-to-fire test: a usable weapon, standing (health 0 or 1), not
  // limp, not carried.
  virtual bool IsFireReady() const;
  // No rounds loaded and none of the weapon's kind in the team's pool; false
  // without a weapon or without a pool.
  bool IsOutOfAmmunition() const;
  // The rounds of the held weapon's kind in the team's pool; -1 without a
  // weapon, a kind or a pool.
  int32_t PooledRounds() const;
  // A grenade throw: projectile kind 1 (smoke) or 2 (frag), taken from the
  // team's pool, toward `target` (or none) with `launch` and the aim point
  // (or none); `aimed` with `mode` 2 or 3 plays that throw action, `aimed`
  // otherwise action 0, unaimed action 1. False for any other kind (-1 is
  // none), without the grenade in the pool, or when the clip is refused.
  using CHuman::RequestThrow;
  bool RequestThrow(const Vector3* target, const Vector3& launch, const Vector3* aimPoint, bool aimed,
                    int32_t mode, int32_t projectileKind);
  // The AI's grenade throw: `target` is the throw vector (from the soldier
  // to where the grenade is to land), `first` the point it leaves the hand
  // (or none), `second` its velocity (or none: the throw vector serves). The
  // clip is the throw variant's when the flag is set (2 or 3; else 0), the
  // unaimed throw otherwise. False as RequestThrow refuses.
  bool ThrowGrenade(const Vector3* first, const Vector3& target, const Vector3* second, bool flag, int32_t variant,
                    int32_t grenadeKind);
  int32_t ProjectileKind() const { return projectile_kind_; }
  bool HasThrowTarget() const { return has_throw_target_ != 0; }

  // --- Scene requests (soldier_scene_requests.cpp). ---
  // A cinematic's request: an idle pose's name walks into that pose; a clip
  // (own set, else `set`) plays as a scene loop when the scene has an event
  // for it, or as an action led in and out by the event's start and end,
  // its length times `lengthScale`; `flags` first empties the queue. False
  // while moving or carrying, for a missing clip or without a scene event.
  bool PlayCinematicSequence(uint32_t clipHash, const AnimSet* set, float* length, float lengthScale, bool flags);
  // A looping scene clip held after the commands queued (or entered from an
  // idle loop through the event's pose and start clip). False without a set
  // or a scene event for the clip.
  bool PlaySceneClip(ClipHandle clip, const AnimSet* set, bool skip);
  // Leaves a scene into `pose`: directly, from the idle loop queued last, or
  // through the end clip of the scene loop queued last.
  void EndSceneClip(const AnimSet* set, int32_t pose, bool direct);
  // A soldier held in a scene loop (the queue's front) leaves it at once
  // into the idle of the pose he wants; false when no scene loop plays.
  bool LeaveCinematicAnimation();

  // --- Carrying (soldier_carrying.cpp). ---
  // Marks the body carried (posed by its carrier) or not; leaving the carry
  // sets the released byte. Without `snap` the pose blends over 1.25 s.
  // With `snap` the pose starts from the bones' current transforms, kept
  // as the snapshot the carried pose fades in from.
  void SetBeingCarried(bool carried, bool snap);
  // Poses this soldier as the body its carrier holds: placed at the
  // carrier's point facing back along its heading (-heading), each bone from
  // clip A at fraction `t`, blended toward clip B by `mix` (no clip B: A
  // alone), faded in from the snapshot while its blend time is below 0.25;
  // the centre point lies at `rootFraction` of the front clip's root
  // travel. The bone nodes take the pose.
  void EvaluateBodyPose(const Vector3& position, float heading, const TrackRt* clipA, const TrackRt* clipB,
                        float mix, float t, float rootFraction);
  // This soldier stops carrying; with no new load (null) the soldier it
  // carried is no longer carried.
  void StopCarrying(CCore* core);
  // The soldier goes limp, kneeling in its queue, and its chest is linked
  // to body 9 of the aider's ragdoll (no link when either body is missing);
  // its wounded phase becomes carried.
  void StartBeingCarried(CCore* aiderCore);
  // The carry ends: the link leaves the physics world and the wounded
  // phase starts again from coming to rest.
  void EndBeingCarried();
  // The orders' names for the two.
  void AttachToDragger(CCore* aiderCore) { StartBeingCarried(aiderCore); }
  void DetachFromDragger() { EndBeingCarried(); }
  CSoldier* Aider() const { return aider_; }
  CSoldier* CarriedSoldier() const { return carried_; }
  bool HasCarryLink() const { return carry_link_ != nullptr; }
  float SnapshotBlendTime() const { return value_n_; }

  // --- Health and the wounded behaviour. ---
  void SetHealthState(int32_t state) override;
  void UpdateWoundStage(float dt);
  void UpdateWounded(float dt);
  // The stage is stored and the wound timer takes its duration (base plus
  // a draw of generator 2 times the range, from the combat rules).
  void StartWoundStage(int32_t stage);
  static float WoundStageDuration(int32_t stage, uint32_t draw);
  int32_t WoundStage() const { return wound_stage_; }
  float WoundTimer() const { return wound_timer_; }
  int32_t WoundedPhase() const { return wounded_phase_; }
  float PhaseTime() const { return phase_time_; }
  int32_t LyingPosture() const { return lying_posture_; }
  bool IsBeingAided() const { return being_aided_ != 0; }
  void SetBeingAided(bool on);
  bool IsCarrying() const { return carrying_ != 0; }
  bool IsBeingCarried() const { return being_carried_ != 0; }
  float InVehicleTime() const { return in_vehicle_time_; }
  float SettleTimer() const { return settle_timer_; }
  float DeathTimer() const { return death_timer_; }
  bool UpdateRan() const { return update_ran_ != 0; }
  const Vector3& ShotTarget() const { return shot_target_; }
  // The soldier goes limp; it lets go of what it holds and of a carried
  // soldier.
  void StartSoldierRagdoll();
  // The settle timer: seconds the six tracked nodes have been (nearly)
  // still, measured in half-second windows.
  void UpdateSettleTimer(float dt);
  // The death-in-vehicle watch of a limp body.
  void WatchDeathInVehicle(float dt);
  // The idle loop of a pose (variant 0 of its own cell); null when the set
  // lacks it or the pose is outside 0..41.
  ClipHandle IdleClip(int32_t pose);

  // --- The pose graph (shared tables; see soldier_pose_graph.h). ---
  // Builds the shared tables from the set; the soldier that builds them
  // (none in tools and tests) gives its skeleton to the grenade release
  // points. Nothing of it is kept.
  static bool InitAnimationTables(const AnimSet* set, CSoldier* builder = nullptr);
  static void ReleaseAnimationTables();
  static bool SoldierResourcesFlag();
  static void AddPoseTransition(int32_t from, int32_t to, int32_t variant, uint32_t clipHash, bool flag1,
                                bool flag2);
  static ClipHandle GetClipHandle(uint32_t clipHash, bool flag1, bool flag2);
  static int32_t FindPoseByName(uint32_t nameHash);
  static int32_t FindSkeletonBone(uint32_t boneHash);
  static int32_t FindSkeletonBoneByName(const char* name);

  // --- Pose changes and action requests. ---
  // Walks the graph from pose `from` to pose `to` and queues the steps and
  // the idle loop of `to`. False when a step could not be taken directly
  // (or the poses are outside 0..41).
  bool ChangePose(int32_t from, int32_t to, int32_t variantA, int32_t variantB, float mix, float blend);
  void StopMoving() override;
  // Drops the move point the character walks to and settles its pose.
  void DropMovePoint() { StopMoving(); }
  // A change of floor level on the way: mode 0 none, 1 up, 2 down, with the
  // heights of the floor it leaves and the floor it reaches.
  int32_t level_change_mode = 0;
  float level_from_height = -0.1f;
  float level_to_height = -0.1f;
  void PlayHitReaction() override;
  bool PlayWeaponClip(int32_t action, float* length);
  bool PlayIndexedAction(int32_t index);
  bool PlayBlendedActionClip(uint32_t clipA, uint32_t clipB, float mix, uint32_t fallbackSet,
                             int32_t startPose, int32_t endPose, bool blendIn, bool blendOut);
  bool PlayActionClip(uint32_t clip, uint32_t fallbackSet, int32_t startPose, int32_t endPose, bool blendIn,
                      bool blendOut, float* length) override;
  void SetIdlePose() override;
  // Active: the body shown, the mover on, the AI soldier's actions run.
  // Inactive: the mover off, the AI soldier's actions wait, the idle pose
  // requested and the weapon's burst ended.
  void Activate() override;
  void Deactivate() override;

  // --- Locomotion. ---
  // Accepts a path of `count` points to walk with movement kind `kind`
  // (0..15), ending in `endPose` facing `endDirection`; `forced` moves by
  // repositioning steps. False when refused or too short to move.
  bool SetPath(const SoldierPathPoint* points, int32_t count, int32_t kind, int32_t endPose,
               const Vector3& endDirection, bool forced);
  void UpdateLocomotion(float dt);

  // --- The character animation update. ---
  void UpdateAnimation(float dt) override;
  // The world position of the neck node, held while an idle loop plays.
  Vector3 GetNeckPosition();
  // The slope under the soldier, 0..1, from two rays on layer 12.
  float MeasureSlope() const;
  // The two-bone solver that puts the left wrist on the weapon's grip
  // target; false when the skeleton lacks its bones or the arm has no plane.
  bool SolveLeftArm();

  // --- Placed moves (soldier_placed_moves.cpp). ---
  // The breach up (stairs state 1) or down (2) a staircase from `point`,
  // facing `direction`, leading with the left or right foot. False while
  // down or off the stairs, or when the set lacks the clip.
  bool PlayStairsBreach(const Vector3& point, const Vector3& direction, bool left);
  // The recovery into the recover pose: rows 0 and 1 turn left or right
  // from kneeling; rows 2 and 3 step right or left to `point` (placed on the
  // ground there, facing `direction`). False while down or moving.
  bool PlayRecover(int32_t row, const Vector3& point, const Vector3& direction);
  // The pair of sideways steps to a point `distance` away and their mix.
  struct RecoverSteps {
    int32_t first = 0;
    float mix = 0.0f;
  };
  static RecoverSteps RecoverStepsFor(float distance);
  // The soldier stands on the ground at `point` (rays up from just below it,
  // layer 12 then 11; the point's height when neither strikes), facing
  // along `direction`.
  void PlaceOnGround(const Vector3& point, const Vector3& direction);
  // The hold clip by name: 0 clears it; else the soldier's own clip, or the
  // fallback set's (its name kept as the scene set). True when one is set.
  using CHuman::SetHoldClip;
  bool SetHoldClip(uint32_t clipHash, uint32_t fallbackSet);
  // The idle clip that replaces the pose's idle behind an action clip (the
  // cover idle of a ducking soldier); 0 clears it.
  bool SetIdleClip(uint32_t clipHash) { return SetHoldClip(clipHash, 0); }

  // --- Special moves: bone queries of clips and the grenade release. ---
  // The matrix of the bone `boneHash` at fraction `t` of `clip`, composed
  // from that bone's node up through its parents while they are bones of
  // the soldier set (each sampled at t, rest pose as defaults). The
  // identity for t < 0, a null clip or a bone the soldier lacks.
  void GetBoneMatrixAtTime(Matrix44* out, ClipHandle clip, uint32_t boneHash, float t);
  // The offset carried by the bone `boneHash` at the clip's "Grenade_Toss"
  // event into the soldier's frame (composed up to, not through, the root
  // bone); (0, 0, 0) when the clip has no such event.
  void GetBonePositionAtEvent(Vector3* out, ClipHandle clip, uint32_t boneHash, const Vector3& offset);
  // Where a grenade leaves the hand for throw `index` 0..3 (-1: the action
  // of the back command); (0, 0, 0) for any other index.
  void GetGrenadeReleasePoint(Vector3* out, int32_t index, bool variant) const;

  // --- The operations' other names, used by the AI's orders. ---
  // A move along a path (SetPath).
  bool RequestMove(const SoldierPathPoint* points, int32_t count, int32_t kind, int32_t endPose,
                   const Vector3& endDirection, bool forced) {
    return SetPath(points, count, kind, endPose, endDirection, forced);
  }
  // Stops where the soldier stands, in its pose (SetIdlePose).
  void StopInCurrentPose() { SetIdlePose(); }
  // The pose the soldier takes next (CHuman::SetPose).
  void SetWantedPose(int32_t pose) { SetPose(pose); }

  // --- Soldier state read by the tests, the console and the AI. ---
  int32_t MoveMode() const { return move_mode_; }
  int32_t MovementKind() const { return movement_kind_; }
  void SetMovementKind(int32_t kind) {
    if (kind >= 0 && kind < kMovementKinds) movement_kind_ = kind;
  }
  bool IsMoving() const { return three_flags_[kFlagMoving] != 0; }
  bool IsStopQueued() const { return three_flags_[kFlagStopQueued] != 0; }
  bool IsAimResting() const { return three_flags_[kFlagAimRest] != 0; }
  void SetAimRest(bool on) { three_flags_[kFlagAimRest] = on ? 1 : 0; }
  float FinalHeading() const { return final_heading_; }
  float AlternateWeight() const { return alternate_weight_; }
  void SetAlternateWeight(float w) { alternate_weight_ = w >= 0.0f && w <= 1.0f ? w : 0.0f; }
  float SlopeValue() const { return slope_; }
  float LocomotionSpeed() const { return locomotion_speed_; }
  int32_t PathNodeIndex() const;
  const HumanPathRecord* CurrentPathNode() const { return path_current_; }
  const Vector3& AimDirection() const { return aim_direction_; }
  void SetAimDirection(const Vector3& d) { aim_direction_ = d; }
  void SetRequestedAimMode(uint8_t mode) { requested_aim_mode_ = mode; }
  float AimYaw() const { return aim_yaw_; }
  float AimPitch() const { return aim_pitch_; }
  int32_t StairsState() const { return stairs_state_; }
  void SetStairsState(int32_t state) { stairs_state_ = state >= 0 && state <= 2 ? state : 0; }
  ClipHandle FirstLayer() const { return layer_clip_[0]; }
  ClipHandle SecondLayer() const { return layer_clip_[1]; }
  float LayerTime(int i) const { return layer_time_[i & 1]; }
  // The process-wide switch that turns hit reactions off.
  static bool hit_reactions_off;
  // The weapon's yaw and pitch limits (degrees) and type: the soldier's
  // weapon record; none until the soldier carries one.
  struct WeaponLimits {
    bool present = false;
    int32_t yaw_limit = 0;
    int32_t pitch_limit = 0;
    int32_t type = 0;
  };
  WeaponLimits CurrentWeaponLimits() const;

  float aim_angle_ = 0.0f;
  uint32_t updates = 0;

  // The tracked nodes of the settle timer.
  static constexpr int kTrackedNodes = 6;
  // The wounded behaviour's phases.
  static constexpr int32_t kPhaseComingToRest = 1;
  static constexpr int32_t kPhaseChoosing = 2;
  static constexpr int32_t kPhaseLying = 3;
  static constexpr int32_t kPhaseCarried = 4;
  static constexpr int32_t kPhaseTreated = 6;

  static constexpr int32_t kMovementKinds = 16;
  static constexpr int kFlagMoving = 0;
  static constexpr int kFlagStopQueued = 1;
  static constexpr int kFlagAimRest = 2;

 protected:
  void RestoreIdleAfterRead() override { SetIdlePose(); }
  void UpdateTurn() override;

 private:
  // The pool of the AI soldier's team, or null.
  CAmmoPool* TeamAmmoPool() const;
  // Each (pool kind, amount) of a spawn record's rounds for the held weapon.
  void ForEachRecordRound(const int32_t words[7], const std::function<void(int, int32_t)>& apply) const;
  void QueueChoice(int32_t kind, int32_t id, float blendIn, float blendOut, ClipHandle main,
                   ClipHandle alternate, float weight);
  bool BackIsRescueClip() const;
  bool FrontIsMoving() const;
  void FreePath();
  void SkipPassedNodes();
  void UpdateSteps(float dt);
  void StartMoving();
  void PlanMoving(float dt);
  void SteerAlongPath(float dt);
  void PackMotionState();
  void UnpackMotionState();

  void FindTrackedNodes();
  void ComeToRest();
  void ChooseWoundedClips();
  bool WoundedClipsPlaying() const;
  void WriteSoldierState(CBitStream& stream);
  bool ReadSoldierState(CBitStream& stream);

  // Hands and shots.
  uint32_t weapon_clip_argument_ = 0;
  uint8_t fire_ready_ = 0;
  uint8_t left_grab_follows_weapon_ = 0;
  int32_t projectile_kind_ = 2;
  uint8_t has_throw_target_ = 0;
  Vector3 throw_target_{0.0f, 0.0f, 0.0f};
  Vector3 launch_vector_{0.0f, 0.0f, 0.0f};
  uint8_t has_aim_point_ = 0;
  Vector3 aim_point_{0.0f, 0.0f, 0.0f};
  Vector3 shot_target_{0.0f, 0.0f, 0.0f};
  // Counted references on the grenade in hand and the round in the grip.
  CProjectile* projectile_in_hand_ = nullptr;
  CProjectile* projectile_in_grip_ = nullptr;
  float aim_speed_ = 0.0f;
  // Health.
  float wound_timer_ = -1.0f;
  int32_t wound_stage_ = 0;
  ClipHandle last_wounded_clip_;
  int32_t wounded_phase_ = 0;
  uint8_t detected_ = 0;
  float phase_time_ = 0.0f;
  float phase_wait_ = 0.0f;
  int32_t lying_posture_ = 0;
  uint8_t being_aided_ = 0;
  // The lying cry was logged (the log names it once a lying spell).
  uint8_t wounded_cue_logged_ = 0;
  CMountedWeapon* VehicleGun() const;
  // The vehicle named by the vehicle name hash (none when a prop of that
  // name exists).
  CVehicle* MountVehicle() const;
  uint32_t manned_gun_id_ = 0;
  uint8_t weapon_free_ = 0;
  // The node a hand holds props under: its grab bone, else the hand node.
  VornObject* GrabBone(int hand);
  struct HandProp {
    VornObject* node = nullptr;
    VornBaseNode* parent = nullptr;
    Matrix44 saved;
  };
  HandProp hand_props_[2];
  // Ends both sides of a carry and takes the link out (set-down, going
  // limp, destruction).
  void ReleaseCarryRelations();
  void ReleaseCarryLink();
  // The ball-and-socket link of a carried soldier to its aider's body (none
  // without both bodies).
  void MakeCarryLink();
  // Joins this soldier to its aider and to the soldier it carries (either
  // may be null), letting go of any other partner on both sides.
  void SetCarryPartners(CSoldier* aider, CSoldier* carried);
  // The held state after the soldier's values in the snapshot: the carry
  // partners, the weapon's carry, the gun manned, the parts in the hands
  // and the projectiles held.
  void WriteHeldState(CBitStream& stream);
  void ReadHeldState(CBitStream& stream);
  // A saved part of the held weapon back under the hand with its matrix.
  void TakeSavedPartIntoHand(int hand, uint32_t partHash, const Matrix44& local);
  // Saved projectiles held again (a counted reference each).
  void HoldSavedProjectiles(CProjectile* inHand, bool inHandLeft, CProjectile* inGrip);
  uint8_t projectile_in_hand_left_ = 0;
  // The grenade in hand and the round in the grip are let go for the
  // projectile list to discard.
  void DiscardHeldProjectiles();
  // Carrying.
  CSoldier* aider_ = nullptr;
  CSoldier* carried_ = nullptr;
  kit::ConstraintInstance* carry_link_ = nullptr;
  uint8_t carrying_ = 0;
  uint8_t being_carried_ = 0;
  float value_n_ = 0.0f;
  uint8_t released_ = 0;
  uint8_t update_ran_ = 0;
  uint8_t locomotion_flag_ = 0;
  // The death watch and the settle timer.
  float in_vehicle_time_ = 0.0f;
  Vector3 last_body_position_{0.0f, 0.0f, 0.0f};
  VornObject* tracked_[kTrackedNodes] = {};
  Vector3 tracked_last_[kTrackedNodes] = {};
  float settle_window_time_ = 0.0f;
  float settle_window_distance_ = 0.0f;

  ClipHandle layer_clip_[2];
  float layer_time_[2] = {0.0f, 0.0f};
  Vector3 aim_direction_{0.0f, 0.0f, 1.0f};
  float aim_yaw_ = 0.0f;
  float aim_pitch_ = 0.0f;
  float aim_yaw_rate_ = 0.0f;
  float aim_pitch_rate_ = 0.0f;
  uint8_t aim_mode_ = 0;
  uint8_t requested_aim_mode_ = 0;
  uint8_t aim_hold_ = 0;
  uint8_t heading_aim_ = 0;
  int32_t stairs_state_ = 0;
};

// True once after a saved soldier failed to read (its weapon index outside
// the records, or a weapon record that does not match): the snapshot load
// that read it fails. Taking it clears it.
bool TakeSoldierLoadFault();
