#pragma once
// The human character base: every soldier and civilian is a CHuman, an
// animated game object whose skeleton is driven by a first-in first-out queue
// of animation commands (CAnimCommand). The base owns what every human has:
// placement and heading, the queue and the pose from which commands blend in,
// the AI-soldier link, the health state, the bone nodes, the body's levels of
// detail and the separate animated head, the character physics and mover, the
// attachment to a vehicle, the fade near the camera and the saved state.
// CHuman is abstract: the kinds (CSoldier, CCivilian) fill the operations the
// base leaves open.
//
// Angles are radians; the heading of a direction (x, z) is atan2(x, z).
// Blend times are in quarter units of a second; play time is in seconds.
#include <cstddef>
#include <cstdint>

#include "characters/animation/anim_command.h"
#include "characters/animation/anim_store.h"
#include "core/math/math_types.h"
#include "characters/human_description.h"
#include "world/anim_object.h"

class CAISoldier;
class CAmmoPool;
class CParticleEffect;
struct DynamicLight;
class CBitStream;
class CCharacterMover;
class CHumanHead;
class CHumanRagdoll;
class CSoundSource;

// Events every human acts on (the kinds pass what they do not handle
// themselves): the doors of the front clip's vehicle open and close, a
// footstep at the centre of gravity or at a foot (the argument the step
// kind), a sound cue at the character, and the start of the ride with the
// vehicle.
inline constexpr uint32_t kHumanEventOpenDoors = 0x7AAE6C6Fu;
inline constexpr uint32_t kHumanEventCloseDoors = 0x788331ADu;
inline constexpr uint32_t kHumanEventFootstep = CrcStringConst("footstep");
inline constexpr uint32_t kHumanEventFootstepLeft = 0x59B11E0Au;
inline constexpr uint32_t kHumanEventFootstepRight = 0x292E6570u;
inline constexpr uint32_t kHumanEventSound = CrcStringConst("Sound");
inline constexpr uint32_t kHumanEventRideWithVehicle = 0x67E14FE4u;
// A prop from the attachment template the argument names into the left hand,
// and out of it again.
inline constexpr uint32_t kHumanEventTakeClipProp = 0xA09B2984u;
inline constexpr uint32_t kHumanEventDropClipProp = 0x6C27B199u;
// The smoking props: the cigarette and its pack into a hand (the argument
// the hash of "left" for the left hand, else the right), the cigarette to
// the mouth and away, the lighter's flame and light, the smoke and the
// exhaled breath.
inline constexpr uint32_t kHumanEventExhale = 0x4FB2C534u;
inline constexpr uint32_t kHumanEventStartSmoke = 0x5B78AF22u;
inline constexpr uint32_t kHumanEventLightCigarette = 0x4221774Bu;
inline constexpr uint32_t kHumanEventPutOutLight = 0xD18044D7u;
inline constexpr uint32_t kHumanEventAttachCigarette = 0xD2386E48u;
inline constexpr uint32_t kHumanEventAttachCigarettePack = 0x2A2D05A2u;
inline constexpr uint32_t kHumanEventCigaretteInMouth = 0xBF41E968u;
inline constexpr uint32_t kHumanEventRemoveCigarette = 0xEE6E2009u;
inline constexpr uint32_t kHumanEventRemoveCigarettePack = 0x2054AC13u;
inline constexpr uint32_t kHumanEventArgumentLeft = CrcStringConst("left");
static_assert(kHumanEventFootstep == 0x066B694Eu, "the footstep event's name gives its hash");
static_assert(kHumanEventSound == 0xDCC321D2u, "the sound event's name gives its hash");
// The step kind that kicks up dust (off metal).
inline constexpr uint32_t kFootstepDust = 0x968C4570u;

inline constexpr uint32_t kTypeCHuman = CrcStringConst("CHuman");

// One record of the path list: seven floats.
struct HumanPathRecord {
  float values[7] = {0, 0, 0, 0, 0, 0, 0};
  HumanPathRecord* next = nullptr;
};

// A capsule of the body, between two bones, for the fade near the camera.
struct BodyCapsule {
  uint32_t bone_a = 0;
  uint32_t bone_b = 0;
  float radius = 0.0f;
  uint32_t spare = 0;
};

// Health states.
inline constexpr int32_t kHealthStanding = 0;
inline constexpr int32_t kHealthDown = 2;
inline constexpr int32_t kHealthDead = 4;

