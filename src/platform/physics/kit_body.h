#pragma once
// Rigid bodies: construction record, mass properties, motion types, transform
// and velocities, impulses and forces, activity, properties and listeners.
//
// A body's transform is its origin; the centre of mass is an offset from it
// that the body keeps (the library's own frame is the centre of mass). A
// fixed or keyframed body keeps a stored dynamic motion (mass, inertia) to
// switch back to.
#include <cstdint>
#include <vector>

#include "platform/physics/kit_change_count.h"
#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"

namespace kit {

class Shape;
class World;
class RigidBody;
struct BodyImpl;
struct CdBody;

// Motion types by the kit's numbers. Dynamic bodies differ only in how their
// inertia is taken: Dynamic and BoxInertia keep the computed diagonal,
// SphereInertia uses its largest element on all three axes,
// StabilizedBoxInertia raises small elements to a third of the largest.
enum class MotionType : int {
  Invalid = 0,
  Dynamic = 1,
  SphereInertia = 2,
  BoxInertia = 4,
  StabilizedBoxInertia = 5,
  Keyframed = 6,
  Fixed = 7,
};

bool IsDynamicMotion(MotionType type);

// Callers whose own descriptions number motion kinds differently pass the
// kit type with the effect they describe:
//   prop state word: kind 3 is fixed, any other (the written 2) dynamic;
//   supply crate box: kind 2, a crate that falls, is dynamic;
//   prop camera: kind 19, a prop that falls, is dynamic.
enum class MotionKindCaller { PropStateWord, SupplyCrateBox, PropCamera };
struct MotionKindTranslation {
  MotionKindCaller caller;
  uint32_t kind;
  MotionType type;
};
inline constexpr MotionKindTranslation kMotionKindTranslations[] = {
    {MotionKindCaller::PropStateWord, 3, MotionType::Fixed},
    {MotionKindCaller::PropStateWord, 2, MotionType::Dynamic},
    {MotionKindCaller::SupplyCrateBox, 2, MotionType::Dynamic},
    {MotionKindCaller::PropCamera, 19, MotionType::Dynamic},
};
// The table's type for a caller's kind; a kind the table lacks is dynamic.
MotionType MotionTypeOfCallerKind(MotionKindCaller caller, uint32_t kind);

// The construction record, with the kit's defaults.
struct RigidBodyCinfo {
  const Shape* shape = nullptr;
  float mass = 1.0f;
  float friction = 0.5f;
  float restitution = 0.4f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  float maxLinearVelocity = 200.0f;
  float maxAngularVelocity = 200.0f;
  float allowedPenetrationDepth = -1.0f;
  MotionType motionType = MotionType::Dynamic;
  uint32_t collisionFilterInfo = 0;
  Vec3 position;
  Quat rotation;
  Mat3 inertiaTensor;  // about the centre of mass, in the body's frame
  Vec3 centerOfMass;   // in the body's frame
};

// Mass properties of a shape of `mass` (centre of mass and inertia written
// into the record, with the mass). Exact for boxes, spheres and their moved
// forms; other shapes take those of their box.
void ComputeShapeMassProperties(const Shape* shape, float mass, RigidBodyCinfo& info);
void ComputeSolidSphereMassProperties(float radius, float mass, RigidBodyCinfo& info);
void ComputeBoxMassProperties(Vec3 halfExtents, float mass, RigidBodyCinfo& info);

struct StoredMotion {
  float mass = 0.0f;
  float massInv = 0.0f;
  Vec3 inertiaDiagonal;
};

class EntityActivationListener {
 public:
  virtual ~EntityActivationListener() = default;
  virtual void EntityActivated(RigidBody* body) = 0;
  virtual void EntityDeactivated(RigidBody*) {}
};

// Told when the body is added to or removed from a world (and by the game's
// own notifications, through NotifyEntityAdded / NotifyEntityRemoved).
class EntityListener {
 public:
  virtual ~EntityListener() = default;
  virtual void EntityAdded(RigidBody*) {}
  virtual void EntityRemoved(RigidBody*) {}
};

// A new contact point between two bodies. The normal points from B to A; the
// separating speed is the velocity of A relative to B along it (negative
// while the bodies approach). Each side's chain names its leaf shape and key.
struct ContactPointEvent {
  World* world;
  RigidBody* bodyA;
  RigidBody* bodyB;
  const CdBody* chainA;
  const CdBody* chainB;
  Vec3 position;
  Vec3 normal;
  float separatingSpeed;
  // A handler may set it; the kit does nothing with it.
  bool flagged;
};

class CollisionListener {
 public:
  virtual ~CollisionListener() = default;
  virtual void ContactPointAdded(ContactPointEvent& event) = 0;
};

// Property keys are 32-bit, values 64-bit; properties keep their order of
// insertion.
struct BodyProperty {
  uint32_t key;
  uint64_t value;
};

class RigidBody : public ReferencedObject {
 public:
  explicit RigidBody(const RigidBodyCinfo& info);
  ~RigidBody() override;

  // Creation order of every body of the process; containers and events are
  // ordered by it.
  uint64_t GetSerial() const { return serial_; }
  World* GetWorld() const { return world_; }
  const Shape* GetShape() const { return shape_; }
  void* GetUserData() const { return userData_; }
  void SetUserData(void* data) { userData_ = data; }

