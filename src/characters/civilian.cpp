/*
 * Runs a civilian's body as a queue of animation commands: an idle loop per pose, with
 * transitions, turns on the spot and action clips queued around it. InitSkeleton must succeed
 * first, since it builds the clip tables and the first idle. After that, SetPose, UpdateTurn and
 * PlayActionClip all reach the queue through ChangePose, which finds the clips that lead from one
 * pose to another. Aiming is separate: SetAimDirection stores a wanted direction and
 * UpdateTurnAmount swings towards it. Death hands the body to the ragdoll, and Serialize saves the
 * civilian's own values after those of CHuman.
 */
#include "characters/civilian.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "characters/animation/anim_command.h"
#include "characters/animation/anim_set_list.h"
#include "characters/bone_handles.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/serial/bit_stream.h"
#include "foundation/class_table.h"
#include "physics/character_mover.h"
#include "render/level_render.h"

namespace {
int g_civilian_index = -1;
const CClassRegistrar g_civilian_registrar("CCivilian", &CCivilian::Create, g_civilian_index);

// One whole unit of turn_amount_: the aim swings at most 45 degrees to either side of the heading.
constexpr float kQuarterPi = 0.78539816f;

// Null when the human has neither a soldier AI nor an actor that is a CAISoldier; callers must
// test for it.
CAISoldier* ActorOf(CHuman& human) {
  if (human.AISoldier() != nullptr) return human.AISoldier();
  return dynamic_cast<CAISoldier*>(human.GetAIActor());
}

bool Finite(float v) { return std::isfinite(v); }
}  // namespace

CSerializable* CCivilian::Create() { return CreateClassTableObject<CCivilian>(); }
int CCivilian::ClassIndex() { return g_civilian_index; }

void CCivilian::ReleaseAnimationTables() { civilian_tables::Release(); }

bool CCivilian::InitSkeleton(uint32_t modelHash, uint32_t headModelHash, bool isFemale) {
  TraceCall("CCivilian::InitSkeleton");
  // Read before InitBody, which replaces the name.
  const uint32_t name = NameHash();
  turn_amount_ = 0.0f;
  turn_speed_ = 0.0f;
  at_rest_ = 1;
  bleed_out_ = kBleedOutSeconds;
  repeat_timer_ = 0.0f;
  clip_end_flag_ = 0;
  InitBody(CrcStringConst("civilian"), modelHash, CrcStringConst("civilian"), "", "");
  // The unit keeps its own name (the body's set-up names it after its node).
  if (name != 0) SetNameHash(name);
  female = isFemale;
  // On this early return the body exists, but it has no clip tables, idle, mover or head set up
  // here.
  if (GetAnimSet() == nullptr) {
    LOG_INFO("anim", "civilian 0x%08X: model 0x%08X or the set \"civilian\" is not loaded", NameHash(), modelHash);
    return false;
  }
  // The level's first civilian builds the clip tables from its set.
  civilian_tables::Build(GetAnimSet());
  // The standing idle, built in place: no blend, turn scale and weight 0.
  ClearAnimationQueue();
  QueueAnimation(anim_kind::kIdle, 0, 0.0f, 0.0f, civilian_tables::PoseClip(0, 0, 0), 0.0f, 0.0f, 0.0f,
                 ClipHandle{});
  CreateMover();
  // Facing starts equal to the heading, so the first wanted turn is zero.
  facing_ = Vector3{std::sin(heading_), 0.0f, std::cos(heading_)};
  for (int i = 0; i < kBoneNodeCount; ++i) bone_node_slots_[i] = FindInSubtree(kCivilianBoneHandles[i]);
  SetHead(headModelHash);
  CLevelRender& level = CLevelRender::Get();
  if (level.initialised != 0)
    level.AddObject(this, LevelRenderEntry::kGroupTest | LevelRenderEntry::kSingleNode | LevelRenderEntry::kCharacter |
                              LevelRenderEntry::kNoRunHold);
  FindHeadNodes();
  LOG_INFO("anim", "civilian 0x%08X set up: set civilian, idle %s, head %s", NameHash(),
           QueueHead() != nullptr ? "queued" : "missing", Head() != nullptr ? "yes" : "no");
  return true;
}

