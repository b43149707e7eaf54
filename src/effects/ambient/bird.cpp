/*
 * Runs one ambient animal frame by frame. Update counts down the call timer, lets the clip player
 * move on, runs the step for the current state, then has Animate sample the pose and carry the
 * animal along by the clip's root motion. Many state changes ride on clips: a step or startle
 * stores the target in next_state_, and AdvanceClip makes the change when a one-shot clip nears
 * its end. The phase taken in Init spreads ray casts, neighbour scans and removal checks over
 * different frames for different animals. Init has to run before Update, which uses the emitter
 * pointer without testing it.
 */
#include "effects/ambient/bird.h"

#include <algorithm>
#include <cmath>

#include "audio/positional_sound.h"
#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_store.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/ambient/bird_emitter.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "render/simple_shadow.h"

namespace {

// Clip names by slot, per model; null where the kind has none.
struct BirdKind {
  const char* clips[CBird::kClipSlots];
  float scare_base;
  float scare_spread;
  float shadow;
};
// Scare radius: base + spread x r (the chicken's 4 x (1 + r) is 4 + 4r).
constexpr BirdKind kBuzzard = {{"look_loop", "peck_loop", "breath_loop", "wing_flap_loop", "walk", nullptr,
                                "take_off", "fly_up", "fly_straight", "soar"},
                               15.0f,
                               5.0f,
                               2.0f};
constexpr BirdKind kRaven = {{"look_loop", "feed_loop", "high_breath_loop", "fidget_loop", "walk", "hop", "take_off",
                              "rise", "fly_straight", "soar"},
                             10.0f,
                             5.0f,
                             1.2f};
// The run sits in the slot the fliers use for soaring, so code that wants a chicken's run reads
// clips_[kSoarSlot - 1]. The empty take-off and climb slots are what make IsFlier fail its clip
// test.
constexpr BirdKind kChicken = {{"look_loop", "feed_loop", "breath_loop", "scratch_loop", "walk", nullptr, nullptr,
                                nullptr, nullptr, "run"},
                               4.0f,
                               4.0f,
                               1.1f};

// Null for an unknown model; Init then leaves the clips null and the scare radius and shadow size
// as they were.
const BirdKind* KindOf(uint32_t model) {
  if (model == CBirdEmitter::BuzzardModel()) return &kBuzzard;
  if (model == CBirdEmitter::RavenModel()) return &kRaven;
  if (model == CBirdEmitter::ChickenModel()) return &kChicken;
  return nullptr;
}

// Flattened before normalising, so a push along the result leaves the height alone and has full
// length even on a slope.
Vector3 HorizontalUnit(const Vector3& v) { return vec3::Unit(Vector3{v.x, 0.0f, v.z}); }

// `point` is written only on a hit, so a caller's earlier value survives a miss.
bool CastGroundRay(const Vector3& from, const Vector3& to, Vector3* point) {
  const Vector4 a = vec3::Point(from);
  const Vector4 b = vec3::Point(to);
  RayHit hit;
  hit.request = 0x3;
  if (!CPhysicsManager::Get().CastRay(&a, &b, &hit, collision_layer::kSightRay, 0)) return false;
  *point = hit.point;
  return true;
}

}  // namespace

// The lifetime is rolled only here, while Init rolls the call timer again.
CBird::CBird() {
  lifetime_ = 45.0f + 60.0f * AmbientRandom();
  call_timer_ = 10.0f * (1.0f + AmbientRandom());
}

CBird::~CBird() = default;

bool CBird::IsChicken() const { return model_ == CBirdEmitter::ChickenModel(); }
bool CBird::IsFlier() const {
  if (clips_[kTakeOffSlot - 1] != nullptr && clips_[kClimbSlot - 1] != nullptr) return true;
  // Without loaded clips the kind still says whether it flies.
  return model_ == CBirdEmitter::BuzzardModel() || model_ == CBirdEmitter::RavenModel();
}

