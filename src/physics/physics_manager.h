#pragma once
// The physics manager as the game flow sees it: one update per game frame
// that runs the controllers and timed bodies, steps the world and does the
// bookkeeping after the step; the level release; the recording checksum.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "physics/physics_templates.h"

class CBitStream;
class CGameObject;
class CPhysicsBody;
namespace kit {
class World;
}

// The query layer of line of sight, AI probes and the combat rules.
inline constexpr uint32_t kRayLayerSight = 11;

// A ray query's hit record: the caller sets the request flags, the query
// writes the fields they ask for (bit 0 point, 1 normal, 2 fraction, 3
// material, 4 object, 5 body, 6 shape, 7 hit kind).
struct RayHit {
  uint32_t request = 0x1;
  CGameObject* object = nullptr;
  void* body = nullptr;
  void* shape = nullptr;
  int32_t material = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
  Vector3 normal{0.0f, 0.0f, 0.0f};
  float fraction = 1.0f;
  int32_t kind = 0;
};

class CPhysicsManager {
 public:
  static CPhysicsManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until the physics state of the world's bodies is built.
  void Serialize(CBitStream& stream, int pass);

  // Runs the controllers and timed bodies by `step_seconds`, then, when the
  // step is above 0, steps the world once with a sub-step of step / 4 (the
  // whole step while the game clock's time scale is 0.1 or less), then the
  // bookkeeping after the step.
  void Update(float step_seconds);
  // Level start: starts the physics kit (StartPhysicsKit), then creates the
  // world (the manager stays off: bodies built now take ids 1, 2, 3, ...).
  void InitLevel();
  void PrepareRagdolls() { InitLevel(); }
  // Level start: lets the world settle once every body exists, and switches
  // the manager on (bodies built from then on are transient).
  void SettleWorld();
  void FinishLevelSetup() { SettleWorld(); }
  // Rigid bodies of a world child, from the templates of the key.
  void CreateBodiesForObject(const class VornObject* object, uint32_t template_key);
  // Releases the level's bodies and collision data: the body list's
  // references, every owner's hold on its body (so no body outlives the
  // kit), the world; then stops the kit (StopPhysicsKit) and switches the
  // manager off.
  void ShutdownLevel();
  void ReleaseLevel() { ShutdownLevel(); }
  // Physics templates of the level package, by template key.
  CPhysicsTemplate& FindOrCreateTemplate(uint32_t key) { return templates_.FindOrCreate(key); }
  CPhysicsTemplate* FindTemplate(uint32_t key) { return templates_.Find(key); }
  // Forgets every template (their records go with the package).
  void ReleaseTemplates() { templates_.Clear(); }
  size_t TemplateCount() const { return templates_.Count(); }
  // A blocking body along the segment from a to b, registered under `id`
  // (the navigation's cell barriers). Until the physics world is built the
  // manager keeps each segment it is given, in the order given.
  void AddWallBody(const Vector4* a, const Vector4* b, uint32_t id);
  // Removes the body registered under `id` (the first one, should there be
  // several); nothing when there is none.
  void RemoveWallBody(uint32_t id);
  struct WallBody {
    uint32_t id;
    Vector3 a;
    Vector3 b;
  };
  const std::vector<WallBody>& WallBodies() const { return wall_bodies; }

  // The physics world (null outside a level).
  kit::World* GetWorld() const { return world_; }
  // On between SettleWorld and ShutdownLevel.
  bool IsOn() const { return on_; }
  // Puts a body into the world: a body marked removed (0x0400) only when
  // forced; an owned body first takes its owner's world matrix; then it is
  // enlisted.
  void AddBodyToWorld(CPhysicsBody* body, bool force);
  // Takes an owned body out of the world and enlists it; nothing for a body
  // without an owner or out of a world.
  void RemoveBodyFromWorld(CPhysicsBody* body);
  // Enlists a body in the body list (flag 0x0100, one reference) while the
  // manager is on; nothing for a listed or transient body.
  void AddActiveBody(CPhysicsBody* body);
  int32_t ActiveBodyCount() const { return static_cast<int32_t>(active_.size()); }
  // The next body id (post-increment), for bodies built while off.
  uint16_t TakeBodyId() { return next_body_id_++; }
  // The register of live bodies, kept by the bodies themselves.
  void EnterLiveBody(CPhysicsBody* body);
  void LeaveLiveBody(CPhysicsBody* body);
  int32_t LiveBodyCount() const { return live_count_; }

  // Whether the ray from `from` towards `to` strikes something of the
  // world under the layer and system group before `to`; the hit goes to
  // `hit`. Until the physics world is built nothing is struck.
  bool CastRay(const Vector4* from, const Vector4* to, RayHit* hit, uint32_t layer, uint32_t system_group);

  // Checksum of the soldiers' physics state.
  uint32_t ComputeSoldierPhysicsChecksum() const { return soldier_checksum; }

  uint32_t world_steps = 0;
  float last_world_step = 0.0f;
  float last_substep = 0.0f;
  uint32_t bodies = 0;
  uint32_t soldier_checksum = 0;
  std::vector<WallBody> wall_bodies;

 private:
  CPhysicsManager() = default;
  CPhysicsTemplateStore templates_;
  kit::World* world_ = nullptr;
  bool on_ = false;
  uint16_t next_body_id_ = 1;
  std::vector<CPhysicsBody*> active_;
  CPhysicsBody* live_head_ = nullptr;
  int32_t live_count_ = 0;
};

uint32_t ComputeSoldierPhysicsChecksum(const CPhysicsManager& manager);

// Driving tuning ("tanks.ini") and the vehicles' weapon tuning.
void ReadTanksIni();
inline void ReadDrivingTuning() { ReadTanksIni(); }
void LoadVehicleWeaponTuning();
inline void ReadVehicleTuning() { LoadVehicleWeaponTuning(); }
