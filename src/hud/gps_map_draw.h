#pragma once
// The GPS map's drawing on the device in the holder's hand: the screen's
// frame in the world from the device's three corner locators, the map's
// own material, and what the last frame drew.
#include <cstdint>

#include "core/math/math_types.h"

class CMaterial;
struct CGPSMapView;

// The device's screen in the world from its three corner locators (world
// positions): map point (x, y) lies at NW + x * across + y * down, where
// across = NE - NW and down is the part of SE - NE perpendicular to across,
// rescaled to the length of SE - NE. As a row-vector matrix that takes the
// sprite point (x, 0, y): row 0 across, row 1 their normal, row 2 down,
// row 3 NW. Any locator missing (null) gives the identity.
Matrix44 GPSScreenMatrix(const Vector3* nw, const Vector3* ne, const Vector3* se);

// "GPSVertexColorMaterial": made at the HUD's level start when a renderer
// draws (nothing is drawn without it), released at the map's teardown.
CMaterial* GPSMapMaterial();
void MakeGPSMapMaterial();
void ReleaseGPSMapMaterial();

// What the last CGPSMap::DrawViews drew: views, view cones and items.
struct GPSMapDrawCounts {
  uint32_t views = 0;
  uint32_t cones = 0;
  uint32_t items = 0;
  // The last drawn view's screen corners in the world (NW, NE, SE).
  Vector3 corners[3] = {};
};
const GPSMapDrawCounts& GPSMapLastDrawn();

// One open view in the frame of its device's screen: the template at the
// grip, the view cone at the controlled team's leader, then every item of
// the static and dynamic lists; render state 20 is held at 0 and the depth
// compare at always while it draws, both restored after.
void DrawGPSMapView(CGPSMapView& view, GPSMapDrawCounts& counts);
