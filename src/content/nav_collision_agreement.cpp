#include "content/nav_collision_agreement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "ai/nav/nav_cell_file.h"
#include "content/level_collision_source.h"
#include "core/math/ray_triangle.h"

namespace {

constexpr float kGrid = 0.35f;          // spacing of a region's sample points
constexpr float kInset = 0.45f;         // least distance of a sample point from the region's edges
constexpr float kStep = 0.5f;           // spacing of an edge's sample points
constexpr float kEndMargin = 0.3f;      // no edge samples nearer its ends
constexpr float kAcross = 0.3f;         // an edge probe's reach to either side
constexpr float kFloorAbove = 2.5f;     // the floor probe starts this high above the region's height
constexpr float kFloorBelow = 2.0f;     // and ends this far below it
constexpr float kRoomLow = 0.15f;       // a soldier's room above the floor
constexpr float kRoomHigh = 1.9f;
constexpr float kMostStep = 0.6f;       // the highest rise between neighbouring points a soldier walks up
constexpr float kFullWall = 9.9f;       // height values from this up stand for full walls
constexpr float kFullWallProbe = 2.0f;  // which are solid at least this high
constexpr int kMostSamples = 2048;      // sample points along one side or edge (700 m at the grid)

struct Triangle {
  std::array<float, 9> corners;
  float low[3], high[3];
};

class Solids {
 public:
  explicit Solids(const LevelMeshBlockData& block) {
    for (size_t t = 0; t + 3 < block.triangles.size(); t += 4) {
      Triangle triangle{};
      for (size_t v = 0; v < 3; ++v)
        for (size_t k = 0; k < 3; ++k)
          triangle.corners[3 * v + k] = block.vertices[3 * size_t{block.triangles[t + v]} + k];
      for (size_t k = 0; k < 3; ++k) {
        triangle.low[k] = std::min({triangle.corners[k], triangle.corners[3 + k], triangle.corners[6 + k]});
        triangle.high[k] = std::max({triangle.corners[k], triangle.corners[3 + k], triangle.corners[6 + k]});
      }
      triangles_.push_back(triangle);
    }
  }
  // The nearest meeting of the segment from `a` to `b` with the solids, as a
  // fraction of the way; false when it meets none.
  bool Meets(const float a[3], const float b[3], float* fraction = nullptr) const {
    float low[3], high[3];
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(a[k], b[k]);
      high[k] = std::max(a[k], b[k]);
    }
    const float direction[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float nearest = 2.0f;
    for (const Triangle& t : triangles_) {
      if (t.high[0] < low[0] || t.low[0] > high[0] || t.high[1] < low[1] || t.low[1] > high[1] ||
          t.high[2] < low[2] || t.low[2] > high[2])
        continue;
      float along = 0.0f;
      if (RayMeetsTriangle(a, direction, 1.0f, t.corners.data(), &along)) nearest = std::min(nearest, along);
    }
    if (nearest > 1.0f) return false;
    if (fraction != nullptr) *fraction = nearest;
    return true;
  }
  // The floor under (x, z) near `height`: the highest solid a probe from
  // above meets first; false when there is none.
  bool Floor(float x, float z, float height, float* floor) const {
    const float a[3] = {x, height + kFloorAbove, z}, b[3] = {x, height - kFloorBelow, z};
    float fraction = 0.0f;
    if (!Meets(a, b, &fraction)) return false;
    *floor = a[1] + (b[1] - a[1]) * fraction;
    return true;
  }

 private:
  std::vector<Triangle> triangles_;
};

class Findings {
 public:
  Findings(std::vector<std::string>* out, size_t limit) : out_(out), limit_(limit) {}
  template <typename... Args>
  void Add(const char* format, Args... args) {
    ++count_;
    if (count_ > limit_) return;
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    out_->push_back(line);
  }
  void Close() {
    if (count_ > limit_) out_->push_back("... and " + std::to_string(count_ - limit_) + " more");
  }

