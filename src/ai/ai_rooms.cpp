/*
 * Groups the level's indoor regions into rooms and works out where soldiers may stand inside their
 * doorways and windows. BuildRooms floods from each untaken indoor region through AddRegion, which
 * also sorts the cells into walls, windows and doorways; BuildEntryPositions then turns the
 * openings into entry sets. The room lookups go from a point or a cell to a region, and from there
 * to the room that lists it. BuildRooms has to run once the navigation world is there; without one
 * it leaves no rooms.
 */
#include "ai/ai_rooms.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"

namespace {

constexpr uint16_t kPassage = nav_cell_flag::kPassageMask;

// A cell is wall-like when nothing lies beyond it, or when it has flags but no passage flag. A
// cell with a neighbour and no flags at all is an open portal, the only kind AddRegion floods
// through.
bool IsWallLike(const CNavCell* cell) {
  return cell->Neighbour() == nullptr || (cell->CellFlags() != 0 && (cell->CellFlags() & kPassage) == 0);
}

bool IsDoorwayLike(const CNavCell* cell) {
  return (cell->CellFlags() & (nav_cell_flag::kMark8 | kPassage)) != 0;
}

CNavRegion* RegionAt(const Vector3& p) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr || !vec3::IsFinite(p)) return nullptr;
  const Vector4 at{p.x, p.y, p.z, 1.0f};
  return CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f);
}

bool Taken(const std::vector<const CNavRegion*>& taken, const CNavRegion* region) {
  return std::find(taken.begin(), taken.end(), region) != taken.end();
}

// A candidate place is kept when it lies in the room, on a region with
// cells, and the wall-like cell of that region nearest to it (enabled
// obstacles only) exists and is no cell-map-less one.
bool KeepCandidate(const CAIRoom& room, const Vector3& candidate) {
  if (!room.ContainsPoint(candidate)) return false;
  CNavRegion* region = RegionAt(candidate);
  if (region == nullptr || region->GetCellCount() == 0) return false;
  const Vector4 at{candidate.x, candidate.y, candidate.z, 1.0f};
  const CNavCell* nearest = nullptr;
  float best = 1e36f;
  for (CNavCell* cell : region->GetWalls()) {
    if (cell == nullptr || !IsWallLike(cell)) continue;
    if (cell->IsObstacleCell() && cell->Region() != nullptr && !cell->Region()->IsEnabled()) continue;
    const float d = CNavCell::DistanceToPoint(&at, cell, nullptr);
    if (d < best) {
      best = d;
      nearest = cell;
    }
  }
  return nearest != nullptr && (nearest->CellFlags() & nav_cell_flag::kNoCellMap) == 0;
}

}  // namespace

bool CAIRoom::ContainsPoint(const Vector3& point) const {
  if (!vec3::IsFinite(point)) return false;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  for (const CNavRegion* region : regions)
    if (region->ContainsPoint(&at, false, nullptr, 0, 2.0f)) return true;
  return false;
}

const CAIRoomEntrySet* CAIRoom::FindEntrySet(const CNavCell* cell) const {
  for (const CAIRoomEntrySet& set : entry_sets)
    if (set.cell == cell) return &set;
  return nullptr;
}

CAIRoomManager& CAIRoomManager::Get() {
  static CAIRoomManager manager;
  return manager;
}

// Depth-first flood over open portals. The region is put in taken before its cells are walked, so
// a ring of regions ends when it meets itself, and since one build shares taken among its rooms,
// no region lands in two of them.
void CAIRoomManager::AddRegion(CAIRoom& room, CNavRegion* region, std::vector<const CNavRegion*>& taken) {
  room.regions.push_back(region);
  taken.push_back(region);
  // A twin index of 255 means no twin, so only cells 0 to 254 are looked at.
  const int count = std::min(region->GetCellCount(), 255);
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = region->GetCell(i);
    if (cell == nullptr) continue;
    if (IsWallLike(cell)) room.walls.push_back(cell);
    if ((cell->CellFlags() & nav_cell_flag::kWindow) != 0) room.windows.push_back(cell);
    if (IsDoorwayLike(cell)) room.doorways.push_back(cell);
    CNavRegion* neighbour = cell->Neighbour();
    // Any flag on the cell stops the flood, so doorways and windows bound the room.
    if (neighbour == nullptr || cell->CellFlags() != 0 || !neighbour->IsIndoor() || Taken(taken, neighbour)) continue;
    // A portal without a twin on the far side (index 255, or one past the
    // neighbour's cells) joins nothing.
    const CNavCell* twin = cell->TwinIndex() < neighbour->GetCellCount() ? neighbour->GetCell(cell->TwinIndex())
                                                                          : nullptr;
    // A doorway marked only on the far side separates the rooms just as well.
    if (twin == nullptr || IsDoorwayLike(twin)) continue;
    AddRegion(room, neighbour, taken);
  }
}

