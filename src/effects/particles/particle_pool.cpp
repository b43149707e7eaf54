#include "effects/particles/particle_pool.h"

#include "core/debug/call_trace.h"

CParticlePool& CParticlePool::Get() {
  static CParticlePool pool(kEffectCapacity);
  return pool;
}

CParticlePool& CParticlePool::Replicated() {
  static CParticlePool pool(kReplicatedCapacity);
  return pool;
}

void CParticlePool::Clear() {
  used_ = 0;
  freeHead_ = kNoParticle;
  ++generation_;
  std::vector<CParticle>().swap(block_);
}

void CParticlePool::ResetAll() {
  TraceCall("CParticlePool::ResetAll");
  Get().Clear();
  Replicated().Clear();
}

uint32_t CParticlePool::Take() {
  if (used_ >= capacity_ || (freeHead_ == kNoParticle && block_.size() >= capacity_)) return kNoParticle;
  // Room for every record comes with the first take (the block never moves);
  // records are made as they are first handed out, so the pages of records
  // never used stay untouched.
  if (block_.capacity() == 0) block_.reserve(capacity_);
  uint32_t index;
  if (freeHead_ != kNoParticle) {
    index = freeHead_;
    freeHead_ = block_[index].next;
    block_[index] = CParticle{};
  } else {
    // Every record made so far is in use: the next one is made.
    index = static_cast<uint32_t>(block_.size());
    block_.emplace_back();
  }
  ++used_;
  return index;
}

void CParticlePool::Give(uint32_t index) {
  if (!Valid(index) || used_ == 0) return;
  block_[index].next = freeHead_;
  freeHead_ = index;
  --used_;
}

void CParticlePool::GiveList(uint32_t head, uint32_t tail, uint32_t count) {
  if (count == 0 || !Valid(head) || !Valid(tail)) return;
  block_[tail].next = freeHead_;
  freeHead_ = head;
  used_ = count > used_ ? 0 : used_ - count;
}
