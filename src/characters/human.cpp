/*
 * Carries the part of a human that the kinds share: building and freeing the body, placing it on
 * the ground, switching between animation and ragdoll, and fading it. InitBody resets the state,
 * binds the skeleton and tries to make a ragdoll. After that UpdateBodyPhysics is the frame step:
 * the animation poses the bones and the ragdoll's bodies follow, or an active ragdoll moves the
 * bones itself. StartRagdoll and EndRagdoll switch between the two. Placement reads heading_, so a
 * new heading must be set before the position.
 */
#include "characters/human.h"

#include <cmath>
#include <cstring>

#include "characters/animation/anim_page_cache.h"
#include "characters/human_head.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/character_mover.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_manager.h"
#include "world/world_services.h"

// Render draws an index below 25, so the table's length and that bound must change together. No
// entry is negative, which matters because a negative flicker means "not drawn yet".
const float kGlowFlickerTable[25] = {8, 6, 4, 2, 0, 6, 4, 2, 0, 8, 4, 2, 0, 8, 6, 2, 0, 8, 6, 4, 0, 8, 6, 4, 2};

namespace {
// Body set-ups so far.
uint32_t g_body_setups = 0;

// The flesh-hit ray of a shot at a body: its collision filter and query,
// and the effect it leaves.
constexpr uint32_t kFleshRayFilter = 13;
constexpr uint32_t kFleshRayRequest = 19;
constexpr uint32_t kFleshHitEffect = CrcStringConst("bullet_hit_flesh");

Matrix44 Identity() {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}
}  // namespace

// A quarter turn about Y has y = w = 0.7071, which gives atan2(1, 0), or pi/2, the same heading as
// the direction (1, 0, 0).
float QuaternionYaw(const Quaternion& q) {
  return Atan2f(2.0f * (q.x * q.z + q.w * q.y), q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z);
}

Vector3 RotateVectorByQuaternion(const Vector3& v, const Quaternion& q) {
  const Vector4 in{v.x, v.y, v.z, 0.0f};
  Vector4 out;
  QuatRotateVector(&out, &q, &in);
  return Vector3{out.x, out.y, out.z};
}

CHuman::CHuman() { Reset(); }

// The ragdoll and the mover were built by placement new in MemAlloc blocks, so their destructors
// are called by hand before MemFree.
CHuman::~CHuman() {
  ReleaseSoundSource();
  ClearAnimationQueue();
  FreeBlendSource();
  DropClipProp();
  RemoveSmokingProps();
  if (ragdoll_ != nullptr) {
    CHumanRagdoll::Destroy(ragdoll_);
    ragdoll_->~CHumanRagdoll();
    MemFree(ragdoll_);
    ragdoll_ = nullptr;
  }
  if (mover_ != nullptr) {
    mover_->~CCharacterMover();
    MemFree(mover_);
    mover_ = nullptr;
  }
  ClearPathList();
  // The head hangs in the body's tree, which holds its other reference.
  if (head_ != nullptr) {
    head_->Release();
    head_ = nullptr;
  }
}

// The pointers are cleared so that a later call, from InitBody or the destructor, does not free
// the same arrays twice.
void CHuman::FreeBlendSource() {
  MemFree(blend_positions_);
  MemFree(blend_rotations_);
  blend_positions_ = nullptr;
  blend_rotations_ = nullptr;
}

