#pragma once
// The physics manager: the single owner of a level's physics world. It
// builds the world with the game's collision layers, loads the level's
// collision meshes, builds the bodies of placed objects from the package's
// physics templates, settles the world before play, steps it once per game
// frame, copies the transforms of moving bodies back into their game
// objects, plays contact sounds, freezes bodies that leave the world,
// delays the removal of broken pieces, keeps the navigation's barrier walls,
// writes and reads the physics part of the whole-world snapshot, answers
// ray and line queries, and tears everything down when the level ends.
//
// Every set the manager keeps is ordered by creation serial, never by
// address, so its order is the same on every run.
#include <cstdint>
#include <map>
#include <vector>

#include "core/math/math_types.h"
#include "physics/human_ragdoll.h"
#include "physics/level_collision.h"
#include "physics/physics_templates.h"
#include "physics/ray_answer_cache.h"

class CBitStream;
class CGameObject;
class CPhysicsBody;
class VornObject;
class VornBaseNode;
namespace kit {
class World;
class GroupFilter;
class Shape;
class ConstraintInstance;
class RigidBody;
class AabbPhantom;
}  // namespace kit

// The query layer of line of sight, AI probes and the combat rules.
inline constexpr uint32_t kRayLayerSight = 11;

// A ray query's hit record: the caller sets the request flags, the query
// writes the fields they ask for (bit 0 point, 1 normal, 2 fraction, 3
// material, 4 object, 5 body, 6 shape, 7 hit kind) and leaves the others.
struct RayHit {
  uint32_t request = 0x1;
  VornObject* object = nullptr;
  kit::RigidBody* body = nullptr;
  const kit::Shape* shape = nullptr;
  int32_t material = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
  Vector3 normal{0.0f, 0.0f, 0.0f};
  float fraction = 1.0f;
  int32_t kind = 0;
};

// Wake-up kinds.
inline constexpr uint32_t kWakeWeapon = 0x08;
inline constexpr uint32_t kWakeExplosion = 0x10;
inline constexpr uint32_t kWakeScript = 0x21;

// The contact-sound cue of two surface materials (0 for none).
uint32_t ContactSoundCue(uint32_t materialA, uint32_t materialB);

class CContactSoundListener;
class CWorldBorder;
class CPhysicsActivationListener;
class CBuoyancyListener;

class CPhysicsManager {
 public:
  static CPhysicsManager& Get();
  ~CPhysicsManager();

  // --- Level life ---
  // Starts the kit, builds the world (gravity, extents, tolerance, four
  // solver iterations), the collision filter with the game's layer table,
  // the border and the contact listener, and loads the level collision.
  // The manager stays off: bodies built now take ids 1, 2, 3, ...
  bool InitLevel();
  void PrepareRagdolls() { InitLevel(); }
  // Resolves the level meshes' objects, steps the world 61 times by 1/60
  // with contact sounds off, syncs the bodies and switches the manager on.
  void SettleWorld();
  void FinishLevelSetup() { SettleWorld(); }
  // The game frame's step: contact-sound cooldowns, the world step (four
  // sub-steps, one while the game clock's time scale is 0.1 or less), the
  // delayed removals and the sync of moved bodies.
  void Update(float step_seconds);
  // Releases everything of the level, then stops the kit: afterwards no kit
  // object is left.
  void ShutdownLevel();
  void ReleaseLevel() { ShutdownLevel(); }
  // The physics part of the whole-world snapshot: pass 4 writes, pass 5
  // reads; false when a read names a body that does not exist or a count
  // does not fit (the snapshot is then refused).
  bool Serialize(CBitStream& stream, int pass);

  // --- Templates ---
  CPhysicsTemplate& FindOrCreateTemplate(uint32_t key) { return templates_.FindOrCreate(key); }
  CPhysicsTemplate& GetGroupStore(uint32_t key) { return FindOrCreateTemplate(key); }
  CPhysicsTemplate* FindTemplate(uint32_t key) { return templates_.Find(key); }
  // Registration by the package fix-up (a key already held keeps its record).
  void AddBodyDescription(const PhysicsBodyDescription& body);
  void AddTemplate(const PhysicsShapeRecord& shape);
  void AddConstraintDescription(const PhysicsConstraintDescription& constraint);
  // Forgets every template (dropping their kit objects).
  void ReleaseTemplates();
  size_t TemplateCount() const { return templates_.Count(); }

  // --- Bodies from templates ---
  // Builds the bodies of `object`'s subtree from the template of `key`,
  // then joins them with the template's constraints. Group 0: none; -1: a
  // new group from the counter, taken once for the whole call.
  void CreateBodiesForObject(VornObject* object, uint32_t key, int32_t systemGroup = 0);
  kit::Shape* BuildShape(PhysicsShapeRecord& record);
  CPhysicsBody* BuildBody(const PhysicsBodyDescription& description, CPhysicsTemplate& from, uint32_t systemGroup);
  kit::ConstraintInstance* CreateConstraint(PhysicsConstraintDescription& description, CPhysicsBody* a,
                                            CPhysicsBody* b, bool useCache);
  PhysicsShapeRecord* FindShapeRecord(uint32_t shapeHash, uint32_t key);
  // Appends to `list` the mesh shapes of the template's moving bodies (not
  // massless, not flagged fixed), each built in its body's frame, with the
  // node of `root`'s subtree that its body belongs to (the root when none).
  void CollectMovingMeshes(uint32_t key, VornObject* root, std::vector<struct MovingMeshRecord>* list);

