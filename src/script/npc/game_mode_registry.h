#pragma once
// The game-mode registry: the script manager's store of the rule modules and
// game-mode objects that multiplayer and scripted missions add while a level
// runs. Until those modules and objects exist the registry keeps its two
// lists empty; it steps, saves and resets them all the same.
#include <cstdint>
#include <vector>

class CBitStream;

// A capture zone: the area in which a group's units capture a spawn node,
// and the manual trigger raised when the node changes owner.
struct CCaptureZone {
  uint32_t name = 0;  // the name hash of the behaviour that made it
  uint32_t node = 0;
  uint32_t area = 0;
  uint32_t group = 0;
  uint32_t captured_trigger = 0;
  // Binds the zone to the node, its area trigger, capture group and trigger.
  void Configure(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured);
};

class CGameModeRegistry {
 public:
  CGameModeRegistry() = default;
  CGameModeRegistry(const CGameModeRegistry&) = delete;
  CGameModeRegistry& operator=(const CGameModeRegistry&) = delete;

  // Every module's update, then every object's.
  void Update(float step_seconds);
  // Pass 2 writes the module count, the count of objects made after loading
  // and the object count; pass 4 the object count; the odd passes read them.
  // False when a read names modules or objects the registry cannot make.
  bool Serialize(CBitStream& stream, int pass);
  // Level teardown: both lists emptied, loading set again.
  void Reset();
  // Null for a negative id or none.
  const void* FindObjectById(int32_t id) const;
  const void* FindObjectByHash(uint32_t name_hash) const;

  // A new capture zone of the name (kept until Reset).
  CCaptureZone* AddCaptureZone(uint32_t name_hash);
  // The first capture zone of the name, or null.
  CCaptureZone* FindCaptureZone(uint32_t name_hash);
  const std::vector<CCaptureZone>& CaptureZones() const { return capture_zones_; }

  uint32_t ModuleCount() const { return modules_; }
  uint32_t ObjectCount() const { return objects_; }

  // True from construction and while the level is loading.
  uint8_t loading = 1;

 private:
  uint32_t modules_ = 0;
  uint32_t objects_ = 0;
  std::vector<CCaptureZone> capture_zones_;
};
using CScriptEntityRegistry = CGameModeRegistry;
