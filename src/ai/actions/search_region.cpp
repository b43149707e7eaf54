/*
 * Describes a search area by shape alone and applies it to whatever centre the caller passes, to
 * test a point or to gather wall cells. Circles go by their radius, boxes by a matrix and half
 * extents that are placed on the centre afresh for each query. The stored region is not changed by
 * a query, so one region can serve many centres.
 */
#include "ai/actions/search_region.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_stream.h"
#include "ai/nav/nav_world.h"
#include "core/math/matrix_ops.h"
#include "core/math/oriented_box.h"
#include "core/serial/bit_stream.h"
#include "render/oriented_box_queries.h"

namespace {

constexpr float kFullTurn = 6.28318530718f;
constexpr float kSlabLength = 400.0f;
constexpr float kSlabHeight = 3.0f;
constexpr float kRegionSearch = 2.0f;

bool Finite(float v) { return std::isfinite(v); }

// The box placed on the centre.
OrientedBox PlacedBox(const CAISearchRegion& region, const Vector3& centre) {
  // The translation row is overwritten in a copy, so any position in the matrix given to MakeBox
  // has no effect on queries.
  OrientedBox box{};
  Matrix44 frame = region.matrix;
  frame.At(3, 0) = centre.x;
  frame.At(3, 1) = centre.y;
  frame.At(3, 2) = centre.z;
  frame.At(3, 3) = 1.0f;
  OrientedBoxFromMatrix(&box, &frame, &region.half_extents);
  return box;
}

}  // namespace

CAISearchRegion::CAISearchRegion() { matrix = *Mat4Identity(); }

CAISearchRegion CAISearchRegion::Circle(float r) {
  CAISearchRegion region;
  region.radius = r;
  return region;
}

void CAISearchRegion::MakeBox(const Matrix44& m, float half_x, float half_y, float half_z) {
  kind = kBox;
  radius = 0.0f;
  matrix = m;
  half_extents = Vector3{half_x, half_y, half_z};
}

void CAISearchRegion::MakeSlab(const Vector3& direction, float depth) {
  float yaw = -std::atan2(direction.z, direction.x);
  const float turns = std::floor(yaw / kFullTurn);
  const float whole = turns * kFullTurn;
  // Taking off whole turns brings the yaw into one positive turn. Direction (0, 0, 1) gives
  // -1.571, floor gives -1 turn, and the yaw becomes 4.712.
  yaw = yaw - whole;
  const float half = yaw * 0.5f;
  const Quaternion q{0.0f, std::sin(half), 0.0f, std::cos(half)};
  Matrix44 m = *Mat4Identity();
  const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  Mat4AppendQuatTransform(&m, &q, &origin);
  // These are half extents, so the box reaches 400 both ways from its centre.
  MakeBox(m, kSlabLength, kSlabHeight, depth);
}

Vector3 CAISearchRegion::GetAxis() const {
  if (kind != kBox) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{matrix.At(0, 0), matrix.At(0, 1), matrix.At(0, 2)};
}

bool CAISearchRegion::Contains(const Vector3& centre, const Vector3& point) const {
  if (kind == kCircle) return AIIsWithinReach(centre, point, radius);
  if (kind != kBox) return false;
  const OrientedBox box = PlacedBox(*this, centre);
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  return OrientedBoxContainsPoint(&box, &p);
}

bool CAISearchRegion::CollectCells(const Vector3& centre, CList<CNavCell*>& out) const {
  CNavWorld* world = CNavWorld::Get();
  if (kind == kCircle) {
    const Vector4 at{centre.x, centre.y, centre.z, 1.0f};
    CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &at, nullptr, kRegionSearch);
    if (region == nullptr) return false;
    world->FindWallCellsNear(region, &at, radius, out);
    // The whole list is tested, so pass an empty one; cells already in it would also give true.
    return !out.IsEmpty();
  }
  if (kind != kBox) return false;
  const OrientedBox box = PlacedBox(*this, centre);
  return world->CollectWallCellsInBox(&box, out);
}

bool CAISearchRegion::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(kind, 32);
    stream.WriteFloat(radius);
    stream.WriteMatrix(matrix.m);
    stream.WriteFloat(half_extents.x);
    stream.WriteFloat(half_extents.y);
    stream.WriteFloat(half_extents.z);
  } else if (pass == 5) {
    // The 21 words are the kind, the radius, 16 matrix values and 3 half extents. Everything is
    // read into locals and checked first, so a refused record leaves the region as it was.
    if (StreamBitsLeft(stream) < 21 * 32) return false;
    const uint32_t read_kind = stream.ReadBits(32);
    const float read_radius = stream.ReadFloat();
    Matrix44 m{};
    stream.ReadMatrix(m.m);
    // Braces fix the left-to-right order of the three reads; function arguments in parentheses
    // would not.
    const Vector3 e{stream.ReadFloat(), stream.ReadFloat(), stream.ReadFloat()};
    if (read_kind > kBox || !Finite(read_radius) || !Finite(e.x) || !Finite(e.y) || !Finite(e.z)) return false;
    for (float v : m.m) {
      if (!Finite(v)) return false;
    }
    kind = read_kind;
    radius = read_radius;
    matrix = m;
    half_extents = e;
  }
  return true;
}
