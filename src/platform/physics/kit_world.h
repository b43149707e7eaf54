#pragma once
// The physics world.
//
// Stepping is exact and deterministic: StepSubsteps(frame, n) runs exactly n
// sub-steps of frame / n, each one step of the library with no accumulator
// and no interpolation; a frame of 0 runs none. Before each sub-step the
// world moves its keyframed bodies by their velocities, brings powered
// constraints up to date and calls its step listeners and actions; after it,
// it clamps velocities to each body's maximum, then dispatches what the
// sub-step produced, in this order: new contact points (by the creation order
// of the lower and then the higher body), activations and deactivations,
// bodies leaving the broad-phase extents (both by body creation order),
// phantom overlap changes (by phantom creation order) and broken constraints.
// Handlers may change the world (add, remove, switch motion types, refilter);
// an event whose body has left the world by then is dropped. Everything runs
// on one thread; every container is ordered by creation, never by address.
//
// The world holds one reference to every entity, phantom, constraint, action,
// filter and border it holds, and releases them when it is destroyed.
#include <cstdint>
#include <vector>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_filter.h"
#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_queries.h"

namespace kit {

struct WorldImpl;

// The world's settings, with the game's values as defaults.
struct WorldCinfo {
  Vec3 gravity{0.0f, -9.0f, 0.0f};
  Aabb broadPhaseExtents{{-750.0f, -30.0f, -750.0f}, {750.0f, 250.0f, 750.0f}};
  // Distance at which contact points are created.
  float collisionTolerance = 0.03f;
  int solverIterations = 4;
};

struct StepInfo {
  float deltaTime;
  float invDeltaTime;
  uint64_t substep;  // sub-steps taken before this one
};

class WorldStepListener {
 public:
  virtual ~WorldStepListener() = default;
  // Before each sub-step.
  virtual void OnStep(World* world, const StepInfo& info) = 0;
};

// Told when a non-fixed body's broad-phase box leaves the world's extents
// (once, until it is back inside).
class BroadPhaseBorder : public ReferencedObject {
 public:
  virtual void EntityLeftBroadPhase(RigidBody* body) = 0;
};

// Runs before each sub-step while in a world (creation order).
class Action : public ReferencedObject {
 public:
  explicit Action(RigidBody* entity = nullptr);
  ~Action() override;
  virtual void ApplyAction(const StepInfo& info) = 0;
  RigidBody* GetEntity() const { return entity_; }
  World* GetWorld() const { return world_; }
  uint64_t GetSerial() const { return serial_; }

 private:
  friend class World;
  RigidBody* entity_;
  World* world_ = nullptr;
  uint64_t serial_;
};

class World : public ReferencedObject {
 public:
  explicit World(const WorldCinfo& info);
  ~World() override;

  const WorldCinfo& GetCinfo() const { return cinfo_; }
  Vec3 GetGravity() const { return cinfo_.gravity; }
  const Aabb& GetBroadPhaseExtents() const { return cinfo_.broadPhaseExtents; }

  // Stepping (see above). subSteps below 1 counts as 1.
  void StepSubsteps(float frameTime, int subSteps);
  void StepFixed(float deltaTime) { StepSubsteps(deltaTime, 1); }
  uint64_t GetSubstepsTaken() const { return substeps_; }
  // True only inside the library's step, where the world cannot change.
  bool IsLocked() const { return locked_; }

  // Entities. False (with a report) for a body in another world (or already
  // in this one), a body with no shape, or while locked.
  bool AddEntity(RigidBody* body, bool activate = true);
  bool RemoveEntity(RigidBody* body);
  int GetNumEntities() const { return static_cast<int>(entities_.size()); }
  RigidBody* GetEntity(int i) const { return entities_[static_cast<size_t>(i)]; }

  bool AddPhantom(Phantom* phantom);
  bool RemovePhantom(Phantom* phantom);
  int GetNumPhantoms() const { return static_cast<int>(phantoms_.size()); }

  // A constraint's bodies need not be in the world; it acts once both are.
  bool AddConstraint(ConstraintInstance* constraint);
  bool RemoveConstraint(ConstraintInstance* constraint);
  int GetNumConstraints() const { return static_cast<int>(constraints_.size()); }
  ConstraintInstance* GetConstraint(int i) const { return constraints_[static_cast<size_t>(i)]; }
  // The world's constraints attached to `body`, in creation order.
  void GetConstraintsOfBody(const RigidBody* body, std::vector<ConstraintInstance*>& out) const;

  bool AddAction(Action* action);
  bool RemoveAction(Action* action);

  void AddCollisionListener(CollisionListener* listener);
  void RemoveCollisionListener(CollisionListener* listener);
  void AddWorldStepListener(WorldStepListener* listener);
  void RemoveWorldStepListener(WorldStepListener* listener);
  void SetBroadPhaseBorder(BroadPhaseBorder* border);
  BroadPhaseBorder* GetBroadPhaseBorder() const { return border_; }

  // Without a filter every pair meets.
  void SetCollisionFilter(GroupFilter* filter);
  GroupFilter* GetCollisionFilter() const { return filter_; }
  bool IsCollisionEnabled(uint32_t wordA, uint32_t wordB) const;
  // Applies a body's new filter word: its pairs are found again.
  void UpdateCollisionFilterOnEntity(RigidBody* body);

  // The world's fixed body (not an entity: never struck, never stepped).
  RigidBody* GetFixedRigidBody() const { return fixedBody_; }

  void CastRay(const WorldRayCastInput& input, RayHitCollector& collector) const;
  // Sweeps a convex shape from `from` to `to` (rotation kept).
  void LinearCast(const Shape* shape, const Transform& from, Vec3 to, uint32_t filterInfo,
                  CdPointCollector& collector) const;
  // Entities whose broad-phase box overlaps `box` and whose filter word meets
  // `filterInfo`, in creation order.
  void QueryAabb(const Aabb& box, uint32_t filterInfo, std::vector<RigidBody*>& out) const;

  WorldImpl* Impl() const { return impl_; }

 private:
  void PreSubstep(float deltaTime);
  void PostSubstep();
  // Puts each constraint into the library's world exactly when both its
  // bodies are there (and it is not broken).
  void SyncConstraints();

  WorldCinfo cinfo_;
  WorldImpl* impl_ = nullptr;
  RigidBody* fixedBody_ = nullptr;
  GroupFilter* filter_ = nullptr;
  BroadPhaseBorder* border_ = nullptr;
  uint64_t substeps_ = 0;
  bool locked_ = false;
  std::vector<RigidBody*, KitAllocator<RigidBody*>> entities_;
  std::vector<Phantom*, KitAllocator<Phantom*>> phantoms_;
  std::vector<ConstraintInstance*, KitAllocator<ConstraintInstance*>> constraints_;
  std::vector<Action*, KitAllocator<Action*>> actions_;
  std::vector<CollisionListener*, KitAllocator<CollisionListener*>> collisionListeners_;
  std::vector<WorldStepListener*, KitAllocator<WorldStepListener*>> stepListeners_;
};

}  // namespace kit
