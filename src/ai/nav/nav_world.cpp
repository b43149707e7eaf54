/*
 * Loads a level's navigation regions and cells, finds them by id, index or point, and keeps their
 * barriers and team claims. A load parses the file, clears the previous level, fills one block of
 * regions and one of cells, then pairs neighbouring cells as twins. The level list and the grid
 * point into the region block, so they have to be emptied whenever it is freed. Point lookups
 * search one grid bucket, or the whole level list when the point has no grid cell.
 */
#include "ai/nav/nav_world.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ai/nav/nav_cell_file.h"
#include "ai/nav/nav_console.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_memory.h"
#include "ai/nav/nav_outlines.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/files/file_stream.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"

namespace {

// Region flags as "level.cell" gives them: the 16 bits widened with their
// sign, bit 0 set, and bit 1 (indoor) set too when bit 2 or bit 3 is.
uint32_t RegionFlagsFromFile(int16_t stored) {
  // Example: a stored 4 (bit 2) becomes 7, with bit 0 added here and bit 1 by the test below.
  uint32_t flags = static_cast<uint32_t>(static_cast<int32_t>(stored)) | nav_region_flag::kChanged;
  if ((flags & (nav_region_flag::kFlag2 | nav_region_flag::kFlag3)) != 0) flags |= nav_region_flag::kIndoor;
  return flags;
}

}  // namespace

// The world is built on the first call, which is also when its console commands are registered.
CNavWorld* CNavWorld::Get() {
  static CNavWorld world;
  return &world;
}

CNavWorld::CNavWorld() { RegisterNavConsoleCommands(); }

// At program exit: the level data is gone already (the teardown ran); the
// outline table is a static of its own and is left to itself.
CNavWorld::~CNavWorld() { ReleaseLevel(); }

int CNavWorld::LoadCellFile(const char* fileName) {
  CFileStream stream;
  stream.Open(fileName, "br");
  if (!stream.IsOpen()) {
    LOG_INFO(kNavLog, "%s is not in the level: the level has no navigation",
             fileName != nullptr ? fileName : "");
    return kNotFound;
  }
  std::vector<uint8_t> bytes(stream.GetSize());
  // An empty file skips the read, and the parser gets the number of bytes actually read, not the
  // size asked for.
  const size_t read = bytes.empty() ? 0 : stream.Read(bytes.data(), 1, bytes.size());
  stream.Close();
  return LoadCellFileFromMemory(bytes.data(), read);
}

