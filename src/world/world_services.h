#pragma once
// World objects and weapons as the game flow sees them: the registries and
// managers that start-up builds, the game frame advances and the level
// teardown empties.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/containers/list.h"
#include "core/containers/tree_map.h"
#include "core/math/math_types.h"
#include "render/scene_node.h"
#include "world/anim_prop.h"
#include "world/debris.h"
#include "world/objectives.h"
#include "world/prop.h"

// The records of a level's chunks that a subsystem keeps until it builds its
// objects from them (copies of the payloads, in file order).
using LevelRecordList = std::vector<std::vector<uint8_t>>;

class CBitStream;
class CCore;
class CAIActor;
class CSpawnEncounter;
class CSpawnRoster;
class CPlayerRecord;
struct CSpawnEncounterParams;
struct CSpawnNode;
struct CWaypoint;

// A list of level instances (buildings, animated props, trees); the level
// teardown empties it, releasing its entries.
struct WorldInstanceList {
  uint32_t count = 0;
  uint32_t releases = 0;  // entries released so far
  // The building settings' wind direction (radians), written by the level
  // wind at level start.
  float wind_direction = 0.0f;
  void Clear();
};

// The bounds of a destructible object for area damage: the object's local
// bounds when it was registered. The record holds one reference on it.
struct CDestructibleBounds {
  class CGameObject* object = nullptr;
  Vector3 centre{0.0f, 0.0f, 0.0f};
  Vector3 half_extents{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};

// A hit deferred to the next frame's registry step: the arguments of
// CGameObject::DamageAt. The record holds one reference on the object.
struct CPendingDamage {
  class CGameObject* object = nullptr;
  uint32_t type_mask = 0;
  int32_t amount = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
  int32_t weapon_kind = 0;
  class CGameObject* attacker = nullptr;
};

// The name of the health table's file in the level package.
inline constexpr const char* kHealthFileName = "health.ini";
// The health of a class the table lacks.
inline constexpr float kDefaultHealth = 100.0f;
// The model both hand-grenade instances are made from.
inline constexpr uint32_t kHandGrenadeTemplate = CrcStringConst("GB_wpn_HandGrenade_01");

// The objects of the running level by the name hashes of their names: props,
// the package's placed objects, animated props and vehicles; the objects
// updated every frame; the destructible bounds; the humans riding props; the
// health table of "health.ini"; the two hand-grenade models and the hits
// deferred to the next frame. Each map keeps the first entry of a key and
// holds one reference on each object it stores; the level teardown (Clear)
// empties everything, the registry itself serves the next level.
class CWorldRegistry {
 public:
  static CWorldRegistry& Get();
  // Program exit: a level still running was torn down before, so nothing
  // is left to release (the maps' memory went with the engine heap).
  ~CWorldRegistry();
  CWorldRegistry(const CWorldRegistry&) = delete;
  CWorldRegistry& operator=(const CWorldRegistry&) = delete;

  // Look-ups by name hash; null when absent.
  class CProp* FindObject(uint32_t name_hash) const;
  class CGameObject* FindLevelObject(uint32_t name_hash) const;
  VornObject* FindAnimProp(uint32_t name_hash) const;
  class CGameObject* FindVehicle(uint32_t name_hash) const;
  VornUnknown* FindUpdatable(uint32_t name_hash) const;
  // The maximum hit points of a health class; 100 when the table lacks it.
  float GetHealth(uint32_t key_hash) const;

  // Registration (each map takes a reference on what it stores).
  void AddProp(class CProp* prop, bool add_to_updatables = false, bool add_to_late_updatables = false);
  void AddUpdatable(VornUnknown* object);
  void AddVehicle(class CGameObject* vehicle);
  void AddAnimProp(VornObject* prop);
  void AddLevelObject(class CGameObject* object);
  void AddAttachedHuman(class CHuman* human);
  void RemoveAttachedHuman(class CHuman* human);
  void AddDestructible(class CGameObject* object);
  // Keeps a character (one reference); its update runs every frame.
  void AddCharacter(class CHuman* character);

  // Tests the hit with amount 0 now and, when the object would take it,
  // queues the real hit for the next Update; false (nothing queued) when it
  // refuses.
  bool QueueDamage(uint32_t type_mask, int32_t amount, int32_t weapon_kind, class CGameObject* object,
                   const Vector3& point, class CGameObject* attacker);

