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

class CWorldMarker;
class VornObject;
struct CCasevacDrop;
// The marker models: the first for a drop that supplies and gives medical
// help, the second for supplies only, the third for medical help only. The
// set takes over the caller's reference to each model (null for none), and
// each marker takes its own; the markers spin about the vertical.
void SetCasevacMarkerModels(VornObject* both, VornObject* supplied, VornObject* live);
// The level start's icons: the templates "UI_casevac", "UI_Casevac_Ammo"
// and "UI_Casevac_Health" of the level's package as the three models; a
// missing one is logged and draws nothing. Answers how many were found.
int LoadCasevacMarkerModels();
// Lets the markers' models go (level teardown).
void ReleaseCasevacMarkers();
// The frame's step of the three markers (their spin).
void AdvanceCasevacMarkers(float seconds);
// A marker (0 to 2 as above) and its model, for the HUD's checks.
const CWorldMarker& CasevacMarker(int which);
const VornObject* CasevacMarkerModel(int which);
// Which marker shows over the drop (0 to 2 as above), -1 for none: a drop
// listed as supplying that can supply now, and one that evacuates or takes
// casualties now.
int CasevacMarkerKind(const CCasevacDrop& drop);
// The ground decal of a drop that stands on its own (no unit it stands by):
// projected from 1.0 above its position to 1.0 below, as wide as its radius;
// the decal's id or -1. The removal forgets the id.
int32_t PutCasevacDropDecal(const CCasevacDrop& drop);
void RemoveCasevacDropDecal(CCasevacDrop& drop);
