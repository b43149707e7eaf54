/*
 * Turns elapsed time into new particles, advances those already out and gathers their extent for
 * the caller. Update decides between waiting, emitting and ending, then hands over to StepAll,
 * which takes each record through StepParticle, the forces, separation and collision, and lastly
 * into FeedChild or the bounds. The particles form a linked list of indices into a shared pool.
 * That list counts only while its generation matches the pool's, so ListValid or DropList comes
 * before it is walked. Write and Read carry the emitter and its child chain through a bit stream
 * and must stay in step with each other.
 */
#include "effects/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_math.h"
#include "effects/particles/particle_template.h"
#include "physics/physics_manager.h"

namespace {

constexpr float kMinimumStage = 0.01f;
constexpr float kGroundLift = 0.001f;
constexpr float kGroundDrift = 0.1f;
// A squared length: steps of up to about 0.032 units cast no ray.
constexpr float kRayMinimum2 = 0.001f;
constexpr float kSurfaceLift = 0.001f;
// One record as Write lays it out, 29 words of 32 bits. This and the 395 header bits must change
// together with Write and Read, since Read measures the stream against them before reading.
constexpr uint32_t kBitsPerParticle = 928;
constexpr uint32_t kHeaderBits = 2 + 32 + 8 + 32 * 3 + 1 + 32 * 3 + 96 + 16 + 32 + 16;

using vec3::Add;
using vec3::Sub;
using vec3::Scale;
using vec3::Dot;
Vector3 RowOf(const Matrix44& m, int r) { return {m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2]}; }

// a x X + b x Y + c x Z of the matrix's axis rows.
Vector3 AlongAxes(const Matrix44& m, float a, float b, float c) {
  return vec3::Add(vec3::Add(Scale(RowOf(m, 0), a), Scale(RowOf(m, 1), b)), Scale(RowOf(m, 2), c));
}

uint32_t BitsLeft(const CBitStream& s) {
  const uint32_t size = s.GetSize(), at = s.GetPosition();
  return size > at ? size - at : 0;
}

}  // namespace

void ParticleBounds::Grow(const Vector3& low, const Vector3& high) {
  min = {std::min(min.x, low.x), std::min(min.y, low.y), std::min(min.z, low.z)};
  max = {std::max(max.x, high.x), std::max(max.y, high.y), std::max(max.z, high.z)};
}

CParticleEmitter::CParticleEmitter(const ParticleTemplate* source, bool replicated)
    : template_(source), replicated_(replicated), generation_(0) {
  generation_ = Pool().Generation();
  if (source == nullptr) return;
  clock = -source->delay;
  // A burst of N particles when they outlive it; else the emission duration.
  const float burst = (source->countBase - 1.0f) * source->period;
  // A base count of 10 and a period of 0.1 s make a burst of 0.9 s, nine gaps between ten
  // particles. Stages lasting 2 s outlive it, so emission ends at 0.9; stages lasting 0.5 s do
  // not, and the template's emission duration applies.
  if (source->stages != nullptr && StageChainDuration(source->stages) > burst) {
    emissionEnd = burst;
  } else {
    emissionEnd = source->stages != nullptr ? source->emissionDuration : burst;
  }
}

CParticleEmitter::~CParticleEmitter() {
  delete child_;
  DropList();
}

void CParticleEmitter::SetChild(CParticleEmitter* child) {
  delete child_;
  child_ = child;
}

CParticlePool& CParticleEmitter::Pool() const {
  return replicated_ ? CParticlePool::Replicated() : CParticlePool::Effects();
}

CRandom& CParticleEmitter::Random() const {
  // Both generators are shared, so a draw added, dropped or reordered here shifts what later users
  // of the same stream get. For replicated emitters that reaches the play stream.
  return CGameRandom::Get().Generator(replicated_ ? CGameRandom::kPlay : CGameRandom::kParticles);
}

bool CParticleEmitter::ListValid() const { return generation_ == Pool().Generation(); }

