#pragma once
// The cursors of the player's orders (command, target and grenade cursors)
// and the controller rumble, as the game flow sees them.
#include <cstdint>

class CCommandCursor {
 public:
  static CCommandCursor& Get();
  void Update(float real_step_seconds);
  // Clears what the cursor keeps of the level.
  void ResetLevelState();
  void ReleaseMaterial();
  // Not 0 while the cursor is up; its mode (1 is the special mode of the
  // interface locks).
  uint8_t active = 0;
  uint32_t mode = 0;

 private:
  CCommandCursor() = default;
};

class CTargetCursor {
 public:
  static CTargetCursor& Get();
  // Not 0 while the cursor is up; its mode (8 the grenade launcher's).
  uint8_t active = 0;
  uint32_t mode = 0;

 private:
  CTargetCursor() = default;
};

class CGrenadeCursor {
 public:
  static CGrenadeCursor& Get();
  // Not 0 while the cursor is up; its mode (1 or 2) and the point it aims at.
  uint8_t active = 0;
  uint32_t mode = 0;
  float target[3] = {0.0f, 0.0f, 0.0f};

 private:
  CGrenadeCursor() = default;
};

class CControllerRumble {
 public:
  // Stops the rumble of every controller.
  static void StopAll();
  static uint32_t stops;
};
