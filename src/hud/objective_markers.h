#pragma once
// The objective marker: the instance of the level's "UI_objective_icon"
// mesh that the HUD shows at an objective. Made at each level start from the
// level's template and let go at the level's end, before the engine heap
// that holds the level goes.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/world_marker.h"

class VornObject;
struct VornCamera;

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
  // (blue); nothing without a view to draw with, a controlled unit or an
  // icon.
  void Draw(const VornCamera* camera);
  // Logs the icon, the spin and what the last draw placed.
  void LogState() const;
  uint32_t inits = 0;
  // Markers drawn by the last Draw, and since the level start.
  uint32_t drawn = 0;
  uint32_t drawn_total = 0;
  // Where the last draw placed its last marker.
  Vector3 last_placed{0.0f, 0.0f, 0.0f};

 private:
  CObjectiveMarkers() = default;
  // Places the marker 1.6 above the point in the colour and draws it.
  bool DrawAt(const Vector3& point, float r, float g, float b);
  VornObject* icon_ = nullptr;
  CWorldMarker marker_;
};
