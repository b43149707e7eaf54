#pragma once
// The bobbing markers the HUD draws over the casualty-evacuation drops of
// the controlled unit's faction: each drop's marker rises and grows with
// the manager's phase, scaled by the drop's size.
#include "core/math/math_types.h"

struct CasevacMarkerPose {
  // sin(a x pi/2) of a = phase x size: the marker's scale.
  float s = 0.0f;
  // a squared x 0.45.
  float alpha = 0.0f;
  // How far above the drop the marker stands: ("BubbleOffset" + 1) x s.
  float lift = 0.0f;
};
// The pose at a phase (limited to 0..1 first) for a drop of that size.
CasevacMarkerPose CasevacMarkerPoseAt(float phase, float size_factor, float bubble_offset);

class VornObject;
// The marker models: the first for a drop that is supplied and has a live
// unit, the second for supplied only, the third for a live unit only. Each
// marker takes its own reference to its model.
void SetCasevacMarkerModels(VornObject* both, VornObject* supplied, VornObject* live);
// Lets the markers' models go (level teardown).
void ReleaseCasevacMarkers();