void CBird::Init(uint32_t model, const Vector3& point, CBirdEmitter* emitter) {
  // The animation set has to be there before the clip names below can be looked up in it; an
  // object that already has one keeps it.
  if (GetAnimSet() == nullptr) CAnimObject::Init(model, model, model);
  model_ = model;
  position_ = point;
  Local().m[12] = point.x;
  Local().m[13] = point.y;
  Local().m[14] = point.z;
  heading_ = 6.28f * AmbientRandom();
  phase_ = CBirdEmitter::NextPhase();
  if (const BirdKind* kind = KindOf(model)) {
    for (int i = 0; i < kClipSlots; ++i)
      clips_[i] = kind->clips[i] != nullptr ? AnimSet::FindTrack(GetAnimSet(), CrcString(0, kind->clips[i])) : nullptr;
    scare_radius_ = kind->scare_base + kind->scare_spread * AmbientRandom();
    shadow_size_ = kind->shadow;
  }
  // The root bone's place at the start of the first idle clip.
  root_offset_ = Vector3{0.0f, 0.0f, 0.0f};
  // Grounded animals stand at ground height plus root_offset_.y, so the offset needs a sensible
  // value before the first clip is sampled. It stays zero when the clip's data cannot be mapped.
  if (clips_[0] != nullptr && BoneCount() > 0 && GetAnimSet() != nullptr) {
    auto* first = const_cast<TrackRt*>(clips_[0]);
    CAnimPageCache::Get().MapBlock(first);
    if (!first->missing && first->resident != nullptr)
      root_offset_ = AnimTrack::SamplePosition(AnimTrack::GetChannel(first, 0), 0.0f,
                                               GetAnimSet()->bones[0].rest_position);
  }
  // Comes after the translation is written to Local(), so the world matrix starts at the spawn
  // point.
  UpdateWorldMatrix(true);
  if (BoneCount() > 0) {
    BonePositions()[0] = Vector3{0.0f, 0.0f, 0.0f};
    BoneRotations()[0] = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
  }
  grounded_ = false;
  turn_ = 0;
  // Both start equal, so the ground height does not creep until a ray has found a different
  // ground.
  ground_height_ = ground_target_ = point.y;
  emitter_ = emitter;
  call_timer_ = 10.0f * (1.0f + AmbientRandom());
}

// ---- The clip player ----

void CBird::PlayClip(const TrackRt* clip, bool looping) {
  // Asking for what already plays changes nothing, which lets the steps ask on every frame without
  // restarting the clip. The same clip with another looping flag does count as a change.
  if (clip == clip_ && looping == looping_) return;
  // The outgoing clip's time and root motion are kept for the cross-fade in Animate. Only one old
  // clip is held, so a change during a fade drops the older of the two.
  previous_clip_ = clip_;
  previous_looping_ = looping_;
  previous_clip_time_ = clip_time_;
  previous_root_offset_ = root_offset_;
  previous_root_delta_ = root_delta_;
  fade_time_ = 0.0f;
  state_time_ = 0.0f;
  clip_time_ = 0.0f;
  clip_ = clip;
  looping_ = looping;
  clip_restarted_ = true;
  queued_clip_ = nullptr;
}

// Clearing looping_ lets the current clip run to its end instead of wrapping, and AdvanceClip then
// starts the queued one. A later call replaces the earlier choice; with nothing playing the clip
// starts at once.
void CBird::QueueClip(const TrackRt* clip, bool looping) {
  if (clip_ == nullptr) {
    PlayClip(clip, looping);
    return;
  }
  queued_clip_ = clip;
  queued_looping_ = looping;
  looping_ = false;
}

void CBird::EnterNextState() {
  // Zero means that no state is waiting, so kNew, which is also 0, cannot be reached this way.
  if (next_state_ == 0 || next_state_ == state_) return;
  state_ = next_state_;
  state_time_ = 0.0f;
  next_state_ = 0;
}

void CBird::AdvanceClip() {
  if (clip_ == nullptr) {
    // A kind without the clip plays nothing: what would follow the clip's
    // end follows at once, so the animal never waits for a clip it lacks.
    EnterNextState();
    return;
  }
  clip_restarted_ = false;
  const float length = clip_->length;
  if (looping_) {
    if (clip_time_ > length) {
      // The overshoot is kept so that a loop loses no time: 2.03 s into a 2 s clip becomes 0.03 s.
      // The length test avoids fmod by zero, which would give NaN.
      clip_time_ = length > 0.0f ? std::fmod(clip_time_, length) : 0.0f;
      // Tells Animate that the root has jumped back to the clip's start, so the jump is not taken
      // for movement.
      clip_restarted_ = true;
    }
    return;
  }
  // The hand-over comes an eighth of a second early, past 1.875 s in a 2 s clip, so the cross-fade
  // begins while the old clip still has frames to play.
  if (clip_time_ > length - 0.125f) {
    EnterNextState();
    if (queued_clip_ != nullptr) PlayClip(queued_clip_, queued_looping_);
  }
}

float CBird::NormalisedClipTime() const {
  if (clip_ == nullptr || !(clip_->length > 0.0f)) return 0.0f;
  const float t = clip_time_ / clip_->length;
  // A one-shot clip holds its last pose once it has run out.
  return looping_ ? t - std::floor(t) : std::clamp(t, 0.0f, 1.0f);
}

// Replaces the whole matrix with yaw and position. A thrown animal must not pass through here, or
// the tipped pose from StepThrown would be lost.
void CBird::WriteLocal() {
  Matrix44 yaw;
  Mat4FromYaw(&yaw, heading_);
  yaw.m[12] = position_.x;
  yaw.m[13] = position_.y;
  yaw.m[14] = position_.z;
  Local() = yaw;
}

