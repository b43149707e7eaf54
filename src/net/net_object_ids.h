#pragma once
// Network ids of the AI actors. Game messages name an AI actor by a 32-bit
// id instead of a pointer: every console builds the same level and creates
// its actors in the same order, and each actor takes the next number of a
// counter that starts at 1 at each level start, so the same actor has the
// same id on every console and in replays. 0 and 0xFFFFFFFF name no actor.
//
// The map lives outside the engine heap; the level start and the level's
// teardown empty it with the counter, so no entry outlives its level.
#include <cstddef>
#include <cstdint>
#include <map>

class CAIActor;

inline constexpr uint32_t kNoNetworkId = 0xFFFFFFFFu;
inline constexpr uint32_t kFirstNetworkId = 1;

class CNetObjectIds {
 public:
  static CNetObjectIds& Get();

  // Enters the actor under the next id and moves the counter on. Ids still
  // held by an actor (one that outlived a reset of the counter) are passed
  // over, so they never stall the counter.
  void Assign(CAIActor* actor);
  // Erases the actor's entry (the first in key order); an actor without one
  // changes nothing. Ids are never handed out again within a level.
  void Release(const CAIActor* actor);
  // The actor's id by a walk over the map in key order; kNoNetworkId for an
  // actor without one and for null.
  uint32_t NetIdOf(const CAIActor* actor) const;
  // The actor of an id, or null.
  CAIActor* ActorOf(uint32_t id) const;
  static CAIActor* FindById(const std::map<uint32_t, CAIActor*>& map, uint32_t id);
  // The level start and teardown: the counter back to its first value and
  // the map emptied.
  void Reset();

  uint32_t NextId() const { return next_id_; }
  // Sets the counter alone (the map keeps its entries).
  void SetNextId(uint32_t id) { next_id_ = id; }
  size_t Count() const { return actors_.size(); }

 private:
  CNetObjectIds() = default;

  uint32_t next_id_ = kFirstNetworkId;
  std::map<uint32_t, CAIActor*> actors_;
};
