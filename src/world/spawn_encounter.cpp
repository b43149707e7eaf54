/*
 * Works out which core an encounter may bring in next and keeps the account of its spawns. The
 * choice runs from MinOrder through CollectCandidates to PickCandidate, limited by the weight
 * already in play, and PickNode then draws a place for the core. IsReady and CanSpawn gate this on
 * activation, timer, pool and tickets. The spawn manager calls ConsumeSpawn once a core is queued
 * or spawned directly, and RefundSpawn when a queued core is given back. A pool of -1 is
 * unlimited, so the pool tests compare with 0 and leave negative values alone.
 */
#include "world/spawn_encounter.h"

#include <algorithm>

#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "rules/faction_manager.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

CSpawnEncounter::~CSpawnEncounter() { area_trigger = CTrigger(); }

void CSpawnEncounter::AddToPool(int32_t n) {
  if (pool < 0) return;
  // Summed in 64 bits so that the addition cannot overflow before the clamp: a pool of 5 changed
  // by -8 ends at 0.
  const int64_t sum = int64_t{pool} + n;
  pool = sum < 0 ? 0 : (sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum));
}

void CSpawnEncounter::SetMaxValue(int32_t n) {
  max_value = n;
  // The least is lowered but not raised again: 6 to 10 with a new most of 4 becomes 4 to 4, and a
  // later most of 10 gives 4 to 10.
  if (min_value > n) min_value = n;
}

void CSpawnEncounter::AddNode(uint32_t node_name) {
  if (ListsNode(node_name)) return;
  nodes.push_back(node_name);
  if (CSpawnNode* node = CSpawnManager::Get().FindSpawnNode(node_name)) node->in_use = true;
}

void CSpawnEncounter::RemoveNode(uint32_t node_name) {
  auto it = std::find(nodes.begin(), nodes.end(), node_name);
  if (it != nodes.end()) nodes.erase(it);
}

bool CSpawnEncounter::ListsNode(uint32_t node_name) const {
  return std::find(nodes.begin(), nodes.end(), node_name) != nodes.end();
}

bool CSpawnEncounter::HasMember(const CCore* core) const {
  return core != nullptr && std::find(members.begin(), members.end(), core) != members.end();
}

bool CSpawnEncounter::TicketsAllow() const { return CFactionManager::Get().SlotMaySpawn(slot); }

bool CSpawnEncounter::IsReady() const {
  return activated && switched_on && timer <= 0.0f && pool != 0 && TicketsAllow();
}

bool CSpawnEncounter::CanSpawn(int mode) const {
  // The level start waits for neither the timer nor tickets and ignores AutoSpawnOff.
  if (mode == 1) return activated && !trigger_driven && pool != 0;
  return !auto_spawn_off && IsReady();
}

bool CSpawnEncounter::MayMemberSpawn(const CCore* core) const {
  return core != nullptr && core->spawn_state == kCoreIdle && (core->despawn_count == 0 || infinite);
}

int32_t CSpawnEncounter::SpawnedWeight() const {
  int32_t weight = 0;
  // Queued cores count as well, so the same gap in weight is not filled twice while a core waits
  // in the queue.
  for (const CCore* core : members)
    if (core != nullptr && core->spawn_state != kCoreIdle) weight += core->spawn_weight;
  return weight;
}

int32_t CSpawnEncounter::MinOrder() const {
  int32_t order = kNoSpawnOrder;
  for (const CCore* core : members)
    if (MayMemberSpawn(core)) order = std::min(order, core->spawn_order);
  return order;
}

std::vector<CCore*> CSpawnEncounter::CollectCandidates(int32_t weight_in_play) const {
  std::vector<CCore*> out;
  const int64_t room = int64_t{max_value} - weight_in_play;
  if (room <= 0) return out;
  // The order is fixed before weights are compared, so a heavy member holds back later orders.
  // With a most of 10 and 8 in play the room is 2: if the lowest order has one member of weight 3,
  // the list is empty even when the next order has one of weight 1.
  const int32_t order = MinOrder();
  for (CCore* core : members)
    if (MayMemberSpawn(core) && core->spawn_order == order && core->spawn_weight <= room) out.push_back(core);
  return out;
}

CCore* CSpawnEncounter::PickCandidate(int32_t weight_in_play) const {
  const std::vector<CCore*> candidates = CollectCandidates(weight_in_play);
  if (candidates.empty()) return nullptr;
  const uint32_t index =
      CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(static_cast<uint32_t>(candidates.size()));
  return candidates[index];
}

CSpawnNode* CSpawnEncounter::PickNode(const CCore* core) const {
  std::vector<CSpawnNode*> candidates;
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (uint32_t node_name : nodes) {
    // A name that matches no node refuses the core.
    CSpawnNode* node = spawns.FindSpawnNode(node_name);
    if (node != nullptr && node->state == 0 && node->AcceptsFaction(core)) candidates.push_back(node);
  }
  if (candidates.empty()) return nullptr;
  const uint32_t index =
      CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(static_cast<uint32_t>(candidates.size()));
  return candidates[index];
}

void CSpawnEncounter::ConsumeSpawn(CCore* core) {
  if (core != nullptr) core->spawning_encounter = name;
  timer = delay;
  if (pool > 0) --pool;
  if (slot != nullptr) CFactionManager::Get().ChargeSpawn(slot);
}

void CSpawnEncounter::RefundSpawn() {
  // The timer is not wound back, so the delay started by ConsumeSpawn still has to run out before
  // the next try.
  if (pool >= 0 && pool < INT32_MAX) ++pool;
  if (slot != nullptr) slot->AddTickets(1);
}

int32_t CSpawnEncounter::GetSlotTickets() const { return slot != nullptr ? slot->GetTickets() : -1; }

void CSpawnEncounter::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(pool), 32);
    stream.WriteBits(static_cast<uint32_t>(max_value), 32);
    stream.WriteFloat(timer);
    stream.WriteBool(activated);
    stream.WriteBool(switched_on);
  } else if (pass == 5) {
    const auto read_pool = static_cast<int32_t>(stream.ReadBits(32));
    // Pass 5 must read in the order pass 4 wrote, as the values carry no tags. SetPool turns any
    // negative count into -1.
    SetPool(read_pool);
    max_value = static_cast<int32_t>(stream.ReadBits(32));
    timer = stream.ReadFloat();
    activated = stream.ReadBool();
    switched_on = stream.ReadBool();
  }
}
