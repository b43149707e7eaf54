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

 private:
  CCommandCursor() = default;
};

class CTargetCursor {
 public:
  static CTargetCursor& Get();

 private:
  CTargetCursor() = default;
};

class CGrenadeCursor {
 public:
  static CGrenadeCursor& Get();

 private:
  CGrenadeCursor() = default;
};

class CControllerRumble {
 public:
  // Stops the rumble of every controller.
  static void StopAll();
  static uint32_t stops;
};
