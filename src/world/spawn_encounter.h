#pragma once
// Spawn encounters: the mission script's way of feeding the level with
// units over time. An encounter holds a pool of cores (the units of a script
// group), the spawn nodes it may use, the least and most weight it keeps in
// play, a delay between two spawns, a priority, an optional area trigger
// that switches it on and off, and a manual trigger that holds while its
// pool is empty. The spawn manager lets the encounters pick at most one
// core a frame and queues it; the queue brings it in at a node.
#include <cstdint>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "script/trigger.h"

class CBitStream;
class CCore;
class CFactionSlot;
struct CSpawnNode;

// The area trigger name that means "none".
inline constexpr uint32_t kNoAreaTrigger = CrcStringConst("<None>");
static_assert(kNoAreaTrigger == 0xDF10EE67u);
// What MinOrder answers when no member may spawn.
inline constexpr int32_t kNoSpawnOrder = 1000000;

class CSpawnEncounter {
 public:
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }

  CSpawnEncounter() = default;
  // Releases the area trigger.
  ~CSpawnEncounter();
  CSpawnEncounter(const CSpawnEncounter&) = delete;
  CSpawnEncounter& operator=(const CSpawnEncounter&) = delete;

  // Script changes: the pool (-1 for any negative count), a pool change (an
  // unlimited pool stays unlimited, no pool goes below 0), the most weight
  // (the least follows it down), a node added (once; marked in use) or
  // removed (its first occurrence).
  void SetPool(int32_t n) { pool = n < 0 ? -1 : n; }
  void AddToPool(int32_t n);
  void SetMaxValue(int32_t n);
  void AddNode(uint32_t node_name);
  void RemoveNode(uint32_t node_name);
  void ResetTimer() { timer = delay; }

  // The area trigger holds (while activated and driven by it): switched on;
  // it stops holding: switched off.
  void SwitchOn() { switched_on = true; }
  void SwitchOff() { switched_on = false; }

  // The slot's tickets allow a spawn (no slot, tickets -1 or above 0, or the
  // slot's faction has reserves it may spend).
  bool TicketsAllow() const;
  bool IsReady() const;
  // Mode 1 (level start): activated, not trigger-driven, pool left. Any
  // other mode: IsReady and not AutoSpawnOff.
  bool CanSpawn(int mode) const;
  // A member may spawn when it is idle and never lost, or the encounter is
  // Infinite.
  bool MayMemberSpawn(const CCore* core) const;
  int32_t SpawnedWeight() const;
  int32_t MinOrder() const;
  // The members of the lowest spawn order that fit in the room left by
  // `weight_in_play`, in member order.
  std::vector<CCore*> CollectCandidates(int32_t weight_in_play) const;
  std::vector<CCore*> CollectCandidates() const { return CollectCandidates(SpawnedWeight()); }
  // One candidate drawn with the scripts' generator; null when none.
  CCore* PickCandidate(int32_t weight_in_play) const;
  // One of the encounter's nodes that is not held and accepts the core,
  // drawn likewise; null when none.
  CSpawnNode* PickNode(const CCore* core) const;
  bool ListsNode(uint32_t node_name) const;
  bool HasMember(const CCore* core) const;
  // The spawn's bookkeeping: the core carries the encounter's name, the
  // timer restarts, the pool and a ticket are spent.
  void ConsumeSpawn(CCore* core);
  // A spawn given back: pool and tickets (not faction reserves).
  void RefundSpawn();
  int32_t GetSlotTickets() const;

  // Pass 4 writes pool, MaxValue, timer, activated and switched on; pass 5
  // reads them.
  void Serialize(CBitStream& stream, int pass);

  int32_t pool = -1;
  std::vector<CCore*> members;
  uint32_t name = 0;
  uint32_t group = 0;
  uint32_t area_trigger_name = 0;
  uint32_t pool_empty_trigger = 0;
  CFactionSlot* slot = nullptr;
  std::vector<uint32_t> nodes;
  int32_t priority = 0;
  int32_t max_value = 0;
  int32_t min_value = 0;
  float delay = 0.0f;
  bool infinite = false;
  bool activated = false;
  bool auto_spawn_off = false;
  CTrigger area_trigger;
  bool trigger_driven = false;
  bool switched_on = false;
  float timer = 0.0f;
};

// The values of an encounter's creation, as its script record carries them.
struct CSpawnEncounterParams {
  uint32_t name = 0;
  uint32_t group = 0;
  bool infinite = false;
  int32_t max_value = 0;
  int32_t min_value = 0;
  float delay = 0.0f;
  bool auto_spawn_off = false;
  uint32_t area_trigger_name = kNoAreaTrigger;
  int32_t pool = -1;
  uint32_t pool_empty_trigger = 0;
  int32_t priority = 0;
  std::vector<uint32_t> nodes;
};