// Doorways come first and windows after them, so entry set k belongs to doorway k while k is below
// the doorway count; the log in BuildRooms relies on that. The room's regions must be complete by
// now, as KeepCandidate tests places against them.
void CAIRoomManager::BuildEntryPositions(CAIRoom& room) {
  const CAITuning& tuning = CAITuning::Get();
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  for (CNavCell* door : room.doorways) {
    const Vector3 a = door->A();
    const Vector3 b = door->B();
    const Vector3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vector3 u = length > 0.0f ? Vector3{d.x / length, d.y / length, d.z / length} : Vector3{0.0f, 0.0f, 0.0f};
    const Vector3 n = length > 0.0f ? Vector3{-d.z / length, 0.0f, d.x / length} : Vector3{0.0f, 0.0f, 0.0f};
    const float half = 0.5f * spacing;
    // Two places stand a snap distance inside, half a spacing beyond each end of the door, and two
    // more a full spacing deeper. For a door from (0, 0, 0) to (2, 0, 0) with snap 0.5 and spacing
    // 1, u is (1, 0, 0) and n is (0, 0, 1), giving (-0.5, 0, 0.5), (2.5, 0, 0.5), (-0.5, 0, 1.5)
    // and (2.5, 0, 1.5).
    const Vector3 near_a{a.x + n.x * snap - u.x * half, a.y + n.y * snap - u.y * half, a.z + n.z * snap - u.z * half};
    const Vector3 near_b{b.x + n.x * snap + u.x * half, b.y + n.y * snap + u.y * half, b.z + n.z * snap + u.z * half};
    const Vector3 candidates[4] = {
        near_a, near_b, Vector3{near_a.x + n.x * spacing, near_a.y, near_a.z + n.z * spacing},
        Vector3{near_b.x + n.x * spacing, near_b.y, near_b.z + n.z * spacing}};
    CAIRoomEntrySet set;
    set.cell = door;
    for (const Vector3& candidate : candidates)
      if (KeepCandidate(room, candidate)) set.positions.push_back(candidate);
    // The set is added even when no candidate was kept, or the order of the sets would no longer
    // match the doorways.
    room.entry_sets.push_back(std::move(set));
  }
  for (CNavCell* window : room.windows) {
    const Vector3 a = window->A();
    const Vector3 b = window->B();
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + (b.y - a.y) * (b.y - a.y) + dz * dz);
    const Vector3 n = length > 0.0f ? Vector3{-dz / length, 0.0f, dx / length} : Vector3{0.0f, 0.0f, 0.0f};
    // A window gets one place, a snap distance in from the middle of the cell, and it is taken
    // without KeepCandidate.
    CAIRoomEntrySet set;
    set.cell = window;
    // A window of no width has no inside to stand at.
    if (length > 0.0f)
      set.positions.push_back(Vector3{(a.x + b.x) * 0.5f + n.x * snap, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f + n.z * snap});
    room.entry_sets.push_back(std::move(set));
  }
}

