#pragma once
// Particle records and the two fixed pools they come from: the effect pool
// (1,024 records) and the replicated pool (512 records, the smoke that every
// console simulates alike). Records are linked by 32-bit pool indices, so an
// emitter hands its whole list back in one step.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

inline constexpr uint32_t kNoParticle = 0xFFFFFFFFu;

struct CParticle {
  uint32_t next = kNoParticle;  // next of the emitter's list or of the free list
  uint32_t sequence = 0;        // emission number (31 bits)
  Vector3 position{0, 0, 0};
  Vector3 velocity{0, 0, 0};
  Vector3 drift{0, 0, 0};
  Vector3 displacement{0, 0, 0};
  float size = 0.0f;
  uint16_t angle = 0;  // 1/4096 turn
  uint16_t stage = 0xFFFF;
  int32_t spin = 0;  // 1/4096 turn per second
  float colour[4] = {0, 0, 0, 0};
  float timeLeft = 0.0f;
  Vector3 acceleration{0, 0, 0};
  float sizeRate = 0.0f;
  float colourRates[4] = {0, 0, 0, 0};
};

class CParticlePool {
 public:
  static constexpr uint32_t kEffectCapacity = 1024;
  static constexpr uint32_t kReplicatedCapacity = 512;

  // The effect pool (Get) and the replicated pool.
  static CParticlePool& Get();
  static CParticlePool& Effects() { return Get(); }
  static CParticlePool& Replicated();

  // Frees both pools' blocks; used counts and free lists become empty, the
  // capacities stay. Lists that emitters still hold are forgotten: their
  // emitters see the pool's generation change and drop them untouched.
  void ResetAll();

  // A record's index, or kNoParticle when the pool is full. The block is
  // made on the first take.
  uint32_t Take();
  // Returns one record.
  void Give(uint32_t index);
  // Returns a whole list (head to tail through `next`, `count` records).
  void GiveList(uint32_t head, uint32_t tail, uint32_t count);

  CParticle& At(uint32_t index) { return block_[index]; }
  const CParticle& At(uint32_t index) const { return block_[index]; }
  bool Valid(uint32_t index) const { return index < block_.size(); }
  uint32_t Used() const { return used_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Free() const { return capacity_ - used_; }
  uint32_t Generation() const { return generation_; }

 private:
  explicit CParticlePool(uint32_t capacity) : capacity_(capacity) {}
  void Clear();
  uint32_t used_ = 0;
  uint32_t capacity_;
  uint32_t freeHead_ = kNoParticle;
  uint32_t generation_ = 0;
  std::vector<CParticle> block_;  // runtime heap: made on first use
};