  // Reads "health.ini" from the mounted packages into the health table;
  // false (the table unchanged) when there is no such file.
  bool LoadHealthTable();
  // Level start: the health table, the two grenade models, the renderer's
  // motion value.
  void InitLevel();
  // The placed objects of the package (44-byte records) on the physics
  // templates of `physics_key` (the world chunk's key).
  void FillFromLevel(int32_t count, const uint8_t* records, uint32_t physics_key);
  // One record's steps on its resolved object (the pass above resolves the
  // record's image offset through the package first).
  void PlaceLevelObject(const struct LevelObjectRecord& record, VornObject* object, uint32_t physics_key);
  // Early frame step: animated props, updatables, the airstrike, then the
  // hits queued the frame before.
  void Update(float step_seconds);
  // Late frame step: late updatables, then the humans riding props.
  void LateUpdate();
  // Level teardown: every map, the pending hits and the grenade models.
  void Clear();

  // The names the level start and the frame used before.
  void ResetForLevel() { InitLevel(); }
  void ReleaseLevel() { Clear(); }
  void UpdateRenderables() { LateUpdate(); }

  // Counts for the log, the console and the tests.
  int32_t PropCount() const { return props_.Count(); }
  int32_t AnimPropCount() const { return anim_props_.Count(); }
  int32_t LevelObjectCount() const { return level_objects_.Count(); }
  int32_t DestructibleCount() const { return destructibles_.Count(); }
  int32_t VehicleCount() const { return vehicles_.Count(); }
  int32_t UpdatableCount() const { return updatables_.Count(); }
  int32_t LateUpdatableCount() const { return late_updatables_.Count(); }
  int32_t AttachedHumanCount() const { return attached_humans_.Count(); }
  int32_t HealthEntryCount() const { return health_.Count(); }
  int32_t PendingDamageCount() const { return static_cast<int32_t>(pending_.size()); }
  const CDestructibleBounds* FindDestructible(uint32_t name_hash) const;
  VornObject* GrenadeModel(int index) const { return index >= 0 && index < 2 ? grenade_models_[index] : nullptr; }
  // Calls `visit` with every vehicle in key order.
  template <class Visit>
  void ForEachVehicle(Visit&& visit) const {
    for (auto* node = vehicles_.First(); node != nullptr; node = decltype(vehicles_)::Successor(node))
      visit(node->value);
  }
  // Calls `visit` with every animated prop in key order.
  template <class Visit>
  void ForEachAnimProp(Visit&& visit) const {
    for (auto* node = anim_props_.First(); node != nullptr; node = decltype(anim_props_)::Successor(node))
      visit(node->value);
  }
  // Calls `visit` with every prop in key order.
  template <class Visit>
  void ForEachProp(Visit&& visit) const {
    for (auto* node = props_.First(); node != nullptr; node = decltype(props_)::Successor(node))
      visit(node->value);
  }
  // Calls `visit` with every damageable volume (a destructible's bounds) in
  // key order.
  template <class Visit>
  void ForEachDestructible(Visit&& visit) const {
    for (auto* node = destructibles_.First(); node != nullptr;
         node = decltype(destructibles_)::Successor(node))
      visit(node->value);
  }
  // Calls `visit` with every level object in key order.
  template <class Visit>
  void ForEachLevelObject(Visit&& visit) const {
    for (auto* node = level_objects_.First(); node != nullptr; node = decltype(level_objects_)::Successor(node))
      visit(node->value);
  }

  // The characters that the character console and the level's units add.
  std::vector<class CHuman*> characters;

 private:
  CWorldRegistry() = default;
  void PlaceObject(const uint8_t* record, uint32_t physics_key);

  CTreeMap<class CProp*> props_;
  CTreeMap<class CGameObject*> level_objects_;
  CTreeMap<VornObject*> anim_props_;
  CTreeMap<CDestructibleBounds> destructibles_;
  CTreeMap<class CGameObject*> vehicles_;
  CTreeMap<VornUnknown*> updatables_;
  CTreeMap<VornUnknown*> late_updatables_;
  CTreeMap<class CHuman*> attached_humans_;
  CTreeMap<float> health_;
  VornObject* grenade_models_[2] = {nullptr, nullptr};
  std::vector<CPendingDamage> pending_;
};

// The level's health table (the registry's): reads the lines of a
// "health.ini" text as the line reader gives them. Exposed for the tests and
// the fuzz target; `warnings` counts the development warnings (a section line
// that cannot match because of a carriage return or trailing spaces, a last
// line without a line feed).
struct HealthTableReadResult {
  int32_t entries = 0;
  int32_t warnings = 0;
};
HealthTableReadResult ReadHealthLines(class CFileStream& stream, CTreeMap<float>& table);

// The spawn manager: the level's cores, spawn nodes and spawn encounters,
// the AI actors of the units it brought into the world, the spawn queue and
// the two despawn queues, the live limit and the campaign roster. It lives
// for the program; Reset empties it at every level teardown (before the
// engine heap goes), and only the roster's block survives a level.
class CSpawnManager {
 public:
  static constexpr float kDefaultLiveLimit = 16.0f;

