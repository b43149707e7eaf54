#pragma once
// The objective marker: the instance of the level's "UI_objective_icon"
// mesh that the HUD shows at an objective. Made at each level start from the
// level's template and let go at the level's end, before the engine heap
// that holds the level goes.
#include <cstdint>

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
  uint32_t inits = 0;

 private:
  CObjectiveMarkers() = default;
  VornObject* icon_ = nullptr;
};