float CParticleEmitter::Period() const {
  if (periodOverride_ > 0.0f) return periodOverride_;
  return template_ != nullptr ? template_->period : 0.0f;
}

void CParticleEmitter::DropList() {
  // After a pool reset the indices refer to records that are gone or belong to others, so such a
  // list is forgotten rather than returned; returning it would corrupt the free list.
  if (head_ != kNoParticle && ListValid()) Pool().GiveList(head_, tail_, static_cast<uint32_t>(count_));
  head_ = tail_ = kNoParticle;
  count_ = 0;
  generation_ = Pool().Generation();
}

void CParticleEmitter::Append(uint32_t index) {
  CParticlePool& pool = Pool();
  // New particles join at the tail, so the list runs from oldest to newest. Emit relies on this
  // when it numbers a particle from tail_.
  pool.At(index).next = kNoParticle;
  if (tail_ != kNoParticle) {
    pool.At(tail_).next = index;
  } else {
    head_ = index;
  }
  tail_ = index;
  ++count_;
}

void CParticleEmitter::StopChain() {
  for (CParticleEmitter* e = this; e != nullptr; e = e->child_) e->stopped = true;
}

void CParticleEmitter::StopChainAfter(float seconds) {
  if (!(seconds > 0.0f)) {
    StopChain();
    return;
  }
  for (CParticleEmitter* e = this; e != nullptr; e = e->child_) {
    // Each emitter counts from its own clock. At clock 3, a call with 2 seconds ends an endless
    // emission at 5 but leaves an end of 4 as it is.
    const float end = e->clock + seconds;
    if (end < e->emissionEnd) e->emissionEnd = end;
  }
}

void CParticleEmitter::SetEndlessEmission(float period) {
  if (!(period > 0.0f) || !std::isfinite(period)) return;
  periodOverride_ = period;
  emissionEnd = kEndless;
}

bool CParticleEmitter::Update(const Matrix44& m, const Vector3& velocity, ParticleBounds* bounds, float s,
                              bool reduced) {
  if (template_ == nullptr) return false;
  if (!ListValid()) DropList();
  // Reduced steps emit nothing and skip forces and collisions. A replicated emitter runs in full,
  // so that its particles and random draws stay alike on the consoles.
  if (replicated_) reduced = false;
  const ParticleTemplate& t = *template_;
  // 1. The live-particle limit, chosen once.
  if (limit_ == 0) {
    // A base of 10, a range of 5 and a draw of 0.5 give 12.5, cut to 12. Zero stands for a limit
    // not chosen yet.
    const float u = Random().NextFloat();
    limit_ =
        std::clamp(TruncToInt32(t.countBase + u * t.countRange), 0, static_cast<int32_t>(Pool().Capacity()));
  }
  // 2. Emission.
  if (emissionEnd < clock || stopped) {
    // Emission is over, but the emitter lives until its last particle has gone; the step that
    // removes that particle still returns true.
    if (count_ == 0) return false;
    clock += s;
    carry = 0.0f;
  } else if (clock < 0.0f) {
    clock += s;
    carry = 0.0f;
    // The overshoot past the delay is thrown away, so emission starts from exactly 0: a clock of
    // -0.01 and a step of 0.03 give 0, not 0.02.
    if (clock > 0.0f) clock = 0.0f;
    return true;
  } else {
    const float period = Period();
    // The clock moves in whole periods and carry keeps the rest. With a period of 0.1, a rate of 1
    // and a step of 0.25 from 0, the loop emits at clock 0 and 0.1, then leaves clock 0.2 and
    // carry 0.05 for the next step.
    const float acc = rate * s + carry + clock;
    // At most limit - count particles can go out: past that the clock
    // catches up at once (a period too small for the clock to move must
    // not spin here).
    int32_t budget = std::max(0, limit_ - count_);
    while (acc - clock > period) {
      if (budget == 0) {
        // With no budget left the time owed is written off, so no burst follows when particles die
        // later.
        clock = acc;
        break;
      }
      --budget;
      if (!reduced) Emit(m, velocity);
      clock += period;
    }
    carry = acc - clock;
  }
  // 3.
  if (t.stages == nullptr) return false;
  // 4.
  StepAll(m, velocity, bounds, s, reduced);
  return true;
}