// Resets state, not possessions: apart from the queue, which is emptied, the ragdoll, mover, head,
// path list and blend arrays stay. The script, invincible and blast-exempt flags also keep their
// values.
void CHuman::Reset() {
  ClearAnimationQueue();
  heading_ = 0.0f;
  position_ = previous_position_ = Vector3{0.0f, 0.0f, 0.0f};
  slope_ = 0.0f;
  ai_soldier_ = nullptr;
  active_ = 0;
  vehicle_name_hash_ = 0;
  vehicle_relative_ = Identity();
  state_flag0_ = state_flag1_ = attached_ = events_off_ = 0;
  detail_level_ = 0;
  full_detail_ = 0;
  update_word_ = 0;
  aim_rate_factor_ = 1.0f;
  pose_ = 0;
  target_heading_ = 0.0f;
  has_target_heading_ = 0;
  move_mode_ = 0;
  alternate_weight_ = 0.0f;
  // -1 means that no pose change is waiting; SetPose then writes pose_ directly.
  pending_pose_ = -1;
  pose_flag_ = 0;
  movement_kind_ = 0;
  final_heading_ = stairs_level_ = 0.0f;
  last_segment_ = Vector3{0.0f, 0.0f, 0.0f};
  speed_ = 0.0f;
  three_flags_[0] = three_flags_[1] = three_flags_[2] = 0;
  health_state_ = kHealthStanding;
  glow_ = kInitialGlow;
  // Negative until Render draws a value for a downed or dead body.
  glow_flicker_ = -1.0f;
  settle_timer_ = -1.0f;
  death_timer_ = 0.0f;
  std::memset(pose_player_block_, 0, sizeof pose_player_block_);
  two_values_[0] = two_values_[1] = 0.0f;
  ragdoll_active_ = 0;
  centre_point_ = Vector3{0.0f, 1.0f, 0.0f};
  neck_cache_ = Vector3{0.0f, 0.0f, 0.0f};
  neck_cache_id_ = -1;
  locomotion_speed_ = 1.0f;
  grounded_ = 1;
  aim_flag_ = 0;
  hold_clip_ = ClipHandle{};
  fade_ = 1.0f;
  head_hide_countdown_ = -1;
  head_hidden_ = 0;
  scene_set_hash_ = 0;
  aim_disabled = false;
  aim_disable_pending = false;
}

