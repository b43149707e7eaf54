#pragma once
// The bounding box carried by scene nodes and world objects: a frame whose
// rows 0 to 2 are the box axes and row 3 its centre, the half sizes along
// those axes, the radius of the enclosing sphere, an offset of the bounds and
// the number of the frustum test that last rejected the box. A scene node
// stores its local matrix followed by its bounds in exactly this layout.
#include <cstdint>

#include "core/math/math_types.h"

struct OrientedBox {
  Matrix44 frame;
  Vector3 halfExtents;
  float radius;
  Vector3 centreOffset;
  uint32_t cachedPlane;  // 0 to 5; only changes the order of the frustum tests
};

static_assert(sizeof(OrientedBox) == 96);

// Copies frame, half extents, radius and centre offset; the destination's
// cached plane becomes 0.
void OrientedBoxCopy(OrientedBox* destination, const OrientedBox* source);
// cached plane = 0.
void OrientedBoxResetCull(OrientedBox* box);
// Half extents, radius and centre offset = 0, cached plane = 0; the frame is
// unchanged.
void OrientedBoxClearBounds(OrientedBox* box);
// frame = m, half extents = e, radius = |e|, centre offset and cached plane 0.
void OrientedBoxFromMatrix(OrientedBox* box, const Matrix44* frame, const Vector3* halfExtents);
// frame = MatrixFromQuaternion(q, (c, 1)), otherwise as OrientedBoxFromMatrix.
void OrientedBoxFromQuaternion(OrientedBox* box, const Quaternion* rotation, const Vector4* centre,
                               const Vector3* halfExtents);

// The value SegmentEntersBox returns when the segment does not enter.
inline constexpr float kSegmentMissesBox = 1.1f;
// The parameter t along start -> end at which the segment enters the box,
// with the entered face's normal in the box's own axes; kSegmentMissesBox,
// normal untouched, when it does not enter. t may exceed 1; a start inside
// the box never enters.
float SegmentEntersBox(const OrientedBox* box, const Vector4* start, const Vector4* end, Vector4* normal);
