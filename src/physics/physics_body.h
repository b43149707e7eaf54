#pragma once
// The game's rigid body: the physics kit's rigid body plus what the game
// needs of it: a flag word, a snapshot id, the game object that owns it (its
// transform follows the body), and an offset from the body to the owner.
//
// Bodies are reference counted by the kit (16-bit count, starting at 1); an
// owner holds one reference. Bodies live in kit memory, which comes from the
// engine heap while a level's kit runs.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "platform/physics/kit_body.h"

class CBitStream;
class CGameObject;
namespace kit {
class ConstraintInstance;
}

class CPhysicsBody : public kit::RigidBody {
 public:
  // Flag bits.
  static constexpr uint16_t kFlagInactivePiece = 0x0001;  // kept out of the world until woken
  static constexpr uint16_t kFlagWakeWeapon = 0x0008;
  static constexpr uint16_t kFlagWakeExplosion = 0x0010;
  static constexpr uint16_t kFlagWakeScript = 0x0020;
  static constexpr uint16_t kFlagListed = 0x0100;     // in the manager's body list
  static constexpr uint16_t kFlagTransient = 0x0200;  // no id, never listed
  static constexpr uint16_t kFlagRemoved = 0x0400;    // only a forced add puts it back
  static constexpr uint16_t kFlagPending = 0x0800;    // on the delayed-removal list
  static constexpr uint16_t kFlagSyncMark = 0x1000;   // marked during one sync pass
  static constexpr uint16_t kFlagOffset = 0x2000;     // the offset matrix is in use

  // Entity property that tags a body of this class, and the anchor
  // constraint's property (which the game also reads as the body's contact
  // listener).
  static constexpr uint32_t kClassTagProperty = 0x2000;
  static constexpr uint32_t kWallIdProperty = 0x2001;
  static constexpr uint32_t kRemovalDelayProperty = 0x2002;
  static constexpr uint32_t kAnchorProperty = 0x2003;

  // A body from the kit's construction record. A transient body (made while
  // the physics manager is on) gets no id; otherwise it takes the manager's
  // next body id.
  CPhysicsBody(const kit::RigidBodyCinfo& info, bool transient);
  ~CPhysicsBody() override;

  // True for a kit entity that is a CPhysicsBody (by its class tag).
  static bool IsPhysicsBody(const kit::RigidBody* entity);
  static CPhysicsBody* FromEntity(kit::RigidBody* entity);

  uint16_t Flags() const { return flags_; }
  void SetFlags(uint16_t flags) { flags_ = flags; }
  uint16_t Id() const { return id_; }

  // The owning game object (not counted; cleared by the owner when it lets
  // go of the body). Also the kit body's user data.
  CGameObject* GetOwner() const { return owner_; }
  void SetOwner(CGameObject* owner);

  bool IsInWorld() const { return GetWorld() != nullptr; }
  // Motion kind "fixed" (the kit's fixed motion type).
  bool IsFixed() const { return GetMotionType() == kit::MotionType::Fixed; }
  // Does not move by simulation: fixed or keyframed.
  bool IsNotSimulated() const { return IsFixedOrKeyframed(); }

  // Activates the body in its world; nothing out of a world or for a fixed
  // body.
  void Wake();

  // Places the body at a 4x4 matrix (rows 0-2 the axes, row 3 the position)
  // and reads its transform back as one.
  void SetTransformFromMatrix(const Matrix44& matrix);
  Matrix44 GetTransformMatrix() const;
  void SetLinearVelocityVector(const Vector4& velocity);
  Vector4 GetLinearVelocityVector() const;
  // 1 / inverse mass; 0 for a body of infinite mass (inverse mass 0).
  float Mass() const;
  // Impulses from 4-component vectors (x, y and z used).
  void ApplyLinearImpulseVector(const Vector4& impulse);
  void ApplyAngularImpulseVector(const Vector4& impulse);

  // Replaces the low 16 bits of the collision filter word (the layer); in a
  // world the world's filter for the body is updated, and the body is
  // enlisted. Nothing when the word does not change.
  void SetCollisionLayer(uint32_t layer);
  // The body carries the anchor constraint property.
  bool HasContactListener() const { return HasProperty(kAnchorProperty); }

  // The owner's world matrix = offset x body transform (with kFlagOffset).
  const Matrix44& Offset() const { return offset_; }
  void SetOffset(const Matrix44& offset);

  // The manager's register of live bodies.
  CPhysicsBody* NextLive() const { return nextLive_; }

  // Collision-sound cooldown (seconds).
  float SoundCooldown() const { return soundCooldown_; }
  void SetSoundCooldown(float seconds) { soundCooldown_ = seconds; }

  // Constraints waiting for a partner body to enter the world (one
  // reference each).
  void ParkConstraint(kit::ConstraintInstance* constraint);
  // Replaces the entry by null and drops its reference.
  void UnparkConstraint(kit::ConstraintInstance* constraint);
  void CompactParkedConstraints();
  // Unparks each from its other body, then drops them all.
  void DropParkedConstraints();
  const std::vector<kit::ConstraintInstance*, kit::KitAllocator<kit::ConstraintInstance*>>& ParkedConstraints() const {
    return parked_;
  }

  // The anchor constraint (property 0x2003), or null.
  kit::ConstraintInstance* Anchor() const;
  bool IsAnchored() const { return Anchor() != nullptr; }
  // Seconds before the manager's delayed removal; 0 is not added when absent.
  void SetRemovalDelay(float seconds);
  float RemovalDelay() const;
  // Filter word changes: each does nothing when the word stays; otherwise
  // the world refilters the body and the manager enlists it.
  void SetCollisionFilter(uint32_t layer, uint32_t group);
  void SetSystemGroup(uint32_t group);
  void SetFilterLow(uint32_t low);
  void SetFilterWord(uint32_t word);

  // The body's snapshot state: 422 bits asleep, 678 awake. The place is
  // the frame of the centre of mass (the library's own, so a read body
  // stands where it stood bit for bit); an awake body adds its velocities
  // with its sleep clock and its readiness to sleep.
  void WriteState(CBitStream& stream) const;
  void ReadState(CBitStream& stream);

 private:
  friend class CPhysicsManager;
  uint16_t flags_ = 0;
  uint16_t id_ = 0;
  CGameObject* owner_ = nullptr;
  float soundCooldown_ = 0.0f;
  Matrix44 offset_;
  CPhysicsBody* nextLive_ = nullptr;
  CPhysicsBody* prevLive_ = nullptr;
  std::vector<kit::ConstraintInstance*, kit::KitAllocator<kit::ConstraintInstance*>> parked_;
};

// A body with a box shape of half extents `h` (convex radius 0.05, surface
// material `material`) at `matrix`, not in a world: motion type 5
// (stabilised box inertia), or fixed for MakeFixedBoxBody.
CPhysicsBody* MakeBoxBody(const Vector3& h, const Matrix44& matrix, uint8_t material);
CPhysicsBody* MakeFixedBoxBody(const Vector3& h, const Matrix44& matrix, uint8_t material);

// A game matrix (rows 0-2 the axes, row 3 the position) as the kit's rigid
// transform, and back.
kit::Transform TransformOfMatrix(const Matrix44& matrix);
Matrix44 MatrixOfTransform(const kit::Transform& t);
// Places a node at a world matrix: its local matrix becomes the matrix in
// its parent's space (the matrix itself without a parent node), then its
// subtree's world matrices follow.
void PlaceNodeAtWorldMatrix(class VornObject* node, const Matrix44& world);