  static CSpawnManager& Get();
  // Program exit: a level still running was torn down before.
  ~CSpawnManager();
  CSpawnManager(const CSpawnManager&) = delete;
  CSpawnManager& operator=(const CSpawnManager&) = delete;

  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read): live actors (2/3), live limit, replacements made, the encounters
  // and the cores (0/1), every node, the three queues by core name (2/3),
  // the encounters' values (4/5) and the roster (2/3).
  void Serialize(CBitStream& stream, int pass);

  // --- Level records ---
  // The unit records of the level object file: each builds a core, fills it
  // from the record and keeps it for the level (null, with a message naming
  // the record, when the record is refused or the table of live cores is
  // full). A vehicle's core makes its vehicle at once.
  CCore* AddSoldierCore(const uint8_t* record, uint32_t length);
  CCore* AddCivilianCore(const uint8_t* record, uint32_t length);
  CCore* AddVehicleCore(const uint8_t* record, uint32_t length);
  void PlaceSoldier(const uint8_t* record, uint32_t length) { AddSoldierCore(record, length); }
  void PlaceCivilian(const uint8_t* record, uint32_t length) { AddCivilianCore(record, length); }
  void PlaceVehicle(const uint8_t* record, uint32_t length) { AddVehicleCore(record, length); }
  // A path record: a node on the script manager's path of that name, when
  // the path exists and has a waypoint; null otherwise.
  CSpawnNode* AddNodeFromPath(uint32_t path_hash);
  void AddPath(uint32_t path_hash) { AddNodeFromPath(path_hash); }
  // A node of the world carrying flag 0x4000.
  void AddNode(VornObject* node);
  // A node carrying flag 0x4000 below a placed object: a rubble anchor.
  void AddRubbleAnchor(VornObject* node) { rubble_anchors.push_back(node); }
  std::vector<VornObject*> rubble_anchors;
  // An explosion went off in a navigation region (a projectile's
  // detonation): the region's destructible nodes go (DestroyNodesInRegion,
  // with the cause's core as the attacker) when the region carries the
  // destructible mark.
  void HandleExplosionInRegion(class CNavRegion* region, class CGameObject* cause);
  uint32_t explosions_in_regions = 0;
  // Every destructible node not yet destroyed whose position lies in the
  // region (tolerance 2.0) is destroyed; when any was, the attacker's
  // soldier reports it and rubble is made at the anchor nearest the
  // region's centre (within kRubbleReach). The count destroyed.
  int DestroyNodesInRegion(class CNavRegion* region, const CCore* attacker);
  // The same from a point: the region there (tolerance 2.0), when it
  // carries the destructible mark.
  int OnExplosion(const Vector3& point, const CCore* attacker);
  // The rubble anchor nearest the point within kRubbleReach (a later one
  // only when strictly nearer); null when none.
  VornObject* FindRubbleAnchor(const Vector3& point) const;
  static constexpr float kRubbleReach = 5.0f;
  static constexpr uint32_t kNodeDestroyedVOEvent = 0x830A95F3u;
  // The rubble made this level ("CubbyRubble" nodes), released at teardown.
  std::vector<VornObject*> rubble_objects;
  void ReleaseRubble();
  // Takes a core back: DespawnCoreDelayed with the despawn delay when
  // `delay` is not 0, without it when 0; a core the manager does not hold is
  // refused (logged).
  void AddCoreWithDelay(const CCore* core, int32_t delay);
  // The cores taken back in this level (emptied by Reset).
  uint32_t delayed_cores = 0;
  // A member's unit reached the node it was sent to in order to leave:
  // at a score zone a carried flag is captured and scored ("Score!" for
  // 3.0 s) and the node's despawn-on-score flag answers; elsewhere a
  // fodder-group member gives its faction a reserve back. True when the
  // unit leaves the map.
  bool OnMemberDespawnAtNode(CCore* core, CSpawnNode* node);

