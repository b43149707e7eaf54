/*
 * Keeps the table that translates between AI actors and the numbers game messages use for them.
 * Since ids follow the order of the Assign calls, Reset has to come before a level's first Assign.
 */
#include "net/net_object_ids.h"

CNetObjectIds& CNetObjectIds::Get() {
  static CNetObjectIds ids;
  return ids;
}

void CNetObjectIds::Assign(CAIActor* actor) {
  if (actor == nullptr) return;
  // An id mapped to null counts as free. With actors under 1 and 2 and the counter set back to 1,
  // the new actor gets 3.
  while (next_id_ != kNoNetworkId) {
    const auto it = actors_.find(next_id_);
    if (it == actors_.end() || it->second == nullptr) break;
    ++next_id_;
  }
  if (next_id_ == kNoNetworkId) return;  // the counter is spent
  actors_[next_id_] = actor;
  ++next_id_;
}

void CNetObjectIds::Release(const CAIActor* actor) {
  for (auto it = actors_.begin(); it != actors_.end(); ++it) {
    if (it->second == actor) {
      actors_.erase(it);
      return;
    }
  }
}

uint32_t CNetObjectIds::NetIdOf(const CAIActor* actor) const {
  if (actor == nullptr) return kNoNetworkId;
  for (const auto& [id, entry] : actors_)
    if (entry == actor) return id;
  return kNoNetworkId;
}

CAIActor* CNetObjectIds::FindById(const std::map<uint32_t, CAIActor*>& map, uint32_t id) {
  const auto it = map.find(id);
  return it != map.end() ? it->second : nullptr;
}

CAIActor* CNetObjectIds::ActorOf(uint32_t id) const { return FindById(actors_, id); }

void CNetObjectIds::Reset() {
  next_id_ = kFirstNetworkId;
  actors_.clear();
}
