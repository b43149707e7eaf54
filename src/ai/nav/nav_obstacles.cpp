// Obstacle regions made from navigation outlines and from meshes' ".bpc"
// files.
#include <cctype>
#include <cstring>
#include <string>

#include "ai/nav/nav_memory.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace {

// A longer name is cut at this length: strnlen reads no further, so a buffer without a terminator
// is not overrun.
constexpr size_t kMeshNameCapacity = 128;
// One record is four floats x0, z0, x1, z1 at bytes 0 to 15, a flags word at 16 and a float height
// value at 20.
constexpr uint32_t kMeshCellBytes = 24;
constexpr float kMaxObstacleCoordinate = 1.0e6f;

}  // namespace

// Makes one obstacle cell per outline edge and registers the region with the world. The result is
// null only for a null world or outline or when the region finds no memory; an outline of no edges
// still gives a registered region without cells.
CNavCellRegion* CNavWorld::CreateObstacleRegion(CNavWorld* world, const NavOutline* outline,
                                                const Matrix44* transform, uint32_t id, float heightOffset) {
  if (world == nullptr || outline == nullptr) return nullptr;
  auto* region = NavNew<CNavCellRegion>(0u, uint16_t{0}, 0.0f);
  if (region == nullptr) return nullptr;
  region->SetId(id);
  // Cell indexes are 8-bit: the table holds no outline of more than 255 edges.
  const int count =
      outline->count < 0 ? 0 : (outline->count > kNavOutlineMaxEdges ? kNavOutlineMaxEdges : outline->count);
  CList<CNavObstacleCell*> made;
  for (int i = 0; i < count; ++i) {
    const NavOutlineEdge edge = NavOutlineEdgeAt(*outline, i);
    auto* cell = NavNew<CNavObstacleCell>(static_cast<uint8_t>(i), region,
                                          ConvertOutlineEdgeFlags(edge.flags), edge.heightValue);
    // Out of memory ends the loop but not the call: the region is still placed and returned with
    // the cells made so far.
    if (cell == nullptr) break;
    cell->SetId(edge.cellId);
    // The ends are exchanged, the edge's second point first, which is why ConvertOutlineEdgeFlags
    // exchanges the end marks as well.
    cell->SetEnds(Vector3{edge.second.x, edge.second.y + heightOffset, edge.second.z},
                  Vector3{edge.first.x, edge.first.y + heightOffset, edge.first.z});
    world->obstacle_cells_.PushBack(cell);
    made.PushFront(cell);
  }
  // From the last edge to the first: the cell indexes run opposite to the
  // edges.
  for (CNavObstacleCell* cell : made) region->AddCell(cell);
  region->Place(transform != nullptr ? *transform : *Mat4Identity());
  world->obstacle_regions_.PushFront(region);
  return region;
}

// Makes the same kind of region from a mesh's cell file. Nothing is registered until the whole
// file has been read and checked, and outRegion stays null whenever the result is false.
bool CNavWorld::LoadMeshCells(CNavWorld* world, const char* meshFileName, const char* regionName,
                              const Matrix44* transform, CNavCellRegion** outRegion) {
  if (outRegion != nullptr) *outRegion = nullptr;
  if (world == nullptr || meshFileName == nullptr) return false;
  std::string name(meshFileName, strnlen(meshFileName, kMeshNameCapacity));
  // Only a name ending in ".msh", in any letter case, goes on: "crate.msh" has its dot at 5 and
  // becomes "crate.bpc".
  const size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
  if (dot == std::string::npos || name[dot] != '.' ||
      std::tolower(static_cast<unsigned char>(name[dot + 1])) != 'm' ||
      std::tolower(static_cast<unsigned char>(name[dot + 2])) != 's' ||
      std::tolower(static_cast<unsigned char>(name[dot + 3])) != 'h')
    return false;
  name.replace(dot, 4, ".bpc");
  CFileStream stream;
  stream.Open(name.c_str(), "b");
  if (!stream.IsOpen()) return false;
  uint8_t header[4];
  if (stream.Read(header, 1, 4) != 4) return false;
  const uint32_t count = LoadLE32(header);
  // Cell indexes are 8-bit; a file of more records is refused.
  if (count == 0 || count > static_cast<uint32_t>(kNavOutlineMaxEdges)) return false;
  // At most 255 records of 24 bytes, so never more than 6120 bytes are asked for.
  std::string records(count * kMeshCellBytes, '\0');
  if (stream.Read(records.data(), 1, records.size()) != records.size()) return false;
  stream.Close();
  // Every edge's ends and height are numbers within the world's reach; a
  // file with one that is not is refused whole.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(records.data()) + i * kMeshCellBytes;
    // Offset 16 is left out because it holds the flags word, not a float.
    for (uint32_t at : {0u, 4u, 8u, 12u, 20u}) {
      const float v = LoadLEF32(p + at);
      // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
      if (!(v >= -kMaxObstacleCoordinate && v <= kMaxObstacleCoordinate)) {
        LOG_WARN("ai", "obstacle file %s refused: record %u at offset %u holds a value out of range",
                 name.c_str(), i, 4 + i * kMeshCellBytes);
        return false;
      }
    }
  }

  auto* region = NavNew<CNavCellRegion>(0u, uint16_t{0}, 0.0f);
  if (region == nullptr) return false;
  // A region loaded without a name gets id 0.
  region->SetId(regionName != nullptr ? CrcString(0, regionName) : 0);
  CList<CNavObstacleCell*> made;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(records.data()) + i * kMeshCellBytes;
    const float x0 = LoadLEF32(p), z0 = LoadLEF32(p + 4), x1 = LoadLEF32(p + 8), z1 = LoadLEF32(p + 12);
    // The flags are taken as stored, cut to their low 16 bits, without the conversion that outline
    // edges go through.
    auto* cell = NavNew<CNavObstacleCell>(static_cast<uint8_t>(i), region,
                                          static_cast<uint16_t>(LoadLE32(p + 16)), LoadLEF32(p + 20));
    if (cell == nullptr) break;
    // The records hold no y, so the cells lie at height 0 until the region is placed.
    cell->SetEnds(Vector3{x1, 0.0f, z1}, Vector3{x0, 0.0f, z0});
    world->obstacle_cells_.PushBack(cell);
    made.PushFront(cell);
  }
  for (CNavObstacleCell* cell : made) region->AddCell(cell);
  region->Place(transform != nullptr ? *transform : *Mat4Identity());
  world->obstacle_regions_.PushFront(region);
  if (outRegion != nullptr) *outRegion = region;
  return true;
}