bool CBird::SamplePose(const TrackRt* clip, float fraction, Vector3* positions, Quaternion* rotations,
                       int32_t bones) const {
  const AnimSet* set = GetAnimSet();
  if (clip == nullptr || clip->missing || set == nullptr || bones <= 0) return false;
  auto* track = const_cast<TrackRt*>(clip);
  // The block has to be mapped before `resident` is tested; a null after that means there is no
  // data to sample.
  CAnimPageCache::Get().MapBlock(track);
  if (track->resident == nullptr) return false;
  for (int32_t i = 0; i < bones; ++i) {
    const uint8_t* channel = AnimTrack::GetChannel(track, i);
    rotations[i] = AnimTrack::SampleRotation(channel, fraction, set->bones[i].rest_rotation);
    positions[i] = AnimTrack::SamplePosition(channel, fraction, set->bones[i].rest_position);
  }
  return true;
}

// Samples the current clip, blends in the outgoing one, turns the change of the root bone since
// the last sample into travel, and only then advances the clip time, so a new clip is first shown
// at time 0.
void CBird::Animate(float seconds) {
  if (clip_ == nullptr) {
    // Nothing plays: the animal still stands where its steps put it.
    if (state_ != kThrown) WriteLocal();
    return;
  }
  if (clip_time_ == 0.0f) clip_restarted_ = true;
  const AnimSet* set = GetAnimSet();
  // Bounded by both the pose arrays and the animation set, since the sampling loop indexes both.
  const int32_t bones = set != nullptr ? std::min(BoneCount(), set->bone_count) : 0;
  Vector3* positions = BonePositions();
  Quaternion* rotations = BoneRotations();
  // The root bone's sampled place is the clip's root motion: the animal
  // travels by it and the root's pose keeps none of it.
  Vector3 new_root = root_offset_;
  if (SamplePose(clip_, NormalisedClipTime(), positions, rotations, bones)) {
    new_root = positions[0];
    positions[0] = Vector3{0.0f, 0.0f, 0.0f};
  }
  // After a restart the last step is kept instead of measured. If a walk clip's root runs from 0
  // to 1.2 m, the wrap from 1.19 to 0.01 would otherwise pull the animal back by 1.18 m.
  if (!clip_restarted_) root_delta_ = vec3::Sub(new_root, root_offset_);
  root_offset_ = new_root;
  Vector3 delta = root_delta_;
  if (previous_clip_ != nullptr) {
    bool previous_restarted = false;
    if (previous_looping_ && previous_clip_->length > 0.0f && previous_clip_time_ > previous_clip_->length) {
      previous_clip_time_ = std::fmod(previous_clip_time_, previous_clip_->length);
      previous_restarted = true;
    }
    // The new clip's weight grows from 0 to 1 in a quarter of a second: 0.1 s into the fade it is
    // 0.4 and the old clip has 0.6.
    const float w = std::min(4.0f * fade_time_, 1.0f);
    const float fraction = previous_clip_->length > 0.0f
                               ? std::clamp(previous_clip_time_ / previous_clip_->length, 0.0f, 1.0f)
                               : 0.0f;
    // Fixed arrays on the stack, so `blended` must stay within kMaxBlendedBones. Bones past that
    // limit take the new pose without a fade.
    Vector3 old_positions[kMaxBlendedBones];
    Quaternion old_rotations[kMaxBlendedBones];
    const int32_t blended = std::min(bones, kMaxBlendedBones);
    if (SamplePose(previous_clip_, fraction, old_positions, old_rotations, blended)) {
      const Vector3 old_root = old_positions[0];
      old_positions[0] = Vector3{0.0f, 0.0f, 0.0f};
      if (!previous_restarted) previous_root_delta_ = vec3::Sub(old_root, previous_root_offset_);
      previous_root_offset_ = old_root;
      for (int32_t i = 0; i < blended; ++i) {
        const Quaternion& a = rotations[i];
        const Quaternion& b = old_rotations[i];
        // The shorter way round between the two rotations.
        const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
        const float v = (1.0f - w) * sign;
        Quaternion q{w * a.x + v * b.x, w * a.y + v * b.y, w * a.z + v * b.z, w * a.w + v * b.w};
        // A weighted sum of two unit quaternions is in general shorter than 1, so it is brought
        // back to unit length; a zero sum is left alone to avoid dividing by zero.
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (length > 0.0f) q = Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
        rotations[i] = q;
        positions[i] = vec3::Add(vec3::Scale(positions[i], w), vec3::Scale(old_positions[i], 1.0f - w));
      }
    }
    // Travel is blended with the same weights as the pose, so speed changes smoothly from one clip
    // to the next. If the old clip could not be sampled, its last known step is used.
    delta = vec3::Add(vec3::Scale(root_delta_, w), vec3::Scale(previous_root_delta_, 1.0f - w));
    previous_clip_time_ += seconds;
    fade_time_ += seconds;
    if (fade_time_ >= 0.25f) previous_clip_ = nullptr;
  }
  if (state_ != kThrown) {
    Matrix44 yaw;
    Mat4FromYaw(&yaw, heading_);
    // The step is in the clip's own axes and is turned by the heading here. It is already a
    // distance per frame, the difference of two samples, so it is not multiplied by `seconds`.
    position_.x += delta.x * yaw.m[0] + delta.y * yaw.m[4] + delta.z * yaw.m[8];
    position_.y += delta.x * yaw.m[1] + delta.y * yaw.m[5] + delta.z * yaw.m[9];
    position_.z += delta.x * yaw.m[2] + delta.y * yaw.m[6] + delta.z * yaw.m[10];
    // On the ground the height is set outright rather than summed, so errors do not build up; the
    // root's own height keeps the clip's bobbing.
    if (grounded_) position_.y = ground_height_ + root_offset_.y;
    WriteLocal();
  }
  clip_time_ += seconds;
}