  // --- Look-ups (first match in list order; null when none) ---
  CCore* FindCore(uint32_t name_hash) const;
  CSpawnNode* FindSpawnNode(uint32_t name_hash) const;
  CSpawnNode* FindSpawnNodeIn(uint32_t name_hash) const { return FindSpawnNode(name_hash); }
  CSpawnEncounter* FindEncounter(uint32_t name_hash) const;
  // The spawn group of that name: the encounter (FindEncounter).
  CSpawnEncounter* FindGroup(uint32_t name_hash) const { return FindEncounter(name_hash); }
  // The nearest node in use, not held and allowing the faction (the first
  // such node whatever its distance, then only a strictly nearer one).
  CSpawnNode* FindNearestSpawnNode(const Vector3& point, uint32_t faction) const;
  // The position of the nearest node in use; false when none is.
  bool FindNearestNodePosition(const Vector3& point, Vector3* out) const;
  void AddCore(CCore* core);
  void RemoveCore(const CCore* core);

  // --- Counts and limit ---
  // Live actors (or queued cores) of control kind 1 or 2.
  float CountLiveScripted() const;
  float CountQueuedScripted() const;
  float FreePlaces() const { return live_limit - CountLiveScripted(); }
  int32_t GetLiveLimit() const { return static_cast<int32_t>(live_limit); }
  void SetLiveLimit(int32_t n) { live_limit = static_cast<float>(n); }
  int32_t CountLiveMembers(uint32_t encounter_name) const;

  // --- The frame step ---
  // 1 nodes, 2 despawns, 3 encounters (mode 0), 4 the queue, 5 the cull of
  // the surplus, 6 unless skipped the faction slots.
  void Update(float step_seconds, bool skip_faction_slots);
  void UpdateNodes(float step_seconds);
  void UpdateDespawns(float step_seconds);
  void UpdateEncounters(float step_seconds, int mode);
  void ProcessSpawnQueue(float step_seconds);
  void CullSurplus(int count);
  // One level-start pass (mode 1); true while it brought units in.
  bool InitialFill();
  // The count CullSurplus gets for the current surplus; 0 for none.
  int SurplusToCull() const;

  // --- Encounters ---
  CSpawnEncounter* CreateEncounter(const CSpawnEncounterParams& params);
  // Allocates an encounter and files it after every encounter of equal or
  // lower priority.
  CSpawnEncounter* NewEncounter(int32_t priority);
  void QueueActivation(uint32_t encounter_name) { to_activate.push_back(encounter_name); }
  void FillEncounterMembers();
  void AssignEncounterSlots();
  void ActivatePendingEncounters();
  // The initial owners of capturable nodes: a pair {node, owner faction}
  // noted as the script records are read, applied right after the start
  // list (each pair whose node exists sets its owner).
  void AddInitialNodeOwner(uint32_t node_name, uint32_t owner) { initial_owners.push_back({node_name, owner}); }
  void ApplyInitialNodeOwners();
  void ActivateEncounter(uint32_t name);
  void DeactivateEncounter(uint32_t name);
  void ReleaseQueued(uint32_t name);
  bool AllEncountersDone(int mode) const;
  void QueueCore(CCore* core);
  // The core's own node when it accepts the core, else (unless the core
  // keeps to its own node) one of the encounter's; `index` receives the
  // path point to use.
  CSpawnNode* PickNodeForCore(CCore* core, const CSpawnEncounter* encounter, int* index) const;
  // A player's spawn request: the core must be a candidate of the encounter,
  // the node one of its nodes and, when `sender_slots` is given, the
  // encounter's slot one of the sender's. False, logged, otherwise.
  bool SpawnFromEncounterAt(CCore* core, CSpawnEncounter* encounter, CSpawnNode* node, int index,
                            const std::vector<uint32_t>* sender_slots = nullptr);
  // The apply of a spawn request (game message kind 33) on every console:
  // the group, the character and the node looked up by their names, then
  // checked before anything spawns: the group is ready (tickets left), the
  // node takes the character's faction and, from a known sender (a session
  // player), the sender's faction, and the character is one of the sender's
  // groups'. A refused request is logged with its sender and changes
  // nothing; true when the character was spawned.
  bool ApplySpawnRequest(uint32_t sender_id, uint32_t group_hash, uint32_t entity_id, uint32_t node_hash,
                         int32_t path_index);
  // The spawn map's queries for a player: the groups the player may spawn
  // from (those of the player's slots; any group for a player without
  // slots), the nodes they may use now that take the player's faction (each
  // once, in node order) and, for a node, each character one of those
  // groups could bring in there, with its group. Each fills at most
  // `capacity` entries and answers how many.
  bool IsPlayersGroup(const CPlayerRecord* player, const CSpawnEncounter& group) const;
  int CollectUsableNodes(const CPlayerRecord* player, CSpawnNode** out, int capacity) const;
  int CollectNodeCharacters(const CPlayerRecord* player, const CSpawnNode* node, CCore** characters,
                            CSpawnEncounter** groups, int capacity) const;
  bool RequestSpawn(CSpawnEncounter* encounter, int index);

