/*
 * Builds a fixed physics scene, drives it by frame number and folds what happens into one running
 * 64-bit hash. The Scene constructor creates the world, shapes, bodies and joints and registers
 * the scene as a listener; Frame then applies the scripted pushes, steps the world and hashes body
 * states and query answers. Callbacks feed the same hash through Event, so the order in which
 * events arrive counts as much as their contents. Creation order counts too, because bodies are
 * hashed by the number AddBody gives them. Frame must be called with numbers rising from 0, since
 * the script compares them with fixed values.
 */
#include "platform/physics/kit_check_scene.h"

#include <cstring>
#include <vector>

#include "platform/physics/kit.h"

namespace kit {
namespace {

constexpr float kFrameSeconds = 0.033f;
// Four sub-steps of a 0.033 s frame last 0.00825 s each.
constexpr int kSubsteps = 4;

constexpr uint32_t kLayerStatic = 1;
constexpr uint32_t kLayerMoving = 2;
constexpr uint32_t kLayerRagdoll = 5;
constexpr uint32_t kLayerNetting = 6;  // a child layer the ground lets through
constexpr uint32_t kRagdollGroup = 7;

// A ramp of two triangles, used in place as a level mesh would be.
alignas(16) const
    float kRampVertices[] = {5.0f, 0.0f, -3.0f, 5.0f, 0.0f, 3.0f, 12.0f, 2.5f, 3.0f, 12.0f, 2.5f, -3.0f};
// A triangle takes four words, three vertex indices and one more; the two triangles share the edge
// from vertex 0 to vertex 2. The arrays have static storage, so they outlive the mesh that reads
// them.
alignas(16) const uint16_t kRampTriangles[] = {0, 1, 2, 0x3000, 0, 2, 3, 0x3001};

// Running hash that xors in a byte and then multiplies, so the same words in another order give
// another value.
class Hasher {
 public:
  void Word(uint32_t w) {
    // Bytes are taken by shifting, lowest first, so the result does not depend on how the machine
    // stores a word.
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (w >> (8 * i)) & 0xFFu;
      hash_ *= 1099511628211ull;
    }
  }
  // Hashes the exact bits and not the number: 0.0 and -0.0 compare equal but hash differently, and
  // the smallest drift in a simulation shows.
  void Float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Word(bits);
  }
  void Vector(Vec3 v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 1469598103934665603ull;
};

// Keeps the nearest hit by lowering earlyOutHitFraction as hits come in. On a tie the first one
// reported stays. After a miss the body is null and the key is kInvalidShapeKey, which Frame
// hashes like any other answer.
class ClosestRay : public RayHitCollector {
 public:
  void AddRayHit(const CdBody& leaf, const ShapeRayCastOutput& hit) override {
    if (hit.hitFraction >= earlyOutHitFraction) return;
    earlyOutHitFraction = hit.hitFraction;
    body = leaf.body;
    key = hit.shapeKey;
    normal = hit.normal;
  }
  RigidBody* body = nullptr;
  uint32_t key = kInvalidShapeKey;
  Vec3 normal;
};

// The counterpart of ClosestRay for shape casts: a point counts only if its fraction is below the
// best so far, and an equal one is dropped.
class ClosestPoint : public CdPointCollector {
 public:
  void AddCdPoint(const CdPoint& point) override {
    if (point.fraction >= earlyOutFraction) return;
    earlyOutFraction = point.fraction;
    body = point.hit->body;
    normal = point.normal;
  }
  RigidBody* body = nullptr;
  Vec3 normal;
};

// Passes the border callback on to the scene through a plain pointer, so the scene must be alive
// whenever the world reports a body leaving.
class Border : public BroadPhaseBorder {
 public:
  explicit Border(class Scene* scene) : scene_(scene) {}
  void EntityLeftBroadPhase(RigidBody* body) override;

 private:
  class Scene* scene_;
};

// Owns one reference to each object it keeps a pointer to and releases them in the destructor. The
// hash and the event count are initialized before the constructor body runs, so callbacks raised
// while the scene is being built are already counted.
class Scene : public CollisionListener, public EntityActivationListener, public PhantomOverlapListener {
 public:
  Scene();
  ~Scene() override;
  void Frame(int frame);
  CheckSceneResult Result() const {
    return {hash_.Value(), events_, static_cast<uint32_t>(bodies_.size()), world_->GetSubstepsTaken()};
  }