// Looks in the body's own set, or in the loaded set named "civilian" if the body has none, and
// then in the scene set. The handle is null when none of them has the clip.
ClipHandle CCivilian::FindClip(uint32_t clipHash) {
  const AnimSet* set = GetAnimSet() != nullptr ? GetAnimSet() : FindAnimSet(CrcStringConst("civilian"));
  ClipHandle h{AnimSet::FindTrack(set, clipHash)};
  // A clip of the scene set the last scene clip came from.
  if (h.IsNull() && SceneSetHash() != 0) h = ClipHandle{AnimSet::FindTrack(FindAnimSet(SceneSetHash()), clipHash)};
  return h;
}

void CCivilian::Update(float dt) {
  if (!IsActive() || IsAttachedToVehicle()) return;
  // 1. The wounded timers.
  if (health_state_ == kHealthDown) {
    // Counts down from kBleedOutSeconds; going below zero asks for death, which starts the
    // ragdoll.
    bleed_out_ -= dt;
    if (bleed_out_ < 0.0f) SetHealthState(kHealthDead);
  } else {
    repeat_timer_ -= dt;
    if (repeat_timer_ < 0.0f) repeat_timer_ = 5.0f;
  }
  // 2./3. The animation, or the limp body.
  const bool animated = UpdateBodyPhysics(dt);
  // Time is added only on updates where the body was not animated.
  if (!animated) death_timer_ += dt;
  // Asked again because the body step itself may have attached the civilian to a vehicle since the
  // test at the top.
  if (animated && IsAttachedToVehicle()) return;
  UpdateBodyDetail(dt, false);
  // 4.
  if (health_state_ < kHealthDead) UpdateBoundsFromBones();
}

// The turn amount is worked out after the base update because it depends on which command is then
// at the front of the queue.
void CCivilian::UpdateAnimation(float dt) {
  CHuman::UpdateAnimation(dt);
  UpdateTurnAmount(dt);
  StepPath(dt);
}

void CCivilian::UpdateTurnAmount(float dt) {
  float target = 0.0f;
  if (at_rest_ == 0) {
    target = WrapAngle(Atan2f(facing_.x, facing_.z) - heading_) / kQuarterPi;
    if (target > 1.0f) target = 1.0f;
    if (target < -1.0f) target = -1.0f;
  }
  const CAnimCommand* front = QueueHead();
  if (front == nullptr) return;
  // Under any other kind of command the turn amount stays frozen where it is.
  const int32_t k = front->kind;
  if (k != anim_kind::kIdle && k != anim_kind::kWeaponAction && k != anim_kind::kTurn && k != anim_kind::kMoveCycle)
    return;
  const float difference = target - turn_amount_;
  if (std::fabs(difference) < 0.001f) {
    turn_speed_ = 0.0f;
    return;
  }
  // The speed limit shrinks with the distance left, so the swing slows as it arrives: 3.8 at a
  // difference of 1, but 0.56 at 0.1.
  const float cap = 2.0f * (1.8f * std::fabs(difference) + 0.1f);
  turn_speed_ += aim_rate_factor_ * dt * 10.0f;
  if (turn_speed_ > cap) turn_speed_ = cap;
  const float step = turn_speed_ * aim_rate_factor_ * dt;
  // A step that would reach or pass the target lands on it, which prevents swinging to and fro
  // around it.
  if (std::fabs(difference) <= step) {
    turn_amount_ = target;
  } else {
    turn_amount_ += difference > 0.0f ? step : -step;
  }
}