  // --- Spawning and despawning ---
  bool SpawnCore(CCore* core, const CWaypoint& start, const CWaypoint* destination, bool player, bool extra);
  bool SpawnCoreInPlace(CCore* core);
  void SpawnStartCores();
  bool CanSpawnCore(const CCore* core) const;
  void DespawnCore(CCore* core);
  void DespawnCoreDelayed(CCore* core, bool delayed);
  void DespawnLevelSoldiers();
  bool IsQueuedForDespawn(const CCore* core) const;

  // --- Replacements and roster ---
  // The core that now holds the lost core's place (spawned at the start
  // waypoint, or where its placement puts it without both waypoints), or
  // null: single player at most two a level from the chapter's lists of the
  // lost soldier's fire team and slot; a flagged campaign from the
  // "Replacements" group while the faction has reserves.
  CCore* SpawnReplacements(CCore* lost, const CWaypoint* start, const CWaypoint* destination);
  // The first core of the chapter's replacement list that is idle, never
  // lost and not marked lost; null when none.
  CCore* FindListedReplacement(const struct ChapterRecord& chapter, int list) const;
  // --- Roster ---
  // The level start's roster: the block of a network game of an unflagged
  // campaign, else the profile's file (then exported into the block).
  void LoadRoster();
  bool SaveRoster();

  // Level teardown: every encounter, the live units, the queues, the cores,
  // the nodes and the roster emptied; the limit 16.
  void Reset();
  void ResetForLevel() { Reset(); }

  // The names the level start and the frame used before.
  void UpdateTimers(float t) { UpdateNodes(t); }
  void UpdateCubbyholes(float t) { UpdateDespawns(t); }
  void UpdateBehaviours(float t, int mode) { UpdateEncounters(t, mode); }
  float CountWaiting() const { return CountQueuedScripted(); }
  float CountActive() const { return CountLiveScripted(); }
  void TrimExcess(int n) { CullSurplus(n); }
  void PrepareCubbyholes() { FillEncounterMembers(); }
  void PrepareBehaviours() { AssignEncounterSlots(); }
  void StartLevel() { SpawnStartCores(); }
  void StartEncounters() { ActivatePendingEncounters(); }
  bool RunReplacements() { return InitialFill(); }

  // A spawn group is an encounter (spawn_readiness.cpp): the script group
  // it spawns its units into; whether it may spawn now (activated, switched
  // on, its delay run out, pool and tickets left); the nodes it may use now
  // (its available nodes that take one of the members it could bring in),
  // appended to `nodes`, and their number.
  uint32_t ScriptGroupOf(const CSpawnEncounter& group) const;
  bool IsEntryReady(const CSpawnEncounter& group) const;
  int GetUsableSpawnNodes(const CSpawnEncounter& group, std::vector<CSpawnNode*>* nodes) const;

  // Every core of the level, the level's own (built from its records, in
  // record order; deleted by Reset) and those others enter.
  std::vector<CCore*> cores;
  std::vector<CCore*> level_cores;
  // The nodes in the order of the level's path records.
  std::vector<CSpawnNode*> spawn_nodes;
  // The encounters in ascending priority.
  std::vector<CSpawnEncounter*> encounters;
  std::vector<uint32_t> to_activate;
  struct InitialNodeOwner {
    uint32_t node = 0;
    uint32_t owner = 0;
  };
  std::vector<InitialNodeOwner> initial_owners;
  std::vector<CAIActor*> live_actors;
  std::vector<CCore*> spawn_queue;
  std::vector<CCore*> despawn_now;
  std::vector<CCore*> despawn_delayed;
  float live_limit = kDefaultLiveLimit;
  // Seconds a lost unit waits before its core is released.
  float death_delay = 0.0f;
  uint8_t replacements_made = 0;
  // The campaign roster and its network block: outside the engine heap.
  CSpawnRoster& Roster();
  struct CSpawnRosterBlock& RosterBlock();

