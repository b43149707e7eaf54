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
  // The unit's faction (a faction name hash).
  uint32_t GetFaction() const { return faction; }
  void SetFaction(uint32_t name_hash) { faction = name_hash; }
  // The side index (0 to 31; 0xFFFF for none).
  uint16_t GetSide() const { return side; }

  uint32_t entity_id = 0;
  uint32_t control_kind = 0;
  CAIActor* ai_actor = nullptr;
  CEntityScript* script = nullptr;
  uint32_t faction = CrcStringConst("Default");
  uint16_t side = 0xFFFF;
  // The soldier's fire team: 0 Alpha, 1 Bravo.
  uint8_t fire_team_index = 0;
};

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
  uint32_t name_hash = 0;
  uint32_t respawns = 0;
};