int CNavWorld::LoadCellFileFromMemory(const uint8_t* data, size_t size) {
  NavCellFile file;
  std::string why;
  // Parsing comes before the reset, so a refused file returns without touching what is already
  // loaded.
  if (!ReadCellFile(data, size, &file, &why)) {
    LOG_ERROR(kNavLog, "level.cell refused: %s; the level runs without navigation", why.c_str());
    return kRefused;
  }
  std::vector<std::string> findings;
  // These findings are only logged; they do not stop the load.
  CheckCellFile(file, &findings, false);
  for (const std::string& finding : findings) LOG_WARN(kNavLog, "level.cell: %s", finding.c_str());

  // Whatever an earlier load left goes first.
  ResetLevelRegions();
  const int region_count = static_cast<int>(file.regions.size());
  const int cell_count = file.declaredCells;
  level_regions_ = NavNew<CList<CNavRegion*>>();
  if (region_count > 0) region_array_ = static_cast<CNavRegion*>(MemAlloc(sizeof(CNavRegion) * region_count));
  if (cell_count > 0) cell_array_ = static_cast<CNavCell*>(MemAlloc(sizeof(CNavCell) * cell_count));
  // The counts are still 0 from the reset and are set only after every element is constructed, so
  // ResetLevelRegions never runs destructors on raw memory.
  if (level_regions_ == nullptr || (region_count > 0 && region_array_ == nullptr) ||
      (cell_count > 0 && cell_array_ == nullptr)) {
    MemFree(region_array_);
    MemFree(cell_array_);
    region_array_ = nullptr;
    cell_array_ = nullptr;
    NavDelete(level_regions_);
    level_regions_ = nullptr;
    LOG_ERROR(kNavLog, "level.cell: no memory for %d regions and %d cells", region_count, cell_count);
    return kNoMemory;
  }
  for (int i = 0; i < region_count; ++i) new (&region_array_[i]) CNavRegion();
  for (int i = 0; i < cell_count; ++i) new (&cell_array_[i]) CNavCell();
  region_count_ = region_count;
  cell_count_ = cell_count;

  for (int r = 0; r < region_count; ++r) {
    const NavRegionRecord& record = file.regions[static_cast<size_t>(r)];
    CNavRegion& region = region_array_[r];
    region.Reinit(RegionFlagsFromFile(record.flags), 0, record.height);
    region.SetId(CrcString(0, record.name.c_str()));
    // Pushing to the front leaves the list in reverse file order: regions 0, 1, 2 are listed as 2,
    // 1, 0. The lookups by id walk it from the tail to get file order back.
    level_regions_->PushFront(&region);
  }
  int next_cell = 0;
  for (int r = 0; r < region_count; ++r) {
    const NavRegionRecord& record = file.regions[static_cast<size_t>(r)];
    CNavRegion& region = region_array_[r];
    const float height = region.GetHeight();
    const uint32_t name_hash = region.GetId();
    for (size_t j = 0; j < record.cells.size(); ++j) {
      const NavCellRecord& stored = record.cells[j];
      // The index runs on across regions, so each region's cells lie side by side in file order.
      // The cell block is sized by declaredCells, which has to cover the sum of all the records'
      // cells.
      CNavCell& cell = cell_array_[next_cell++];
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, "_%zu", j);
      cell.SetFields(0, &region, stored.flags, stored.heightValue);
      // The id is the CRC of "_0", "_1" and so on, seeded with the region's id. It therefore
      // depends on the region's name and the cell's place in the record, and reordering cells in
      // the file changes their ids.
      cell.SetId(CrcString(name_hash, suffix));
      cell.SetEnds(Vector3{stored.ax, height, stored.az}, Vector3{stored.bx, height, stored.bz});
      // The stored neighbour is a region index into the same file; a negative one means a solid
      // edge. Regions later in the file can be named because the whole block is already
      // constructed.
      cell.SetNeighbour(stored.neighbour >= 0 ? &region_array_[stored.neighbour] : nullptr);
      region.AddCell(&cell);
    }
  }
  // Twins: each neighbouring pair once, from the region that comes first.
  for (CNavRegion* region : *level_regions_) {
    const int index = static_cast<int>(region - region_array_);
    const int cells = region->GetCellCount();
    for (int i = 0; i < cells; ++i) {
      CNavCell* cell = region->GetCell(i);
      CNavRegion* neighbour = cell->Neighbour();
      // LinkCell sets both ends, so one side is enough: a border between regions 2 and 5 is linked
      // from 2 and skipped from 5.
      if (neighbour != nullptr && neighbour - region_array_ > index) region->LinkCell(neighbour, cell);
    }
  }
  int twins = 0;
  // 255 means no twin. Each pair is counted from both ends, hence the halving in the log.
  for (int i = 0; i < next_cell; ++i)
    if (cell_array_[i].TwinIndex() != 255) ++twins;
  LOG_INFO(kNavLog, "level.cell: %d regions, %d cells, %d twin pairs", region_count, next_cell, twins / 2);
  return kLoaded;
}

// Drops the level's regions and cells but keeps the obstacles and the team claims. Whatever points
// into the two blocks is cleared before they are freed, and the counts return to 0, so a second
// call finds nothing to destroy.
void CNavWorld::ResetLevelRegions() {
  // The graphs' points and nodes name the regions' cells.
  NavDelete(region_graph_);
  region_graph_ = nullptr;
  NavDelete(road_graph_);
  road_graph_ = nullptr;
  // Obstacles forget the regions that are about to go.
  for (CNavCellRegion* obstacle : obstacle_regions_) {
    obstacle->ClearAttachedRegions();
    obstacle->GetOwnNodes().Clear();
    obstacle->GetNodes().Clear();
  }
  for (CNavObstacleCell* cell : obstacle_cells_) cell->ClearCrossedRegions();
  if (level_regions_ != nullptr) {
    level_regions_->Clear();
    NavDelete(level_regions_);
    level_regions_ = nullptr;
  }
  // The regions were built in place in one block, so each destructor is called by hand, to release
  // its lists, before the block is freed.
  for (int i = 0; i < region_count_; ++i) region_array_[i].~CNavRegion();
  MemFree(region_array_);
  region_array_ = nullptr;
  region_count_ = 0;
  // Level cells own nothing: their block goes back without destructors.
  MemFree(cell_array_);
  cell_array_ = nullptr;
  cell_count_ = 0;
  for (auto& row : grid_)
    for (CList<CNavRegion*>& bucket : row) bucket.Clear();
  // Zero extents make GridCellOf refuse every point, so no lookup uses the emptied buckets.
  extent_x_ = 0.0f;
  extent_z_ = 0.0f;
  cell_map_built_ = 0;
}