  uint32_t units_created = 0;
  uint32_t refused_records = 0;
  std::vector<VornObject*> nodes;

 private:
  CSpawnManager();
  std::vector<CSpawnNode*> owned_nodes_;
};

// The live projectiles of the running level (projectile_manager.cpp): one
// list holding a reference on every projectile in flight, held or lying
// spent, the three effect templates the projectiles use, the id counter of
// new projectiles and the count of burning smoke clouds.
class CProjectileManager {
 public:
  static CProjectileManager& Get();
  // Whole-world snapshot share: pass 2 the count (32 bits) and a reference
  // per listed projectile, pass 3 reads them back (bounded by the bits left;
  // an unresolved reference or an object of another class is skipped); pass
  // 4 the smoke counter (32 bits), pass 5 reads it.
  void Serialize(CBitStream& stream, int pass);
  // Runs every listed projectile once (the world pass); drops those whose
  // update answers false.
  void Update(float dt);
  // The first listed projectile with the id, or null.
  class CProjectile* FindById(uint32_t id) const;
  // The first listed projectile that the unit holds or launched, or null.
  class CProjectile* FindByOwner(const class CGameObject* owner) const;
  // Exclusive-or of the listed projectiles' checksums; 0 when none.
  uint32_t Checksum() const;
  // Level start: the effect templates and the id counter.
  void InitLevel();
  // Level teardown: every listed projectile released, the list emptied, the
  // smoke counter 0.
  void Reset();
  int32_t Count() const { return static_cast<int32_t>(live.size()); }
  // Launches a projectile of the model (a weapon's projectile name hash) and
  // kind from `start` with `velocity` toward `target`, launched by nobody;
  // it joins the live list. False for a kind outside the projectile kinds
  // (nothing is made).
  bool Launch(uint32_t model_hash, const Vector3& start, const Vector3& velocity, const Vector3& target, int32_t kind);

  // The names the level start and teardown used before.
  void SetEffectHashes(uint32_t smoke, uint32_t trail, uint32_t mortar_flash);
  void ResetSerial() { nextId = kFirstId; }
  void ClearLevel() { Reset(); }

  // The id of a level's first projectile.
  static constexpr uint32_t kFirstId = 0x524F5551u;
  static constexpr uint32_t kFirstSerial = kFirstId;
  std::list<class CProjectile*> live;
  uint32_t smokeEffect = 0;
  uint32_t rocketTrail = 0;
  uint32_t mortarFlash = 0;
  uint32_t nextId = kFirstId;

 private:
  CProjectileManager() = default;
};

// The number of smoke clouds started and not yet ended (the projectile
// manager's smoke counter).
extern int32_t ProjectileEffectCounter;
// Whether props and world objects show gore (the video options set it in
// single player).
extern uint8_t WorldGoreEnabled;

class CAirstrike {
 public:
  static CAirstrike& Get();
  // States.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kInbound = 1;
  static constexpr int32_t kEngaging = 2;
  static constexpr int32_t kAttacking = 3;
  static constexpr int32_t kReporting = 4;
  static constexpr int32_t kOutbound = 5;

  // The level's aircraft and the helicopter's nodes.
  static constexpr uint32_t kAnimNodeName = CrcStringConst("AirstrikeNode");
  static constexpr uint32_t kHelicopterName = CrcStringConst("Airstrike");
  static constexpr uint32_t kDragonName = CrcStringConst("Dragon");
  static constexpr uint32_t kJointName = CrcStringConst("Helicopter_animated_joint");
  static constexpr uint32_t kSpareJointName = CrcStringConst("Joint4");
  static constexpr uint32_t kGunNodeName = CrcStringConst("gun_position");
  static constexpr uint32_t kTopRotorName = CrcStringConst("TopBlades");
  static constexpr uint32_t kTailRotorName = CrcStringConst("group1");
  // The flight tracks, the muzzle flash and the two cues.
  static constexpr uint32_t kTrackLoop = CrcStringConst("Heli_loop1");
  static constexpr uint32_t kTrackInbound = CrcStringConst("Heli_trans");
  static constexpr uint32_t kTrackOutbound = CrcStringConst("Heli_turn");
  static constexpr uint32_t kMuzzleFlash = CrcStringConst("muzzle_flash_crewserve");
  static constexpr uint32_t kEngineCue = CrcStringConst("Vehicles::heli_loop_attack");
  static constexpr uint32_t kGunCue = CrcStringConst("Weapons::wpn_heli_machine_gun");
  // The radio reports (cinematics by name hash).
  static constexpr uint32_t kUnavailableReport = CrcStringConst("AIRSTRIKE_Unavailable");
  static constexpr uint32_t kTargetRegisteredReport = CrcStringConst("AIRSTRIKE_TargetRegistered");
  static constexpr uint32_t kTeamInDangerReport = CrcStringConst("AIRSTRIKE_TeamInDanger");
  static constexpr uint32_t kStrikeDoneReport = CrcStringConst("AIRSTRIKE_StrikeDone");
  // The name hash of the radio report for a key whose strikes became
  // available ("AIRSTRIKE_StrikeReady").
  static constexpr uint32_t kStrikeReadyReport = 0x41C9A04Du;
  // The name hash of the radio report for a designation that ended without a
  // registered target ("AIRSTRIKE_TargetNotRegistered").
  static constexpr uint32_t kTargetNotRegisteredReport = 0xAB8C85ACu;

