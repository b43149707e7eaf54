#pragma once
// Queries: rays with a filter word and a collector, rays through a phantom's
// overlaps, box phantoms, shape phantoms with their linear cast (a shape
// sweep), and the keyframe utility. Queries never change the world.
//
// A hit names the struck body through a chain of CdBody records from the
// leaf up to the body's root shape: a list child or a transform's child, and
// for a mesh a triangle leaf (type Triangle, no shape object, its key the
// triangle's) whose parent is the BV tree. Each record's key is its index in
// its parent (list children), the triangle key, or kInvalidShapeKey at the
// root. Chains live only for the duration of the callback.
#include <cstdint>
#include <vector>

#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_shapes.h"

namespace kit {

class RigidBody;
class World;
class Phantom;

struct CdBody {
  const Shape* shape;  // null for a triangle leaf
  ShapeType type;
  uint32_t shapeKey;
  const CdBody* parent;  // null at the root
  RigidBody* body;       // the body the chain belongs to
};

// The root record of a chain.
const CdBody* ChainRoot(const CdBody* leaf);
// The key of the innermost collection in a chain (the triangle of a mesh,
// else the list child), kInvalidShapeKey when none.
uint32_t ChainShapeKey(const CdBody* leaf);

struct WorldRayCastInput {
  Vec3 from;
  Vec3 to;
  uint32_t filterInfo = 0;
  // Filter list children by their own filter words as well.
  bool enableShapeCollectionFilter = false;
};

// The normal faces the ray's start; the fraction is along from..to.
struct ShapeRayCastOutput {
  Vec3 normal;
  float hitFraction;
  uint32_t shapeKey;  // ChainShapeKey of the hit
};

// Receives the hits a ray finds, in an order of the kit's (the same for the
// same world and ray). Hits at or beyond `earlyOutHitFraction` are not
// reported; 0 ends the query.
class RayHitCollector {
 public:
  virtual ~RayHitCollector() = default;
  virtual void AddRayHit(const CdBody& leaf, const ShapeRayCastOutput& hit) = 0;
  float earlyOutHitFraction = 1.0f;
};

// A point of a linear cast: where the cast shape first touches, the normal
// on the struck body, the fraction of the path travelled.
struct CdPoint {
  Vec3 position;
  Vec3 normal;
  float fraction;
  const CdBody* hit;
};

class CdPointCollector {
 public:
  virtual ~CdPointCollector() = default;
  virtual void AddCdPoint(const CdPoint& point) = 0;
  float earlyOutFraction = 1.0f;
};

struct PhantomOverlapEvent {
  Phantom* phantom;
  RigidBody* body;
};

// Told when a body's box starts or stops overlapping a box phantom. A body
// the listener rejects is not listed until it has left and come back.
class PhantomOverlapListener {
 public:
  virtual ~PhantomOverlapListener() = default;
  virtual void CollidableAdded(const PhantomOverlapEvent& event, bool* reject) = 0;
  virtual void CollidableRemoved(const PhantomOverlapEvent& event) = 0;
};

// Phantoms sense bodies and are never struck: no contact, ray or cast sees
// one. Their overlaps are brought up to date when they are added, moved, and
// after every sub-step.
class Phantom : public ReferencedObject {
 public:
  ~Phantom() override;
  uint64_t GetSerial() const { return serial_; }
  World* GetWorld() const { return world_; }
  uint32_t GetCollisionFilterInfo() const { return filterInfo_; }
  void SetCollisionFilterInfo(uint32_t word) { filterInfo_ = word; }
  // Overlapping bodies, in creation order.
  int GetOverlapCount() const { return static_cast<int>(overlaps_.size()); }
  RigidBody* GetOverlap(int i) const { return overlaps_[static_cast<size_t>(i)]; }
  void AddOverlapListener(PhantomOverlapListener* listener);
  void RemoveOverlapListener(PhantomOverlapListener* listener);
  // Casts a ray against the overlapping bodies only.
  void CastRay(const WorldRayCastInput& input, RayHitCollector& collector) const;
  // The phantom's box in the world.
  virtual Aabb GetWorldAabb() const = 0;

 protected:
  explicit Phantom(uint32_t filterInfo);
  // Brings the overlaps up to date (nothing out of a world).
  void UpdateOverlaps();

 private:
  friend class World;
  friend struct PhantomInternals;
  struct Seen {
    RigidBody* body;
    bool rejected;
  };
  uint64_t serial_;
  World* world_ = nullptr;
  uint32_t filterInfo_;
  std::vector<RigidBody*, KitAllocator<RigidBody*>> overlaps_;
  std::vector<Seen, KitAllocator<Seen>> seen_;
  std::vector<PhantomOverlapListener*, KitAllocator<PhantomOverlapListener*>> listeners_;
  // The overlap query's list, kept between updates for its capacity.
  std::vector<RigidBody*> queryBuffer_;
};

class AabbPhantom : public Phantom {
 public:
  AabbPhantom(const Aabb& box, uint32_t filterInfo);
  void SetAabb(const Aabb& box);
  const Aabb& GetAabb() const { return box_; }
  Aabb GetWorldAabb() const override { return box_; }

 private:
  Aabb box_;
};

// A convex shape at a transform (a reference to the shape is held).
class SimpleShapePhantom : public Phantom {
 public:
  SimpleShapePhantom(const Shape* shape, const Transform& transform, uint32_t filterInfo);
  ~SimpleShapePhantom() override;
  const Shape* GetShape() const { return shape_; }
  const Transform& GetTransform() const { return transform_; }
  void SetPosition(Vec3 position);
  void SetTransform(const Transform& transform);
  Aabb GetWorldAabb() const override;
  // Sweeps the shape from its position to `target` (its rotation kept)
  // through the world of the phantom, with its filter word; every body struck
  // on the way reports its first point. Nothing out of a world or for a
  // shape that is not convex.
  void LinearCast(Vec3 target, CdPointCollector& collector) const;

 private:
  const Shape* shape_;
  Transform transform_;
};

// Keyframing: velocities that take a keyframed (or dynamic) body to the
// target within 1 / invDeltaTime seconds. An invDeltaTime of the largest
// float sets the transform outright.
void ApplyHardKeyFrame(Vec3 position, Quat rotation, float invDeltaTime, RigidBody* body);

struct KeyFrameInfo {
  Vec3 position;
  Quat orientation;
  Vec3 linearVelocity;
  Vec3 angularVelocity;
};
struct KeyFrameGains {
  float linearPositionGain = 4.0f;
  float linearVelocityGain = 4.0f;
  float angularPositionGain = 4.0f;
  float angularVelocityGain = 4.0f;
};
// Steers the body's velocities towards the keyframe over one step h =
// 1 / invDeltaTime: v += min(1, velocity gain x h) x (target v - v) +
// min(1, position gain x h) x (target position - position) / h, and the
// same for the angular velocity with the rotation error.
void ApplySoftKeyFrame(const KeyFrameInfo& frame, const KeyFrameGains& gains, float invDeltaTime,
                       RigidBody* body);

}  // namespace kit
