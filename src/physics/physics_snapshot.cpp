// The physics part of the whole-world snapshot.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_contact_cache.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_world.h"
#include "world/game_object.h"

namespace {

// The fewest bits of one body list entry (id and a sleeping body's state)
// and of one removal entry.
constexpr uint64_t kMinActiveEntryBits = 16 + 422;
// An entry with id 0 carries no removal delay, so the id alone is the smallest entry.
constexpr uint64_t kMinPendingEntryBits = 16;
// One touching pair: two ids, two distances, the point count and at least
// one point.
constexpr uint64_t kContactPointBits =
    kit::ContactPointState::kFloatCount * 32 + kit::ContactPointState::kIntCount * 32 + 1;
constexpr uint64_t kMinContactEntryBits = 16 + 16 + 32 + 32 + 3 + kContactPointBits;

// The contact cache's pairs between bodies that carry ids, ordered by their
// ids (the library's own order depends on when each pair was first met).
struct ContactEntry {
  uint16_t idA;
  uint16_t idB;
  // Points into the cache vector given to ContactEntries, which must outlive the entries and not
  // be resized meanwhile.
  const kit::ContactManifoldState* state;
};

std::vector<ContactEntry> ContactEntries(const std::vector<kit::ContactManifoldState>& cache) {
  std::vector<ContactEntry> entries;
  for (const kit::ContactManifoldState& state : cache) {
    const CPhysicsBody* a = CPhysicsBody::FromEntity(state.a);
    const CPhysicsBody* b = CPhysicsBody::FromEntity(state.b);
    // Pairs the reading pass would refuse are left out: id 0 is not in its table, and a pair needs
    // at least one point.
    if (a == nullptr || b == nullptr || a->Id() == 0 || b->Id() == 0 || state.count <= 0) continue;
    entries.push_back({a->Id(), b->Id(), &state});
  }
  // Sorts by the lower id, then the higher, whichever side each is on: (7, 3) comes before (3, 9),
  // as both have low id 3 and 7 is below 9. Several manifolds between the same two bodies are told
  // apart by the index values of their first point, which exists because empty pairs were dropped.
  // Full ties keep the cache's order.
  std::stable_sort(entries.begin(), entries.end(), [](const ContactEntry& x, const ContactEntry& y) {
    const auto low = [](const ContactEntry& e) { return std::min(e.idA, e.idB); };
    const auto high = [](const ContactEntry& e) { return std::max(e.idA, e.idB); };
    if (low(x) != low(y)) return low(x) < low(y);
    if (high(x) != high(y)) return high(x) < high(y);
    const kit::ContactPointState& px = x.state->points[0];
    const kit::ContactPointState& py = y.state->points[0];
    for (int i : {kit::ContactPointState::kIndex0, kit::ContactPointState::kIndex1}) {
      if (px.ints[i] != py.ints[i]) return px.ints[i] < py.ints[i];
    }
    return false;
  });
  return entries;
}

void WriteContacts(CBitStream& stream, const std::vector<kit::ContactManifoldState>& cache) {
  const std::vector<ContactEntry> entries = ContactEntries(cache);
  // The count field has 16 bits; without the cap, 65536 pairs would be written as 0 and the pair
  // data after it would be misread.
  const size_t count = std::min<size_t>(entries.size(), 0xFFFF);
  stream.WriteBits(static_cast<uint32_t>(count), 16);
  for (size_t i = 0; i < count; ++i) {
    const kit::ContactManifoldState& state = *entries[i].state;
    // The ids go out in the manifold's own order, not the sorted one, so each side's point data
    // stays with its body.
    stream.WriteBits(entries[i].idA, 16);
    stream.WriteBits(entries[i].idB, 16);
    stream.WriteFloat(state.breakingThreshold);
    stream.WriteFloat(state.processingThreshold);
    stream.WriteBits(static_cast<uint32_t>(state.count), 3);
    for (int p = 0; p < state.count; ++p) {
      const kit::ContactPointState& point = state.points[p];
      for (float f : point.floats) stream.WriteFloat(f);
      for (int32_t v : point.ints) stream.WriteBits(static_cast<uint32_t>(v), 32);
      stream.WriteBool(point.reported);
    }
  }
}

bool Refuse(const char* why) {
  LOG_WARN("physics", "physics snapshot refused: %s", why);
  return false;
}

}  // namespace