  // --- Activation and bookkeeping ---
  void AddBodyToWorld(CPhysicsBody* body, bool force);
  void RemoveBodyFromWorld(CPhysicsBody* body);
  void ReaddBodyConstraints(CPhysicsBody* body);
  void AddActiveBody(CPhysicsBody* body);
  void AddEntity(CPhysicsBody* body, bool activate);
  void EnableBody(CPhysicsBody* body, uint32_t kind);
  void SetBodiesEnabled(VornObject* object, uint32_t kind);
  // Pins a dynamic body in the world: it may slide 0.2 along its own axis 1
  // and tilt a little, nothing else.
  void AnchorBody(CPhysicsBody* body);
  void ReleaseAnchor(CPhysicsBody* body);
  // The kit calls it for template bodies that wake.
  void OnEntityActivated(kit::RigidBody* entity);
  // The border calls it for a body that left the world's extents.
  void OnBodyLeftWorld(kit::RigidBody* entity);
  void SyncActiveBodies();

  // --- Barrier walls (the navigation's cell barriers) ---
  void AddBarrierWall(const Vector4* a, const Vector4* b, uint32_t id);
  void RemoveBarrierWall(uint32_t id);
  void AddWallBody(const Vector4* a, const Vector4* b, uint32_t id) { AddBarrierWall(a, b, id); }
  void RemoveWallBody(uint32_t id) { RemoveBarrierWall(id); }
  struct WallBody {
    uint32_t id;
    Vector3 a;
    Vector3 b;
    CPhysicsBody* body;  // null outside a level
  };
  const std::vector<WallBody>& WallBodies() const { return wall_bodies; }

  // --- The level's water (physics_water.cpp) ---
  // A water surface at height h: a fixed flat body just under it that
  // projectiles and weapon rays strike with surface 16 (water), and a box
  // volume under it in which floating bodies are buoyed (buoyancy_listener.h),
  // kept until the level shuts down; a second height moves both. Without a
  // world (a tool reading a sky file) only the height is kept; each level's
  // start clears it.
  void SetWaterLevel(float h);
  void RemoveWater();
  bool HasWater() const { return has_water_; }
  float WaterLevel() const { return water_level_; }
  const CPhysicsBody* WaterPlane() const { return water_plane_; }
  const kit::AabbPhantom* WaterVolume() const { return water_volume_; }
  const CBuoyancyListener* BuoyancyListener() const { return buoyancy_; }

  // --- Queries ---
  // The closest thing of the world struck by the ray from `from` to `to`
  // under the layer and system group; the requested fields go to `hit`.
  bool CastRay(const Vector4* from, const Vector4* to, RayHit* hit, uint32_t layer, uint32_t systemGroup);
  // Whether anything lies on the segment (not necessarily the closest).
  bool IsLineBlocked(const Vector4* a, const Vector4* b, uint32_t layer, uint32_t systemGroup);
  bool IsLevelShape(const kit::Shape* shape) const;
  const LevelMeshRecord& LevelMesh(int i) const { return meshes_[i]; }

  // --- State ---
  kit::World* GetWorld() const { return world_; }
  kit::GroupFilter* GetFilter() const { return filter_; }
  bool IsOn() const { return on_; }
  bool ContactSoundsOn() const { return contactSoundsOn_; }
  int32_t ActiveBodyCount() const { return static_cast<int32_t>(active_.size()); }
  const std::vector<CPhysicsBody*>& ActiveBodies() const { return active_; }
  const std::vector<CPhysicsBody*>& PendingRemovals() const { return pending_; }
  size_t AwakeBodyCount() const { return awake_.size(); }
  size_t TemplateBodyCount() const { return templateBodies_.size(); }
  size_t TemplateConstraintCount() const { return constraints_.size(); }
  const std::map<uint64_t, CPhysicsBody*>& TemplateBodies() const { return templateBodies_; }
  // The template body of a snapshot id, or null.
  CPhysicsBody* FindTemplateBodyById(uint16_t id) const;
  uint16_t TakeBodyId() { return nextBodyId_++; }
  uint16_t NextBodyId() const { return nextBodyId_; }
  uint16_t TakeSystemGroup() { return nextSystemGroup_++; }
  uint16_t BarrierSystemGroup() const { return groupA_; }
  // The register of live bodies, kept by the bodies themselves.
  void EnterLiveBody(CPhysicsBody* body);
  void LeaveLiveBody(CPhysicsBody* body);
  int32_t LiveBodyCount() const { return live_count_; }
  CPhysicsBody* FirstLiveBody() const { return live_head_; }
  // The delayed removals (also run by the settling).
  void UpdatePendingRemovals(float dt);
  void UpdateContactSoundCooldowns(float dt);
  // Puts a body on the contact-sound cooldown list (contact listener).
  void ListCooldown(CPhysicsBody* body);

