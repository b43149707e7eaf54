// A character's contact with the navigation walls: the body's circle pushed
// clear of the walls of the regions it stands in and next to, and a soldier
// touched by the outline of a driving vehicle run over.
#include <cfloat>
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/nav/nav_push_passes.h"
#include "ai/nav/nav_query_scope.h"
#include "ai/nav/nav_world.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "physics/vehicle.h"
#include "rules/side_relations.h"

namespace {

// Cells are gathered and kept this far past the radius.
constexpr float kContactSlack = 0.2f;
// The cause of a run-over.
constexpr uint32_t kRunOverCause = 5;

// The driving vehicle whose outline the cell belongs to, or null.
CVehicle* DrivingVehicleOf(const CNavCell* cell) {
  const CNavRegion* region = cell->Region();
  if (region == nullptr || !region->IsObstacleRegion()) return nullptr;
  const uint32_t owner = static_cast<const CNavCellRegion*>(region)->GetOwner();
  if (owner == 0) return nullptr;
  CSerializable* object = CSerializable::FindById(owner);
  auto* game_object = dynamic_cast<CGameObject*>(object);
  if (game_object == nullptr || !game_object->IsType(kTypeCVehicle)) return nullptr;
  auto* vehicle = static_cast<CVehicle*>(game_object);
  // A parked vehicle runs nobody over.
  return vehicle->IsMoving() ? vehicle : nullptr;
}

}  // namespace

void CNavWorld::CollectContactRegions(CNavRegion* region, const Vector4* point, float radius,
                                      CList<CNavRegion*>& out) {
  if (region == nullptr) return;
  const auto add = [&out](CNavRegion* r) {
    if (r == nullptr || out.Find(r) != nullptr) return;
    out.PushBack(r);
    for (CNavCellRegion* obstacle : r->GetObstacles())
      if (out.Find(obstacle) == nullptr) out.PushBack(obstacle);
  };
  add(region);
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    const CNavCell* cell = region->GetCell(i);
    if (cell->Neighbour() != nullptr && CNavCell::DistanceToPoint(point, cell, nullptr) <= radius + kContactSlack)
      add(cell->Neighbour());
  }
}

bool CNavWorld::ResolveWallContact(CHuman* character, const Vector4* point, float radius, Vector4* out,
                                   const CList<CNavRegion*>& regions, CList<Vector3>& used) {
  NavQueryScope scope(*this);
  CList<CNavCell*> cells;
  NavQueryState query;
  query.stamp = NextVisitStamp();
  query.point = *point;
  query.radius = radius;
  query.result = &cells;
  for (CNavRegion* region : regions) CollectCellsNearPoint(query, region);
  if (cells.IsEmpty()) return false;

  CAISoldier* soldier = character != nullptr ? character->AISoldier() : nullptr;
  bool run_over = false;
  // Only a cell that blocks pushes: an open portal lets the body through to
  // the region beyond.
  const auto blocks = [](const CNavCell* c) { return c->IsWallCell() && c->Region()->IsEnabled(); };
  const auto touch = [&](const CNavCell* c) {
    // The run-over changes the soldier's health once in a step at most.
    if (run_over || soldier == nullptr) return;
    CVehicle* vehicle = DrivingVehicleOf(c);
    if (vehicle == nullptr) return;
    CGameObject* unit = soldier->GetUnit();
    if (unit == nullptr || vehicle->HasPassenger(unit)) return;
    // Spared: already down, carried or dead, or riding.
    if (soldier->CharacterHealthState() >= 2 || soldier->IsCharacterLinked()) return;
    run_over = true;
    const bool slow = CSideRelations::Get().HasSlowDeath(soldier->side) && soldier->CharacterHealthState() != 0;
    LOG_INFO("ai", "wall contact: soldier %08X run over by vehicle %u", soldier->name_hash,
             CSerializable::GetId(vehicle));
    soldier->SetHealthState(slow ? 2 : 4, vehicle, true, kRunOverCause);
  };
  Vector4 p = *point;
  NavRunPushPasses(cells, p, radius, kContactSlack, used, blocks, touch);
  *out = p;
  return true;
}