// ---- One update ----

bool CBird::IsDrawn() const { return (flags & (kFlagExcluded | kFlagExcludedOther)) == 0; }

// True for 2 s in every 16 s of state time. With phase 5 the matching periods are 5, 13 and so on,
// which is 10 to 12 s, then 26 to 28 s. The clamp keeps a negative time out of the unsigned cast.
bool CBird::InWindow() const {
  const auto periods = static_cast<uint32_t>(std::max(state_time_, 0.0f) / 2.0f);
  return ((periods ^ phase_) & 7u) == 0;
}

// Chickens run up to 10.5% slow (phase 7 gives a factor of 0.895), so a flock's timers and clips
// drift apart. The scaled step feeds every timer in Update.
float CBird::Step(float seconds) const {
  return IsChicken() ? seconds * (1.0f - 0.015f * static_cast<float>(phase_ & 7)) : seconds;
}

// Height is ignored. Both vectors are written even when the answer is false, since callers steer
// back along `c`. A half extent under 1 m leaves no inside at all.
bool CBird::InsideShrunkBox(Vector3* d, Vector3* c) const {
  const Vector3 origin = emitter_->Origin();
  *d = vec3::Sub(position_, origin);
  *c = vec3::Sub(origin, position_);
  const Vector3& h = emitter_->HalfExtents();
  return std::fabs(d->x) <= h.x - 1.0f && std::fabs(d->z) <= h.z - 1.0f;
}

void CBird::Call(float seconds) {
  call_timer_ -= seconds;
  // The timer keeps running down during a throw, but no call is made.
  if (!(call_timer_ < 0.0f) || state_ == kBlasted || state_ == kThrown) return;
  const char* name = nullptr;
  if (IsFlier()) {
    name = "Ambient::amb_crow";
  } else {
    const bool running = clip_ != nullptr && clip_ == clips_[kSoarSlot - 1];
    name = running ? "Ambient::amb_chicken_agitated" : "Ambient::amb_chicken";
  }
  // The source is released below whether or not the cue started.
  CSoundSource* source = CSoundSource::Take(CSoundSource::kKindImpact, position_);
  if (source != nullptr) {
    const bool started = source->PlayCue(CrcString(0, name));
    LOG_DEBUG("effects", "an ambient animal calls \"%s\" at (%.1f, %.1f, %.1f): %s", name,
              static_cast<double>(position_.x), static_cast<double>(position_.y), static_cast<double>(position_.z),
              started ? "started" : "did not start");
    source->Release();
  }
  // Re-armed even when no source was to be had, so the attempt is not repeated every frame. During
  // take-off the wait is cut to 0.3 of its length, 10 s becoming 3 s.
  call_timer_ = 10.0f * (1.0f + AmbientRandom());
  if (state_ == kTakingOff) call_timer_ *= 0.3f;
}