void CParticleEmitter::Emit(const Matrix44& m, const Vector3& velocity) {
  CParticlePool& pool = Pool();
  const uint32_t index = pool.Take();
  if (index == kNoParticle) return;
  const ParticleTemplate& t = *template_;
  CRandom& random = Random();
  CParticle& p = pool.At(index);
  // Numbered before Append moves tail_. The number follows the newest particle's, wraps from
  // 0x7FFFFFFF to 0 and starts again at 0 when the list is empty.
  p.sequence = tail_ != kNoParticle ? ((pool.At(tail_).sequence + 1u) & 0x7FFFFFFFu) : 0u;
  Append(index);
  // No stage and no time left: StepParticle takes this as the sign to enter stage 0, within the
  // same Update.
  p.stage = 0xFFFF;
  p.timeLeft = 0.0f;
  // A particle costs 14 draws in a fixed order: speed, three offsets, three directions, size,
  // angle, spin and four colours.
  const float speed = t.speedBase + random.NextFloat() * t.speedRange;
  float offset[3], direction[3];
  for (int i = 0; i < 3; ++i) offset[i] = t.offsetBase[i] + random.NextFloat() * t.offsetRange[i];
  for (int i = 0; i < 3; ++i) direction[i] = t.directionBase[i] + random.NextFloat() * t.directionRange[i];
  p.position = vec3::Add(RowOf(m, 3), AlongAxes(m, offset[0], offset[1], offset[2]));
  Vector3 v = AlongAxes(m, direction[0], direction[1], direction[2]);
  const float length2 = Dot(v, v);
  // Normalised after the turn into world axes, so scaled matrix rows do not change the speed. A
  // direction without length falls back to world up.
  if (length2 > 0.0f) {
    v = Scale(v, speed / std::sqrt(length2));
  } else {
    v = {0.0f, speed, 0.0f};
  }
  p.velocity = v;
  p.drift = Scale(velocity, inheritShare);
  p.displacement = {0.0f, 0.0f, 0.0f};
  p.size = t.sizeBase + random.NextFloat() * t.sizeRange;
  // The 16 bits hold 16 whole turns, so wrapping keeps the direction: -0.25 turns is -1024, stored
  // as 64512, and 64512 & 4095 is 3072, three quarters of a turn.
  p.angle = static_cast<uint16_t>(TruncToInt32((t.angleBase + random.NextFloat() * t.angleRange) * 4096.0f));
  p.spin = TruncToInt32((t.spinBase + random.NextFloat() * t.spinRange) * 4096.0f);
  for (int i = 0; i < 4; ++i) p.colour[i] = t.colourBase[i] + random.NextFloat() * t.colourRange[i];
}

