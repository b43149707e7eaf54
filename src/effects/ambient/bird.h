#pragma once
// One ambient animal of a bird emitter: a buzzard, a raven or a chicken that
// idles, feeds and walks in its emitter's box, calls now and then, and takes
// flight (or, a chicken, runs) when units, shots or explosions come near; a
// chicken close to an explosion is thrown and lies where it lands. It asks
// its emitter to remove it once it has flown away or is out of sight and far
// from the camera. It has no object id and is never saved or sent.
#include <cstdint>

#include "core/math/math_types.h"
#include "world/anim_object.h"

class CBirdEmitter;
class CGameObject;
struct TrackRt;

class CBird : public CAnimObject {
 public:
  enum State : int32_t {
    kNew = 0,
    kIdle = 1,
    kTakingOff = 2,
    kFlyingAway = 3,
    kWalking = 4,
    kFinishing = 5,
    kBlasted = 6,
    kThrown = 7,
  };
  static constexpr int kClipSlots = 10;
  // Clip slots (1 to 10 by number; index = slot - 1).
  static constexpr int kWalkSlot = 5;
  static constexpr int kHopSlot = 6;
  static constexpr int kTakeOffSlot = 7;
  static constexpr int kClimbSlot = 8;
  static constexpr int kStraightSlot = 9;
  static constexpr int kSoarSlot = 10;  // a chicken's run

  // Lifetime 45 + 60r, call timer 10 x (1 + r); leaves the live-object list.
  CBird();
  ~CBird() override;

  void Init(uint32_t model, const Vector3& point, CBirdEmitter* emitter);
  // False when the animal is to be removed.
  bool Update(CGameObject* const* scarers, int32_t count, float seconds);
  // True when it started a reaction.
  bool CheckScare(CGameObject* const* scarers, int32_t count);

  // The clip player.
  void PlayClip(const TrackRt* clip, bool looping);
  void QueueClip(const TrackRt* clip, bool looping);
  void AdvanceClip();
  void Animate(float seconds);

  // A flier has take-off and climb clips (or, without loaded clips, is a
  // buzzard or a raven).
  bool IsFlier() const;
  bool IsChicken() const;
  State GetState() const { return static_cast<State>(state_); }
  int32_t NextState() const { return next_state_; }
  const Vector3& Position() const { return position_; }
  float ScareRadius() const { return scare_radius_; }
  float RunTimer() const { return run_timer_; }
  float ShadowSize() const { return shadow_size_; }
  float Heading() const { return heading_; }
  uint8_t Phase() const { return phase_; }
  uint32_t Model() const { return model_; }
  const Vector3& ThreatPoint() const { return threat_point_; }
  const TrackRt* CurrentClip() const { return clip_; }
  bool Looping() const { return looping_; }
  float ClipTime() const { return clip_time_; }
  float StateTime() const { return state_time_; }
  const Matrix44& StartPose() const { return start_pose_; }
  // The clip player's normalised time of the current clip (0..1).
  float NormalisedClipTime() const;

  // For tests of one state: puts the animal where it would be.
  void SetStateForTest(int32_t state, float state_time) {
    state_ = state;
    state_time_ = state_time;
  }
  void SetScareRadiusForTest(float radius) { scare_radius_ = radius; }
  void SetPositionForTest(const Vector3& p) { position_ = p; }

 private:
  bool StepIdle(float dt);
  void StepWalking(float dt);
  void StepTakingOff(float dt);
  bool StepFlyingAway(float dt);
  void StepBlasted();
  bool StepThrown();
  void Call(float seconds);
  // The next state, when one is set and differs, becomes the state.
  void EnterNextState();
  // The window of the removal checks: (whole 2-second periods of the state
  // time) XOR phase has its low three bits 0.
  bool InWindow() const;
  bool IsDrawn() const;
  void MildStartle(const Vector3& from);
  void StrongStartle(const Vector3& from);
  void StartLeaving(bool at_once);
  // Inside the emitter's box shrunk by 1 m; `d` gets position - origin and
  // `c` origin - position.
  bool InsideShrunkBox(Vector3* d, Vector3* c) const;
  float Step(float seconds) const;
  void WriteLocal();
  // Every bone of `clip` at `fraction` into the pose arrays; false when the
  // clip's data cannot be had (the arrays are then left as they were).
  bool SamplePose(const TrackRt* clip, float fraction, Vector3* positions, Quaternion* rotations,
                  int32_t bones) const;
  // The bones a cross-fade blends (an animal's skeleton has a handful).
  static constexpr int32_t kMaxBlendedBones = 32;

  Matrix44 start_pose_{};
  Vector3 root_delta_{0.0f, 0.0f, 0.0f};
  Vector3 position_{0.0f, 0.0f, 0.0f};
  CBirdEmitter* emitter_ = nullptr;
  float state_time_ = 0.0f;
  Vector3 root_offset_{0.0f, 0.0f, 0.0f};
  float ground_height_ = 0.0f;
  float ground_target_ = 0.0f;
  float lifetime_ = 0.0f;
  int32_t state_ = kNew;
  int32_t next_state_ = 0;
  float heading_ = 0.0f;
  float clip_time_ = 0.0f;
  const TrackRt* clip_ = nullptr;
  bool looping_ = false;
  bool grounded_ = false;
  float fade_time_ = 0.0f;
  float previous_clip_time_ = 0.0f;
  const TrackRt* previous_clip_ = nullptr;
  bool previous_looping_ = false;
  Vector3 previous_root_offset_{0.0f, 0.0f, 0.0f};
  Vector3 previous_root_delta_{0.0f, 0.0f, 0.0f};
  const TrackRt* queued_clip_ = nullptr;
  bool queued_looping_ = false;
  bool clip_restarted_ = false;
  uint8_t phase_ = 0;
  int8_t turn_ = 0;
  float scare_radius_ = 0.0f;
  float shadow_size_ = 0.0f;
  float call_timer_ = 0.0f;
  uint32_t model_ = 0;
  float run_timer_ = 0.0f;
  Vector3 threat_point_{0.0f, 0.0f, 0.0f};
  const TrackRt* clips_[kClipSlots] = {};
  // The frame's scarers while a state step runs, and whether a startle
  // made a reaction.
  CGameObject* const* scarers_ = nullptr;
  int32_t scarer_count_ = 0;
  bool reacted_ = false;
};
