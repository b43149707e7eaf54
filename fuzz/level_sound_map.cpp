// Reads arbitrary bytes as a "level.smp" sound map; when it loads, finds
// cells, traces segments and searches paths between points drawn from the
// map's own corners and centres.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/level_sound_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CLevelSoundMap map;
  std::string why;
  if (!map.Load(data, size, &why)) return 0;
  std::vector<Vector3> points = {{0.0f, 0.0f, 0.0f}, {1.0e6f, 0.0f, -1.0e6f}};
  for (int c = 0; c < map.CellCount() && c < 16; ++c) {
    const SoundMapCell* cell = map.Cell(c);
    points.push_back(cell->centre);
    if (!cell->edges.empty()) points.push_back(cell->edges[0].a);
  }
  std::vector<SoundMapWaypoint> path;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vector3& from = points[i];
    const Vector3& to = points[(i + 1) % points.size()];
    const SoundMapCell* a = map.FindCell(from);
    const SoundMapCell* b = map.FindCell(to);
    SoundMapHit hit;
    map.TraceSegment(from, to, a, b, &hit);
    map.TraceSegment(to, from, b, a, nullptr);
    if (a != nullptr && b != nullptr) map.FindPath(a, from, b, to, &path);
  }
  return 0;
}