// Reset comes first because it clears active_, and Init must have bound the skeleton before
// BoneCount and the rest pose are read.
void CHuman::InitBody(uint32_t setHash, uint32_t modelHash, uint32_t nodeNameHash, const char* firstModelName,
                      const char* secondModelName) {
  TraceCall("CHuman::InitBody");
  Reset();
  active_ = 1;
  Init(nodeNameHash, modelHash, setHash);
  ++g_body_setups;
  FreeBlendSource();
  const int32_t bones = BoneCount();
  if (bones > 0) {
    blend_positions_ = static_cast<Vector3*>(MemAlloc(sizeof(Vector3) * static_cast<size_t>(bones)));
    blend_rotations_ = static_cast<Quaternion*>(MemAlloc(sizeof(Quaternion) * static_cast<size_t>(bones)));
    // The arrays are filled only when both allocations succeeded.
    for (int32_t i = 0; i < bones && blend_positions_ != nullptr && blend_rotations_ != nullptr; ++i) {
      blend_positions_[i] = Vector3{0.0f, 0.0f, 0.0f};
      blend_rotations_[i] = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
  }
  // Names longer than 127 characters are cut, and a null name is stored as an empty one.
  std::snprintf(first_model_name_, sizeof first_model_name_, "%s", firstModelName != nullptr ? firstModelName : "");
  std::snprintf(second_model_name_, sizeof second_model_name_, "%s",
                secondModelName != nullptr ? secondModelName : "");
  if (Parent() != nullptr) Local() = Identity();
  // The bones stand in their rest pose until the first update.
  const AnimSet* set = GetAnimSet();
  for (int32_t i = 0; i < bones; ++i) {
    BonePositions()[i] = set->bones[i].rest_position;
    BoneRotations()[i] = set->bones[i].rest_rotation;
  }
  UpdateBones();
  CPhysicsManager& physics = CPhysicsManager::Get();
  // A second set-up keeps the ragdoll it finds. Without a physics world, memory or a fitting body
  // ragdoll_ stays null, so its users have to test it.
  if (physics.GetWorld() != nullptr && ragdoll_ == nullptr) {
    RagdollRecord& record = physics.GetRagdollRecord();
    ComputeRagdollBodyOffsets(&record, this);
    void* block = MemAlloc(sizeof(CHumanRagdoll));
    if (block != nullptr) {
      ragdoll_ = new (block) CHumanRagdoll;
      CHumanRagdoll::Create(ragdoll_, &record, this);
      if (!ragdoll_->IsCreated()) {
        // No body of the template fits this skeleton: no character physics.
        ragdoll_->~CHumanRagdoll();
        MemFree(ragdoll_);
        ragdoll_ = nullptr;
      }
    }
  }
  FindBodyNodes();
}

// Two calls in one frame leave the first call's point as the previous position, not the last
// frame's.
void CHuman::SetPositionAndHeading(const Vector3& position) {
  previous_position_ = position_;
  position_ = position;
  Mat4FromYaw(&Local(), heading_);
  if (orients_self_ == 0) {
    // The orientation's tilt first, then the heading.
    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 tilt;
    MatrixFromQuaternion(&tilt, &orientation_, &origin);
    // Copied because the product is written back into Local().
    const Matrix44 yaw = Local();
    MatrixMultiply(&Local(), &tilt, &yaw);
  }
  // The translation is written after the rotation steps, which fill the whole matrix.
  Local().m[12] = position.x;
  Local().m[13] = position.y;
  Local().m[14] = position.z;
  const CAnimCommand* front = queue_head_;
  // A front command at 0.6 s of a 2.4 s clip gives 0.25; an empty queue or a clip of no length
  // gives 0 and avoids the division.
  SetCentrePoint(front != nullptr && front->length > 0.0f ? front->time / front->length : 0.0f);
}

// Mixes the root bone's first and last positions in a straight line instead of sampling the clip
// at f, then carries the result into the world with Local(), which must already hold the new
// placement. Without a usable clip or skeleton the point is 1 above the position.
void CHuman::SetCentrePoint(float f) {
  const CAnimCommand* front = queue_head_;
  if (front == nullptr || front->clip == nullptr || GetAnimSet() == nullptr || BoneCount() < 2) {
    centre_point_ = Vector3{position_.x, position_.y + 1.0f, position_.z};
    return;
  }
  TrackRt* clip = const_cast<TrackRt*>(front->clip);
  // The clip's data must be mapped before its channel is read.
  CAnimPageCache::Get().MapBlock(clip);
  const AnimBone& bone = GetAnimSet()->bones[1];
  const uint8_t* channel = AnimTrack::GetChannel(clip, 1);
  const Vector3 end = AnimTrack::SamplePosition(channel, 1.0f, bone.rest_position);
  const Vector3 start = AnimTrack::SamplePosition(channel, 0.0f, bone.rest_position);
  // With f = 0.25, a start height of 1.0 and an end height of 0.6, the mix is 0.9.
  const Vector3 mixed{f * end.x + (1.0f - f) * start.x, f * end.y + (1.0f - f) * start.y,
                      f * end.z + (1.0f - f) * start.z};
  const Matrix44& m = Local();
  centre_point_ = Vector3{mixed.x * m.m[0] + mixed.y * m.m[4] + mixed.z * m.m[8] + m.m[12],
                          mixed.x * m.m[1] + mixed.y * m.m[5] + mixed.z * m.m[9] + m.m[13],
                          mixed.x * m.m[2] + mixed.y * m.m[6] + mixed.z * m.m[10] + m.m[14]};
}

// OnRagdollStarted clears grounded_, so a limp body is not pulled to the point either.
void CHuman::SnapToGround(const Vector3& position) {
  if (grounded_ == 0 || health_state_ >= kHealthDown) return;
  PlaceAtPoint(position, true);
}

void CHuman::PlaceAtPoint(const Vector3& position, bool keep_if_unchanged) {
  Vector3 point = position;
  // Starting 1 above finds the floor even when the point lies slightly under it: for a height of 2
  // the ray runs from 3 down to -8.
  const Vector4 from{point.x, point.y + 1.0f, point.z, 1.0f};
  const Vector4 to{point.x, point.y - 10.0f, point.z, 1.0f};
  RayHit hit;
  hit.request = 0x1;
  if (CPhysicsManager::Get().CastRay(&from, &to, &hit, 11, 0)) point = hit.point;
  point.y += 0.0001f;
  // The lift is already added on both sides of this exact comparison, so the same ground point
  // compares equal and the character is left alone.
  if (keep_if_unchanged && point.x == position_.x && point.y == position_.y && point.z == position_.z) return;
  SetPositionAndHeading(point);
  // The world matrices are refreshed before the ragdoll is synced to the bones. The neck cache is
  // dropped last, since it belongs to the old place.
  UpdateWorldMatrix(true);
  if (mover_ != nullptr) mover_->SetPosition(point);
  if (ragdoll_ != nullptr) CHumanRagdoll::SyncBones(ragdoll_, 0.0f);
  neck_cache_id_ = -1;
}

// Changes only the stored heading; the root matrix turns at the next SetPositionAndHeading.
void CHuman::SetFacingDirection(const Vector3& direction) { heading_ = Atan2f(direction.x, direction.z); }

// With pose 0 and pending pose 2, a call with 5 leaves the pose at 0 and makes 5 the pending one.
void CHuman::SetPose(int32_t pose) {
  if (pose < 0 || pose >= kPoseCount) return;
  if (pending_pose_ == -1) {
    pose_ = pose;
  } else {
    pending_pose_ = pose;
  }
}

void CHuman::SetTargetHeading(float angle) {
  target_heading_ = angle;
  has_target_heading_ = 1;
}

void CHuman::SetTargetDirection(const Vector3& direction) { SetTargetHeading(Atan2f(direction.x, direction.z)); }

// Both timers count from the moment the body goes limp. EndRagdoll sets grounded_ again.
void CHuman::OnRagdollStarted() {
  ragdoll_active_ = 1;
  grounded_ = 0;
  settle_timer_ = 0.0f;
  death_timer_ = 0.0f;
}

void CHuman::EndRadioPose() {
  if (pose_ == 32 || pose_ == 33) {
    SetPose(2);
  } else if (pose_ == 34 || pose_ == 35) {
    SetPose(0);
  }
}

void CHuman::Deactivate() {
  ReleaseSoundSource();
  if (head_ != nullptr) head_->StopFaceTrack();
  active_ = 0;
  SetIdlePose();
}

// The bones are updated before the ragdoll takes over, so that it starts from the current pose.
// Without a ragdoll nothing changes, not even the flags.
void CHuman::StartRagdoll() {
  if (ragdoll_ == nullptr) {
    LOG_INFO("physics", "character 0x%08X has no ragdoll; it stays animated", NameHash());
    return;
  }
  ReleaseSoundSource();
  OnRagdollStarted();
  UpdateBones();
  CHumanRagdoll::UnstickLimbs(ragdoll_);
  ComputeRagdollBindPose(&CPhysicsManager::Get().GetRagdollRecord(), 2, this);
  CHumanRagdoll::GoLimp(ragdoll_);
  // The first call sets the motors to 0.1 at once, the second lets them fall to 0 over 2 seconds,
  // so their order matters.
  CHumanRagdoll::SetMotorStrength(ragdoll_, 2, 0.1f, 0.0f);
  CHumanRagdoll::SetMotorStrength(ragdoll_, 2, 0.0f, 2.0f);
  LOG_INFO("physics", "character 0x%08X goes limp: motor %.1f, falling to 0 over 2 s", NameHash(),
           static_cast<double>(ragdoll_->MotorStrength()));
}

void CHuman::OnHit(const Vector3& from, const Vector3& to) {
  if (health_state_ < kHealthDown) return;
  Vector3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Scaled to length 3 whatever the shot's range: (0, 3, 4) has length 5 and becomes (0, 1.8,
  // 2.4). A shot of no length keeps its zero vector and avoids the division.
  if (length > 0.0f) d = Vector3{d.x / length * 3.0f, d.y / length * 3.0f, d.z / length * 3.0f};
  // Above a height of 3 the horizontal push is turned round, toward the shot's origin; the
  // vertical part stays.
  if (position_.y > 3.0f) {
    d.x = -d.x;
    d.z = -d.z;
  }
  if (ragdoll_ != nullptr) CHumanRagdoll::SetBlast(d, ragdoll_, to);
  // With the gore option on, the flesh hit shows where the shot meets a body:
  // along the shot, else from the neck to the same point.
  if (WorldGoreEnabled == 0) return;
  const VornObject* neck = bone_node_slots_[kBoneNodeUpperNeck];
  const Vector3 neck_at =
      neck != nullptr ? Vector3{neck->world.m[12], neck->world.m[13], neck->world.m[14]} : position_;
  CPhysicsManager& physics = CPhysicsManager::Get();
  RayHit hit;
  hit.request = kFleshRayRequest;
  const Vector4 end{to.x, to.y, to.z, 1.0f};
  const Vector4 shot{from.x, from.y, from.z, 1.0f};
  const Vector4 from_neck{neck_at.x, neck_at.y, neck_at.z, 1.0f};
  // A hit without an object counts as a miss, because the effect is placed in the object's frame
  // and attached to it.
  bool found = physics.CastRay(&shot, &end, &hit, kFleshRayFilter, 0) && hit.object != nullptr;
  if (!found) {
    // Cleared so that nothing of the first cast remains; the request has to be set again after
    // that.
    hit = RayHit{};
    hit.request = kFleshRayRequest;
    found = physics.CastRay(&from_neck, &end, &hit, kFleshRayFilter, 0) && hit.object != nullptr;
  }
  if (!found) return;
  // At the hit point in the hit object's own frame; it emits no more.
  Matrix44 inverse;
  hit.object->world.Inverse(&inverse);
  const Vector4 world_point{hit.point.x, hit.point.y, hit.point.z, 1.0f};
  Vector4 local;
  Mat4TransformPoint4(&local, &inverse, &world_point);
  Matrix44 at = Identity();
  at.m[12] = local.x;
  at.m[13] = local.y;
  at.m[14] = local.z;
  if (CParticleEffect* effect = CParticleEffectManager::Get().SpawnEffect(kFleshHitEffect, at.m)) {
    effect->AttachTo(hit.object);
    effect->StopEmitting();
  }
}

// If the allocation fails mover_ stays null, and GetCollisionRadius answers the same default
// radius.
void CHuman::CreateMover() {
  if (mover_ != nullptr) return;
  void* block = MemAlloc(sizeof(CCharacterMover));
  if (block != nullptr) mover_ = new (block) CCharacterMover(this, CCharacterMover::kRadius, CCharacterMover::kMass);
}

float CHuman::GetCollisionRadius() const {
  return mover_ != nullptr ? mover_->Radius() : CCharacterMover::kRadius;
}

// Unlike SetPositionAndHeading this leaves the heading, the previous position and the centre point
// as they were.
void CHuman::SetRootMatrix(const Matrix44& matrix) {
  Local() = matrix;
  position_ = Vector3{matrix.m[12], matrix.m[13], matrix.m[14]};
}

// A countdown of 0.05 at 1/30 s a step runs out on the second step. StartRagdoll then sets the
// active flag, so that same step already takes the limp branch.
bool CHuman::UpdateBodyPhysics(float dt) {
  if (ragdoll_countdown_ >= 0.0f) {
    ragdoll_countdown_ -= dt;
    if (ragdoll_countdown_ <= 0.0f) {
      // Negative means off; otherwise the next step would start the ragdoll again.
      ragdoll_countdown_ = -1.0f;
      StartRagdoll();
    }
  }
  if (ragdoll_active_ != 0 && ragdoll_ != nullptr) {
    CHumanRagdoll::UpdateLimp(ragdoll_, dt);
    if (!CHumanRagdoll::CheckNavPosition(ragdoll_)) CHumanRagdoll::PullBack(ragdoll_, dt);
    CHumanRagdoll::SyncBones(ragdoll_, dt);
    return false;
  }
  UpdateAnimation(dt);
  UpdateBones();
  if (ragdoll_ != nullptr) CHumanRagdoll::SyncBones(ragdoll_, dt);
  return true;
}

// The character resumes where the ragdoll left the root. Only the yaw is taken over, and the
// target heading is set to match, so that it does not turn back toward an old target.
void CHuman::EndRagdoll(bool resetFront) {
  if (ragdoll_active_ == 0) return;
  Quaternion q;
  QuaternionFromMatrix(&q, &world);
  heading_ = QuaternionYaw(q);
  target_heading_ = heading_;
  position_ = Vector3{world.m[12], world.m[13], world.m[14]};
  ragdoll_active_ = 0;
  if (resetFront && queue_head_ != nullptr) queue_head_->kind = anim_kind::kIdle;
  grounded_ = 1;
  if (ragdoll_ != nullptr) {
    if (!CHumanRagdoll::CheckNavPosition(ragdoll_)) CHumanRagdoll::PullBack(ragdoll_, -1.0f);
    CHumanRagdoll::SetKeyframed(ragdoll_);
  }
}

void CHuman::Render(uint32_t mode) {
  // A countdown of 2 reaches -1 on the third render, where the head takes its wanted visibility.
  // The next render moves it to -2, where it rests; the idle value -1 also just steps to -2.
  if (head_hide_countdown_ >= -1) {
    --head_hide_countdown_;
    if (head_hide_countdown_ == -1 && head_ != nullptr) {
      head_->SetHidden(head_hidden_ != 0);
      if (head_hidden_ == 0) head_->UpdateWorldMatrix(true);
    }
  }
  // Tested after the countdown, which therefore runs on while the body is fully faded out.
  if (fade_ == 0.0f) return;
  if (health_state_ == kHealthDown || health_state_ == kHealthDead) {
    if (glow_flicker_ >= 0.0f) {
      // The step is per render and takes 30 renders as a second: from 254/255 the glow needs 299
      // renders, about ten seconds, to reach 0.
      glow_ -= 0.1f * (1.0f / 30.0f);
      if (glow_ < 0.0f) glow_ = 0.0f;
    } else {
      // A presentation generator: the flicker is only seen.
      const uint32_t index = CGameRandom::Get().Generator(CGameRandom::kSpare).NextBelow(25);
      glow_flicker_ = kGlowFlickerTable[index];
      glow_ = 254.0f / 255.0f;
    }
  }
  VornObject::Render(mode);
}

// A full fade takes half a second. While the head countdown is 1 or more, the body is kept whole.
void CHuman::UpdateFade(float dt) {
  float target = IsHidden() ? 0.0f : 1.0f;
  if (head_hide_countdown_ >= 1) {
    fade_ = 1.0f;
    return;
  }
  if (fade_ > target) {
    fade_ -= 2.0f * dt;
    if (fade_ < target) fade_ = target;
  } else if (fade_ < target) {
    fade_ += 2.0f * dt;
    // Fading in starts at 0.2: at 1/30 s a step, 0 goes to 0.2 and then to about 0.267.
    if (fade_ < 0.2f) fade_ = 0.2f;
    if (fade_ > target) fade_ = target;
  }
  // Render skips the body on an exact 0, so a tiny remainder is cut to it.
  if (fade_ < 0.0001f) fade_ = 0.0f;
  if (fade_ > 1.0f) fade_ = 1.0f;
}

int32_t CHuman::PathCount() const {
  int32_t count = 0;
  for (const HumanPathRecord* r = path_head_; r != nullptr; r = r->next) ++count;
  return count;
}

// Appends at the tail without walking the list. A failed allocation drops the record and leaves
// the list as it was.
void CHuman::AppendPathRecord(const float values[7]) {
  void* block = MemAlloc(sizeof(HumanPathRecord));
  if (block == nullptr) return;
  auto* record = new (block) HumanPathRecord;
  std::memcpy(record->values, values, sizeof record->values);
  if (path_tail_ != nullptr) {
    path_tail_->next = record;
  } else {
    path_head_ = record;
  }
  path_tail_ = record;
}

void CHuman::ClearPathList() {
  HumanPathRecord* r = path_head_;
  while (r != nullptr) {
    // The link is read before its record is freed. The current pointer is cleared as well, since
    // it may point at a freed record.
    HumanPathRecord* next = r->next;
    MemFree(r);
    r = next;
  }
  path_head_ = path_tail_ = path_current_ = nullptr;
}

VornObject* CHuman::LeftGripNode() {
  VornObject* grip = FindInSubtree(CrcStringConst("Left_Grab_Bone"));
  return grip != nullptr ? grip : bone_node_slots_[kBoneNodeLeftHand];
}

// The fallback is the wrist slot, not the right-hand slot, whereas the left grip falls back to its
// hand slot.
VornObject* CHuman::RightGripNode() {
  VornObject* grip = FindInSubtree(CrcStringConst("Right_Grab_Bone"));
  return grip != nullptr ? grip : bone_node_slots_[kBoneNodeRightWrist];
}