bool CBird::Update(CGameObject* const* scarers, int32_t count, float seconds) {
  const float dt = Step(seconds);
  Call(dt);
  AdvanceClip();
  // Worked out after AdvanceClip, which may have changed the state. A change made by the step
  // below counts from the next update.
  grounded_ = !emitter_->IsPointEmitter() && (state_ == kIdle || state_ == kWalking);
  // One ray in 32 frames per animal, with the phase deciding which frame. It reaches 1 m above and
  // below the animal, and a miss keeps the old target.
  if (grounded_ && ((CBirdEmitter::FrameCounter() ^ phase_) & 31u) == 0) {
    Vector3 ground;
    if (CastGroundRay(vec3::Add(position_, Vector3{0.0f, 1.0f, 0.0f}), vec3::Sub(position_, Vector3{0.0f, 1.0f, 0.0f}),
                      &ground))
      ground_target_ = ground.y;
  }
  // The standing height follows the ground by at most 5 cm a second, so a 10 cm step in the ground
  // takes 2 s to even out and the animal does not snap.
  const float most = 0.05f * dt;
  ground_height_ += std::clamp(ground_target_ - ground_height_, -most, most);
  lifetime_ -= dt;
  // Stops at exactly 0, which StepWalking relies on when it compares with 0.0f.
  run_timer_ = std::max(0.0f, run_timer_ - dt);

  // Borrowed from the caller for this update and set before the switch, because StepIdle and
  // StepWalking pass them to CheckScare.
  scarers_ = scarers;
  scarer_count_ = count;
  bool alive = true;
  // kFinishing has no step of its own: the animal just plays on until AdvanceClip moves it to
  // next_state_, and it does not look for scares meanwhile.
  switch (state_) {
    case kNew:
      state_ = kIdle;
      PlayClip(clips_[0], true);
      break;
    case kIdle: alive = StepIdle(dt); break;
    case kTakingOff: StepTakingOff(dt); break;
    case kFlyingAway: alive = StepFlyingAway(dt); break;
    case kWalking: StepWalking(dt); break;
    case kBlasted: StepBlasted(); break;
    case kThrown: alive = StepThrown(); break;
    default: break;
  }
  if (!alive) return false;
  // Such a flock is invisible while it sits or walks and shows itself in the other states, for
  // instance when it takes off.
  if ((emitter_->Kind() & CBirdEmitter::kHiddenFlock) != 0) SetHidden(state_ == kIdle || state_ == kWalking);
  Animate(dt);
  UpdateBones();
  // A shadow goes with a body: an animal whose model is not loaded casts none.
  if (!emitter_->IsPointEmitter() && IsDrawn() && ModelRoot() != nullptr) {
    // The shadow weakens and widens with height. At 1 m up `a` is 0.4, giving the full size less
    // 0.2 and a last argument of 0.22; from about 1.67 m there is none.
    float a = 1.0f - 0.6f * (position_.y - ground_height_);
    if (a > 0.0f) {
      a = std::min(a, 1.0f);
      CSimpleShadow::Get().AddShadow(Vector3{position_.x, ground_height_ + 0.025f, position_.z},
                                     shadow_size_ - 0.5f * a, 0.55f * a);
    }
  }
  state_time_ += dt;
  return true;
}

bool CBird::StepIdle(float dt) {
  // True here means that the animal lives on, not that it was scared.
  if (CheckScare(scarers_, scarer_count_)) return true;
  // The choice is made anew on every frame, and the one standing when AdvanceClip finds the clip
  // near its end takes effect.
  if (!emitter_->IsPointEmitter() && state_time_ >= 3.0f + 20.0f * AmbientRandom()) {
    next_state_ = kWalking;
  } else {
    next_state_ = 0;
    QueueClip(clips_[AmbientRandomU32() & 3u], false);
    // The first sine is near 0 at both ends of the clip, so the turning eases in and out with it.
    if (emitter_->IsPointEmitter() && clip_ != nullptr && clip_ == clips_[3] && clip_->length > 0.0f)
      heading_ += std::sin(3.14f * clip_time_ / clip_->length) * std::sin(0.3f * state_time_) * dt * 1.25f;
  }
  // Comes after the choice above so that it overrides it: a flier whose lifetime is over leaves
  // once its current clip ends.
  if (IsFlier() && lifetime_ < 0.0f) {
    state_ = kFinishing;
    next_state_ = kTakingOff;
    QueueClip(clips_[kTakeOffSlot - 1], false);
  }
  // Removed only while undrawn, and then only when more than 15 m behind the viewer or more than
  // 30 m away (900 is the square). Without a viewer it stays.
  if (!IsDrawn() && InWindow()) {
    Vector3 eye, forward;
    if (AmbientViewer(&eye, &forward)) {
      const Vector3 d = vec3::Sub(position_, eye);
      if (vec3::Dot(d, forward) < -15.0f || vec3::Dot(d, d) > 900.0f) return false;
    }
  }
  return true;
}