// Bone-node slots of a human, found by name at skeleton set-up.
enum HumanBoneNode {
  kBoneNodeCog = 0,
  kBoneNodeGround,
  kBoneNodeNeck,
  kBoneNodeRightWrist,
  kBoneNodeLeftHand,
  kBoneNodeUpperNeck,
  kBoneNodeRightFoot,
  kBoneNodeLeftFoot,
  kBoneNodeLeftHandProp,  // the hand that holds a prop
  kBoneNodeRightHand,
  kBoneNodeCount
};

// Extremity nodes (the head's Part of the body).
enum HumanExtremity {
  kExtremityNeck = 0,
  kExtremityLeftWrist,
  kExtremityRightWrist,
  kExtremityRightToes,
  kExtremityLeftToes,
  kExtremityCount
};

class CHuman : public CAnimObject {
 public:
  // The command cap of a read queue and of a read path list.
  static constexpr int kMaxReadCommands = 32;
  static constexpr int kMaxReadPathRecords = 64;
  static constexpr int kPoseCount = 42;
  static constexpr float kInitialGlow = 9.992157f;

  CHuman();
  ~CHuman() override;

  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCHuman || CAnimObject::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCHuman; }
  const char* GetClassName() const override { return "CHuman"; }
  int GetClassIndex() const override { return -1; }
  void Serialize(CBitStream& stream, int pass) override;
  void Render(uint32_t mode) override;

  // --- The human's own operations (the kinds fill the open ones). ---
  // A clip of the character's animation set by track id; null when none.
  virtual ClipHandle FindClip(uint32_t clipHash) = 0;
  virtual void OnAnimationEvent(uint32_t eventHash, uint32_t argument);
  virtual void SetAISoldier(CAISoldier* soldier) { ai_soldier_ = soldier; }
  virtual CHuman* AsSoldierHuman() { return nullptr; }
  virtual CHuman* AsCivilianHuman() { return nullptr; }
  virtual float GetFloatAttributeA() const { return -1.0f; }
  virtual float GetFloatAttributeB() const { return -1.0f; }
  // Casts a ray down through the point and moves the character onto the
  // ground (only while grounded and standing).
  virtual void SnapToGround(const Vector3& position);
  // Puts the character at the point, dropped onto the ground below it (a ray
  // down from 1 above to 10 below; the point itself when nothing is hit),
  // whatever its state; with `keep_if_unchanged` a character already there
  // is left as it is.
  void PlaceAtPoint(const Vector3& point, bool keep_if_unchanged = false);
  virtual void SetFacingDirection(const Vector3& direction);
  virtual bool GetStateFlag1() const { return state_flag1_ != 0; }
  virtual void SetStateFlag1(bool flag) { state_flag1_ = flag ? 1 : 0; }
  virtual bool GetStateFlag0() const { return state_flag0_ != 0; }
  virtual void SetStateFlag0(bool flag) { state_flag0_ = flag ? 1 : 0; }
  virtual bool IsAttachedToVehicle() const { return attached_ != 0; }
  // The flag byte the mission scripts keep on a character.
  bool GetScriptFlag() const { return script_flag_ != 0; }
  void SetScriptFlag(bool flag) { script_flag_ = flag ? 1 : 0; }
  // The byte a cinematic sets on its actor while it plays (cleared at its
  // finish), and the character's second option byte.
  uint8_t cinematic_flag = 0;
  uint8_t option_flag = 0;
  // A pose of -1 (or outside 0..41) is ignored; with a pose change pending
  // only the pending pose changes.
  virtual void SetPose(int32_t pose);
  virtual bool IsPlayingAction() const;
  virtual void SetTargetHeading(float angle);
  virtual void SetTargetDirection(const Vector3& direction);
  virtual void SetAimAngle(float) {}
  virtual void PlayHitReaction() {}
  virtual void OnRagdollStarted();
  virtual void Activate() { active_ = 1; }
  virtual void Deactivate();
  // The kind's per-frame update.
  virtual void Update(float dt) = 0;
  virtual void UpdateFade(float dt);
  virtual void UpdateHead(float dt);
  virtual void SetIdlePose() {}
  virtual bool RequestThrow() { return false; }
  virtual uint32_t GetAnimationChecksum() const;
  virtual const char* GetSoundPrefix() const { return "Animation::anm"; }
  // The voice the character's lines are recorded in ("vo_<speaker>_<line>"):
  // its description's speaker name, the default voice "soldier" without one.
  const char* GetSpeakerName() const;
  virtual void SetHealthState(int32_t state) { health_state_ = state; }
  // While set, the AI ignores every change of this character's health state
  // (a mission behaviour's "Invincible").
  bool IsInvincible() const { return invincible_ != 0; }
  void SetInvincible(bool on) { invincible_ = on ? 1 : 0; }
  // The vehicle actions' flags under the names the AI actions read them by:
  // getting on (cleared once seated), getting off, and riding attached.
  bool IsEnteringVehicle() const { return GetStateFlag1(); }
  bool IsExitingVehicle() const { return GetStateFlag0(); }
  bool IsSeatedInVehicle() const { return IsAttachedToVehicle(); }

  // --- Set-up and placement. ---
  // The body set-up: reset, the model and skeleton bound (CAnimObject::Init
  // with the set, the model and the node name), the blend-source pose, the
  // names, the character physics while a physics world exists, then the
  // body's level-of-detail nodes.
  void InitBody(uint32_t setHash, uint32_t modelHash, uint32_t nodeNameHash, const char* firstModelName,
                const char* secondModelName);
  // Places the root: previous position, position, the local matrix from the
  // heading; then the centre point.
  void SetPositionAndHeading(const Vector3& position);
  // The centre point: the root bone's travel over the front clip, at
  // fraction `f` from its start (0) to its end (1), in the world.
  void SetCentrePoint(float f);
  // The state of a fresh character.
  void Reset();

  // --- The command queue. ---
  // Appends a command; a null clip appends nothing; a null mix clip plays
  // the clip alone.
  void QueueAnimation(int32_t kind, int32_t id, float blendIn, float blendOut, ClipHandle clip, float mix,
                      float turnScale, float weight, ClipHandle mixClip);
  void ClearAnimationQueue();
  void TrimAnimationQueue();
  void PopAnimationCommand();
  bool IsNextAnimationCommand(int32_t kind, int32_t id, float blendIn, float blendOut, ClipHandle clip,
                              ClipHandle mixClip) const;
  bool IsWeaponTransitionQueued(int32_t transition) const;
  void RotateAnimation(float angle);
  bool IsActionKind4to7() const;
  bool IsPlayingClip(int32_t pose) const;
  bool IsActionKind9() const;
  bool IsActionKind10() const;
  bool IsActionKind11() const;
  // Lets looping commands give way, queues the hold clip behind a lone
  // action, and takes a pending aim disable.
  void AdvanceAnimationQueue();
  CAnimCommand* QueueHead() const { return queue_head_; }
  CAnimCommand* QueueTail() const { return queue_tail_; }
  int32_t QueueLength() const;
  void SetHoldClip(ClipHandle clip) { hold_clip_ = clip; }

  // --- The clip step and the pose. ---
  // Advances the front command to `newTime`: events passed on the way,
  // root motion and turn.
  void AdvanceClipTime(float newTime);
  // The least pose of the front command (its clip and mix clip sampled,
  // blended in from the blend source and out into the next command) for
  // bones 1 to B - 1.
  void EvaluatePose();
  // Play time, the end of the front command, the pose and the bones (the
  // soldier composes its own pose).
  virtual void UpdateAnimation(float dt);
  // The local bounds from the centre of gravity, the neck, the wrists and
  // the toes.
  void UpdateBoundsFromBones();

  // --- Heads, bodies and levels of detail. ---
  void FindBodyNodes();
  void FindHeadNodes();
  void SetHead(uint32_t headModelHash);
  void UpdateBodyDetail(float dt, bool updateBones);
  // The level from the squared distance over zoom to the fourth, with
  // hysteresis (0 below 12.25, or 9.0 from level 1 or 2; 1 below 42.9, or
  // 36.0 from level 2; else 2).
  static int32_t DetailLevelFor(float scaledDistance2, int32_t current);
  void SetDetailLevel(int32_t level) { detail_level_ = level; }
  int32_t DetailLevel() const { return detail_level_; }
  void SetFullDetail(bool on) { full_detail_ = on ? 1 : 0; }
  CHumanHead* Head() const { return head_; }

  // --- Ragdoll and mover. ---
  // The body goes limp (the ragdoll drives the bones); without a ragdoll
  // the character stays animated and the attempt is logged.
  void StartRagdoll();
  void EndRagdoll(bool resetFront);
  // A shot from `from` to `to` pushes a downed or dead body (health state 2
  // and above): a blast of 3.0 along the shot at `to`.
  void OnHit(const Vector3& from, const Vector3& to);
  // The ground mover (mass 70, radius 0.3), made once by the kinds'
  // skeleton set-up.
  void CreateMover();
  CCharacterMover* Mover() const { return mover_; }
  // The radius of the character's collision shape: its mover's (0.3), the
  // same for a character without one.
  float GetCollisionRadius() const;
  CAISoldier* AISoldier() const { return ai_soldier_; }
  bool IsRagdollActive() const { return ragdoll_active_ != 0; }
  // StartRagdoll after `seconds` of game time (a debugging aid; not saved).
  void ScheduleRagdoll(float seconds) { ragdoll_countdown_ = seconds; }
  float RagdollCountdown() const { return ragdoll_countdown_; }
  // The root's matrix (the ragdoll places the character on its body).
  void SetRootMatrix(const Matrix44& matrix);

  // --- Readers. ---
  float Heading() const { return heading_; }
  void SetHeading(float heading) { heading_ = heading; }
  // The character orients itself by its heading; while something else turns
  // it (a mounted weapon it mans) its root also takes the orientation
  // rotation before the heading's (identity again when it orients itself).
  bool OrientsSelf() const { return orients_self_ != 0; }
  void SetOrientsSelf(bool on) { orients_self_ = on ? 1 : 0; }
  const Quaternion& Orientation() const { return orientation_; }
  void SetOrientation(const Quaternion& q) { orientation_ = q; }
  const Vector3& Position() const { return position_; }
  const Vector3& PreviousPosition() const { return previous_position_; }
  const Vector3& CentrePoint() const { return centre_point_; }
  float Speed() const { return speed_; }
  int32_t Pose() const { return pose_; }
  int32_t PendingPose() const { return pending_pose_; }
  // The pose asked for last: the pending one while a change waits, else the
  // pose itself.
  int32_t WantedPose() const { return pending_pose_ != -1 ? pending_pose_ : pose_; }
  void SetPendingPose(int32_t pose) { pending_pose_ = pose; }
  int32_t HealthState() const { return health_state_; }
  float TargetHeading() const { return target_heading_; }
  bool HasTargetHeading() const { return has_target_heading_ != 0; }
  bool IsActive() const { return active_ != 0; }
  bool IsGrounded() const { return grounded_ != 0; }
  float Fade() const { return fade_; }
  // The description record the character was made from (none until one is
  // given; the character does not own it).
  const CHumanDescription* Description() const { return description_; }
  void SetDescription(const CHumanDescription* description) { description_ = description; }
  // The fade (the ramped weight UpdateFade moves toward its target) set
  // whole at once.
  void PresetFade() { fade_ = 1.0f; }
  float Glow() const { return glow_; }
  float GlowFlicker() const { return glow_flicker_; }
  void SetGlowFlicker(float flicker) { glow_flicker_ = flicker; }
  Vector3* BlendSourcePositions() const { return blend_positions_; }
  Quaternion* BlendSourceRotations() const { return blend_rotations_; }
  VornObject* BodyNode(int level) const { return body_lod_[level]; }
  VornObject* HeadNode(int level) const { return head_lod_[level]; }
  VornObject* HelmetNode() const { return helmet_; }
  VornObject* ExtremityNode(int i) const { return extremity_[i]; }
  VornObject* BoneNodeSlot(int i) const { return bone_node_slots_[i]; }
  // What the left hand holds things with: the "Left_Grab_Bone" node, or the
  // left hand's bone on a skeleton without grab bones (null when neither).
  VornObject* LeftGripNode();
  // --- The prop a clip puts in the left hand (human_clip_prop.cpp). ---
  // An instance of the attachment template `templateHash` in the left hand;
  // nothing while the hand holds one or when the level has no such template.
  void CreateClipProp(uint32_t templateHash);
  // Takes the prop out of the hand and drops it.
  void DropClipProp();
  VornObject* ClipProp() const { return clip_prop_; }
  // The right hand's counterpart: "Right_Grab_Bone", else the right wrist.
  VornObject* RightGripNode();
  // --- The smoking props (human_smoking_props.cpp). ---
  // The cigarette (made from its template when there is none) into the
  // left or right hand; a second call moves the same cigarette.
  void AttachCigarette(bool left);
  void AttachCigarettePack(bool left);
  // The cigarette (made when there is none) between the lips.
  void PutCigaretteInMouth();
  // The smoke goes, then the cigarette (the pack) leaves the hand and the
  // level.
  void RemoveCigarette();
  void RemoveCigarettePack();
  // The smoke rising from the cigarette's tip (nothing without one).
  void StartSmoke();
  // A breath of smoke from the mouth.
  void Exhale();
  // The lighter's light in the left or right hand, held until PutOutLight,
  // and its flame at the right hand.
  void LightCigarette(bool left);
  void PutOutLight();
  // Everything the smoking left behind goes (the character's end).
  void RemoveSmokingProps();
  VornObject* Cigarette() const { return cigarette_; }
  VornObject* CigarettePack() const { return cigarette_pack_; }
  CParticleEffect* FlameEffect() const { return flame_; }
  CParticleEffect* ExhaleEffect() const { return exhale_; }
  CParticleEffect* SmokeEffect() const { return smoke_; }
  DynamicLight* LighterLight() const { return lighter_light_; }
  CHumanRagdoll* Ragdoll() const { return ragdoll_; }
  ClipHandle HoldClip() const { return hold_clip_; }
  // --- The weapon's carry (human_weapon_carry.cpp). ---
  static constexpr int32_t kWeaponCarryNone = 0;
  static constexpr int32_t kWeaponInHand = 1;
  static constexpr int32_t kWeaponOnBack = 2;
  // Mode 1 hangs the weapon in the hand, mode 2 on the back; any other
  // leaves it detached. Nothing without a weapon.
  void SetWeaponCarry(int32_t mode);
  int32_t WeaponCarryMode() const { return weapon_carry_mode_; }
  // The node a weapon in the hand hangs under: the gun joint, else the grab
  // bone, else the right wrist.
  VornObject* WeaponHandNode();
  // The world position of the character's weapon; without one its chest (a
  // metre above its position). Explosions measure soldiers from it.
  void GetWeaponPosition(Vector3* out) const;
  // While set, explosions do not damage the character.
  bool IsBlastExempt() const { return blast_exempt_ != 0; }
  void SetBlastExempt(bool exempt) { blast_exempt_ = exempt ? 1 : 0; }
  // --- Footsteps (human_footsteps.cpp) and the sound source. ---
  // The step's cue by the surface under `position` and the step kind; a
  // dusty step leaves a puff where the camera sees it. Nothing in slow
  // motion or without ground within 1.0 below.
  virtual void PlayFootstep(const Vector3& position, uint32_t kind);
  // The same at a bone slot (the position without the bone).
  void PlayFootstepAtBone(int32_t boneSlot, uint32_t kind);
  uint32_t FootstepsPlayed() const { return footsteps_played_; }
  uint32_t DustPuffs() const { return dust_puffs_; }
  // The source the character's sounds play on (see human_sound_source.cpp);
  // never null.
  CSoundSource* GetSoundSource();
  // Gives the own source back after five silent seconds.
  void UpdateSoundSource(float dt);
  void ReleaseSoundSource();
  CSoundSource* OwnSoundSource() const { return sound_source_; }
  // The neck, where the character's sounds come from.
  Vector3 SoundPoint() const;

  // --- The vehicle (human_vehicle_doors.cpp). ---
  // The vehicle the vehicle name hash names in the world registry; null
  // without a hash or when it is not there.
  class CProp* GetVehicle() const;
  // Swings the door node `doorHash` of the character's vehicle through
  // `angle` (radians) at `speed`; false without the vehicle or the node, or
  // while that door still swings.
  bool OpenVehicleDoorByHash(uint32_t doorHash, float angle, float speed);
  bool OpenVehicleDoor(const char* door, float angle, float speed);
  // Turns the door back at `speed` (0: its opening speed reversed); true
  // when a swing of that door was found and started.
  bool CloseVehicleDoor(const char* door, float speed);
  // The doors the clip at the front of the queue opens (or closes) at its
  // door events; a clip no door row names turns nothing.
  void OpenDoorsOfFrontClip();
  void CloseDoorsOfFrontClip();
  // Shows or hides the vehicle's seat dummy that the clip names.
  void SetSeatDummyVisible(bool show, uint32_t clipHash);
  // Riding: while attached the character keeps its place relative to its
  // vehicle (FollowVehicle, every frame from the world registry).
  void SetAttachedToVehicle(bool on);
  void FollowVehicle();
  // The world registry's name for FollowVehicle.
  void FollowAttachedProp() { FollowVehicle(); }
  // Puts the character at the end of a get-in or get-out clip at once: no
  // events fire on the way; it then rides with the vehicle (or, for the
  // gun's get-in clip, a soldier mans the gun).
  void FinishVehicleClip(const char* clipName, int32_t pose);
  // Queues an action clip (the soldier's); false when the kind has none.
  virtual bool PlayActionClip(uint32_t /*clip*/, uint32_t /*fallbackSet*/, int32_t /*startPose*/,
                              int32_t /*endPose*/, bool /*blendIn*/, bool /*blendOut*/, float* /*length*/) {
    return false;
  }
  // Stops following the path list (the soldier settles its pose too).
  virtual void StopMoving() { path_current_ = nullptr; }
  uint32_t VehicleNameHash() const { return vehicle_name_hash_; }
  void SetVehicleNameHash(uint32_t hash) { vehicle_name_hash_ = hash; }
  // The ammunition pool of the AI soldier's fire team, or of its buddy team
  // while the fire team's ammunition is split between them; null without an
  // AI soldier or a team.
  CAmmoPool* GetSquadLink() const;
  // A radio pose ends in its base: the kneeling radio poses (32, 33) in
  // pose 2, the standing ones (34, 35) in pose 0; other poses stay.
  void EndRadioPose();
  // The name hash of the set the last scene or action clip came from.
  uint32_t SceneSetHash() const { return scene_set_hash_; }
  int32_t PathCount() const;
  // The first record of the path list (null when empty).
  const HumanPathRecord* PathHead() const { return path_head_; }
  // Appends a record of seven floats to the path list.
  void AppendPathRecord(const float values[7]);
  void ClearPathList();
  // Set when the front command's events are being ignored.
  void SetEventsOff(bool off) { events_off_ = off ? 1 : 0; }
  uint32_t EventsSeen() const { return events_seen_; }
  uint32_t LastEvent() const { return last_event_; }
  float LastEventArgument() const { return last_event_argument_; }
  bool aim_disabled = false;
  bool aim_disable_pending = false;

 protected:
  // Turns toward the target heading while an idle loop plays (the soldier's).
  virtual void UpdateTurn() {}
  void FreeBlendSource();
  // The kinds' per-frame body step: while the ragdoll is active it moves the
  // body (its limp update, the pull back onto the navigation mesh, the
  // bones from the bodies); otherwise the animation poses the bones and the
  // ragdoll's bodies follow them. True when the animation ran.
  bool UpdateBodyPhysics(float dt);
  // Reads and writes the saved fields (passes 4 and 5).
  void WriteState(CBitStream& stream);
  bool ReadState(CBitStream& stream);
  // Drops commands whose clips are gone and brings back the pose's idle
  // when the queue ends up empty.
  virtual void RestoreIdleAfterRead() {}

  float heading_ = 0.0f;
  Vector3 position_{0.0f, 0.0f, 0.0f};
  Vector3 previous_position_{0.0f, 0.0f, 0.0f};
  CAnimCommand* queue_head_ = nullptr;
  CAnimCommand* queue_tail_ = nullptr;
  Vector3* blend_positions_ = nullptr;
  Quaternion* blend_rotations_ = nullptr;
  float slope_ = 0.0f;
  char first_model_name_[128] = {};
  char second_model_name_[128] = {};
  CAISoldier* ai_soldier_ = nullptr;
  uint8_t active_ = 0;
  uint32_t vehicle_name_hash_ = 0;
  Matrix44 vehicle_relative_{};
  uint8_t state_flag0_ = 0;
  uint8_t state_flag1_ = 0;
  uint8_t script_flag_ = 0;
  uint8_t attached_ = 0;
  uint8_t blast_exempt_ = 0;
  uint8_t events_off_ = 0;
  VornObject* body_lod_[3] = {};
  VornObject* body_shadow_[2] = {};
  VornObject* head_lod_[3] = {};
  VornObject* helmet_ = nullptr;
  VornObject* head_shadow_[3] = {};
  VornObject* gun_lod_[2] = {};
  int32_t detail_level_ = 0;
  uint8_t full_detail_ = 0;
  uint32_t update_word_ = 0;
  float aim_rate_factor_ = 1.0f;
  int32_t pose_ = 0;
  float target_heading_ = 0.0f;
  uint8_t has_target_heading_ = 0;
  // The locomotion's move mode (0 normal, 1 short move by repositioning
  // steps, 2 forced steps) and the weight of alternate clips (0..1).
  int32_t move_mode_ = 0;
  float alternate_weight_ = 0.0f;
  int32_t pending_pose_ = -1;
  uint8_t pose_flag_ = 0;
  HumanPathRecord* path_head_ = nullptr;
  HumanPathRecord* path_tail_ = nullptr;
  HumanPathRecord* path_current_ = nullptr;
  // The movement kind (0..15), the heading to face at the path's end, the
  // stair level kept while on stairs, the path's last segment.
  int32_t movement_kind_ = 0;
  float final_heading_ = 0.0f;
  float stairs_level_ = 0.0f;
  Vector3 last_segment_{0.0f, 0.0f, 0.0f};
  float speed_ = 0.0f;
  // The moving flag, the stop-queued flag and the aim-rest flag.
  uint8_t three_flags_[3] = {0, 0, 0};
  int32_t health_state_ = 0;
  uint8_t invincible_ = 0;
  float glow_ = kInitialGlow;
  float glow_flicker_ = -1.0f;
  float settle_timer_ = -1.0f;
  float death_timer_ = 0.0f;
  uint8_t pose_player_block_[72] = {};
  float two_values_[2] = {0.0f, 0.0f};
  CHumanRagdoll* ragdoll_ = nullptr;
  uint8_t ragdoll_active_ = 0;
  VornObject* bone_node_slots_[kBoneNodeCount] = {};
  BodyCapsule capsules_[11] = {};
  CCharacterMover* mover_ = nullptr;
  Vector3 centre_point_{0.0f, 1.0f, 0.0f};
  Vector3 neck_cache_{0.0f, 0.0f, 0.0f};
  int32_t neck_cache_id_ = -1;
  float locomotion_speed_ = 1.0f;
  uint8_t grounded_ = 1;
  uint8_t aim_flag_ = 0;
  ClipHandle hold_clip_;
  CHumanHead* head_ = nullptr;
  VornObject* extremity_[kExtremityCount] = {};
  float fade_ = 1.0f;
  const CHumanDescription* description_ = nullptr;
  Quaternion orientation_{0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t orients_self_ = 1;
  int32_t head_hide_countdown_ = -1;
  uint8_t head_hidden_ = 0;
  int32_t weapon_carry_mode_ = 0;
  uint32_t scene_set_hash_ = 0;
  float ragdoll_countdown_ = -1.0f;
  uint32_t events_seen_ = 0;
  uint32_t last_event_ = 0;
  float last_event_argument_ = 0.0f;
  CSoundSource* sound_source_ = nullptr;
  uint8_t shared_sound_source_ = 0;
  float sound_time_ = 0.0f;
  uint32_t footsteps_played_ = 0;
  uint32_t dust_puffs_ = 0;
  VornObject* clip_prop_ = nullptr;
  VornObject* cigarette_ = nullptr;
  VornObject* cigarette_pack_ = nullptr;
  CParticleEffect* flame_ = nullptr;
  CParticleEffect* exhale_ = nullptr;
  CParticleEffect* smoke_ = nullptr;
  DynamicLight* lighter_light_ = nullptr;
};

// The door rows: door `index` (0..3) a clip opens, with its angle and speed,
// or closes, with its speed; null past the row's doors or for a clip no row
// names.
const char* VehicleDoorsOpenedBy(uint32_t clipHash, int index, float* angle, float* speed);
const char* VehicleDoorsClosedBy(uint32_t clipHash, int index, float* speed);
// The vehicle's seat dummy node a clip shows or hides; null for none.
const char* SeatDummyOf(uint32_t clipHash);
// The footstep cue: the surface suffix by material, the step-kind suffix,
// and the cue formed from the prefix (its name written to `name`).
const char* FootstepSurfaceSuffix(int32_t material);
const char* FootstepKindSuffix(uint32_t kind);
uint32_t FootstepCue(const char* prefix, int32_t material, uint32_t kind, char* name, size_t size);

// The heading of a rotation: atan2(2 (xz + wy), w^2 - x^2 - y^2 + z^2).
float QuaternionYaw(const Quaternion& q);
// q v q*.
Vector3 RotateVectorByQuaternion(const Vector3& v, const Quaternion& q);
// The glow flicker values the render draws from (25 entries).
extern const float kGlowFlickerTable[25];