// Goes further than ResetLevelRegions: obstacles, their cells and the claims go too. The level
// regions go first, while the obstacles and cells in their lists still exist.
void CNavWorld::ReleaseLevel() {
  ResetLevelRegions();
  for (CNavCellRegion* obstacle : obstacle_regions_) NavDelete(obstacle);
  obstacle_regions_.Clear();
  for (CNavObstacleCell* cell : obstacle_cells_) {
    cell->ClearCrossedRegions();
    NavDelete(cell);
  }
  obstacle_cells_.Clear();
  // The claims belong to this level's teams.
  region_values_.ReleaseAll();
  obstacle_bypass_ = 0;
}

// Example: regions from x -10 to 30 give -30 to 30. Without regions the box stays inverted, with
// min at +kNavFar and max at -kNavFar.
void CNavWorld::ComputeBounds(const CNavWorld* world, Vector4* min, Vector4* max) {
  Vector4 low{kNavFar, 0.0f, kNavFar, 1.0f}, high{-kNavFar, 0.0f, -kNavFar, 1.0f};
  if (world->level_regions_ != nullptr) {
    for (const CNavRegion* region : *world->level_regions_) {
      Vector4 a, b;
      region->GetBounds(&a, &b);
      if (a.x < low.x) low.x = a.x;
      if (a.z < low.z) low.z = a.z;
      if (b.x > high.x) high.x = b.x;
      if (b.z > high.z) high.z = b.z;
    }
  }
  // Symmetric about the origin.
  *min = Vector4{low.x < -high.x ? low.x : -high.x, 0.0f, low.z < -high.z ? low.z : -high.z, 1.0f};
  *max = Vector4{high.x > -low.x ? high.x : -low.x, 0.0f, high.z > -low.z ? high.z : -low.z, 1.0f};
}

// The level regions are added last and so end up in front, in file order, with the obstacles
// behind them.
void CNavWorld::CollectRegions(CList<CNavRegion*>& out, const CNavWorld* world) {
  for (CNavCellRegion* obstacle : world->obstacle_regions_) out.PushFront(obstacle);
  if (world->level_regions_ != nullptr)
    for (CNavRegion* region : *world->level_regions_) out.PushFront(region);
}

namespace {

// Walks the regions in CollectRegions' order (level regions in file order,
// then obstacle regions oldest first) without building the list.
template <typename Visit>
void ForEachRegionInCollectOrder(const CList<CNavRegion*>* level, const CList<CNavCellRegion*>& obstacles,
                                 Visit visit) {
  // `visit` returns true to stop the walk; a match among the level regions means that no obstacle
  // is visited.
  if (level != nullptr)
    for (auto* node = level->Tail(); node != nullptr; node = node->prev)
      if (visit(node->value)) return;
  for (auto* node = obstacles.Tail(); node != nullptr; node = node->prev)
    if (visit(node->value)) return;
}

}  // namespace

// If several regions share an id, the first in file order wins, and a level region wins over an
// obstacle. Null when none matches.
CNavRegion* CNavWorld::FindRegionById(const CNavWorld* world, uint32_t id) {
  CNavRegion* found = nullptr;
  ForEachRegionInCollectOrder(world->level_regions_, world->obstacle_regions_, [&](CNavRegion* region) {
    if (region->GetId() != id) return false;
    found = region;
    return true;
  });
  return found;
}

CNavCell* CNavWorld::FindCellById(const CNavWorld* world, uint32_t id) {
  // Id 0 marks a cell without an id: it names none.
  if (id == 0) return nullptr;
  CNavCell* found = nullptr;
  // Obstacle outlines are searched too, so the result may be a cell that belongs to no level
  // region.
  ForEachRegionInCollectOrder(world->level_regions_, world->obstacle_regions_, [&](CNavRegion* region) {
    const int count = region->GetCellCount();
    for (int i = 0; i < count; ++i) {
      CNavCell* cell = region->GetCell(i);
      if (cell->Id() == id) {
        found = cell;
        return true;
      }
    }
    return false;
  });
  return found;
}

// With `keep`, the cell's group and flags stay as they are and only its physics body is rebuilt.
// Otherwise both are stored first. Only the named cell changes, not its twin.
bool CNavWorld::SetCellBarrier(CNavWorld* world, uint32_t cellId, uint32_t groupId, bool keep, bool blocked) {
  CNavCell* cell = FindCellById(world, cellId);
  if (cell == nullptr) return false;
  CPhysicsManager& physics = CPhysicsManager::Get();
  if (!keep) {
    cell->SetGroupId(groupId);
    const uint16_t flags = cell->CellFlags();
    cell->SetCellFlags(blocked ? flags | nav_cell_flag::kBarrier : flags & ~nav_cell_flag::kBarrier);
    // The body goes for good only when there is neither a group nor a block; a cell with a group
    // id keeps one even when `blocked` is false.
    if (groupId == 0 && !blocked) {
      physics.RemoveWallBody(cellId);
      return true;
    }
  }
  // A barrier applied again replaces its body instead of adding a second.
  physics.RemoveWallBody(cellId);
  const Vector4 a{cell->A().x, cell->A().y, cell->A().z, 1.0f};
  const Vector4 b{cell->B().x, cell->B().y, cell->B().z, 1.0f};
  physics.AddWallBody(&a, &b, cellId);
  return true;
}