  void ContactPointAdded(ContactPointEvent& event) override;
  void EntityActivated(RigidBody* body) override;
  void EntityDeactivated(RigidBody* body) override;
  void CollidableAdded(const PhantomOverlapEvent& event, bool* reject) override;
  void CollidableRemoved(const PhantomOverlapEvent& event) override;
  void LeftWorld(RigidBody* body);

 private:
  template <class T>
  T* Keep(T* shape) {
    // The list takes over the reference the shape was created with; the destructor gives it back
    // once the bodies have been released.
    shapes_.push_back(shape);
    return shape;
  }
  RigidBody* AddBody(const Shape* shape, float mass, Vec3 position, MotionType motion, uint32_t filter,
                     Quat rotation = {});
  uint32_t IndexOf(const RigidBody* body) const {
    return body != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(body->GetUserData())) : 0u;
  }
  // Hashes a tag word and two body numbers, with 0 for a missing body, so events of every kind
  // begin with the same three words. Kind 3 gives the tag 0xE0000003.
  void Event(uint32_t kind, const RigidBody* a, const RigidBody* b = nullptr) {
    ++events_;
    hash_.Word(0xE0000000u | kind);
    hash_.Word(IndexOf(a));
    hash_.Word(IndexOf(b));
  }

  World* world_ = nullptr;
  GroupFilter* filter_ = nullptr;
  std::vector<Shape*> shapes_;
  std::vector<RigidBody*> bodies_;
  std::vector<ConstraintInstance*> constraints_;
  PositionMotor* motor_ = nullptr;
  PoweredHingeData* poweredHinge_ = nullptr;
  AabbPhantom* phantom_ = nullptr;
  SimpleShapePhantom* sweep_ = nullptr;
  RigidBody* pusher_ = nullptr;
  RigidBody* projectile_ = nullptr;
  RigidBody* thrown_ = nullptr;
  RigidBody* anchored_ = nullptr;
  RigidBody* stackTop_ = nullptr;
  RigidBody* breakA_ = nullptr;
  bool projectileStuck_ = false;
  int frame_ = 0;
  Hasher hash_;
  uint32_t events_ = 0;
};

void Border::EntityLeftBroadPhase(RigidBody* body) { scene_->LeftWorld(body); }

RigidBody* Scene::AddBody(const Shape* shape, float mass, Vec3 position, MotionType motion, uint32_t filter,
                          Quat rotation) {
  RigidBodyCinfo info;
  info.shape = shape;
  if (IsDynamicMotion(motion)) ComputeShapeMassProperties(shape, mass, info);
  // Set after the mass properties are computed, so the mass passed in is the one that stands.
  info.mass = mass;
  info.motionType = motion;
  info.position = position;
  info.rotation = rotation;
  info.collisionFilterInfo = filter;
  RigidBody* body = new RigidBody(info);
  bodies_.push_back(body);
  // The number is the list size after the push, so the first body, the ground, is 1 and 0 stays
  // free for "no body". It is set before AddEntity, so an event raised on entry can already name
  // the body.
  body->SetUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(bodies_.size())));
  body->AddActivationListener(this);
  world_->AddEntity(body);
  return body;
}