void CBird::StepWalking(float dt) {
  const bool flier = IsFlier();
  // A startle makes a walking chicken run by setting run_timer_, and the steering below goes on.
  // Only a flier that leaves or a chicken caught by a blast ends the step here.
  if (CheckScare(scarers_, scarer_count_) && (flier || state_ == kBlasted)) return;
  if ((flier || run_timer_ == 0.0f) && state_time_ >= 5.0f + 100.0f * AmbientRandom()) {
    PlayClip(clips_[3], false);
    state_ = kFinishing;
    next_state_ = kIdle;
    return;
  }
  const TrackRt* walk = clips_[kWalkSlot - 1];
  const TrackRt* run = clips_[kSoarSlot - 1];
  if (flier) {
    PlayClip(walk, true);
  } else if (run_timer_ > 0.0f) {
    PlayClip(run, true);
  } else if (clip_ != nullptr && clip_ == run) {
    // Queued rather than played, so the run cycle is finished before the walk begins.
    QueueClip(walk, true);
  } else {
    PlayClip(walk, true);
  }
  // Neighbours are looked at on one frame in four; turn_ holds the answer in between.
  if (((CBirdEmitter::FrameCounter() ^ phase_) & 3u) == 0) {
    turn_ = 0;
    float best = 1000.0f;
    const Vector3 forward{world.m[8], world.m[9], world.m[10]};
    const Vector3 side{world.m[0], world.m[1], world.m[2]};
    for (const CBird* other : emitter_->Birds()) {
      if (other == this) continue;
      const Vector3 d = vec3::Sub(other->position_, position_);
      const float f = vec3::Dot(d, forward);
      const float l = vec3::Dot(d, side);
      // Lower is nearer. A neighbour behind counts as 10 m ahead, so one 2 m in front and 0.5 m
      // aside (2.5) is preferred to one just behind.
      const float measure = (f > 0.0f ? f : 10.0f) + std::fabs(l);
      // A neighbour right in front stops the animal, unless it is running, in which case it can
      // only steer past.
      if (run_timer_ == 0.0f && f > 0.1f && f < 0.8f && std::fabs(l) < 0.7f) {
        state_ = kIdle;
        PlayClip(clips_[3], false);
        turn_ = 1;
        break;
      }
      // Steers by the nearest neighbour in this strip, with turn_ opposite in sign to that
      // neighbour's sideways offset.
      if (measure < best && f > -0.3f && f < 3.0f && std::fabs(l) < 1.2f) {
        best = measure;
        turn_ = l < 0.0f ? 1 : -1;
      }
    }
  }
  const float s = 2.0f * AmbientRandom() - 1.0f;
  heading_ += (0.1f * s + 0.3f * std::sin(state_time_)) * dt;
  Vector3 d, c;
  if (InsideShrunkBox(&d, &c)) {
    if (turn_ != 0) {
      heading_ += static_cast<float>(turn_) * dt * 1.25f;
    } else if (clips_[kHopSlot - 1] != nullptr && (AmbientRandomU32() & 1023u) > 1010u) {
      // Reached by 13 of 1024 draws (1011 to 1023) and only by a kind with a hop clip, the raven.
      // AdvanceClip brings the walk back when the hop ends.
      state_ = kFinishing;
      next_state_ = kWalking;
      PlayClip(clips_[kHopSlot - 1], false);
    }
  } else {
    const Vector3& h = emitter_->HalfExtents();
    // A box with no floor (a point emitter) steers as one of 1 m across.
    const float k = 0.5f * (c.x * c.x + c.z * c.z) / std::max(h.x * h.x + h.z * h.z, 1.0f) + 0.2f;
    const Vector3 forward{world.m[8], world.m[9], world.m[10]};
    const Vector3 towards = HorizontalUnit(c);
    // Outside the box the animal turns one way until it faces within about 41 degrees of the
    // centre, faster the farther out it is. With half extents of 5 m and 6 m out on one axis, k is
    // 0.56, so a walker turns at about 1.05 radians a second.
    if (vec3::Dot(forward, towards) < 0.75f)
      heading_ += (std::min(3.5f, 1.7f + 0.5f * run_timer_) * k + 0.1f) * dt;
    position_ = vec3::Add(position_, vec3::Scale(vec3::Unit(c), 0.1f * dt));
  }
}

void CBird::StepTakingOff(float dt) {
  // Set on each frame because StartLeaving clears it; the end of the take-off clip then leads into
  // flight.
  next_state_ = kFlyingAway;
  Vector3 d, c;
  if (!InsideShrunkBox(&d, &c)) {
    // Bit 1 of the phase gives -1 or +1, so each bird keeps to its own turning side.
    heading_ += static_cast<float>(static_cast<int32_t>(phase_ & 2) - 1) * dt * 1.5f;
    position_ = vec3::Add(position_, vec3::Scale(HorizontalUnit(c), 0.3f * dt));
  }
}