// Pass 4 writes and pass 5 reads; other passes succeed without touching the stream. Both sides go
// through the counters, the active bodies, the waiting removals and the contacts in the same order
// and with the same widths, so a change to one must be made in the other. The bodies must exist
// before pass 5, which finds them by id and creates none.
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
      // A body without an id writes no delay. The reader skips on id 0 before reading one, and the
      // two must agree or the rest of the stream shifts.
      if (body->Id() != 0) stream.WriteBits(static_cast<uint32_t>(body->GetProperty(CPhysicsBody::kRemovalDelayProperty)), 32);
    }
    // What the touching bodies carry into the next step.
    std::vector<kit::ContactManifoldState> cache;
    kit::GetContactCache(world_, cache);
    WriteContacts(stream, cache);
    return true;
  }
  if (pass != 5) return true;
  // One table of every body that carries an id.
  std::unordered_map<uint16_t, CPhysicsBody*> byId;
  for (CPhysicsBody* body = live_head_; body != nullptr; body = body->NextLive())
    if (body->Id() != 0) byId.emplace(body->Id(), body);
  const auto bitsLeft = [&stream]() -> uint64_t {
    // Gives 0 once the position reaches or passes the end, where a plain unsigned subtraction
    // could wrap to a huge number.
    return stream.GetSize() > stream.GetPosition() ? stream.GetSize() - stream.GetPosition() : 0;
  };
  nextBodyId_ = static_cast<uint16_t>(stream.ReadBits(16));
  nextSystemGroup_ = static_cast<uint16_t>(stream.ReadBits(16));
  const uint32_t active = stream.ReadBits(16);
  // A cheap lower bound, tested before any listed body is changed: 100 entries need at least 100 *
  // 438 = 43800 bits. The constant is 64 bits wide, so the product cannot wrap.
  if (active * kMinActiveEntryBits > bitsLeft()) return Refuse("more listed bodies than the stream holds");
  for (uint32_t i = 0; i < active; ++i) {
    const uint16_t id = static_cast<uint16_t>(stream.ReadBits(16));
    const auto found = byId.find(id);
    if (found == byId.end()) return Refuse("a listed body's id names no body");
    CPhysicsBody* body = found->second;
    body->ReadState(stream);
    CGameObject* owner = body->GetOwner();
    // Taken after ReadState, so the test sees the flags as they stand once the body's state has
    // been read.
    const bool removed = (body->Flags() & CPhysicsBody::kFlagRemoved) != 0;
    if (owner != nullptr && removed) {
      // For a removed body the owner's 0x10000 bit wins and hides it. With 0x8000 alone, the owner
      // takes the body's transform instead, and its world matrix is refreshed afterwards.
      if ((owner->FlagWord() & 0x10000u) != 0) {
        owner->SetHidden(true);
      } else if ((owner->FlagWord() & 0x8000u) != 0) {
        Matrix44 matrix = body->GetTransformMatrix();
        owner->Local() = matrix;
        owner->UpdateWorldMatrix(true);
      }
    }
    // A place in active_ goes with one reference and the listed flag. Testing the flag keeps a
    // body that is already listed from getting a second entry and a second reference.
    if ((body->Flags() & CPhysicsBody::kFlagListed) == 0) {
      body->flags_ |= CPhysicsBody::kFlagListed;
      body->AddReference();
      active_.push_back(body);
    }
    InsertAwake(body);
    // A body now out of the world leaves the waiting list here. This has to come before the
    // removals are read below, which add back those the snapshot names.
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
    // The delay is replaced even for a body that already waits; the flag test then prevents
    // queuing it twice.
    body->SetProperty(CPhysicsBody::kRemovalDelayProperty, delay);
    if ((body->Flags() & CPhysicsBody::kFlagPending) == 0) AddPending(body);
  }
  const uint32_t contacts = stream.ReadBits(16);
  if (contacts * kMinContactEntryBits > bitsLeft()) return Refuse("more touching pairs than the stream holds");
  std::vector<kit::ContactManifoldState> cache;
  cache.reserve(contacts);
  for (uint32_t i = 0; i < contacts; ++i) {
    kit::ContactManifoldState state;
    // The ids are read in two separate statements so that they leave the stream in the order
    // WriteContacts stored them.
    const auto a = byId.find(static_cast<uint16_t>(stream.ReadBits(16)));
    const auto b = byId.find(static_cast<uint16_t>(stream.ReadBits(16)));
    if (a == byId.end() || b == byId.end()) return Refuse("a touching pair's id names no body");
    if (a->second == b->second) return Refuse("a touching pair names one body twice");
    state.a = a->second;
    state.b = b->second;
    state.breakingThreshold = stream.ReadFloat();
    state.processingThreshold = stream.ReadFloat();
    state.count = static_cast<int>(stream.ReadBits(3));
    // Three bits can hold 0 to 7, so the count is checked before it is used to index the points
    // array.
    if (state.count < 1 || state.count > kit::kMaxContactCachePoints)
      return Refuse("a touching pair's point count is not 1 to 4");
    // The earlier test allowed for one point per pair; this one covers the count actually read.
    if (static_cast<uint64_t>(state.count) * kContactPointBits > bitsLeft())
      return Refuse("a touching pair's points run past the end");
    bool finite = std::isfinite(state.breakingThreshold) && std::isfinite(state.processingThreshold);
    for (int p = 0; p < state.count; ++p) {
      kit::ContactPointState& point = state.points[p];
      for (float& f : point.floats) {
        f = stream.ReadFloat();
        finite = finite && std::isfinite(f);
      }
      for (int32_t& v : point.ints) v = static_cast<int32_t>(stream.ReadBits(32));
      point.reported = stream.ReadBool();
    }
    // Tested after all points are read, so one flag covers both distances and every float. The
    // integer values are taken as they come.
    if (!finite) return Refuse("a touching pair holds a value that is not a finite number");
    cache.push_back(state);
  }
  // The contact cache is handed over in one go after every pair has passed, so a refused pair
  // leaves the world's contacts as they were.
  kit::RestoreContactCache(world_, cache);
  SyncActiveBodies();
  // The bodies read back were taken out of the world's broad phase and put
  // in again, which drops them from the water volume until the next
  // sub-step: the volume looks again now, so that the first step after the
  // load floats what was floating when the snapshot was taken.
  if (water_volume_ != nullptr && water_volume_->GetWorld() == world_)
    water_volume_->SetAabb(water_volume_->GetAabb());
  return true;
}