// Queues up to three parts: a change to startPose, the clip, then the idle of endPose. A pose
// outside 0 to 4, such as -1, skips its part. Returns false with nothing queued when the clip is
// not found or an action of kind 4 to 7 is on; length is written only once the clip is found.
bool CCivilian::PlayActionClip(uint32_t clip, uint32_t fallbackSet, int32_t startPose, int32_t endPose,
                               bool blendIn, bool blendOut, float* length) {
  if (IsActionKind4to7()) return false;
  ClipHandle h = FindClip(clip);
  if (h.IsNull() && fallbackSet != 0) {
    h = ClipHandle{AnimSet::FindTrack(FindAnimSet(fallbackSet), clip)};
    // Kept so that the set this clip came from is remembered for later lookups.
    if (!h.IsNull()) scene_set_hash_ = fallbackSet;
  }
  if (h.IsNull()) return false;
  if (length != nullptr) *length = h.track->length;
  if (startPose >= 0 && startPose < kCivilianPoseCount && QueueHead() != nullptr) {
    ChangePose(LastQueuedPose(), startPose, 0, 0, 0.0f, 0.0f);
  }
  QueueAnimation(anim_kind::kAction, startPose, blendIn ? 1.0f : 0.0f, blendOut ? 1.0f : 0.0f, h, 0.0f, 1.0f, 1.0f,
                 ClipHandle{});
  if (endPose >= 0 && endPose < kCivilianPoseCount) {
    // pose_ must agree with the idle queued here, or UpdateTurn would change the pose again as
    // soon as that idle reaches the front.
    pose_ = endPose;
    ChangePose(endPose, endPose, 0, 0, 0.0f, 0.0f);
  }
  LOG_DEBUG("anim", "civilian 0x%08X plays action clip 0x%08X, then pose %d", NameHash(), clip, endPose);
  return true;
}

// Stores the wanted pose; -1 means no change. The change is queued at once only if a lone idle is
// playing. Otherwise UpdateTurn sees that the idle's id differs from pose_ once an idle is at the
// front, and makes the change then.
void CCivilian::SetPose(int32_t pose) {
  if (pose == -1) return;
  if (pose < 0 || pose >= kCivilianPoseCount) {
    LOG_WARN("anim", "civilian 0x%08X: pose %d refused (a civilian has poses 0 to 4)", NameHash(), pose);
    return;
  }
  const int32_t before = pose_;
  pose_ = pose;
  const CAnimCommand* head = QueueHead();
  if (pose_ == before || head == nullptr || head->kind != anim_kind::kIdle || head->next != nullptr) return;
  ChangePose(head->id, pose_, 0, 0, 0.0f, 1.0f);
  LOG_DEBUG("anim", "civilian 0x%08X takes pose %d", NameHash(), pose_);
}

// The pose the body will be in when the queue has run out: the last command's id, else pose_, else
// 0. The result is always a valid pose for ChangePose.
int32_t CCivilian::LastQueuedPose() const {
  const CAnimCommand* tail = QueueTail();
  if (tail != nullptr && tail->id >= 0 && tail->id < kCivilianPoseCount) return tail->id;
  return pose_ >= 0 && pose_ < kCivilianPoseCount ? pose_ : 0;
}