  // The gun's firing windows in seconds of the attack loop's track time
  // (frames 70-133, 251-309, 426-482, 582-615 and 766-812 at 30 a second).
  struct FiringWindow {
    float start;
    float end;
  };
  static constexpr int kWindowCount = 5;
  static const FiringWindow kWindows[kWindowCount];
  // The index of the first window whose end lies after `track_time`; -1
  // past the last.
  static int FindWindow(float track_time);
  static constexpr float kShotInterval = 0.02f;
  // The damage of one round: the shot interval x 1000 in float, 20.
  static constexpr int32_t kGunDamage = static_cast<int32_t>(kShotInterval * 1000.0f);
  static constexpr float kTargetRadius = 20.0f;
  static constexpr float kRequesterClearance = 5.0f;
  static constexpr int32_t kMaxPropTargets = 20;
  static constexpr int32_t kMinPropTargets = 5;
  // Counts travel in 8 bits through a save: grants stop at this.
  static constexpr int32_t kMaxAllowance = 255;
  static constexpr int32_t kUnlimitedAllowance = 999;

  // Level start: binds the strike to the level's aircraft ("AirstrikeNode"
  // carrying "Airstrike"); a level without one leaves it unbound, and then
  // every request is refused.
  void InitLevel();
  // The name the level load used before.
  void FindNodes();
  // Level teardown: allowances, targets, sounds, wind and the aircraft let go.
  void Reset();
  void ResetForLevel();
  // Whole-world snapshot share (pass 4 writes, pass 5 reads).
  void Serialize(CBitStream& stream, int pass);
  // The per-frame step (the world registry's early step runs it): true
  // while a strike flies.
  bool Update(float step_seconds);

  // One entry of the allowance list: how many strikes a key (a faction's
  // name hash) may still call.
  struct Allowance {
    uint32_t key = 0;
    int32_t count = 0;
  };
  // Grants `amount` strikes to the key, or sets its count to `amount` when
  // `set`; a key not listed yet joins the list with `amount`. A listed count
  // that goes from 0 to above 0 reports the strike ready. Counts stop at 255.
  void AddAllowance(uint32_t key, int32_t amount, bool set);
  // The strikes the key may still call: 999 while unlimited ammunition is
  // on (the game-state switch or the cheat), else the first listed entry's
  // count, 0 for a key never listed.
  int32_t GetAllowance(uint32_t key) const;
  // The faction's count, as the HUD, the AI's orders and mission scripts ask
  // for it: the same lookup.
  int32_t GetCountForFaction(uint32_t faction_hash) const { return GetAllowance(faction_hash); }
  std::list<Allowance> allowances;
  // The allowance key of a requesting unit: its core's faction (0 for none).
  static uint32_t AllowanceKeyOf(const class CGameObject* unit);

  // Asks for a strike on the point for the requesting unit: true when
  // accepted (the helicopter then flies in). Refused, with the unavailable
  // report, while a strike flies, without an allowance (and without the
  // unlimited-ammunition cheat) or in a level without an aircraft.
  bool Request(const Vector3& point, const class CGameObject* unit);
  bool HasRegisteredTarget() const { return state != kIdle; }

  // Whether kills are due: the pacing that spreads `total` kills over the
  // loops by the seconds fired so far.
  static bool KillDue(int32_t loop_count, int32_t loop_target, int32_t killed, int32_t total, float firing_time,
                      float window_total);

