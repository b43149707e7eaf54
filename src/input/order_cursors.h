#pragma once
// The cursors of the player's orders (command, target and grenade cursors)
// and the controller rumble, as the game flow sees them.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CAIActor;
class CGameObject;

// An area that mission scripts register with the command cursor: a box with
// the values its queries report (command_cursor_areas.cpp).
struct CursorArea {
  Vector3 min{0.0f, 0.0f, 0.0f};
  Vector3 max{0.0f, 0.0f, 0.0f};
  uint32_t cinematic_hash = 0;
  uint8_t event_flag = 0;
  uint32_t value = 0;
  bool Contains(const Vector3& point) const;
};
// What an area query found: the area's cinematic hash, event flag and value.
struct CursorAreaHit {
  uint32_t cinematic_hash = 0;
  uint8_t event_flag = 0;
  uint32_t value = 0;
};

class CCommandCursor {
 public:
  // Each list of script areas holds at most this many.
  static constexpr size_t kMaxAreas = 100;

  static CCommandCursor& Get();
  void Update(float real_step_seconds);
  // Clears what the cursor keeps of the level.
  void ResetLevelState();
  void ReleaseMaterial();
  // Not 0 while the cursor is up; its mode (1 is the special mode of the
  // interface locks).
  uint8_t active = 0;
  uint32_t mode = 0;

  // Script areas: adding appends (refused when the list is full), removing
  // moves the last entry into the freed place.
  bool AddTemporaryNoGo(const CursorArea& area) { return AddArea(temporary_no_go, area); }
  bool AddPermanentNoGo(const CursorArea& area) { return AddArea(permanent_no_go, area); }
  bool AddZone(const CursorArea& area) { return AddArea(zones, area); }
  bool AddToAreaChain(const CursorArea& area) { return AddArea(area_chain, area); }
  // The first area of the list, in list order, that holds the point (for the
  // unit, when one is given); false when none does.
  bool FindTemporaryNoGo(const Vector3& point, CursorAreaHit* hit, const CGameObject* unit) const;
  bool FindPermanentNoGo(const Vector3& point, CursorAreaHit* hit, const CGameObject* unit) const;
  bool FindZoneAt(const Vector3& point, uint32_t* value, const CGameObject* unit) const;
  // Every area of the area chain that holds the point sets the manual
  // trigger its value names and leaves the chain; true when one did.
  bool FireAreaChainEvents(const Vector3& point, const CGameObject* unit);
  // Activates the special-action targets of the id for the unit at the point;
  // true when one was activated.
  bool TriggerTarget(CAIActor* unit_actor, uint32_t id, const Vector3& point);
  // Sends the fire team to the soldier when it is a listed talk target.
  void TalkToTarget(CAIActor* soldier);

  std::vector<CursorArea> temporary_no_go;
  std::vector<CursorArea> permanent_no_go;
  std::vector<CursorArea> zones;
  std::vector<CursorArea> area_chain;
  uint32_t chain_events_fired = 0;
  uint32_t talk_requests = 0;
  uint32_t target_triggers = 0;

 private:
  CCommandCursor() = default;
  static bool AddArea(std::vector<CursorArea>& list, const CursorArea& area);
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
  // Rumbles the active controller's two motors at `strength` (0 to 1) for
  // `seconds`; nothing while rumble is disabled, unless `menu_override`.
  static void Play(float strength, float seconds, bool menu_override);
  static uint32_t stops;
  // Follows the controller options' vibration flag.
  static uint8_t enabled;
  // The last request played: strength and duration.
  static float last_strength;
  static float last_seconds;
  static uint32_t plays;
};