  // Checksum of the soldiers' physics state: the exclusive-or of the
  // ragdoll checksums of the AI manager's soldier units.
  uint32_t ComputeSoldierPhysicsChecksum() const { return ::ComputeSoldierPhysicsChecksum(); }

  // --- Character physics ---
  // The level's ragdoll record (prepared by InitLevel from the template
  // "ragdoll", emptied by ShutdownLevel).
  RagdollRecord& GetRagdollRecord() { return ragdollRecord_; }
  // A template body the caller built and no longer wants: out of the
  // manager's lists and sets, its references there dropped.
  void ReleaseTemplateBody(CPhysicsBody* body);
  // A template constraint: out of its world and the manager's set.
  void ReleaseTemplateConstraint(kit::ConstraintInstance* constraint);

  uint32_t world_steps = 0;
  float last_world_step = 0.0f;
  float last_substep = 0.0f;
  uint32_t bodies = 0;  // bodies built from templates this level
  std::vector<WallBody> wall_bodies;

 private:
  friend class CContactSoundListener;
  CPhysicsManager() = default;
  void CreateWorld();
  void LoadLevelCollision();
  void ReleaseLevelMeshes();
  void CreateBodiesForNode(CPhysicsTemplate& from, VornObject* node, int32_t* group);
  void InsertAwake(CPhysicsBody* body);
  void AnnounceActivation(CPhysicsBody* body);
  void AddPending(CPhysicsBody* body);
  void RemovePending(CPhysicsBody* body);
  void DropKitCaches();
  kit::RigidBody* MakeLevelBody(int mesh, kit::Shape* shape, uint32_t filter);
  void BuildWaterPlane();
  void BuildWaterVolume();
  void RemoveWaterPlane();

  CPhysicsTemplateStore templates_;
  kit::World* world_ = nullptr;
  CPhysicsBody* water_plane_ = nullptr;
  float water_plane_half_height_ = 0.0f;
  kit::AabbPhantom* water_volume_ = nullptr;  // one reference
  kit::World* water_world_ = nullptr;         // the world the volume went into, one reference
  CBuoyancyListener* buoyancy_ = nullptr;
  float water_level_ = 0.0f;
  bool has_water_ = false;
  kit::GroupFilter* filter_ = nullptr;
  CContactSoundListener* contactListener_ = nullptr;
  CWorldBorder* border_ = nullptr;
  CPhysicsActivationListener* activation_ = nullptr;
  LevelMeshRecord meshes_[kLevelMeshCount];
  bool on_ = false;
  bool contactSoundsOn_ = true;
  uint16_t nextBodyId_ = 1;
  uint16_t nextSystemGroup_ = 1;
  uint16_t groupA_ = 0;
  uint16_t groupB_ = 0;
  std::map<uint64_t, CPhysicsBody*> templateBodies_;
  std::map<uint64_t, kit::ConstraintInstance*> constraints_;
  std::vector<kit::Shape*> shapes_;
  std::vector<CPhysicsBody*> active_;
  std::map<uint64_t, CPhysicsBody*> awake_;
  std::vector<CPhysicsBody*> pending_;
  std::vector<CPhysicsBody*> cooldowns_;
  CPhysicsBody* live_head_ = nullptr;
  // Answers of recent rays (see CastRay).
  RayAnswerCache rayAnswers_;
  int32_t live_count_ = 0;
  RagdollRecord ragdollRecord_;
};

uint32_t ComputeSoldierPhysicsChecksum(const CPhysicsManager& manager);

// The environment's call: the level's water surface lies at height h.
void SetPhysicsWaterLevel(float h);

// A physics root: a node without a parent, a prop, an animated prop or a
// human, or a game object flagged 0x200 or 0x400. Body walks stop at one.
bool IsPhysicsRootNode(VornBaseNode* node);

// The tree shape of a mesh shape record whose entry in the archive
// "physics_temp" (`size` bytes at `file`) holds "mopparchive", its 0 and the
// tree code; null, with a warning, when the entry lies outside the file, the
// marker is missing or the mesh or code is refused.
kit::Shape* BuildArchivedMeshShape(const PhysicsShapeRecord& record, const uint8_t* file, size_t size);

// Driving tuning ("[Tanks]" of "tanks.ini", vehicle_drive_tuning.h): every
// key of the file, a missing one keeping its built-in value; false, nothing
// read, when the file does not open. Then the vehicles' weapon tuning.
bool ReadTanksIni(const char* file_name = "tanks.ini");
inline void ReadDrivingTuning() { ReadTanksIni(); }
void LoadVehicleWeaponTuning();
inline void ReadVehicleTuning() { LoadVehicleWeaponTuning(); }