bool CParticleEmitter::StepParticle(CParticle& p, float s) {
  // The next stage starts as soon as this step would use up the present one, and the time left
  // over is not carried across. A stage of 0.1 s stepped by 0.04 s runs for two steps; the third
  // finds 0.02 s left and moves on.
  if (!(s < p.timeLeft)) {
    const uint16_t index = p.stage == 0xFFFF ? 0 : static_cast<uint16_t>(p.stage + 1);
    const ParticleStage* stage = template_->stages;
    for (uint32_t i = 0; i < index && stage != nullptr; ++i) stage = stage->next;
    // Off the end of the stage list the particle is done. Index 0xFFFF is refused because it marks
    // a particle with no stage yet.
    if (stage == nullptr || index == 0xFFFF) return false;
    p.stage = index;
    CRandom& random = Random();
    float duration = stage->durationBase;
    // An emitter with a child keeps to the base duration, because FeedChild works out the
    // particle's age from base durations alone.
    if (child_ == nullptr) duration += random.NextFloat() * stage->durationRange;
    if (!(duration >= kMinimumStage)) duration = kMinimumStage;
    // A stage shorter than the step moves the particle for the stage's duration only, so the rates
    // below do not overshoot their targets.
    if (duration < s) s = duration;
    p.timeLeft = duration;
    const float k = 1.0f / duration;
    // Rates run from the present value to the stage's target, so stages join without a jump: size
    // 1 to a target of 3 over 0.5 s gives 4 per second.
    p.sizeRate = (stage->sizeBase + random.NextFloat() * stage->sizeRange - p.size) * k;
    const float uc = random.NextFloat();
    for (int i = 0; i < 4; ++i)
      p.colourRates[i] = (stage->colourBase[i] + uc * stage->colourRange[i] - p.colour[i]) * k;
    // Drawn in the default case too, so the number of draws does not depend on the mode.
    const float um = random.NextFloat();
    switch (stage->mode) {
      case 1:
        p.acceleration = {stage->accelerationBase[0] + um * stage->accelerationRange[0],
                          stage->accelerationBase[1] + um * stage->accelerationRange[1],
                          stage->accelerationBase[2] + um * stage->accelerationRange[2]};
        break;
      case 2:
        p.acceleration = {(stage->velocityBase[0] + um * stage->velocityRange[0] - p.velocity.x) * k,
                          (stage->velocityBase[1] + um * stage->velocityRange[1] - p.velocity.y) * k,
                          (stage->velocityBase[2] + um * stage->velocityRange[2] - p.velocity.z) * k};
        break;
      case 3:
        // The velocity ends at factor times its present value: 8 with a factor of 0.5 over 2 s
        // gives -2 per second, so 4 at the end.
        p.acceleration = Scale(p.velocity, (stage->factorBase + um * stage->factorRange - 1.0f) * k);
        break;
      default:
        p.acceleration = {0.0f, 0.0f, 0.0f};
        break;
    }
  }
  p.position = vec3::Add(p.position, Scale(p.velocity, s));
  p.angle =
      static_cast<uint16_t>(p.angle + static_cast<uint16_t>(TruncToInt32(static_cast<float>(p.spin) * s)));
  p.velocity = vec3::Add(p.velocity, Scale(p.acceleration, s));
  for (int i = 0; i < 4; ++i) p.colour[i] += p.colourRates[i] * s;
  p.size += p.sizeRate * s;
  return true;
}