Scene::Scene() {
  world_ = new World(WorldCinfo{});
  filter_ = new GroupFilter();
  filter_->DisableCollisionsBetween(kLayerNetting, kLayerStatic);
  world_->SetCollisionFilter(filter_);
  world_->AddCollisionListener(this);
  Border* border = new Border(this);
  world_->SetBroadPhaseBorder(border);
  // The world keeps the border from here on; the scene holds no reference of its own.
  border->RemoveReference();

  // Ground and the ramp.
  PlaneShape* plane =
      Keep(new PlaneShape({0.0f, 1.0f, 0.0f}, {{-100.0f, -10.0f, -100.0f}, {100.0f, 0.0f, 100.0f}}));
  AddBody(plane, 0.0f, {}, MotionType::Fixed, kLayerStatic);
  const MeshSubpart ramp{kRampVertices, 4, kRampTriangles, 2};
  MeshShape* mesh = Keep(MeshShape::Create(&ramp, 1, 0.01f, kDefaultSubpartBits, nullptr));
  std::vector<uint8_t> code;
  AppendTreeCode(code, 2);
  // The reader works on the bytes held by `code`, so the vector has to live until the tree has
  // been read.
  BinaryReader reader(code.data(), code.size());
  TreeCode* tree = ReadTreeCode(reader, nullptr);
  BvTreeShape* bvTree = Keep(BvTreeShape::Create(mesh, tree, nullptr));
  // The tree shape was handed the tree above, so the reference from reading it can go.
  tree->RemoveReference();
  AddBody(bvTree, 0.0f, {}, MotionType::Fixed, kLayerStatic);

  // A stack of five boxes.
  BoxShape* box = Keep(new BoxShape({0.4f, 0.4f, 0.4f}, 0.01f));
  // The boxes are 0.8 high and set 0.81 apart, with centres at 0.4, 1.21, 2.02, 2.83 and 3.64, so
  // they start with gaps of 0.01 and no overlap. The last pass leaves stackTop_ on the highest
  // box.
  for (int i = 0; i < 5; ++i)
    stackTop_ = AddBody(box, 1.0f, {0.0f, 0.4f + 0.81f * static_cast<float>(i), 0.0f}, MotionType::Dynamic,
                        kLayerMoving);

  // A body of two children with filter words of their own: the sphere
  // passes through the ground, the box does not.
  BoxShape* small = Keep(new BoxShape({0.3f, 0.3f, 0.3f}, 0.01f));
  SphereShape* ball = Keep(new SphereShape(0.3f));
  Shape* children[2] = {Keep(ConvexTranslateShape::Create(small, {-0.4f, 0.0f, 0.0f})),
                        Keep(ConvexTranslateShape::Create(ball, {0.4f, 0.0f, 0.0f}))};
  ListShape* mixed = Keep(ListShape::Create(children, 2));
  mixed->SetChildFilterInfo(0, MakeFilterWord(kLayerMoving, 0));
  // The constructor turned off collisions between this layer and kLayerStatic, which is the
  // ground's layer; that is what lets the sphere through.
  mixed->SetChildFilterInfo(1, MakeFilterWord(kLayerNetting, 0));
  RigidBody* mixedBody = AddBody(mixed, 2.0f, {-3.0f, 3.0f, 0.0f}, MotionType::Dynamic, kLayerMoving);
  mixedBody->SetAngularVelocity({0.0f, 0.0f, 3.0f});

  // A door on a limited hinge, and one driven by a powered hinge.
  BoxShape* post = Keep(new BoxShape({0.1f, 1.0f, 0.1f}, 0.01f));
  BoxShape* leaf = Keep(new BoxShape({0.5f, 1.0f, 0.05f}, 0.01f));
  motor_ = new PositionMotor();
  motor_->maxForce = 20.0f;
  for (int k = 0; k < 2; ++k) {
    const float z = 3.0f + 2.0f * static_cast<float>(k);
    RigidBody* postBody = AddBody(post, 0.0f, {3.0f, 1.01f, z}, MotionType::Fixed, kLayerStatic);
    RigidBody* door = AddBody(leaf, 4.0f, {3.65f, 1.02f, z}, MotionType::Dynamic, kLayerMoving);
    LimitedHingeData* data = k == 0 ? new LimitedHingeData() : (poweredHinge_ = new PoweredHingeData());
    // The pivots meet at x = 3.1: 3.0 + 0.1 from the post and 3.65 - 0.55 from the door. The door
    // starts 0.01 higher than the post.
    data->SetInBodySpace({0.1f, 0.0f, 0.0f}, {-0.55f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                         {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    data->minAngle = -1.2f;
    data->maxAngle = 1.2f;
    if (k == 1) {
      poweredHinge_->SetMotor(motor_);
      poweredHinge_->targetAngle = 0.8f;
      poweredHinge_->motorActive = true;
      // The creation reference is dropped below. This extra one keeps poweredHinge_ valid for
      // Frame, which writes to it later, and for the destructor, which releases it.
      poweredHinge_->AddReference();
    }
    ConstraintInstance* hinge = new ConstraintInstance(postBody, door, data);
    data->RemoveReference();
    world_->AddConstraint(hinge);
    constraints_.push_back(hinge);
    if (k == 0) door->SetAngularVelocity({0.0f, 2.0f, 0.0f});
  }

  // A chain of three links on powered ragdoll joints sharing one motor.
  CapsuleShape* link = Keep(new CapsuleShape({0.0f, -0.3f, 0.0f}, {0.0f, 0.3f, 0.0f}, 0.1f));
  RigidBody* previous = nullptr;
  for (int i = 0; i < 3; ++i) {
    RigidBody* body = AddBody(link, 1.0f, {-6.0f, 3.0f + 0.8f * static_cast<float>(i), 0.0f},
                              MotionType::Dynamic, MakeFilterWord(kLayerRagdoll, kRagdollGroup));
    if (previous != nullptr) {
      PoweredRagdollData* joint = new PoweredRagdollData();
      // Links stand 0.8 apart with pivots 0.4 from their centres, so neighbours meet exactly: 3.0
      // + 0.4 and 3.8 - 0.4 are both 3.4.
      joint->SetInBodySpace({0.0f, 0.4f, 0.0f}, {0.0f, -0.4f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f},
                            {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
      joint->SetLimits(0.8f, -0.4f, 0.6f, 0.3f);
      // This is also the powered door's motor, so a change to its maxForce reaches both the chain
      // and the door.
      joint->SetMotors(motor_, motor_, motor_);
      joint->motorsActive = true;
      ConstraintInstance* instance = new ConstraintInstance(previous, body, joint);
      joint->RemoveReference();
      world_->AddConstraint(instance);
      constraints_.push_back(instance);
    }
    previous = body;
  }
  previous->SetLinearVelocity({1.0f, 0.0f, 0.5f});

  // A crate anchored to the world.
  BoxShape* crate = Keep(new BoxShape({0.5f, 0.5f, 0.5f}, 0.05f));
  anchored_ = AddBody(crate, 5.0f, {6.0f, 0.51f, -4.0f}, MotionType::Dynamic, kLayerMoving);
  GenericData* anchor = new GenericData();
  // The other body is the world's fixed one, so this pivot is the crate's own starting position.
  anchor->pivotA = {6.0f, 0.51f, -4.0f};
  anchor->linearMin[1] = -0.2f;
  anchor->linearMax[1] = 0.2f;
  anchor->twistAxis = 1;
  // With twistAxis 1 the crate may turn about y by 0.047 rad (2.7 degrees) either way, and about x
  // and z by 0.251 rad (14.4 degrees).
  anchor->twistLimit = 0.04712389f;
  anchor->coneLimit = 0.25132743f;
  ConstraintInstance* anchorInstance = new ConstraintInstance(world_->GetFixedRigidBody(), anchored_, anchor);
  anchor->RemoveReference();
  world_->AddConstraint(anchorInstance);
  constraints_.push_back(anchorInstance);

  // Two boxes on a joint that breaks.
  BoxShape* half = Keep(new BoxShape({0.3f, 0.3f, 0.3f}, 0.01f));
  breakA_ = AddBody(half, 1.0f, {-3.0f, 0.31f, 4.0f}, MotionType::Dynamic, kLayerMoving);
  RigidBody* breakB = AddBody(half, 1.0f, {-2.35f, 0.31f, 4.0f}, MotionType::Dynamic, kLayerMoving);
  BallAndSocketData* ball2 = new BallAndSocketData();
  // Both pivots fall at x = -2.675, the middle of the 0.05 gap between the boxes.
  ball2->SetInBodySpace({0.325f, 0.0f, 0.0f}, {-0.325f, 0.0f, 0.0f});
  BreakableData* breakable = new BreakableData(ball2, 200.0f);
  ball2->RemoveReference();
  ConstraintInstance* joint = new ConstraintInstance(breakA_, breakB, breakable);
  breakable->RemoveReference();
  world_->AddConstraint(joint);
  constraints_.push_back(joint);

  // The keyframed pusher, the projectile and the body thrown out.
  BoxShape* blade = Keep(new BoxShape({0.3f, 0.5f, 1.0f}, 0.01f));
  pusher_ = AddBody(blade, 10.0f, {-2.0f, 0.52f, 0.0f}, MotionType::Keyframed, kLayerMoving);
  SphereShape* pellet = Keep(new SphereShape(0.1f));
  projectile_ = AddBody(pellet, 0.2f, {0.0f, 8.0f, -6.0f}, MotionType::SphereInertia, kLayerMoving);
  thrown_ = AddBody(small, 1.0f, {8.0f, 0.31f, 6.0f}, MotionType::StabilizedBoxInertia, kLayerMoving);

  // A box phantom around the stack's foot and a sphere swept down beside it.
  phantom_ = new AabbPhantom({{-1.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}, kLayerMoving);
  // The listener is added before the phantom enters the world, so overlaps reported on entry reach
  // it.
  phantom_->AddOverlapListener(this);
  world_->AddPhantom(phantom_);
  SphereShape* probe = Keep(new SphereShape(0.2f));
  Transform at;
  at.translation = {1.5f, 6.0f, 0.5f};
  sweep_ = new SimpleShapePhantom(probe, at, kLayerMoving);
  world_->AddPhantom(sweep_);
}

Scene::~Scene() {
  // Joints go first, while their bodies are still in the world. One that has already left its
  // world has no owner and only loses its reference.
  for (ConstraintInstance* c : constraints_) {
    if (c->GetOwner() != nullptr) c->GetOwner()->RemoveConstraint(c);
    c->RemoveReference();
  }
  world_->RemovePhantom(phantom_);
  world_->RemovePhantom(sweep_);
  phantom_->RemoveReference();
  sweep_->RemoveReference();
  for (RigidBody* body : bodies_) {
    // Event handlers may have removed a body during the run, so only those still in a world are
    // taken out.
    if (body->GetWorld() != nullptr) world_->RemoveEntity(body);
    body->RemoveReference();
  }
  if (poweredHinge_ != nullptr) poweredHinge_->RemoveReference();
  motor_->RemoveReference();
  for (Shape* shape : shapes_) shape->RemoveReference();
  world_->RemoveReference();
  filter_->RemoveReference();
}

void Scene::ContactPointAdded(ContactPointEvent& event) {
  Event(1, event.bodyA, event.bodyB);
  // Hashing the shape keys and types as well as the bodies makes a contact on another triangle or
  // child count as a different event.
  hash_.Word(ChainShapeKey(event.chainA));
  hash_.Word(ChainShapeKey(event.chainB));
  hash_.Word(static_cast<uint32_t>(event.chainA->type));
  hash_.Word(static_cast<uint32_t>(event.chainB->type));
  hash_.Vector(event.position);
  hash_.Vector(event.normal);
  hash_.Float(event.separatingSpeed);
  // The projectile sticks where it first strikes hard.
  RigidBody* self = event.bodyA == projectile_   ? event.bodyA
                    : event.bodyB == projectile_ ? event.bodyB
                                                 : nullptr;
  // Either sign of the speed counts as a hard strike. The flag is never cleared, so the projectile
  // does not freeze again after Frame sets it moving at frame 400.
  if (self != nullptr && !projectileStuck_ &&
      (event.separatingSpeed < -2.0f || event.separatingSpeed > 2.0f)) {
    projectileStuck_ = true;
    self->SetMotionType(MotionType::Fixed);
  }
}

void Scene::EntityActivated(RigidBody* body) {
  Event(2, body);
  // Late in the scene the stack's top box is taken away when it wakes.
  if (body == stackTop_ && frame_ >= 320 && body->GetWorld() != nullptr) body->GetWorld()->RemoveEntity(body);
}

void Scene::EntityDeactivated(RigidBody* body) { Event(3, body); }

// Keeps x and z but parks the body at y = -40. It is made Fixed first, so its old velocity does
// not carry it on from there.
void Scene::LeftWorld(RigidBody* body) {
  Event(4, body);
  Vec3 p = body->GetPosition();
  p.y = -40.0f;
  body->SetMotionType(MotionType::Fixed, false);
  body->SetPosition(p);
}

// The event is hashed before the rejection, so the pusher's entry still counts although the body
// stays out of the overlap list.
void Scene::CollidableAdded(const PhantomOverlapEvent& event, bool* reject) {
  Event(5, event.body);
  // The pusher is never listed.
  if (event.body == pusher_) *reject = true;
}

void Scene::CollidableRemoved(const PhantomOverlapEvent& event) { Event(6, event.body); }

void Scene::Frame(int frame) {
  // Stored before any push, because EntityActivated reads it: if the impulse at frame 320 wakes
  // the top box, the handler must already see 320.
  frame_ = frame;
  // The pusher sweeps through the stack's foot, then stops.
  const float t = static_cast<float>(frame) * kFrameSeconds;
  const float x = t < 3.5f ? -2.0f + t : 1.5f;
  // The pusher moves at 1 unit per second and reaches x = 1.5 at t = 3.5, so its path has no jump.
  // The call is repeated every frame because it sets the velocity that brings the body to the
  // target within one frame, hence the inverse frame time of about 30.3.
  ApplyHardKeyFrame({x, 0.52f, 0.0f}, {}, 1.0f / kFrameSeconds, pusher_);
  // The ragdoll's motor fades.
  if (frame >= 100 && frame <= 200) motor_->maxForce = 20.0f * static_cast<float>(200 - frame) / 100.0f;
  // These pushes come before the step, so they act within the same frame. A run shorter than a
  // given frame number leaves that part of the script out.
  if (frame == 30) projectile_->SetLinearVelocity({0.0f, 0.0f, 12.0f});
  if (frame == 10) thrown_->SetLinearVelocity({0.0f, 80.0f, 0.0f});
  if (frame == 50) anchored_->ApplyPointImpulse({0.0f, 0.0f, 40.0f}, {6.0f, 1.0f, -4.0f});
  if (frame == 150) breakA_->ApplyLinearImpulse({-60.0f, 0.0f, 0.0f});
  if (frame == 200) poweredHinge_->targetAngle = -0.8f;
  if (frame == 320) stackTop_->ApplyLinearImpulse({0.0f, 3.0f, 0.0f});
  if (frame == 400 && projectile_->GetMotionType() == MotionType::Fixed)
    projectile_->SetMotionType(MotionType::SphereInertia);
  world_->StepSubsteps(kFrameSeconds, kSubsteps);

  for (const RigidBody* body : bodies_) {
    if (body->GetWorld() == nullptr) {
      // A removed body still adds a word, so its absence shows in the hash and the other bodies
      // keep their order.
      hash_.Word(0xDEADu);
      continue;
    }
    const Transform transform = body->GetTransform();
    for (const Vec3& row : transform.rotation.rows) hash_.Vector(row);
    hash_.Vector(transform.translation);
    hash_.Vector(body->GetLinearVelocity());
    hash_.Vector(body->GetAngularVelocity());
    // Activity goes into bit 8; motion type values must stay below 0x100 to remain distinct from
    // it.
    hash_.Word(static_cast<uint32_t>(body->GetMotionType()) | (body->IsActive() ? 0x100u : 0u));
  }
  hash_.Word(static_cast<uint32_t>(world_->GetNumConstraints()));
  // The bodies are hashed in list order, so the same overlaps listed in another order change the
  // result.
  for (int i = 0; i < phantom_->GetOverlapCount(); ++i) hash_.Word(IndexOf(phantom_->GetOverlap(i)));

  for (int i = 0; i < 5; ++i) {
    WorldRayCastInput ray;
    ray.from = {-3.0f + 1.5f * static_cast<float>(i), 10.0f, 0.0f};
    ray.to = {ray.from.x, -1.0f, 0.0f};
    ray.filterInfo = kLayerMoving;
    ray.enableShapeCollectionFilter = true;
    // A fresh collector for each ray: a reused one would still hold the last fraction and drop
    // farther hits.
    ClosestRay hit;
    world_->CastRay(ray, hit);
    hash_.Word(IndexOf(hit.body));
    hash_.Word(hit.key);
    hash_.Float(hit.earlyOutHitFraction);
    hash_.Vector(hit.normal);
  }
  ClosestPoint point;
  // The sphere travels 7 units down from y = 6. With nothing in the way its centre stops at y =
  // 0.2 above the ground, a fraction of 5.8 / 7, or about 0.83.
  sweep_->LinearCast({1.5f, -1.0f, 0.5f}, point);
  hash_.Word(IndexOf(point.body));
  hash_.Float(point.earlyOutFraction);
  hash_.Vector(point.normal);
}

}  // namespace

CheckSceneResult RunCheckScene(int frames) {
  Scene scene;
  for (int frame = 0; frame < frames; ++frame) scene.Frame(frame);
  // The result is taken before the scene is destroyed, so events raised during teardown are not in
  // it. With zero frames it still holds whatever was reported during construction.
  return scene.Result();
}

}  // namespace kit
