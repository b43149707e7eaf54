#pragma once
// World objects and weapons as the game flow sees them: the registries and
// managers that start-up builds, the game frame advances and the level
// teardown empties.
#include <cstdint>

// A list of level instances (buildings, animated props, trees); the level
// teardown empties it, releasing its entries.
struct WorldInstanceList {
  uint32_t count = 0;
  uint32_t releases = 0;  // entries released so far
  void Clear();
};

class CWorldRegistry {
 public:
  static CWorldRegistry& Get();
  // Calls the per-frame update of every registered, active object.
  void Update(float step_seconds);
  // Calls the render step of the renderable objects.
  void UpdateRenderables();
  // Releases every registered object and empties the maps.
  void ReleaseLevel();
  uint32_t objects = 0;

 private:
  CWorldRegistry() = default;
};

class CSpawnManager {
 public:
  static CSpawnManager& Get();
  void UpdateTimers(float step_seconds);
  void UpdateCubbyholes(float step_seconds);
  void UpdateBehaviours(float step_seconds, int flag);
  void UpdateEncounters(float step_seconds);
  float CountWaiting() const { return static_cast<float>(waiting); }
  float CountActive() const { return static_cast<float>(active); }
  // Removes up to `count` entries that are in the removable state.
  void TrimExcess(int count);
  // Empties the lists and tables of the level.
  void ResetForLevel();

  uint32_t waiting = 0;
  uint32_t active = 0;
  float spawn_limit = 0.0f;
  float death_delay = 0.0f;
  int last_trim = -1;  // the count of the last TrimExcess call, -1 for none

 private:
  CSpawnManager() = default;
};

class CObjectiveManager {
 public:
  static CObjectiveManager& Get();
  void Update();
  // Empties the objective list and clears the three flags.
  void ClearLevel();
  uint32_t objectives = 0;
  uint8_t flags[3] = {0, 0, 0};

 private:
  CObjectiveManager() = default;
};

class CProjectileManager {
 public:
  static CProjectileManager& Get();
  // Exclusive-or over the live projectiles; a synchronisation value.
  uint32_t Checksum() const { return checksum; }
  // Empties the live-projectile list, releasing its entries, and clears the count.
  void ClearLevel();
  uint32_t count = 0;
  uint32_t checksum = 0;

 private:
  CProjectileManager() = default;
};

// Raised when a projectile starts its effect, lowered when one of kind 2 ends.
extern int32_t ProjectileEffectCounter;

class CAirstrike {
 public:
  static CAirstrike& Get();
  void ResetForLevel();
  uint32_t nodes = 0;

 private:
  CAirstrike() = default;
};

class CBuilding {
 public:
  static WorldInstanceList& GetInstanceList();
  // The per-frame building step over the list.
  static void UpdateInstances(WorldInstanceList& list, float step_seconds);
  static float last_step;
};

class CAnimProp {
 public:
  static WorldInstanceList& GetInstanceList();
};

class CTreeList {
 public:
  static WorldInstanceList& Get();
  // Advances every tree's sway phase.
  static void UpdateSway(float step_seconds);
};

// The world query's deferred list of sorted draws.
struct DeferredDrawList {
  uint32_t count = 0;
};
// Frees the deferred list.
void FreeDeferredList(DeferredDrawList& list);
// The sorted per-frame pass over the deferred list.
void DrawSortedWorldPass(DeferredDrawList& list, float step_seconds);