void CParticleEmitter::StepAll(const Matrix44& m, const Vector3& velocity, ParticleBounds* bounds, float s,
                               bool reduced) {
  CParticlePool& pool = Pool();
  const Vector3 t = RowOf(m, 3);
  uint32_t previous = kNoParticle;
  const std::vector<CWindSource*>& forces = CParticleEffectManager::Get().Forces();
  for (uint32_t index = head_; index != kNoParticle;) {
    CParticle& p = pool.At(index);
    // Read first, since Give reuses the link for the free list and the loop would wander into it.
    const uint32_t next = p.next;
    const Vector3 old = p.position;
    // 1. Past the last stage: back to the pool.
    if (!StepParticle(p, s)) {
      if (previous == kNoParticle) {
        head_ = next;
      } else {
        pool.At(previous).next = next;
      }
      if (tail_ == index) tail_ = previous;
      --count_;
      pool.Give(index);
      index = next;
      continue;
    }
    if (reduced) {
      if (child_ != nullptr) FeedChild(p, m, velocity, bounds, s, true);
    } else {
      // 2. Forces of the kinds the emitter reacts to.
      if (forceScale > 0.0f) {
        for (const CWindSource* source : forces) {
          if ((static_cast<uint32_t>(source->KindMask()) & forceMask) != 0) source->Apply(p, forceScale);
        }
      }
      // 3. Drift and the last step's collision correction.
      p.position = vec3::Add(p.position, p.displacement);
      p.position = vec3::Add(p.position, Scale(p.drift, s));
      p.displacement = {0.0f, 0.0f, 0.0f};
      p.drift = Scale(p.drift, 1.0f - s);
      // 4. Separation (pairs at one point are left alone: no direction).
      if (separation > 0.0f) {
        // The whole list is walked for each particle, so a surviving pair is tested from both
        // sides and the cost grows with the square of the count.
        for (uint32_t qi = head_; qi != kNoParticle; qi = pool.At(qi).next) {
          if (qi == index) continue;
          CParticle& q = pool.At(qi);
          const Vector3 d = vec3::Sub(p.position, q.position);
          const float d2 = Dot(d, d);
          if (d2 > p.size * p.size + q.size * q.size || !(d2 > 0.0f)) continue;
          const Vector3 n = Scale(d, 1.0f / std::sqrt(d2));
          p.position = vec3::Add(p.position, Scale(n, p.size * separation * s));
          q.position = vec3::Sub(q.position, Scale(n, q.size * separation * s));
        }
      }
      // 5. Collision.
      const Vector3 now = p.position;
      const Vector3 delta = vec3::Sub(now, old);
      if (collisionMode == 1) {
        if (now.y < 0.0f && delta.y < 0.0f) {
          // The share of the step at which the path crosses y = 0; the divisor is above 0 because
          // delta.y is below 0. From (0, 1, 0) to (2, -1, 0) it is 0.5: the particle rests at (1,
          // 0.001, 0) with a displacement of (1, 0.999, 0), which the next step adds, leading to
          // (2, 1, 0) before other motion.
          const float f = old.y / (old.y - now.y);
          p.position = vec3::Add(old, Scale(delta, f));
          p.position.y += kGroundLift;
          p.displacement = vec3::Sub(Vector3{now.x, old.y, now.z}, p.position);
          p.drift = Scale(p.drift, kGroundDrift);
        }
      } else if (collisionMode == 2 && Dot(delta, delta) > kRayMinimum2) {
        const Vector4 from{old.x, old.y, old.z, 1.0f};
        const Vector4 to{now.x, now.y, now.z, 1.0f};
        RayHit hit;
        hit.request = 0x3;
        // A hit counts unless the motion leads away from the surface, so a particle leaving a wall
        // is not caught by it.
        if (CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0) &&
            Dot(delta, hit.normal) <= 0.0f) {
          p.position = vec3::Add(hit.point, Scale(hit.normal, kSurfaceLift));
          // The aim for the next step is the end point less its part along the normal, so with a
          // unit normal the particle slides along the surface. For a normal straight up this is
          // the ground case's target.
          p.displacement = vec3::Sub(vec3::Sub(now, Scale(hit.normal, Dot(delta, hit.normal))), p.position);
        }
      }
      // 6. Child or bounds.
      if (child_ == nullptr) {
        if (bounds != nullptr) {
          const Vector3 d = vec3::Sub(p.position, t);
          const Vector3 l{Dot(d, RowOf(m, 0)), Dot(d, RowOf(m, 1)), Dot(d, RowOf(m, 2))};
          bounds->Grow(vec3::Sub(l, {p.size, p.size, p.size}), vec3::Add(l, {p.size, p.size, p.size}));
        }
      } else {
        FeedChild(p, m, velocity, bounds, s, false);
      }
    }
    // 7.
    p.timeLeft -= s;
    previous = index;
    index = next;
  }
}