// Appends the commands that lead from one pose to another and end in the idle of the new one. The
// first command queued takes the blend, and those after it start with none.
void CCivilian::ChangePose(int32_t from, int32_t to, int32_t turnSlotA, int32_t turnSlotB, float mix, float blend) {
  using namespace civilian_tables;
  if (from < 0 || from >= kCivilianPoseCount || to < 0 || to >= kCivilianPoseCount) {
    LOG_WARN("anim", "civilian 0x%08X: no change from pose %d to pose %d (poses are 0 to 4)", NameHash(), from, to);
    return;
  }
  // Taken before the loop moves `from`, so a pose change that arrives at `to` is not mistaken for
  // a turn on the spot.
  const bool same = from == to;
  // 1. Transitions, through the routing pose where none links the two. At
  //    most one step a pose: the routes end at pose 0.
  for (int guard = 0; from != to && guard < kCivilianPoseCount; ++guard) {
    const ClipHandle direct = PoseClip(from, to, 0);
    if (!direct.IsNull()) {
      QueueAnimation(anim_kind::kTransition, from, blend, 0.0f, direct, 0.0f, 1.0f, 1.0f, ClipHandle{});
      break;
    }
    // Leaves a pose of 2 or above by its routing pose, then tries again from there. With no clip
    // from 3 to 4, for example, it queues 3 to RoutePose(3) and looks for a link from that pose to
    // 4.
    if (from >= 2) {
      const int32_t via = RoutePose(from);
      QueueAnimation(anim_kind::kTransition, via, blend, 0.0f, PoseClip(from, via, 0), 0.0f, 1.0f, 1.0f,
                     ClipHandle{});
      blend = 0.0f;
      from = via;
      continue;
    }
    // Poses 0 and 1 have no routing pose to leave by, so the route is built from the other end:
    // first reach the pose that leads to `to`, then make the last step.
    if (to < 2) break;
    const int32_t via = RoutePose(to);
    ChangePose(from, via, turnSlotA, turnSlotB, mix, blend);
    const float lastBlend = QueueTail() != nullptr ? QueueTail()->blend_in : 0.0f;
    QueueAnimation(anim_kind::kTransition, to, lastBlend, 0.0f, PoseClip(via, to, 0), 0.0f, 1.0f, 1.0f,
                   ClipHandle{});
    blend = 0.0f;
    break;
  }
  // 2. A turn on the spot.
  if (same && turnSlotA != 0 && (to == 0 || to == 1)) {
    QueueAnimation(anim_kind::kTurn, to, blend, 0.0f, PoseClip(to, to, turnSlotA), mix, 1.0f, 1.0f,
                   PoseClip(to, to, turnSlotB));
  }
  // 3. The idle loop of the pose.
  CAnimCommand* last = QueueTail();
  // The wanted idle is already last and no blend is asked for, so a second copy would add nothing.
  if (last != nullptr && last->kind == anim_kind::kIdle && last->id == to && blend == 0.0f) return;
  // When something is queued behind the front command, the blend is given to the end of that
  // command instead of the start of the idle, so it is not applied twice.
  if (blend > 0.0f && last != nullptr && last != QueueHead()) {
    last->blend_out = 1.0f;
    blend = 0.0f;
  }
  QueueAnimation(anim_kind::kIdle, to, blend, 0.0f, PoseClip(to, to, 0), 0.0f, 1.0f, 1.0f, ClipHandle{});
}

// Turns a requested heading or a changed pose_ into queued commands. It acts only while an idle is
// at the front; until then the requested heading stays pending, because its flag is cleared only
// below that test.
void CCivilian::UpdateTurn() {
  if (health_state_ >= kHealthDown) return;
  CAnimCommand* front = QueueHead();
  if (front == nullptr || front->kind != anim_kind::kIdle) return;
  constexpr float kHalfPi = 1.5707964f;
  constexpr float kPi = 3.14159265f;
  float a = 0.0f;
  if (has_target_heading_ != 0) {
    a = WrapAngle(target_heading_ - heading_);
    has_target_heading_ = 0;
  }
  int32_t slotA = 0;
  int32_t slotB = 0;
  float mix = 0.0f;
  // Each quarter turn has its own pair of slots, and mix runs from 0 to 1 across it as the angle
  // rises. An angle of 0.785 gives slots 1 and 3 with mix 0.5; -2.0 gives slots 4 and 2 with mix
  // (-2.0 + 3.14) * 2 / 3.14, about 0.73.
  if (a > 0.01f && a <= kHalfPi) {
    slotA = 1, slotB = 3, mix = a * 2.0f / kPi;
  } else if (a > kHalfPi) {
    slotA = 3, slotB = 5, mix = (a - kHalfPi) * 2.0f / kPi;
  } else if (a < -0.01f && a >= -kHalfPi) {
    slotA = 2, slotB = 1, mix = (a + kHalfPi) * 2.0f / kPi;
  } else if (a < -kHalfPi) {
    slotA = 4, slotB = 2, mix = (a + kPi) * 2.0f / kPi;
  }
  if (std::fabs(a) <= 0.01f && front->id == pose_) return;
  if (front->id < 0 || front->id >= kCivilianPoseCount) return;
  // The new commands go behind the old idle, which then gives way.
  ChangePose(front->id, pose_, slotA, slotB, mix, 1.0f);
  // Popped only if something was queued behind it, so the queue is not left empty.
  if (QueueHead() != nullptr && QueueHead()->next != nullptr) PopAnimationCommand();
  if (slotA != 0)
    LOG_DEBUG("anim", "civilian 0x%08X turns %.2f on the spot (slots %d and %d, mix %.2f)", NameHash(),
              static_cast<double>(a), slotA, slotB, static_cast<double>(mix));
}