bool CBird::StepFlyingAway(float dt) {
  Vector3 eye, forward;
  if (AmbientViewer(&eye, &forward)) {
    const float d2 = vec3::DistanceSquared(position_, eye);
    // Beyond 40 m (1600 is the square) the bird goes even if it is drawn.
    if ((!IsDrawn() && state_time_ > 20.0f && InWindow()) || d2 > 1600.0f) return false;
  }
  const bool point = emitter_->IsPointEmitter();
  // From 5 to 8.5 s by phase, or 2 to 5.5 s for a point emitter.
  const float climb = (point ? 2.0f : 5.0f) + 0.5f * static_cast<float>(phase_ & 7);
  Vector3 d, c;
  const bool inside = InsideShrunkBox(&d, &c);
  if (state_time_ < climb) {
    if (!inside) {
      // The pull back to the box fades over the climb: 2 s into a 5 s climb `g` is 0.6, a turn of
      // 0.9 radians and a push of 0.18 m a second.
      float g = (climb - state_time_) / climb;
      if (point) g *= 0.1f;
      heading_ += static_cast<float>(static_cast<int32_t>(phase_ & 2) - 1) * g * dt * 1.5f;
      position_ = vec3::Add(position_, vec3::Scale(HorizontalUnit(c), g * 0.3f * dt));
    }
    PlayClip(clips_[kClimbSlot - 1], true);
    return true;
  }
  if (clip_ != nullptr && clip_ == clips_[kClimbSlot - 1])
    QueueClip(clips_[kSoarSlot - 1], false);
  else
    QueueClip((AmbientRandomU32() & 1u) != 0 ? clips_[kSoarSlot - 1] : clips_[kStraightSlot - 1], false);
  const Vector3& h = emitter_->HalfExtents();
  if (std::fabs(d.x) <= 2.0f * h.x && std::fabs(d.z) <= 2.0f * h.z) {
    heading_ += std::sin(0.4f * state_time_ + static_cast<float>(static_cast<int8_t>(phase_))) * dt * 0.3f;
  } else {
    float t = (phase_ & 1) != 0 ? 1.0f : -1.0f;
    if (((static_cast<uint32_t>(state_time_) + phase_) & 31u) > 15u) t = -t;
    heading_ += t * dt * 0.5f;
    position_ = vec3::Add(position_, vec3::Scale(vec3::Unit(c), 0.2f * dt));
  }
  // Keeps the height near 28 to 35 m. The correction is at most 0.5 m a second and shrinks within
  // the last half metre, so the bird eases into the band.
  if (position_.y > 35.0f) position_.y -= std::min(position_.y - 35.0f, 0.5f) * dt;
  if (position_.y < 28.0f) position_.y += std::min(28.0f - position_.y, 0.5f) * dt;
  position_.y += (std::sin(0.4f * state_time_) + std::sin(0.131f * state_time_)) * 0.1f * dt;
  return true;
}

// Runs for a single update: it works out where the chicken will land and hands over to StepThrown,
// which needs start_pose_ and the landing point.
void CBird::StepBlasted() {
  start_pose_ = Local();
  PlayClip(clips_[3], false);
  const Vector3 start{start_pose_.m[12], start_pose_.m[13], start_pose_.m[14]};
  const Vector3 v = vec3::Sub(start, threat_point_);
  const float length = vec3::Length(v);
  // Nearer blasts throw farther: at 5 m `s` is 0.7 and the throw 4.2 m, while at 8 m, the limit in
  // CheckScare, it is 0.4 and 2.4 m.
  const float s = std::clamp(1.0f - 0.1f * length, 0.0f, 1.0f) + 0.2f;
  Vector3 landing = vec3::Add(start, vec3::Scale(HorizontalUnit(v), 6.0f * s));
  Vector3 ground;
  // The ray slants from 1 m above the animal to 1 m below the landing place, so an obstacle on the
  // way also ends the throw there. With no hit the throw is cut to half.
  if (CastGroundRay(vec3::Add(position_, Vector3{0.0f, 1.0f, 0.0f}), vec3::Sub(landing, Vector3{0.0f, 1.0f, 0.0f}),
                    &ground))
    landing = ground;
  else
    landing = vec3::Scale(vec3::Add(start, landing), 0.5f);
  landing.y += 0.1f;
  // From here on threat_point_ is the landing place, no longer the explosion.
  threat_point_ = landing;
  // CheckScare has already cleared next_state_. That matters because AdvanceClip enters a waiting
  // state at once when no clip plays, which would end the throw.
  state_ = kThrown;
  state_time_ = 0.0f;
  // No clip plays while it flies.
  clip_ = nullptr;
  previous_clip_ = nullptr;
  queued_clip_ = nullptr;
}

bool CBird::StepThrown() {
  const Vector3 start{start_pose_.m[12], start_pose_.m[13], start_pose_.m[14]};
  const Vector3 v = vec3::Sub(threat_point_, start);
  const float length = vec3::Length(v);
  // A 4 m throw takes 1.2 s. The constant part keeps the division below from being by zero.
  const float duration = 0.25f * length + 0.2f;
  const float f = std::min(state_time_, duration) / duration;
  Matrix44 tip;
  // Tips the body by a quarter turn over the flight. The tip is the first factor, so it acts in
  // the animal's own axes before the starting pose.
  tip.RotationA(f * 1.57f);
  Matrix44 pose;
  MatrixMultiplyTo(&pose, &tip, &start_pose_);
  position_.x = start.x + v.x * f;
  position_.z = start.z + v.z * f;
  // A straight line plus a damped wave that is 0 at the start and the end. For a 4 m throw at f =
  // 0.4 it lifts the body by about 0.48 m.
  position_.y = start.y + v.y * f + (1.0f - f) * std::sin(9.42f * f * f) * length * 0.2f;
  pose.m[12] = position_.x;
  pose.m[13] = position_.y;
  pose.m[14] = position_.z;
  Local() = pose;
  // Follows the straight line without the 0.1 m added to the landing place, so the shadow stays
  // below the body while it bounces.
  ground_height_ = start.y + v.y * f - 0.1f;
  // Closer limits than when idle: 5 m behind the viewer or 15 m away.
  if (!IsDrawn() && InWindow()) {
    Vector3 eye, forward;
    if (AmbientViewer(&eye, &forward)) {
      const Vector3 d = vec3::Sub(position_, eye);
      if (vec3::Dot(d, forward) < -5.0f || vec3::Dot(d, d) > 225.0f) return false;
    }
  }
  return true;
}