 private:
  std::vector<std::string>* out_;
  size_t limit_;
  size_t count_ = 0;
};

// How many sample points `spacing` apart cover `span`; false when the span
// is not a number or needs more than kMostSamples (a damaged or far-flung
// record, which is reported instead of sampled).
bool SampleCount(float span, float spacing, int* count) {
  if (!(span >= 0.0f && span / spacing < static_cast<float>(kMostSamples))) return false;
  *count = static_cast<int>(span / spacing) + 1;
  return true;
}

// The distance from (x, z) to the segment from a to b.
float DistanceToEdge(float x, float z, const NavCellRecord& cell) {
  const float dx = cell.bx - cell.ax, dz = cell.bz - cell.az;
  const float length2 = dx * dx + dz * dz;
  float t = length2 > 0.0f ? ((x - cell.ax) * dx + (z - cell.az) * dz) / length2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float px = cell.ax + dx * t - x, pz = cell.az + dz * t - z;
  return std::sqrt(px * px + pz * pz);
}

// Whether (x, z) lies inside the region (its edges wound so that the inside
// is on their left), at least `inset` from every edge.
bool InsideRegion(float x, float z, const NavRegionRecord& region, float inset) {
  for (const NavCellRecord& cell : region.cells) {
    const float cross = (cell.bx - cell.ax) * (z - cell.az) - (cell.bz - cell.az) * (x - cell.ax);
    if (cross < 0.0f) return false;
    if (DistanceToEdge(x, z, cell) < inset) return false;
  }
  return !region.cells.empty();
}

void CheckRegionFloor(const NavRegionRecord& region, const Solids& solids, Findings& findings) {
  if (region.cells.empty()) return;
  float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
  for (const NavCellRecord& cell : region.cells) {
    low[0] = std::min({low[0], cell.ax, cell.bx});
    high[0] = std::max({high[0], cell.ax, cell.bx});
    low[1] = std::min({low[1], cell.az, cell.bz});
    high[1] = std::max({high[1], cell.az, cell.bz});
  }
  int columns = 0, rows = 0;
  if (!SampleCount(high[0] - low[0], kGrid, &columns) || !SampleCount(high[1] - low[1], kGrid, &rows)) {
    findings.Add("region '%s' is too large to check: %.1f by %.1f m", region.name.c_str(),
                 static_cast<double>(high[0] - low[0]), static_cast<double>(high[1] - low[1]));
    return;
  }
  // The floor of every sample point, NaN where there is none to walk on.
  std::vector<float> floors(static_cast<size_t>(columns) * static_cast<size_t>(rows), std::nanf(""));
  auto at = [&](int i, int k) -> float& { return floors[static_cast<size_t>(i) * static_cast<size_t>(rows) + static_cast<size_t>(k)]; };
  auto point = [&](int i, int k) {
    return std::array<float, 2>{low[0] + kGrid * static_cast<float>(i), low[1] + kGrid * static_cast<float>(k)};
  };
  for (int i = 0; i < columns; ++i) {
    for (int k = 0; k < rows; ++k) {
      const auto [x, z] = point(i, k);
      if (!InsideRegion(x, z, region, kInset)) continue;
      float floor = 0.0f;
      if (!solids.Floor(x, z, region.height, &floor)) {
        findings.Add("region '%s' has no floor near its height %.2f at (%.2f, %.2f)", region.name.c_str(),
                     static_cast<double>(region.height), static_cast<double>(x), static_cast<double>(z));
        continue;
      }
      at(i, k) = floor;
      const float a[3] = {x, floor + kRoomLow, z}, b[3] = {x, floor + kRoomHigh, z};
      float fraction = 0.0f;
      if (solids.Meets(a, b, &fraction))
        findings.Add("region '%s' is blocked %.2f m above its floor at (%.2f, %.2f)", region.name.c_str(),
                     static_cast<double>(kRoomLow + (kRoomHigh - kRoomLow) * fraction), static_cast<double>(x),
                     static_cast<double>(z));
    }
  }
  // Something standing on the floor, lower than the floor probe's start,
  // shows as a floor of its own: a rise from a neighbouring point higher
  // than a step blocks the region there.
  for (int i = 0; i < columns; ++i) {
    for (int k = 0; k < rows; ++k) {
      const float floor = at(i, k);
      if (std::isnan(floor)) continue;
      float lowest = floor;
      for (const auto& [di, dk] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
        const int ni = i + di, nk = k + dk;
        if (ni < 0 || nk < 0 || ni >= columns || nk >= rows || std::isnan(at(ni, nk))) continue;
        lowest = std::min(lowest, at(ni, nk));
      }
      if (floor - lowest > kMostStep) {
        const auto [x, z] = point(i, k);
        findings.Add("region '%s' is blocked %.2f m above its floor at (%.2f, %.2f)", region.name.c_str(),
                     static_cast<double>(floor - lowest), static_cast<double>(x), static_cast<double>(z));
      }
    }
  }
}

// The probe across an edge at (x, z), `up` above `floor`.
bool Across(const Solids& solids, float x, float z, float nx, float nz, float floor, float up) {
  const float a[3] = {x + nx * kAcross, floor + up, z + nz * kAcross};
  const float b[3] = {x - nx * kAcross, floor + up, z - nz * kAcross};
  return solids.Meets(a, b);
}

void CheckRegionEdges(const NavRegionRecord& region, const Solids& solids, Findings& findings) {
  for (const NavCellRecord& cell : region.cells) {
    const float dx = cell.bx - cell.ax, dz = cell.bz - cell.az;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length <= 2.0f * kEndMargin) continue;
    // Into the region: the edge's direction turned a quarter to the left.
    const float nx = -dz / length, nz = dx / length;
    int samples = 0;
    if (!SampleCount(length - 2.0f * kEndMargin, kStep, &samples)) {
      findings.Add("region '%s' has an edge too long to check: from (%.2f, %.2f) to (%.2f, %.2f)",
                   region.name.c_str(), static_cast<double>(cell.ax), static_cast<double>(cell.az),
                   static_cast<double>(cell.bx), static_cast<double>(cell.bz));
      continue;
    }
    const float step = samples > 1 ? (length - 2.0f * kEndMargin) / static_cast<float>(samples - 1) : 0.0f;
    const bool passage = cell.neighbour >= 0;
    const bool window = (cell.flags & 0x20) != 0;
    const bool walled = (cell.flags & 0x40) != 0;
    for (int s = 0; s < samples; ++s) {
      const float along = samples > 1 ? kEndMargin + step * static_cast<float>(s) : 0.5f * length;
      const float x = cell.ax + dx / length * along, z = cell.az + dz / length * along;
      auto where = [&](const char* what, float up) {
        findings.Add("region '%s', %s from (%.2f, %.2f) to (%.2f, %.2f): %s at (%.2f, %.2f) %.2f m up",
                     region.name.c_str(), passage ? "passage" : "wall", static_cast<double>(cell.ax),
                     static_cast<double>(cell.az), static_cast<double>(cell.bx), static_cast<double>(cell.bz), what,
                     static_cast<double>(x), static_cast<double>(z), static_cast<double>(up));
      };
      float floor = 0.0f;
      if (!solids.Floor(x + nx * kInset, z + nz * kInset, region.height, &floor)) {
        where("no floor beside it", 0.0f);
        continue;
      }
      if (passage && !walled) {
        for (float up : {0.5f, 1.0f, 1.7f})
          if (Across(solids, x, z, nx, nz, floor, up)) where("something solid", up);
        continue;
      }
      if (window) {
        if (!Across(solids, x, z, nx, nz, floor, 0.5f * cell.heightValue)) where("no sill", 0.5f * cell.heightValue);
        if (Across(solids, x, z, nx, nz, floor, cell.heightValue + 0.5f))
          where("no opening", cell.heightValue + 0.5f);
      } else if (walled) {
        const bool full = cell.heightValue >= kFullWall;
        const float height = full ? kFullWallProbe : cell.heightValue;
        for (float up : {0.5f * height, 0.9f * height})
          if (!Across(solids, x, z, nx, nz, floor, up)) where("nothing solid", up);
        if (!full && Across(solids, x, z, nx, nz, floor, height + 0.3f)) where("more than the wall's height", height + 0.3f);
      } else if (!Across(solids, x, z, nx, nz, floor, 1.0f)) {
        where("nothing solid", 1.0f);
      }
    }
  }
}

}  // namespace

void CheckNavAgainstCollision(const NavCellFile& navigation, const LevelCollisionSource& collision,
                              std::vector<std::string>* findings, size_t limit) {
  const Solids solids(collision.blocks[0]);
  Findings out(findings, limit);
  for (const NavRegionRecord& region : navigation.regions) {
    CheckRegionFloor(region, solids, out);
    CheckRegionEdges(region, solids, out);
  }
  out.Close();
}
