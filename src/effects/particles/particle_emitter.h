#pragma once
// A particle emitter: built from one template record, it lets particles out
// on the template's period, walks each through the template's stages, moves
// them by forces and drift, pushes overlapping ones apart, collides them
// with the ground plane or the world, feeds a child emitter from each, and
// grows its effect's bounds.
//
// Random draws: a replicated emitter (smoke that blocks sight, the same on
// every console) draws everything from logic generator 4 and takes its
// particles from the replicated pool; any other draws from presentation
// generator 7 only.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/memory/allocator.h"
#include "effects/particles/particle_pool.h"

class CBitStream;
class CRandom;
struct ParticleTemplate;

// A box in an effect's own axes, relative to its position.
struct ParticleBounds {
  Vector3 min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  Vector3 max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  bool Empty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
  void Grow(const Vector3& low, const Vector3& high);
};

class CParticleEmitter : public CMemObject {
 public:
  // The emission end of an endless emitter.
  static constexpr float kEndless = 3.4028235e38f;

  CParticleEmitter(const ParticleTemplate* source, bool replicated);
  // Deletes the child and hands the particle list back to its pool.
  ~CParticleEmitter();
  CParticleEmitter(const CParticleEmitter&) = delete;
  CParticleEmitter& operator=(const CParticleEmitter&) = delete;

  // One step of `seconds` with the effect's world matrix, its velocity and
  // (when refreshing) its bounds box; true while the emitter is alive.
  bool Update(const Matrix44& matrix, const Vector3& velocity, ParticleBounds* bounds, float seconds,
              bool reduced);
  // Advances one particle through its stages; false past its last stage.
  bool StepParticle(CParticle& p, float seconds);
  // True when segment a-b passes strictly closer than half a particle's size
  // to its centre; `point` gets the centre, `direction` the unit a->b.
  bool SegmentBlocked(const Vector3& a, const Vector3& b, Vector3* point, Vector3* direction) const;
  // Stops emission here and down the child chain.
  void StopChain();
  // Ends emission `seconds` past the emitter's clock here and down the
  // child chain (never later than it would end anyway); 0 or less (or not
  // a number) stops at once.
  void StopChainAfter(float seconds);
  // Endless emission at `period` seconds (the projectile's smoke and trails).
  void SetEndlessEmission(float period);

  // The saved state (every field read after a load; see the .cpp).
  void Write(CBitStream& stream) const;
  // False (the emitter keeps what was read so far) when the stream is short
  // or the particles do not fit the replicated pool.
  bool Read(CBitStream& stream);

  const ParticleTemplate* Template() const { return template_; }
  CParticleEmitter* Child() const { return child_; }
  void SetChild(CParticleEmitter* child);
  bool Replicated() const { return replicated_; }
  CParticlePool& Pool() const;
  uint32_t Head() const { return head_; }
  int32_t Count() const { return count_; }
  int32_t Limit() const { return limit_; }
  float Period() const;
  // The particles in list order (for the drawing code and tests).
  template <typename Visit>
  void ForEachParticle(Visit visit) const {
    if (!ListValid()) return;
    const CParticlePool& pool = Pool();
    for (uint32_t i = head_; i != kNoParticle; i = pool.At(i).next) visit(pool.At(i));
  }

  int32_t collisionMode = 0;
  float separation = 0.0f;
  uint32_t forceMask = 0xFFFFFFFFu;
  float forceScale = 1.0f;
  float rate = 1.0f;
  float inheritShare = 0.0f;
  bool stopped = false;
  float clock = 0.0f;
  float carry = 0.0f;
  float emissionEnd = 0.0f;
  float reserved[3] = {0, 0, 0};

 private:
  CRandom& Random() const;
  bool ListValid() const;
  void Emit(const Matrix44& m, const Vector3& velocity);
  void StepAll(const Matrix44& m, const Vector3& velocity, ParticleBounds* bounds, float seconds,
               bool reduced);
  void FeedChild(CParticle& p, const Matrix44& m, const Vector3& velocity, ParticleBounds* bounds,
                 float seconds, bool reduced);
  void DropList();
  // Links a taken record at the tail of the list and counts it.
  void Append(uint32_t index);

  const ParticleTemplate* template_;
  CParticleEmitter* child_ = nullptr;
  bool replicated_;
  float periodOverride_ = 0.0f;  // above 0: endless emission at this period
  uint32_t head_ = kNoParticle;
  uint32_t tail_ = kNoParticle;
  int32_t count_ = 0;
  int32_t limit_ = 0;
  uint32_t generation_;  // the pool's generation the list belongs to
};
