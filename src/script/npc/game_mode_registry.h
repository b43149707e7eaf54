#pragma once
// The game-mode registry: the script manager's store of the rule modules and
// game-mode objects that multiplayer and scripted missions add while a level
// runs. Until those modules and objects exist the registry keeps its two
// lists empty; it steps, saves and resets them all the same.
#include <cstdint>
#include <vector>

class CBitStream;

// A capture zone: the area in which a group's units capture a spawn node,
// and the manual trigger raised when the node changes owner. It is the
// registry's game-mode object of type 11.
struct CCaptureZone {
  static constexpr uint32_t kTypeId = 11;
  uint32_t name = 0;  // the name hash of the behaviour that made it
  uint32_t node = 0;
  uint32_t area = 0;
  uint32_t group = 0;
  uint32_t captured_trigger = 0;
  int32_t id = 0;  // the object count when it was made
  uint8_t created_while_loading = 0;
  // Binds the zone to the node, its area trigger, capture group and trigger.
  void Configure(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured);
};

// A carried game-rule item (a flag to capture): the registry's game-mode
// object of type 15. While active it stands at its position, or travels
// with the unit that carries it (`carrier`, an object id; 0 when it lies
// free).
struct CRuleItem {
  static constexpr uint32_t kTypeId = 15;
  uint32_t name = 0;
  uint8_t active = 1;
  float position[3] = {0.0f, 0.0f, 0.0f};
  uint32_t carrier = 0;
};

class CGameModeRegistry {
 public:
  CGameModeRegistry() = default;
  CGameModeRegistry(const CGameModeRegistry&) = delete;
  CGameModeRegistry& operator=(const CGameModeRegistry&) = delete;

  // Every module's update, then every object's.
  void Update(float step_seconds);
  // Pass 2 writes the module count, the count of objects made after loading
  // with each one's type id, and the object count; pass 4 the object count
  // and each object's values (a capture zone: its name, captured trigger,
  // node, capture group and area). The odd passes read them: objects made
  // after loading are made again from their type ids. False when a read
  // names modules or objects the registry cannot make, counts other objects
  // than the registry then holds, or runs short.
  bool Serialize(CBitStream& stream, int pass);
  // Level teardown: both lists emptied, loading set again.
  void Reset();
  // Null for a negative id or none.
  const void* FindObjectById(int32_t id) const;
  const void* FindObjectByHash(uint32_t name_hash) const;

  // A new capture zone of the name (kept until Reset), with the next
  // object id.
  CCaptureZone* AddCaptureZone(uint32_t name_hash);
  // The first capture zone of the name, or null.
  CCaptureZone* FindCaptureZone(uint32_t name_hash);
  const std::vector<CCaptureZone>& CaptureZones() const { return capture_zones_; }

  // A new rule item of the name (kept until Reset), active, lying free at
  // the origin.
  CRuleItem* AddRuleItem(uint32_t name_hash);
  const std::vector<CRuleItem>& RuleItems() const { return rule_items_; }

  // The body of game message kind 31 (applied from the host's block only):
  // 0 starts the modules, 3 asks for the type-17 object, 4 ends the game
  // with the first lobby row's faction as the winner after 1.0 s, 6 marks
  // the match aborted for the end screens; other values do nothing. The
  // effect taken (for the log and the tests).
  const char* ApplyCommand(uint32_t value);
  // Runs every module's start.
  void StartModules();
  // The coordinates the type-17 object of command 3 stands at.
  static constexpr float kCommand3Position[3] = {-50.0f, 0.5f, 60.0f};

  uint32_t ModuleCount() const { return modules_; }
  uint32_t ObjectCount() const { return static_cast<uint32_t>(capture_zones_.size()); }

  // True from construction and while the level is loading.
  uint8_t loading = 1;

 private:
  uint32_t modules_ = 0;
  std::vector<CCaptureZone> capture_zones_;
  std::vector<CRuleItem> rule_items_;
};
using CScriptEntityRegistry = CGameModeRegistry;
