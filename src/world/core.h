#pragma once
// The core of a world entity (a unit, a vehicle or a scripted object): the
// part the rest of the game addresses by entity id. It carries the entity's
// AI actor, its script and the script's control kind (1 or 2 for scripted
// characters that follow player control, 3 for vehicles).
#include <cstdint>

#include "core/text/crc_string.h"

class CAIActor;
class CEntityScript;
class CGameObject;

class CCore {
 public:
  // Spawn states: 2 while the unit is in the world.
  static constexpr uint8_t kSpawned = 2;

  CCore() = default;
  CCore(uint32_t entity_id, CAIActor* actor) : entity_id(entity_id), ai_actor(actor) {}

  CAIActor* GetAIActor() const { return ai_actor; }
  // The core's AI actor as a soldier, or null.
  CAIActor* GetAISoldier() const;
  // The core's AI actor as a vehicle actor, or null.
  CAIActor* GetAIVehicle() const;
  // The vehicle that the vehicle actor drives (its unit), or null.
  CGameObject* GetVehicle() const;
  CEntityScript* GetScript() const { return script; }
  // The unit's script, once the core has its AI soldier: the script type of
  // `script_kind` ("SoldierScript" when it names none) created with the
  // unit's name hash, the AI soldier and start-enabled 1. A kind that no
  // class registered gives no script and a log line.
  CEntityScript* CreateScript(uint32_t name_hash);
  // The owner's release of the script when the unit leaves during play (it
  // dies with it; the level's end releases the scripts itself); no script
  // after.
  void ReleaseScript();
  // The unit's faction (a faction name hash).
  uint32_t GetFaction() const { return faction; }
  void SetFaction(uint32_t name_hash) { faction = name_hash; }
  // The side index (0 to 31; 0xFFFF for none).
  uint16_t GetSide() const { return side; }

  uint32_t entity_id = 0;
  uint32_t control_kind = 0;
  CAIActor* ai_actor = nullptr;
  CEntityScript* script = nullptr;
  // The CrcString of the unit's script type name (0: none named).
  uint32_t script_kind = 0;
  uint8_t spawn_state = 0;
  // Spawns so far, and whether one is under way.
  int32_t spawn_count = 0;
  uint8_t spawning = 0;
  uint32_t faction = CrcStringConst("Default");
  uint16_t side = 0xFFFF;
  // The soldier's fire team: 0 Alpha, 1 Bravo.
  uint8_t fire_team_index = 0;
};

// The core whose AI actor this is, or null.
CCore* FindCoreOfActor(const CAIActor* actor);
// Posts the "SpawnStart" event for the core.
void SendSpawnStartEvent(CCore* core);

// A named spawn point of the level.
struct CSpawnNode {
  static constexpr uint8_t kDestroyed = 2;
  uint32_t name_hash = 0;
  // The node's state (2: destroyed).
  uint8_t state = 0;
};

// A named group of spawned units.
class CSpawnGroup {
 public:
  explicit CSpawnGroup(uint32_t name_hash) : name_hash(name_hash) {}
  // Respawns the core at the node (when the group's entry is ready and the
  // node accepts its faction); the word is the respawn request's last word.
  void RespawnCoreAt(CCore* core, CSpawnNode* node, uint32_t word);
  // Takes a spawned core back into the spawn manager's care.
  static void AddCore(CCore* core);
  uint32_t name_hash = 0;
  uint32_t respawns = 0;
};
