#pragma once
// The objective marker: the instance of the level's "UI_objective_icon"
// mesh that the HUD shows at an objective. Made at each level start from the
// level's template and let go at the level's end, before the engine heap
// that holds the level goes.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/world_marker.h"

class VornObject;

class CObjectiveMarkers {
 public:
  static CObjectiveMarkers& Get();
  // Makes the icon's instance (none when the level has no such mesh; said
  // in the log). An instance made before is let go first.
  void Init();
  // Lets the instance go; a second call does nothing.
  void Release();
  VornObject* Icon() const { return icon_; }
  // The spinning icon above the controlled team's fall-back point (amber)
  // and above every active primary objective meant for the controlled unit
  // (blue); nothing without a controlled unit or an icon.
  void Draw();
  uint32_t inits = 0;
  // Markers drawn by the last Draw.
  uint32_t drawn = 0;

 private:
  CObjectiveMarkers() = default;
  // Places the marker 1.6 above the point in the colour and draws it.
  bool DrawAt(const Vector3& point, float r, float g, float b);
  VornObject* icon_ = nullptr;
  CWorldMarker marker_;
};