void CParticleEmitter::FeedChild(CParticle& p, const Matrix44& m, const Vector3& velocity,
                                 ParticleBounds* bounds, float s, bool reduced) {
  // The particle's frame: a turn about world X by angle x pi / 4096 radians
  // (half the particle's own angle), at its position.
  Matrix44 f{};
  const float sine = TurnSine(p.angle, 8192), cosine = TurnCosine(p.angle, 8192);
  f.m[0] = 1.0f;
  f.m[5] = cosine;
  f.m[6] = sine;
  f.m[9] = -sine;
  f.m[10] = cosine;
  f.m[12] = p.position.x;
  f.m[13] = p.position.y;
  f.m[14] = p.position.z;
  f.m[15] = 1.0f;
  // The child's clock: the parent particle's age.
  float age = -p.timeLeft;
  // The base durations up to the present stage, less the time left. With stages of 1 s and 2 s, a
  // particle in the second with 1.5 s left is 1.5 s old.
  const ParticleStage* stage = template_->stages;
  for (uint32_t i = 0; stage != nullptr && i <= p.stage && p.stage != 0xFFFF; ++i, stage = stage->next)
    age += stage->durationBase;
  // The child has one clock and one list for the parent's particles, so the clock is set anew
  // before each Update call, while its carry runs on between them.
  child_->clock = age;
  if (reduced) {
    child_->Update(m, velocity, bounds, s, true);
    return;
  }
  ParticleBounds box;
  child_->Update(f, velocity, bounds != nullptr ? &box : nullptr, s, false);
  if (bounds == nullptr || box.Empty()) return;
  // The child's box is in the particle's frame: its centre to the world,
  // then into the effect's axes relative to its position.
  const Vector3 centre = Scale(vec3::Add(box.min, box.max), 0.5f);
  const Vector3 half = Scale(vec3::Sub(box.max, box.min), 0.5f);
  const float radius = std::sqrt(Dot(half, half));
  const Vector3 world = vec3::Add(RowOf(f, 3), AlongAxes(f, centre.x, centre.y, centre.z));
  const Vector3 d = vec3::Sub(world, RowOf(m, 3));
  const Vector3 l{Dot(d, RowOf(m, 0)), Dot(d, RowOf(m, 1)), Dot(d, RowOf(m, 2))};
  bounds->Grow(vec3::Sub(l, {radius, radius, radius}), vec3::Add(l, {radius, radius, radius}));
}

bool CParticleEmitter::SegmentBlocked(const Vector3& a, const Vector3& b, Vector3* point,
                                      Vector3* direction) const {
  if (!ListValid()) return false;
  const CParticlePool& pool = Pool();
  const Vector3 ab = vec3::Sub(b, a);
  const float ab2 = Dot(ab, ab);
  // The first hit in list order is returned: the oldest such particle, not the one nearest to a.
  for (uint32_t i = head_; i != kNoParticle; i = pool.At(i).next) {
    const CParticle& p = pool.At(i);
    // Closest point of the segment to the centre.
    const Vector3 ac = vec3::Sub(p.position, a);
    float f = ab2 > 0.0f ? Dot(ac, ab) / ab2 : 0.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    const Vector3 off = vec3::Sub(ac, Scale(ab, f));
    const float radius = p.size * 0.5f;
    // With a at the origin, b at (10, 0, 0) and a centre at (4, 1, 0), f is 0.4 and the distance
    // 1: size 3 blocks, size 2 just touches and does not.
    if (!(Dot(off, off) < radius * radius)) continue;
    if (point != nullptr) *point = p.position;
    if (direction != nullptr) {
      *direction = ab2 > 0.0f ? Scale(ab, 1.0f / std::sqrt(ab2)) : Vector3{0.0f, 0.0f, 0.0f};
    }
    return true;
  }
  return false;
}