// Only down and dead are accepted; a request for any other state is ignored. Down is stored as
// dead without a ragdoll, and a later request for dead then returns at the first test. Coming from
// any other state, dead starts the ragdoll.
void CCivilian::SetHealthState(int32_t state) {
  if (state == health_state_) return;
  if (state == kHealthDown) {
    // A wounded civilian dies; the body stays as it is.
    health_state_ = kHealthDead;
  } else if (state == kHealthDead) {
    two_values_[0] = 0.0f;
    two_values_[1] = 0.0f;
    StartRagdoll();
    health_state_ = kHealthDead;
  } else {
    return;
  }
  LOG_DEBUG("anim", "civilian 0x%08X: health state %d asked, now %d", NameHash(), state, health_state_);
}

void CCivilian::OnRagdollStarted() { CHuman::OnRagdollStarted(); }

void CCivilian::Activate() {
  CHuman::Activate();
  if (mover_ != nullptr) mover_->SetEnabled(true);
  SetHidden(false);
  if (CAISoldier* actor = ActorOf(*this)) actor->actor_flags |= kActorActive;
}

// Takes the steps of Activate back with the base class last. The actor is stopped and given one
// update of zero length while its active flag is still set, and only then is the flag cleared.
void CCivilian::Deactivate() {
  if (mover_ != nullptr) mover_->SetEnabled(false);
  if (CAISoldier* actor = ActorOf(*this)) {
    static_cast<void>(actor->Stop(true, nullptr, true, 0, 1));
    actor->Update(0.0f);
    actor->actor_flags &= ~static_cast<uint32_t>(kActorActive);
  }
  CHuman::Deactivate();
}

// Drops whatever was queued; with the queue empty, ChangePose adds just the idle, without a blend.
void CCivilian::SetIdlePose() {
  StopMoving();
  ClearAnimationQueue();
  const int32_t pose = pose_ >= 0 && pose_ < kCivilianPoseCount ? pose_ : 0;
  ChangePose(pose, pose, 0, 0, 0.0f, 0.0f);
}

// Turns the body itself at once, using only x and z, and levels the facing.
void CCivilian::SetFacingDirection(const Vector3& direction) {
  heading_ = Atan2f(direction.x, direction.z);
  facing_ = Vector3{std::sin(heading_), 0.0f, std::cos(heading_)};
}

// Leaves the heading alone and sets only the direction that UpdateTurnAmount swings towards. An
// aimSpeed of 0 keeps the rate in use.
void CCivilian::SetAimDirection(bool /*hold*/, float x, float y, float z, float aimSpeed) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // Written as a negated test so that a NaN length is refused along with zero.
  if (!(length > 0.0f) || !Finite(length)) return;
  if (aimSpeed != 0.0f && Finite(aimSpeed)) aim_rate_factor_ = aimSpeed;
  facing_ = Vector3{x / length, y / length, z / length};
  at_rest_ = 0;
}

// The direction reached so far, not the one asked for, and always level. With heading 0 and
// turn_amount_ 0.5 the angle is 0.39 rad, giving about (0.38, 0, 0.92).
Vector3 CCivilian::GetAimDirection() const {
  const float t = heading_ + turn_amount_ * kQuarterPi;
  return Vector3{std::sin(t), 0.0f, std::cos(t)};
}

// Settled means back at rest within 0.01 of a unit, about 0.45 degrees; holding an aim on a target
// does not count.
bool CCivilian::IsAimSettled() const { return at_rest_ != 0 && std::fabs(turn_amount_) < 0.01f; }