// Marks the ways in, not the ways out: each passable portal leads to its twin in the neighbour,
// and the barrier and group are written there. Unblocking clears the group as well. Returns the
// number of twins written; physics bodies are not touched.
int CNavWorld::SetEntrancesBlocked(CNavRegion* region, uint32_t groupId, bool blocked) {
  if (region == nullptr) return 0;
  int written = 0;
  // An int index: a region holds up to 255 cells.
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    const CNavCell* exit = region->GetCell(i);
    if (exit == nullptr || !exit->IsPassablePortal()) continue;
    CNavCell* back = exit->Neighbour()->GetCell(exit->TwinIndex());
    // A portal without a twin has index 255, for which GetCell returns null.
    if (back == nullptr) continue;
    const uint16_t flags = back->CellFlags();
    back->SetCellFlags(blocked ? flags | nav_cell_flag::kBarrier : flags & ~nav_cell_flag::kBarrier);
    back->SetGroupId(blocked ? groupId : 0);
    ++written;
  }
  return written;
}

// Pass 4 writes the claim count and then a key and value per claim; pass 5 replaces the current
// claims with what it reads in the same order. Other passes do nothing.
void CNavWorld::Serialize(CBitStream& stream, int pass) {
  TraceCall("CNavWorld::Serialize");
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(region_values_.Count()), 32);
    for (auto* node = region_values_.First(); node != nullptr; node = CTreeMap<uint32_t>::Successor(node)) {
      stream.WriteBits(node->key, 32);
      stream.WriteBits(node->value, 32);
    }
  } else if (pass == 5) {
    region_values_.ReleaseAll();
    uint32_t count = stream.ReadBits(32);
    const uint32_t size = stream.GetSize();
    const uint32_t position = stream.GetPosition();
    // A claim takes 64 bits, so 200 bits left hold 3 claims. The position is read after the count,
    // and the cap keeps a damaged count from driving the loop past the end.
    const uint32_t fit = (position < size ? size - position : 0) / 64;
    if (count > fit) {
      LOG_ERROR(kNavLog, "snapshot: %u region claims, but only %u fit in what is left; the rest are dropped",
                count, fit);
      count = fit;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t key = stream.ReadBits(32);
      const uint32_t value = stream.ReadBits(32);
      region_values_.Insert(key, value);
    }
  }
}

CNavRegion* CNavWorld::LevelRegionAt(int index) const {
  return index >= 0 && index < region_count_ ? &region_array_[index] : nullptr;
}

bool CNavWorld::GridCellOf(const Vector4* point, int* row, int* column) const {
  // Tested as floats first: before the grid is filled the extents are 0 and
  // the quotients 0/0, and points far out or not finite give quotients no
  // integer holds. All of these take the full scan. A quotient in (-1, 0)
  // truncates to 0, so a point up to one grid cell below the low edge still
  // lands in row or column 0.
  const float qx = (extent_x_ / 2.0f + point->x) / (extent_x_ / 32.0f);
  const float qz = (extent_z_ / 2.0f + point->z) / (extent_z_ / 32.0f);
  // Written as a negated range because every comparison with NaN is false, which sends such
  // quotients to the refusal.
  if (!(qx > -1.0f && qx < 32.0f && qz > -1.0f && qz < 32.0f)) return false;
  *column = static_cast<int>(qx);
  *row = static_cast<int>(qz);
  return true;
}

// Returns the first candidate that holds the point with no obstacle blocking it. `exclude` is
// skipped as a result and also ignored as a blocker, so an obstacle can look up the floor beneath
// itself. When the point has a grid cell, only that bucket is searched.
CNavRegion* CNavWorld::FindRegionAtPoint(const CNavWorld* world, const Vector4* point,
                                         const CNavRegion* exclude, float tolerance) {
  if (world == nullptr || point == nullptr) return nullptr;
  int row = 0, column = 0;
  const CList<CNavRegion*>* candidates =
      world->GridCellOf(point, &row, &column) ? &world->grid_[row][column] : world->level_regions_;
  if (candidates == nullptr) return nullptr;
  for (CNavRegion* region : *candidates) {
    if (region == exclude) continue;
    if (region->ContainsPoint(point, true, exclude, 0, tolerance)) return region;
  }
  return nullptr;
}
