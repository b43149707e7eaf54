#pragma once
// The level sound map, "level.smp": the level's walkable plan cut into convex
// cells, each tagged with a reverb environment. Cells meet at portal edges;
// other edges are walls. Only x and z matter.
//
// File (little-endian, unpadded): "SMP2"; i16 vertex count V; V x {f32 x,
// f32 z}; i16 cell count C; C cells of {u8 environment, i16 edge count E,
// E x {i16 first vertex, i16 second vertex, i16 neighbour cell or -1}}.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"

struct SoundMapCell;

struct SoundMapEdge {
  Vector3 normal{0.0f, 0.0f, 0.0f};  // points into the cell
  Vector3 a{0.0f, 0.0f, 0.0f};
  Vector3 b{0.0f, 0.0f, 0.0f};
  SoundMapCell* neighbour = nullptr;  // none for a wall
  SoundMapEdge* match = nullptr;      // the neighbour's edge back, or none
};

struct SoundMapCell {
  int8_t environment = 0;
  int32_t edge_count = 0;
  std::vector<SoundMapEdge> edges;
  Vector3 centre{0.0f, 0.0f, 0.0f};
};

struct SoundMapWaypoint {
  const SoundMapCell* cell = nullptr;  // on the start side of the portal
  const SoundMapEdge* portal = nullptr;  // an edge of the cell on the goal side
  Vector3 point{0.0f, 0.0f, 0.0f};
};

struct SoundMapHit {
  const SoundMapCell* cell = nullptr;
  const SoundMapEdge* edge = nullptr;
  Vector3 point{0.0f, 0.0f, 0.0f};
};

class CLevelSoundMap {
 public:
  static CLevelSoundMap& Get();
  CLevelSoundMap() = default;
  CLevelSoundMap(const CLevelSoundMap&) = delete;
  CLevelSoundMap& operator=(const CLevelSoundMap&) = delete;

  void Clear();
  // Reads a map from bytes. A bad file (wrong mark, a negative count, a
  // short file, an index outside its table, bytes left over) is refused with
  // the reason and the map is left as it was.
  bool Load(const uint8_t* data, size_t size, std::string* error);

  int32_t CellCount() const { return static_cast<int32_t>(cells_.size()); }
  const SoundMapCell* Cell(int index) const {
    return index >= 0 && index < CellCount() ? &cells_[static_cast<size_t>(index)] : nullptr;
  }
  int IndexOf(const SoundMapCell* cell) const;
  const SoundMapCell* FindCell(const Vector3& point) const;
  static bool ContainsPoint(const SoundMapCell* cell, const Vector3& point);
  // The stored cell while it still holds the point, else a new look-up.
  const SoundMapCell* Track(const SoundMapCell* cell, const Vector3& point) const;
  // The cheapest chain of cells; the waypoints run from the start side to the
  // goal side. At most C x C cells are taken from the open list.
  bool FindPath(const SoundMapCell* start, const Vector3& start_position, const SoundMapCell* goal,
                const Vector3& goal_position, std::vector<SoundMapWaypoint>* waypoints);
  // True when the segment is blocked (a wall, or no way on: then no hit).
  // At most C cell steps are taken.
  bool TraceSegment(const Vector3& from, const Vector3& to, const SoundMapCell* start, const SoundMapCell* goal,
                    SoundMapHit* hit) const;

  // Kept for the level's loading report.
  uint32_t entries = 0;
  uint32_t bytes = 0;

 private:
  struct SearchRecord {
    uint8_t flags = 0;
    int16_t predecessor = -1;
    float cost = 0.0f;
  };
  std::vector<SoundMapCell> cells_;
  std::vector<int16_t> open_;
  std::vector<SearchRecord> search_;
};

// Reads "level.smp" from the mounted packages into the map; logs "sound map
// <name>: N cells" or why the file was refused.
bool LoadLevelSoundMap(CLevelSoundMap& map, const char* file_name);
void LoadLevelSoundMap(const char* file_name);

// Builds the bytes of a map (the data tool and tests).
struct SoundMapSourceCell {
  uint8_t environment = 0;
  std::vector<int16_t> edges;  // triples: first vertex, second vertex, neighbour
};
std::vector<uint8_t> BuildSoundMapFile(const std::vector<float>& vertices_xz,
                                       const std::vector<SoundMapSourceCell>& cells);