// ---- Reactions ----

void CBird::StartLeaving(bool at_once) {
  // Leaving at once cuts into the current clip with a cross-fade; otherwise that clip runs out
  // first and AdvanceClip starts the take-off.
  if (at_once) {
    state_ = kTakingOff;
    state_time_ = 0.0f;
    next_state_ = 0;
    PlayClip(clips_[kTakeOffSlot - 1], false);
  } else {
    state_ = kFinishing;
    next_state_ = kTakingOff;
    QueueClip(clips_[kTakeOffSlot - 1], false);
  }
}

// A flier leaves after its current clip and an idle chicken starts to run. For a chicken already
// walking only the run timer and threat point change, and reacted_ stays false.
void CBird::MildStartle(const Vector3& from) {
  run_timer_ = 2.0f + AmbientRandom();
  threat_point_ = from;
  if (IsFlier()) {
    call_timer_ *= 0.4f;
    StartLeaving(false);
    reacted_ = true;
  } else if (state_ == kIdle) {
    state_ = kWalking;
    PlayClip(clips_[kSoarSlot - 1], false);
    reacted_ = true;
  }
}

// As the mild startle, but a flier breaks off its clip to leave, the run lasts longer, and the
// next call comes sooner still.
void CBird::StrongStartle(const Vector3& from) {
  threat_point_ = from;
  run_timer_ = 6.0f + 2.0f * AmbientRandom();
  if (IsFlier()) {
    call_timer_ *= 0.2f;
    StartLeaving(true);
    reacted_ = true;
  } else if (state_ == kIdle) {
    state_ = kWalking;
    PlayClip(clips_[kSoarSlot - 1], false);
    reacted_ = true;
  }
}

bool CBird::CheckScare(CGameObject* const* scarers, int32_t count) {
  // The startles only ever set this flag, so it has to be cleared before each check.
  reacted_ = false;
  if (emitter_->Noted(BirdScare::kExplosion)) {
    const Vector3& at = emitter_->NotePoint(BirdScare::kExplosion);
    // Only a chicken within 8 m is thrown. Any other animal gets a strong startle, whatever its
    // distance from the explosion.
    if (IsChicken() && vec3::DistanceSquared(at, position_) < 64.0f) {
      state_ = kBlasted;
      state_time_ = 0.0f;
      next_state_ = 0;
      looping_ = false;
      threat_point_ = at;
      return true;
    }
    StrongStartle(at);
    return reacted_;
  }
  // An impact startles within 25 m. A hit is looked at only when no impact is noted, and reaches
  // 15 m.
  if (emitter_->Noted(BirdScare::kImpact)) {
    const Vector3& at = emitter_->NotePoint(BirdScare::kImpact);
    if (vec3::DistanceSquared(at, position_) < 625.0f) {
      MildStartle(at);
      return reacted_;
    }
  } else if (emitter_->Noted(BirdScare::kHit)) {
    const Vector3& at = emitter_->NotePoint(BirdScare::kHit);
    if (vec3::DistanceSquared(at, position_) < 225.0f) {
      MildStartle(at);
      return reacted_;
    }
  }
  // Units are measured on one frame in four, while the noted events above are checked on every
  // call.
  if (((CBirdEmitter::FrameCounter() ^ phase_) & 3u) != 0) return false;
  bool remembered = false;
  Vector3 last{0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < count; ++i) {
    Vector3 p;
    if (!CBirdEmitter::UnitCounts(scarers[i], &p)) continue;
    const float d2 = vec3::DistanceSquared(p, position_);
    // The loop goes on after a match, since a later unit may be close enough for the strong
    // startle; of several matches the last one is used.
    if (d2 < scare_radius_ * scare_radius_) {
      remembered = true;
      last = p;
    }
    // About 1.7 m, and independent of the scare radius.
    if (d2 < 3.0f) {
      StrongStartle(p);
      return reacted_;
    }
  }
  if (remembered) {
    MildStartle(last);
    return reacted_;
  }
  return false;
}
