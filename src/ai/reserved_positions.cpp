// The reserved positions of a squad: where its soldiers were sent to stand,
// so that no teammate is sent to the same spot. Keys are the soldiers'
// unique ids, so the order of the map is the same on every console.
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"

void CAITeam::ReservePosition(CAISquad* squad, uint32_t key, const Vector3& position) {
  if (squad == nullptr) return;
  if (auto* node = squad->reserved_positions.Find(key)) {
    node->value = position;
    return;
  }
  squad->reserved_positions.Insert(key, position);
}

bool CAITeam::GetReservedPosition(const CAISquad* squad, uint32_t key, Vector3& out) {
  if (squad == nullptr) return false;
  const auto* node = squad->reserved_positions.Find(key);
  if (node == nullptr) return false;
  out = node->value;
  return true;
}

void CAITeam::ReleasePosition(CAISquad* squad, uint32_t key) {
  if (squad != nullptr) squad->reserved_positions.EraseKey(key);
}

void CAITeam::CollectReservedPositions(const CAISquad* squad, CList<Vector3>& out) {
  if (squad == nullptr) return;
  for (auto* node = squad->reserved_positions.First(); node != nullptr;
       node = CTreeMap<Vector3>::Successor(node))
    out.PushFront(node->value);
}

bool CAITeam::IsPositionReserved(const CAISquad* squad, uint32_t key, const Vector3& point, float radius) {
  if (squad == nullptr || squad->reserved_positions.Count() == 0) return false;
  if (radius == -1.0f) radius = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  for (auto* node = squad->reserved_positions.First(); node != nullptr;
       node = CTreeMap<Vector3>::Successor(node)) {
    if (node->key == key) continue;
    if (AIIsWithinReach(node->value, point, radius)) return true;
  }
  return false;
}

CAISquad* CAISoldier::GetReservingSquad() const {
  CAITeam* team = GetTeam();
  return team != nullptr ? team->GetSquad() : nullptr;
}
