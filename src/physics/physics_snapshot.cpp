// The physics part of the whole-world snapshot.
#include <algorithm>
#include <unordered_map>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "world/game_object.h"

namespace {

// The fewest bits of one body list entry (id and a sleeping body's state)
// and of one removal entry.
constexpr uint64_t kMinActiveEntryBits = 16 + 422;
constexpr uint64_t kMinPendingEntryBits = 16;

bool Refuse(const char* why) {
  LOG_WARN("physics", "physics snapshot refused: %s", why);
  return false;
}

}  // namespace

bool CPhysicsManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CPhysicsManager::Serialize");
  if (pass == 4) {
    stream.WriteBits(nextBodyId_, 16);
    stream.WriteBits(nextSystemGroup_, 16);
    const size_t active = std::min<size_t>(active_.size(), 0xFFFF);
    stream.WriteBits(static_cast<uint32_t>(active), 16);
    for (size_t i = 0; i < active; ++i) {
      stream.WriteBits(active_[i]->Id(), 16);
      active_[i]->WriteState(stream);
    }
    const size_t pending = std::min<size_t>(pending_.size(), 0xFFFF);
    stream.WriteBits(static_cast<uint32_t>(pending), 16);
    for (size_t i = 0; i < pending; ++i) {
      CPhysicsBody* body = pending_[i];
      stream.WriteBits(body->Id(), 16);
      if (body->Id() != 0) stream.WriteBits(static_cast<uint32_t>(body->GetProperty(CPhysicsBody::kRemovalDelayProperty)), 32);
    }
    return true;
  }
  if (pass != 5) return true;
  // One table of every body that carries an id.
  std::unordered_map<uint16_t, CPhysicsBody*> byId;
  for (CPhysicsBody* body = live_head_; body != nullptr; body = body->NextLive())
    if (body->Id() != 0) byId.emplace(body->Id(), body);
  const auto bitsLeft = [&stream]() -> uint64_t {
    return stream.GetSize() > stream.GetPosition() ? stream.GetSize() - stream.GetPosition() : 0;
  };
  nextBodyId_ = static_cast<uint16_t>(stream.ReadBits(16));
  nextSystemGroup_ = static_cast<uint16_t>(stream.ReadBits(16));
  const uint32_t active = stream.ReadBits(16);
  if (active * kMinActiveEntryBits > bitsLeft()) return Refuse("more listed bodies than the stream holds");
  for (uint32_t i = 0; i < active; ++i) {
    const uint16_t id = static_cast<uint16_t>(stream.ReadBits(16));
    const auto found = byId.find(id);
    if (found == byId.end()) return Refuse("a listed body's id names no body");
    CPhysicsBody* body = found->second;
    body->ReadState(stream);
    CGameObject* owner = body->GetOwner();
    const bool removed = (body->Flags() & CPhysicsBody::kFlagRemoved) != 0;
    if (owner != nullptr && removed) {
      if ((owner->FlagWord() & 0x10000u) != 0) {
        owner->SetHidden(true);
      } else if ((owner->FlagWord() & 0x8000u) != 0) {
        Matrix44 matrix = body->GetTransformMatrix();
        owner->Local() = matrix;
        owner->UpdateWorldMatrix(true);
      }
    }
    if ((body->Flags() & CPhysicsBody::kFlagListed) == 0) {
      body->flags_ |= CPhysicsBody::kFlagListed;
      body->AddReference();
      active_.push_back(body);
    }
    InsertAwake(body);
    if (!body->IsInWorld()) RemovePending(body);
  }
  const uint32_t pending = stream.ReadBits(16);
  if (pending * kMinPendingEntryBits > bitsLeft()) return Refuse("more waiting removals than the stream holds");
  for (uint32_t i = 0; i < pending; ++i) {
    const uint16_t id = static_cast<uint16_t>(stream.ReadBits(16));
    if (id == 0) continue;
    const uint32_t delay = stream.ReadBits(32);
    const auto found = byId.find(id);
    if (found == byId.end()) return Refuse("a waiting removal's id names no body");
    CPhysicsBody* body = found->second;
    body->SetProperty(CPhysicsBody::kRemovalDelayProperty, delay);
    if ((body->Flags() & CPhysicsBody::kFlagPending) == 0) AddPending(body);
  }
  SyncActiveBodies();
  return true;
}
