#pragma once
// Visibility of oriented boxes against a camera's view frustum, and the
// projection of world points to screen pixels. The camera keeps six planes in
// its view space (x forward, y up, z right; inside where n.p + d >= 0): slots
// 0 and 1 the side planes, 2 and 3 top and bottom, 4 far, 5 near.
#include "core/math/oriented_box.h"

struct VornCamera;

// Results of the frustum tests.
inline constexpr int kBoxOutside = -1;
inline constexpr int kBoxInside = 0;
inline constexpr int kBoxCrossing = 1;

// The six plane tests in testing order and the camera slot each reads.
inline constexpr int kPlaneTestCount = 6;
inline constexpr int kPlaneTestSlot[kPlaneTestCount] = {5, 4, 0, 1, 3, 2};

// Tests a box whose frame in view space is `boxToView` (rows 0 to 2 the box
// axes, row 3 its centre). Starts with the test that last rejected the box;
// stores the rejecting test's number in the box's cached plane.
int BoxFrustumTest(OrientedBox* box, const VornCamera* camera, const Matrix44* boxToView);
// boxToView = matrix x the renderer's current view matrix; the box's own frame
// is not used.
int IsBoxInViewFrustum(const Matrix44* matrix, OrientedBox* box, const VornCamera* camera);
// The same with the box's own frame as the matrix.
int IsOwnBoxInViewFrustum(OrientedBox* box, const VornCamera* camera);
// The pixel position of a world point (z = 0); false when the point lies
// less than 0.01 in front of the camera.
bool WorldToScreen(const VornCamera* camera, const Vector4* point, Vector4* screen);