void CAIRoomManager::BuildRooms() {
  // Rooms handed out earlier are destroyed here, so a CAIRoom pointer must not be kept across a
  // rebuild.
  rooms_.clear();
  CNavWorld* world = CNavWorld::Get();
  const CList<CNavRegion*>* regions = world != nullptr ? world->LevelRegions() : nullptr;
  if (regions == nullptr) return;
  std::vector<const CNavRegion*> taken;
  for (CNavRegion* region : *regions) {
    if (region == nullptr || !region->IsIndoor() || Taken(taken, region)) continue;
    auto room = std::make_unique<CAIRoom>();
    AddRegion(*room, region, taken);
    rooms_.push_back(std::move(room));
  }
  for (auto& room : rooms_) BuildEntryPositions(*room);
  LOG_DEBUG("ai", "rooms: %d built", RoomCount());
  for (size_t i = 0; i < rooms_.size(); ++i) {
    const CAIRoom& room = *rooms_[i];
    LOG_DEBUG("ai", "room %zu: %zu regions, %zu walls, %zu doorways, %zu windows", i, room.regions.size(),
              room.walls.size(), room.doorways.size(), room.windows.size());
    for (size_t k = 0; k < room.entry_sets.size(); ++k) {
      const CAIRoomEntrySet& set = room.entry_sets[k];
      LOG_DEBUG("ai", "room %zu: %s cell %u, %zu entry places", i, k < room.doorways.size() ? "doorway" : "window",
                set.cell != nullptr ? set.cell->Id() : 0u, set.positions.size());
    }
  }
}

CAIRoom* CAIRoomManager::FindRoomBeyond(const CNavCell* cell) const {
  if (cell == nullptr) return nullptr;
  CNavRegion* neighbour = cell->Neighbour();
  if (neighbour == nullptr || cell->TwinIndex() >= neighbour->GetCellCount()) return nullptr;
  const CNavCell* twin = neighbour->GetCell(cell->TwinIndex());
  return twin != nullptr ? FindRoomOfRegion(twin->Region()) : nullptr;
}

CNavCell* CAIRoom::FindDoorwayTo(const CAIRoom* other) const {
  if (other == nullptr) return nullptr;
  for (CNavCell* door : doorways)
    if (CAIRoomManager::Get().FindRoomBeyond(door) == other) return door;
  return nullptr;
}

// First the nearest opening is chosen, then only that opening's places are tried; a matching place
// of another opening is not found. The limit is a box, not a circle: a point 0.5 off in both x and
// z still matches, though it is about 0.71 away.
const CAIRoomEntrySet* CAIRoom::FindEntryPosition(const Vector3& point, int* out_index) const {
  if (!vec3::IsFinite(point)) return nullptr;
  const CNavCell* nearest = nullptr;
  float best = 1e20f;
  auto consider = [&](const CNavCell* cell) {
    const CNavRegion* region = cell->Region();
    // The closest point on the cell is sought at the region's height and the distance taken in x
    // and z alone, so the point's own height plays no part when the cell has a region.
    const Vector4 at{point.x, region != nullptr ? region->GetHeight() : point.y, point.z, 1.0f};
    const Vector4 a = vec3::Point(cell->A());
    const Vector4 b = vec3::Point(cell->B());
    Vector4 on{};
    ClosestPointOnSegment(&on, &a, &at, &b);
    const float d = std::hypot(on.x - point.x, on.z - point.z);
    if (d < best) {
      best = d;
      nearest = cell;
    }
  };
  for (const CNavCell* window : windows) consider(window);
  for (const CNavCell* door : doorways) consider(door);
  if (nearest == nullptr) return nullptr;
  for (const CAIRoomEntrySet& set : entry_sets) {
    if (set.cell != nearest) continue;
    for (size_t i = 0; i < set.positions.size(); ++i) {
      const Vector3& at = set.positions[i];
      if (std::fabs(at.x - point.x) <= 0.5f && std::fabs(at.z - point.z) <= 0.5f) {
        if (out_index != nullptr) *out_index = static_cast<int>(i);
        return &set;
      }
    }
  }
  return nullptr;
}

CAIRoom* CAIRoomManager::FindRoomOfRegion(const CNavRegion* region) const {
  if (region == nullptr) return nullptr;
  for (const auto& room : rooms_)
    if (std::find(room->regions.begin(), room->regions.end(), region) != room->regions.end()) return room.get();
  return nullptr;
}

CAIRoom* CAIRoomManager::FindRoomAtPoint(const Vector3& point) const { return FindRoomOfRegion(RegionAt(point)); }
