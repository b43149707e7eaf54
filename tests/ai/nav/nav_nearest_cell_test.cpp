// The nearest wall or portal of a region: the cell FindNearestCell answers
// is the one a plain scan of every cell answers (the first of the strictly
// nearest, by the same float figure), whatever the sizes, ties and odd
// values involved.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"

namespace {

// Every cell in wall-list order, the nearest kept only when strictly nearer,
// by the squared distance from its closest point to the point on the ground.
CNavCell* ScanAllCells(CNavRegion& region, const Vector4& point, bool portals, const CNavRegion* exclude_region,
                       const CNavCell* exclude_cell, bool walls) {
  const Vector4 flat{point.x, 0.0f, point.z, 1.0f};
  CNavCell* best = nullptr;
  float best_distance = 1e36f;
  for (CNavCell* cell : region.GetWalls()) {
    if (cell == exclude_cell) continue;
    if (cell->IsPassablePortal() ? !portals : !walls) continue;
    if (cell->GetRegion(nullptr) == exclude_region) continue;
    Vector4 q;
    cell->ClosestPoint(&point, &q);
    const float dx = q.x - flat.x, dy = q.y - flat.y, dz = q.z - flat.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < best_distance) {
      best_distance = d;
      best = cell;
    }
  }
  return best;
}

class NearestCellTest : public ::testing::Test {
 protected:
  CNavCell* AddWall(const Vector3& a, const Vector3& b, CNavRegion* neighbour = nullptr) {
    CNavCell& cell = cells_.emplace_back(0, &region_, uint16_t{0}, 0.0f);
    cell.SetEnds(a, b);
    if (neighbour != nullptr) cell.SetNeighbour(neighbour);
    region_.AddWall(&cell);
    return &cell;
  }
  void ExpectSameAsScan(const Vector4& point) {
    for (const bool portals : {true, false}) {
      for (const bool walls : {true, false}) {
        CNavCell* expected = ScanAllCells(region_, point, portals, nullptr, nullptr, walls);
        ASSERT_EQ(region_.FindNearestCell(&point, portals, nullptr, nullptr, walls), expected)
            << point.x << " " << point.y << " " << point.z << " portals " << portals << " walls " << walls;
      }
    }
    CNavCell* first = ScanAllCells(region_, point, true, nullptr, nullptr, true);
    ASSERT_EQ(region_.FindNearestCell(&point, true, nullptr, first, true),
              ScanAllCells(region_, point, true, nullptr, first, true));
  }

  CNavRegion region_{0, 0, 1.5f};
  CNavRegion other_{0, 1, 0.0f};
  std::deque<CNavCell> cells_;
};

TEST_F(NearestCellTest, RandomWallsAtEveryScaleGiveTheScansAnswer) {
  std::mt19937 random(1234);
  for (const float scale : {1e-20f, 1e-3f, 1.0f, 40.0f, 3000.0f, 1e6f, 1e15f}) {
    cells_.clear();
    region_.GetWalls().Clear();
    std::uniform_real_distribution<float> coordinate(-scale, scale);
    std::uniform_real_distribution<float> height(-2.0f, 2.0f);
    for (int i = 0; i < 60; ++i) {
      const Vector3 a{coordinate(random), height(random), coordinate(random)};
      // Short and long cells, some of length 0, some portals.
      const float reach = (i % 3 == 0 ? 0.01f : 0.3f) * scale;
      const Vector3 b = i % 7 == 0 ? a
                                   : Vector3{a.x + reach * (coordinate(random) / scale), height(random),
                                             a.z + reach * (coordinate(random) / scale)};
      AddWall(a, b, i % 5 == 0 ? &other_ : nullptr);
    }
    for (int i = 0; i < 400; ++i) {
      ExpectSameAsScan(Vector4{coordinate(random), height(random), coordinate(random), 1.0f});
      // Points on a cell's end or on the cell itself.
      const CNavCell& on = cells_[static_cast<size_t>(i) % cells_.size()];
      ExpectSameAsScan(Vector4{on.A().x, 0.0f, on.A().z, 1.0f});
      ExpectSameAsScan(Vector4{0.5f * (on.A().x + on.B().x), 0.0f, 0.5f * (on.A().z + on.B().z), 1.0f});
    }
  }
}

TEST_F(NearestCellTest, TiesGoToTheFirstInTheListAndOddPointsAgreeWithTheScan) {
  // Cells at the very same distance on either side, twins of one cell, and a
  // cell a float step farther than another.
  AddWall(Vector3{-5, 0, -5}, Vector3{-5, 0, 5});
  AddWall(Vector3{5, 0, -5}, Vector3{5, 0, 5});
  AddWall(Vector3{5, 0, -5}, Vector3{5, 0, 5});
  AddWall(Vector3{-5, 0, 5}, Vector3{5, 0, 5});
  AddWall(Vector3{std::nextafter(5.0f, 6.0f), 0, -5}, Vector3{std::nextafter(5.0f, 6.0f), 0, 5});
  AddWall(Vector3{1000.5f, 0.25f, 7.0f}, Vector3{1000.5f, -0.25f, 9.0f});
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vector4& point : {Vector4{0, 0, 0, 1}, Vector4{0, 5, 0, 1}, Vector4{0, 0, 5, 1}, Vector4{5, 0, 0, 1},
                               Vector4{1000.5f, 0, 8, 1}, Vector4{1e30f, 0, 1e30f, 1}, Vector4{inf, 0, 0, 1},
                               Vector4{-inf, 0, inf, 1}, Vector4{nan, 0, 0, 1}, Vector4{0, 0, nan, 1},
                               Vector4{1e-30f, 0, -1e-30f, 1}}) {
    ExpectSameAsScan(point);
  }
  // Four cells lie 5 from the middle; the region lists its walls newest
  // first, so the last of the four added is the first of the ties.
  const Vector4 middle{0, 0, 0, 1};
  EXPECT_EQ(region_.FindNearestCell(&middle, true, nullptr, nullptr, true), &cells_[3]);
}

}  // namespace
