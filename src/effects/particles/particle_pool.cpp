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
  if (used_ >= capacity_) return kNoParticle;
  if (block_.empty()) block_.resize(capacity_);
  uint32_t index;
  if (freeHead_ != kNoParticle) {
    index = freeHead_;
    freeHead_ = block_[index].next;
  } else {
    index = used_;
  }
  ++used_;
  block_[index] = CParticle{};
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