  // Properties.
  bool HasProperty(uint32_t key) const;
  uint64_t GetProperty(uint32_t key) const;  // 0 when absent
  void SetProperty(uint32_t key, uint64_t value);
  void RemoveProperty(uint32_t key);
  const std::vector<BodyProperty, KitAllocator<BodyProperty>>& Properties() const { return properties_; }

  // Listeners (not referenced: each must outlive its registration). Called in
  // the order they were added.
  void AddActivationListener(EntityActivationListener* listener);
  void RemoveActivationListener(EntityActivationListener* listener);
  void AddEntityListener(EntityListener* listener);
  void RemoveEntityListener(EntityListener* listener);
  void AddCollisionListener(CollisionListener* listener);
  void RemoveCollisionListener(CollisionListener* listener);
  void NotifyEntityAdded();
  void NotifyEntityRemoved();
  bool HasActivationListeners() const { return !activationListeners_.empty(); }

  // Motion. Switching changes the body in its world between sub-steps;
  // `activate` wakes it afterwards.
  MotionType GetMotionType() const { return motionType_; }
  void SetMotionType(MotionType type, bool activate = true);
  bool IsFixedOrKeyframed() const;
  const StoredMotion& GetStoredDynamicMotion() const { return stored_; }

  // Transform of the origin.
  Transform GetTransform() const;
  void SetTransform(const Transform& transform);
  // The frame of the centre of mass, as the library steps it: placing a
  // body by it gives back the same frame bit for bit, where the origin's
  // transform goes through the offset of the centre and may round.
  void SetCenterOfMassFrame(const Mat3& rotation, Vec3 centre);
  Vec3 GetPosition() const;
  Quat GetRotation() const;
  void SetPosition(Vec3 position);
  void SetPositionAndRotation(Vec3 position, Quat rotation);

  // Velocities of the centre of mass.
  Vec3 GetLinearVelocity() const;
  Vec3 GetAngularVelocity() const;
  void SetLinearVelocity(Vec3 velocity);
  void SetAngularVelocity(Vec3 velocity);

  // Impulses wake the body; a force over a time is the impulse force * dt.
  void ApplyLinearImpulse(Vec3 impulse);
  void ApplyAngularImpulse(Vec3 impulse);
  void ApplyPointImpulse(Vec3 impulse, Vec3 point);
  void ApplyForce(float deltaTime, Vec3 force);
  void ApplyForce(float deltaTime, Vec3 force, Vec3 point);

  void Activate();
  void Deactivate();
  bool IsActive() const;
  // The sleep clock of an awake body: how long it has moved slowly enough
  // to fall asleep, and whether it is ready to (its island sleeps once all
  // its bodies are). Both carry on across a save.
  float GetSleepClock() const;
  bool IsReadyToSleep() const;
  // Nothing for a sleeping or fixed body.
  void SetSleepClock(float seconds, bool readyToSleep);

  float GetMass() const;
  float GetMassInv() const;
  float GetFriction() const;
  void SetFriction(float friction);
  float GetRestitution() const;
  void SetRestitution(float restitution);
  Vec3 GetCenterOfMassLocal() const { return centerOfMass_; }
  Vec3 GetCenterOfMassInWorld() const;
  Vec3 GetInertiaDiagonal() const;
  void SetMass(float mass);
  void SetCenterOfMassLocal(Vec3 centerOfMass);
  void SetInertiaLocal(const Mat3& inertia);
  // Damping as in the construction record (per second).
  void SetDamping(float linearDamping, float angularDamping);
  float GetMaxLinearVelocity() const { return maxLinearVelocity_; }
  float GetMaxAngularVelocity() const { return maxAngularVelocity_; }

  uint32_t GetCollisionFilterInfo() const { return filterInfo_; }
  // Takes effect in a world through World::UpdateCollisionFilterOnEntity.
  void SetCollisionFilterInfo(uint32_t word) {
    filterInfo_ = word;
    NoteWorldChange();
  }

  // The body's box as the broad phase holds it (its current box when out of
  // a world).
  Aabb GetBroadPhaseAabb() const;

  BodyImpl* Impl() const { return impl_; }

 private:
  friend class World;
  friend void IntegrateKeyframedBody(RigidBody* body, float deltaTime);

  // Gives the library body the mass, inertia and flags of the motion type.
  void ApplyMotion();

  BodyImpl* impl_ = nullptr;
  const Shape* shape_;
  World* world_ = nullptr;
  void* userData_ = nullptr;
  uint64_t serial_;
  MotionType motionType_;
  StoredMotion stored_;
  Vec3 centerOfMass_;
  Vec3 inertiaDiagonal_;  // of the dynamic motion
  float maxLinearVelocity_;
  float maxAngularVelocity_;
  uint32_t filterInfo_;
  // Keyframed bodies move by their own velocities between sub-steps.
  Vec3 keyframedLinear_;
  Vec3 keyframedAngular_;
  std::vector<BodyProperty, KitAllocator<BodyProperty>> properties_;
  std::vector<EntityActivationListener*, KitAllocator<EntityActivationListener*>> activationListeners_;
  std::vector<EntityListener*, KitAllocator<EntityListener*>> entityListeners_;
  std::vector<CollisionListener*, KitAllocator<CollisionListener*>> collisionListeners_;
};

}  // namespace kit
