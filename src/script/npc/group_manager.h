#pragma once
// Group AI and the level's save points as the game flow sees them.
#include <cstdint>

class CGroupManager {
 public:
  static CGroupManager& Get();

  // The per-frame group step.
  void Update(float step_seconds);
  // Level teardown: deletes the entries of both lists and clears the current
  // group and the two flags.
  void ClearLevel();

  uint32_t script_groups = 0;
  uint32_t proximity_groups = 0;
  uint32_t current_group = 0;
  uint8_t flags[2] = {0, 0};

 private:
  CGroupManager() = default;
};

// The level's save points; the game frame draws them once per frame.
class CSavePointManager {
 public:
  static CSavePointManager& Get();
  void Draw();
  // The frame's step of the NPC scripts is the save points' drawing.
  void Update() { Draw(); }
  uint32_t draws = 0;

 private:
  CSavePointManager() = default;
};
using CNPCStateManager = CSavePointManager;