// Saved state, most significant bit first: collision mode 2, separation 32,
// force mask 8 (low bits), force scale 32, rate 32, inherit share 32, stopped
// 1, clock 32, carry 32, emission end 32, reserved 3 x 32, limit 16, endless
// period 32 (0 when not endless), particle count 16; then per particle in
// list order: sequence 32, position, velocity, drift and displacement 3 x 32
// each, size 32, angle 16, stage 16, spin 32, colour 4 x 32, time left 32,
// acceleration 3 x 32, size rate 32, colour rates 4 x 32 (signed); then a
// bit for the child emitter and its state. Floats are their 32-bit patterns.
void CParticleEmitter::Write(CBitStream& s) const {
  s.WriteBits(static_cast<uint32_t>(collisionMode) & 3u, 2);
  s.WriteFloat(separation);
  s.WriteBits(forceMask & 0xFFu, 8);
  s.WriteFloat(forceScale);
  s.WriteFloat(rate);
  s.WriteFloat(inheritShare);
  s.WriteBool(stopped);
  s.WriteFloat(clock);
  s.WriteFloat(carry);
  s.WriteFloat(emissionEnd);
  for (float r : reserved) s.WriteFloat(r);
  s.WriteBits(static_cast<uint32_t>(limit_), 16);
  s.WriteFloat(periodOverride_);
  const bool valid = ListValid();
  // A list from before a pool reset is saved as empty, as its indices can no longer be followed.
  const uint32_t n = valid ? static_cast<uint32_t>(count_) : 0u;
  s.WriteBits(n, 16);
  if (n != 0) {
    const CParticlePool& pool = Pool();
    for (uint32_t i = head_; i != kNoParticle; i = pool.At(i).next) {
      const CParticle& p = pool.At(i);
      s.WriteBits(p.sequence, 32);
      s.WriteVector3(p.position);
      s.WriteVector3(p.velocity);
      s.WriteVector3(p.drift);
      s.WriteVector3(p.displacement);
      s.WriteFloat(p.size);
      s.WriteBits(p.angle, 16);
      s.WriteBits(p.stage, 16);
      s.WriteBits(static_cast<uint32_t>(p.spin), 32);
      for (float c : p.colour) s.WriteFloat(c);
      s.WriteFloat(p.timeLeft);
      s.WriteVector3(p.acceleration);
      s.WriteFloat(p.sizeRate);
      for (float c : p.colourRates) s.WriteFloat(c);
    }
  }
  s.WriteBool(child_ != nullptr);
  if (child_ != nullptr) child_->Write(s);
}

bool CParticleEmitter::Read(CBitStream& s) {
  if (BitsLeft(s) < kHeaderBits) return false;
  const uint32_t mode = s.ReadBits(2);
  collisionMode = mode <= 2 ? static_cast<int32_t>(mode) : 0;
  separation = s.ReadFloat();
  forceMask = s.ReadBits(8);
  forceScale = s.ReadFloat();
  rate = s.ReadFloat();
  inheritShare = s.ReadFloat();
  stopped = s.ReadBool();
  clock = s.ReadFloat();
  carry = s.ReadFloat();
  emissionEnd = s.ReadFloat();
  for (float& r : reserved) r = s.ReadFloat();
  limit_ = std::min(static_cast<int32_t>(s.ReadBits(16)), static_cast<int32_t>(Pool().Capacity()));
  periodOverride_ = s.ReadFloat();
  if (!(periodOverride_ > 0.0f) || !std::isfinite(periodOverride_)) periodOverride_ = 0.0f;
  const uint32_t n = s.ReadBits(16);
  // Given back before free records are counted, so this emitter's old particles make room for the
  // loaded ones.
  DropList();
  CParticlePool& pool = Pool();
  // With enough free records and enough bits for n particles, the loop need not check Take or the
  // single reads.
  if (n > pool.Free() || uint64_t{n} * kBitsPerParticle > BitsLeft(s)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t index = pool.Take();
    CParticle& p = pool.At(index);
    p.sequence = s.ReadBits(32) & 0x7FFFFFFFu;
    p.position = s.ReadVector3();
    p.velocity = s.ReadVector3();
    p.drift = s.ReadVector3();
    p.displacement = s.ReadVector3();
    p.size = s.ReadFloat();
    p.angle = static_cast<uint16_t>(s.ReadBits(16));
    p.stage = static_cast<uint16_t>(s.ReadBits(16));
    p.spin = static_cast<int32_t>(s.ReadBits(32));
    for (float& c : p.colour) c = s.ReadFloat();
    p.timeLeft = s.ReadFloat();
    p.acceleration = s.ReadVector3();
    p.sizeRate = s.ReadFloat();
    for (float& c : p.colourRates) c = s.ReadFloat();
    Append(index);
  }
  if (BitsLeft(s) < 1) return false;
  const bool child = s.ReadBool();
  // The chain must already be built as it was when saved: Read fills an existing child but never
  // makes one.
  if (child != (child_ != nullptr)) return false;
  return child_ == nullptr || child_->Read(s);
}