  // The radio reports started so far (the last one's name hash), for the
  // log and the tests.
  uint32_t last_report = 0;
  uint32_t reports = 0;
  // Rounds fired and targets taken since the program started.
  uint32_t rounds_fired = 0;
  // Rounds the impact manager drew (the shot's line from the gun).
  uint32_t tracers = 0;
  uint32_t kills = 0;
  uint32_t explosions = 0;
  // Saved shares refused whole (cut short or damaged).
  uint32_t refused_shares = 0;

  int32_t state = kIdle;
  Vector3 target{0.0f, 0.0f, 0.0f};
  class CGameObject* requester = nullptr;
  class CWakeWind* windSource = nullptr;
  class CSoundHandle* engineSound = nullptr;
  class CSoundHandle* gunSound = nullptr;
  int32_t passCount = 0;
  int32_t passTarget = 1;
  int32_t loopCount = 0;
  int32_t loopTarget = 1;
  float explosionTimer = 0.0f;
  float shotTimer = 0.0f;
  float rotorAngle = 0.0f;
  float firingTime = 0.0f;
  uint8_t firing = 0;
  Vector3 aimPoint{0.0f, 0.0f, 0.0f};
  CList<class CGameObject*> propTargets;
  CList<class CGameObject*> unitTargets;
  int32_t initialProps = 0;
  int32_t initialUnits = 0;
  uint8_t aborted = 0;
  class CAnimProp* animNode = nullptr;
  class CGameObject* helicopter = nullptr;
  VornObject* dragon = nullptr;
  VornObject* gunNode = nullptr;
  VornObject* topRotor = nullptr;
  VornObject* tailRotor = nullptr;
  VornObject* joint = nullptr;
  Vector3 topRotorRest{0.0f, 0.0f, 0.0f};
  Vector3 tailRotorRest{0.0f, 0.0f, 0.0f};
  Vector3 home{0.0f, 0.0f, 0.0f};
  class CSoundSource* soundSource = nullptr;
  class CSoundSource* gunSoundSource = nullptr;
  uint8_t ready = 0;
  float windowTotal = 0.0f;

 private:
  CAirstrike();
  void Report(uint32_t cinematic);
  void WarnTeamInDanger();
  void SelectTargets();
  void UpdateFiring(float step_seconds);
  void UpdateTargets(float step_seconds);
  void FireGun(float step_seconds, const Vector3& aim);
  void PlayTrack(uint32_t track);
  void StopGunSound(bool release);
  void ReleaseWind();
  void CreateWind();
  void ClearTargets();
  bool ReadSaved(CBitStream& stream);
  bool Refuse(const char* what);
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
  // A "FLAG" chunk: a cloth flag of the flag manager (CreateFlagFromRecord),
  // counted in the instance list when made.
  static void BuildFromRecord(const uint8_t* record, uint32_t length);
  // The world object's set-up from its "WRLD" chunk (the level start).
  static void LoadWorld(CBuilding* world, const uint8_t* payload, uint32_t length);
  static LevelRecordList& Records();

  uint32_t type_hash = 0;
};

// The smoke launcher's settings from "tanks.ini" (ReadSmokeLauncherSettings
// of world/projectile.h).
void ReadWeaponSmokeTuning();

// The level's trees: the foliage nodes of world/tree_foliage.h.
class CTreeList {
 public:
  static WorldInstanceList& Get();
  // Advances every tree's wind phase (CTreeFoliage::UpdateWind).
  static void UpdateSway(float step_seconds);
  // Level teardown: every foliage node released, the list emptied.
  static void ReleaseLevel();
};

// The world query's lists (the debris simulations); the names the game flow
// used before.
using DeferredDrawList = CWorldLists;
// Empties the lists between application states.
void FreeDeferredList(CWorldLists& list);
// The world update pass, once per game frame (world_pass.cpp): the
// characters' detail levels, one step of every character mover (which runs
// its character's update), the movement flag cleared, one step of every
// debris simulation, the live projectiles, the decal buffers and the
// particle effects.
void UpdateWorldPass(CWorldLists& lists, float step_seconds);
inline void DrawSortedWorldPass(CWorldLists& lists, float step_seconds) { UpdateWorldPass(lists, step_seconds); }
// The detail level of each mover's character from the eye, the zoom and
// whether a cinematic runs.
void UpdateCharacterDetailLevels(const Vector3& eye, float zoom, bool cinematic);