uint32_t CCivilian::GetAnimationChecksum() const {
  float sum = turn_amount_ + turn_speed_ + facing_.x + facing_.y + facing_.z + bleed_out_ + repeat_timer_;
  const int32_t bones = BoneCount();
  for (int32_t i = 0; i < bones; ++i) {
    const Vector3& p = BonePositions()[i];
    const Quaternion& q = BoneRotations()[i];
    sum += p.x + p.y + p.z + q.x + q.y + q.z + q.w;
    if (blend_positions_ != nullptr && blend_rotations_ != nullptr) {
      const Vector3& bp = blend_positions_[i];
      const Quaternion& bq = blend_rotations_[i];
      sum += bp.x + bp.y + bp.z + bq.x + bq.y + bq.z + bq.w;
    }
  }
  // The sum loses its fraction here, so small differences may not show. Going through int64_t lets
  // a negative sum wrap in a defined way: -3.7 becomes -3, then 4294967293.
  return static_cast<uint32_t>(static_cast<int64_t>(sum)) + at_rest_ + clip_end_flag_ + CHuman::GetAnimationChecksum();
}

// The order and types here must match ReadShare, and a new field must also be counted in kOwnBits.
void CCivilian::WriteShare(CBitStream& stream, const CivilianShare& share) {
  stream.WriteFloat(share.turn_amount);
  stream.WriteFloat(share.turn_speed);
  stream.WriteFloat(share.facing.x);
  stream.WriteFloat(share.facing.y);
  stream.WriteFloat(share.facing.z);
  stream.WriteBool(share.at_rest);
  stream.WriteFloat(share.bleed_out);
  stream.WriteFloat(share.repeat);
  stream.WriteBool(share.clip_end);
}

bool CCivilian::ReadShare(CBitStream& stream, CivilianShare* out) {
  // Seven floats of 32 bits and two flags of one bit: 226 bits.
  constexpr uint32_t kOwnBits = 7 * 32 + 2;
  // The position is compared first so that the subtraction cannot go below zero. Too short a
  // stream is refused before anything is read.
  if (stream.GetPosition() > stream.GetSize() || stream.GetSize() - stream.GetPosition() < kOwnBits) return false;
  CivilianShare s;
  s.turn_amount = stream.ReadFloat();
  s.turn_speed = stream.ReadFloat();
  s.facing.x = stream.ReadFloat();
  s.facing.y = stream.ReadFloat();
  s.facing.z = stream.ReadFloat();
  s.at_rest = stream.ReadBool();
  s.bleed_out = stream.ReadFloat();
  s.repeat = stream.ReadFloat();
  s.clip_end = stream.ReadBool();
  // The turn amount must lie in the range UpdateTurnAmount keeps. A refusal here leaves `out`
  // untouched, but the stream has already moved past the values.
  if (!Finite(s.turn_amount) || s.turn_amount < -1.0f || s.turn_amount > 1.0f || !Finite(s.turn_speed) ||
      !Finite(s.facing.x) || !Finite(s.facing.y) || !Finite(s.facing.z) || !Finite(s.bleed_out) ||
      !Finite(s.repeat))
    return false;
  if (out != nullptr) *out = s;
  return true;
}

// Pass 4 writes and pass 5 reads; in other passes only the base class takes part. The base goes
// first in both, so its data comes before the civilian's. Values are copied only after the whole
// share has been accepted.
void CCivilian::Serialize(CBitStream& stream, int pass) {
  CHuman::Serialize(stream, pass);
  if (pass == 4) {
    CivilianShare share;
    share.turn_amount = turn_amount_;
    share.turn_speed = turn_speed_;
    share.facing = facing_;
    share.at_rest = at_rest_ != 0;
    share.bleed_out = bleed_out_;
    share.repeat = repeat_timer_;
    share.clip_end = clip_end_flag_ != 0;
    WriteShare(stream, share);
  } else if (pass == 5) {
    CivilianShare share;
    if (!ReadShare(stream, &share)) {
      // What the civilian has is kept.
      LOG_WARN("anim", "a saved civilian 0x%08X's own values were cut short or out of range; refused", NameHash());
      return;
    }
    turn_amount_ = share.turn_amount;
    turn_speed_ = share.turn_speed;
    facing_ = share.facing;
    at_rest_ = share.at_rest ? 1 : 0;
    bleed_out_ = share.bleed_out;
    repeat_timer_ = share.repeat;
    clip_end_flag_ = share.clip_end ? 1 : 0;
  }
}
