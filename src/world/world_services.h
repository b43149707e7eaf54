#pragma once
// World objects and weapons as the game flow sees them: the registries and
// managers that start-up builds, the game frame advances and the level
// teardown empties.
#include <cstdint>
#include <string>
#include <vector>

#include "render/scene_node.h"

// The records of a level's chunks that a subsystem keeps until it builds its
// objects from them (copies of the payloads, in file order).
using LevelRecordList = std::vector<std::vector<uint8_t>>;

class CBitStream;
class CCore;
class CSpawnGroup;
struct CSpawnNode;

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
  // Level start: empties the registry and reads the health tuning file.
  void ResetForLevel(const char* health_file);
  // Fills the registry from the package's placed-object table (44-byte
  // records) on the registry of the world-template key.
  void FillFromLevel(uint32_t template_key, const uint8_t* records, int32_t count);
  // Keeps a placed prop (one reference).
  void AddProp(class CProp* prop);
  // Keeps a character (one reference); its update runs every frame.
  void AddCharacter(class CHuman* character);
  std::vector<class CHuman*> characters;
  uint32_t objects = 0;
  uint32_t template_key = 0;
  int32_t placed_records = 0;
  std::string health_file;
  std::vector<class CProp*> props;

 private:
  CWorldRegistry() = default;
};

class CSpawnManager {
 public:
  static CSpawnManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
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

  // Placements of the level object file, kept until the spawns are built.
  void PlaceSoldier(const uint8_t* record, uint32_t length);
  void PlaceCivilian(const uint8_t* record, uint32_t length);
  void PlaceVehicle(const uint8_t* record, uint32_t length);
  void AddPath(uint32_t path_hash);
  // A node of the world carrying flag 0x4000.
  void AddNode(VornObject* node);
  // Level start, in the order the level initialisation calls them.
  void PrepareCubbyholes();
  void PrepareBehaviours();
  void StartLevel();
  void StartEncounters();
  void SetUpGroups();
  void StartSpawnPoints();
  // One round of replacements; false when nothing was left to replace.
  bool RunReplacements();
  void StartTimers();
  // The cores of the level's entities by entity id (0 names none), its spawn
  // groups and its spawn nodes by name hash; null when none matches. The
  // world enters cores as it builds its entities (world/core.cpp).
  CCore* FindCore(uint32_t entity_id) const;
  CSpawnGroup* FindGroup(uint32_t name_hash) const;
  CSpawnNode* FindSpawnNode(uint32_t name_hash) const;
  void AddCore(CCore* core);
  void RemoveCore(const CCore* core);
  // The script group a spawn group spawns its units into (spawn_readiness.cpp).
  uint32_t ScriptGroupOf(const CSpawnGroup& group) const;
  // Whether the group's entry may spawn now (tickets aside).
  bool IsEntryReady(const CSpawnGroup& group) const;
  // The spawn nodes the group may use now, appended to `nodes`; their number.
  int GetUsableSpawnNodes(const CSpawnGroup& group, std::vector<CSpawnNode*>* nodes) const;
  std::vector<CCore*> cores;
  std::vector<CSpawnGroup*> spawn_groups;
  std::vector<CSpawnNode*> spawn_nodes;

  LevelRecordList soldiers;
  LevelRecordList civilians;
  LevelRecordList vehicles;
  std::vector<uint32_t> paths;
  std::vector<VornObject*> nodes;
  uint8_t started = 0;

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
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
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
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // Exclusive-or over the live projectiles; a synchronisation value.
  uint32_t Checksum() const { return checksum; }
  // Empties the live-projectile list, releasing its entries, and clears the count.
  void ClearLevel();
  // The effects of smoke grenades, rocket trails and mortar flashes.
  void SetEffectHashes(uint32_t smoke, uint32_t trail, uint32_t mortar_flash);
  // Projectile numbers start again from this value at each level start.
  static constexpr uint32_t kFirstSerial = 1;
  void ResetSerial() { serial = kFirstSerial; }
  uint32_t count = 0;
  uint32_t checksum = 0;
  uint32_t effect_hashes[3] = {0, 0, 0};
  uint32_t serial = kFirstSerial;

 private:
  CProjectileManager() = default;
};

// Raised when a projectile starts its effect, lowered when one of kind 2 ends.
extern int32_t ProjectileEffectCounter;
// Whether props and world objects show gore (the video options set it in
// single player).
extern uint8_t WorldGoreEnabled;

class CAirstrike {
 public:
  static CAirstrike& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  void ResetForLevel();
  // Looks the level's airstrike nodes up.
  void FindNodes();
  uint32_t nodes = 0;

 private:
  CAirstrike() = default;
};

// A building: a game object of the building kind. The level's world object
// is one; the "FLAG" chunks build the others into the instance list.
class CBuilding : public VornObject {
 public:
  CBuilding() = default;
  static WorldInstanceList& GetInstanceList();
  // The per-frame building step over the list.
  static void UpdateInstances(WorldInstanceList& list, float step_seconds);
  static float last_step;
  // Level start: empties the building list.
  static void ResetList();
  // A "FLAG" chunk: a building of the instance list.
  static void BuildFromRecord(const uint8_t* record, uint32_t length);
  // The world object's set-up from its "WRLD" chunk (the level start).
  static void LoadWorld(CBuilding* world, const uint8_t* payload, uint32_t length);
  static LevelRecordList& Records();

  uint32_t type_hash = 0;
};

// A placed prop built from a level record; the world registry holds it.
class CProp : public VornUnknown {
 public:
  // Keeps the record and hands the prop to the world registry.
  void Build(const uint8_t* record, uint32_t length);
  void BuildWeaponProp(const uint8_t* record, uint32_t length);
  bool IsWeaponProp() const { return weapon_; }
  const std::vector<uint8_t>& Record() const { return record_; }

 private:
  std::vector<uint8_t> record_;
  bool weapon_ = false;
};
// An animated prop from its record; the caller holds the creation reference.
CProp* CreatePropFromRecord(const uint8_t* record, uint32_t length);

// The spawn bookkeeping of the level start.
bool SpawnBookkeepingHasData();
void SpawnBookkeepingInit();
void SpawnBookkeepingLoad();
void SpawnBookkeepingStart();
// Weapon smoke tuning from "tanks.ini".
void ReadWeaponSmokeTuning();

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
// The sorted per-frame pass over the deferred list: the characters' detail
// levels, one step of every character mover (which runs its character's
// update), then the frame's movement flag cleared (world_pass.cpp).
void DrawSortedWorldPass(DeferredDrawList& list, float step_seconds);
// The detail level of each mover's character from the eye, the zoom and
// whether a cinematic runs.
void UpdateCharacterDetailLevels(const Vector3& eye, float zoom, bool cinematic);
