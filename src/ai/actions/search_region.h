#pragma once
// The region a cover search looks in: a circle round a centre, or an
// oriented box that moves with the point it is used around.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CBitStream;
class CNavCell;

class CAISearchRegion {
 public:
  static constexpr uint32_t kCircle = 0;
  static constexpr uint32_t kBox = 1;

  // A circle of radius 0.
  CAISearchRegion();
  static CAISearchRegion Circle(float radius);
  void MakeBox(const Matrix44& matrix, float half_x, float half_y, float half_z);
  // A box turned about the vertical axis to the direction, 400 along it, 3
  // high and `depth` across.
  void MakeSlab(const Vector3& direction, float depth);
  // The box's first axis; the null vector for a circle.
  Vector3 GetAxis() const;
  // Circle: within 1.5 in height and the radius across; box: inside the box
  // centred on `centre`; any other kind: false.
  bool Contains(const Vector3& centre, const Vector3& point) const;
  // The wall cells of the navigation in the region round `centre`; false
  // when none.
  bool CollectCells(const Vector3& centre, CList<CNavCell*>& out) const;
  // Pass 4 the kind, radius, matrix and half extents; pass 5 reads them
  // (false for a kind other than 0 or 1, or a value that is not finite).
  bool Serialize(CBitStream& stream, int pass);

  uint32_t kind = kCircle;
  float radius = 0.0f;
  Matrix44 matrix{};
  Vector3 half_extents{0.0f, 0.0f, 0.0f};
};
