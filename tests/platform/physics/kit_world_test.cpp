/*
 * Exercises the kit physics library through GoogleTest, mostly by running small scenes and
 * checking what the world reports or where the bodies end up. The fixture builds a fresh world
 * with a ground plane for a test; its Body() helper creates and adds bodies, and Frames() advances
 * time in fixed substeps. Results come back through listeners and ray or sweep collectors, local
 * structs that record callbacks for the expectations that follow. Reference counts govern lifetime
 * throughout: code that creates a shape, body, constraint or filter with new or Create gives up
 * that first reference with RemoveReference. The plain TEST cases need no world and check filters,
 * type codes, reference counting, hull input and defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "platform/physics/kit.h"

namespace {

using kit::MotionType;
using kit::Vec3;

// Frame length in seconds. With the four substeps Frames() takes, one substep lasts 0.00825 s, and
// 30 frames come to 0.99 s of simulated time.
constexpr float kKitWorldFrame = 0.033f;

// Gives a test its own world, a unit box shape to share and a fixed ground whose top is y = 0.
// Filter words matter to the scenes: the ground carries 1, and Body() gives 2 unless told
// otherwise, so tests that switch off layer pairs name those numbers.
class KitWorldTest : public ::testing::Test {
 protected:
  // The world must exist before the ground is made, because Body() adds the new body to it at
  // once, and the plane shape must exist because the ground is built on it.
  void SetUp() override {
    world_ = new kit::World(kit::WorldCinfo{});
    plane_ =
        new kit::PlaneShape({0.0f, 1.0f, 0.0f}, {{-1000.0f, -50.0f, -1000.0f}, {1000.0f, 0.0f, 1000.0f}});
    box_ = new kit::BoxShape({0.5f, 0.5f, 0.5f}, 0.05f);
    ground_ = Body(plane_, {}, 0.0f, MotionType::Fixed, 1);
  }
  // Releases the world first, then the bodies, then the shapes the bodies were built from.
  // Constraints or filters a test has already released may still be in use by the world up to this
  // point.
  void TearDown() override {
    world_->RemoveReference();
    for (kit::RigidBody* body : bodies_) body->RemoveReference();
    box_->RemoveReference();
    plane_->RemoveReference();
  }
  // Builds a body, keeps its creation reference in bodies_ and adds it to the world unless add is
  // false. The caller must not release the result, since TearDown does. A mass of 0 skips the mass
  // computation, leaving the defaults of the construction record in place; the tests pass it for
  // Fixed bodies.
  kit::RigidBody* Body(const kit::Shape* shape, Vec3 position, float mass = 1.0f,
                       MotionType motion = MotionType::Dynamic, uint32_t filter = 2, bool add = true) {
    kit::RigidBodyCinfo info;
    info.shape = shape;
    if (mass > 0.0f) kit::ComputeShapeMassProperties(shape, mass, info);
    info.motionType = motion;
    info.position = position;
    info.collisionFilterInfo = filter;
    kit::RigidBody* body = new kit::RigidBody(info);
    bodies_.push_back(body);
    if (add) world_->AddEntity(body);
    return body;
  }
  // Steps n whole frames of four substeps, so listeners that run per substep are called 4n times.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->StepSubsteps(kKitWorldFrame, 4);
  }

  kit::World* world_ = nullptr;
  kit::PlaneShape* plane_ = nullptr;
  kit::BoxShape* box_ = nullptr;
  kit::RigidBody* ground_ = nullptr;
  // Creation order, with the ground at index 0, so a test's first own body is bodies_[1]. A body
  // made without Body() has to be pushed here to be released.
  std::vector<kit::RigidBody*> bodies_;
};

// Records contact callbacks for checks after the step. The entries of leafTypes run parallel to
// events, and rootsMatch stays false once a single chain has failed to lead back to its event's
// body.
struct ContactLog : kit::CollisionListener {
  void ContactPointAdded(kit::ContactPointEvent& event) override {
    // Copies the event, as the expectations read it long after the callback has returned.
    events.push_back(event);
    // Chains live only during the call.
    leafTypes.push_back({event.chainA->type, event.chainB->type});
    rootsMatch = rootsMatch && kit::ChainRoot(event.chainA)->body == event.bodyA &&
                 kit::ChainRoot(event.chainB)->body == event.bodyB;
    // Clears the chain pointers in the stored copy alone. The event handed on to onContact still
    // has them, so a handler may follow the chains during the call.
    events.back().chainA = events.back().chainB = nullptr;
    if (onContact) onContact(event);
  }
  std::vector<kit::ContactPointEvent> events;
  std::vector<std::pair<kit::ShapeType, kit::ShapeType>> leafTypes;
  std::function<void(kit::ContactPointEvent&)> onContact;
  bool rootsMatch = true;
};

// The box's underside starts at 2.5 m. Under gravity of 9 it needs about 0.75 s to land, inside
// the 0.99 s of 30 frames, and arrives at about sqrt(2 x 9 x 2.5) = 6.7 m/s, which leaves room
// above the 5 m/s the test asks for.
TEST_F(KitWorldTest, ANewContactReportsItsBodiesNormalAndApproachingSpeed) {
  ContactLog log;
  world_->AddCollisionListener(&log);
  kit::RigidBody* box = Body(box_, {0.0f, 3.0f, 0.0f});
  Frames(30);
  ASSERT_FALSE(log.events.empty());
  const kit::ContactPointEvent& first = log.events[0];
  EXPECT_EQ(first.world, world_);
  // Which of the two bodies comes as A is left open, so the expected normal and leaf type are
  // chosen from the order found.
  const bool boxIsA = first.bodyA == box;
  EXPECT_EQ(boxIsA ? first.bodyB : first.bodyA, ground_);
  // The normal points from B to A, and the bodies approach: negative speed.
  const float up = boxIsA ? 1.0f : -1.0f;
  EXPECT_NEAR(first.normal.y, up, 1e-4f);
  EXPECT_LT(first.separatingSpeed, -5.0f);  // fell about 2.5 m
  EXPECT_NEAR(first.position.y, 0.0f, 0.1f);
  EXPECT_EQ(log.leafTypes[0].first, boxIsA ? kit::ShapeType::Box : kit::ShapeType::Plane);
  EXPECT_TRUE(log.rootsMatch);
  // The body's own listener hears its contacts too.
  ContactLog own;
  box->AddCollisionListener(&own);
  // The box already rests on the ground when its own listener is attached, so it has to leave and
  // land again to make a new contact. An impulse of 5 on 1 kg keeps it airborne for about 2 x 5 /
  // 9 = 1.1 s, well within the 60 frames.
  box->ApplyLinearImpulse({0.0f, 5.0f, 0.0f});
  Frames(60);
  EXPECT_FALSE(own.events.empty());
  // The listener is a local object, so the world has to let go of it before the test returns.
  world_->RemoveCollisionListener(&log);
}

// Changes the world from inside a contact callback, while the step is still running: one body is
// taken out and another is turned Fixed. The removed body remains valid for the later checks
// because bodies_ still holds a reference to it.
TEST_F(KitWorldTest, HandlersMayRemoveBodiesAndSwitchMotionInsideTheStep) {
  ContactLog log;
  world_->AddCollisionListener(&log);
  kit::RigidBody* doomed = Body(box_, {0.0f, 2.0f, 0.0f});
  kit::RigidBody* frozen = Body(box_, {3.0f, 2.0f, 0.0f});
  log.onContact = [&](kit::ContactPointEvent& e) {
    for (kit::RigidBody* body : {e.bodyA, e.bodyB}) {
      // A further contact of the same body may be reported after its removal; the world check
      // keeps RemoveEntity from being called for a body that has already left.
      if (body == doomed && body->GetWorld() != nullptr) world_->RemoveEntity(body);
      if (body == frozen) body->SetMotionType(MotionType::Fixed);
    }
  };
  Frames(60);
  EXPECT_EQ(doomed->GetWorld(), nullptr);
  EXPECT_EQ(frozen->GetMotionType(), MotionType::Fixed);
  // The box was frozen at its first contact, with its centre near 0.5, so it must not have sunk
  // into the ground afterwards.
  EXPECT_GT(frozen->GetPosition().y, 0.4f);
  for (const kit::ContactPointEvent& e : log.events) EXPECT_TRUE(e.bodyA != doomed || e.bodyB != doomed);
  world_->RemoveCollisionListener(&log);
}

// The default extents end at y = 250. The rocket's top starts at 200.5 and climbs at 100 m/s, so
// it passes the border after about 0.5 s, roughly halfway through the 30 frames. The second box
// stays inside and must not be reported.
TEST_F(KitWorldTest, ABodyLeavingTheExtentsIsReportedOnce) {
  struct Border : kit::BroadPhaseBorder {
    void EntityLeftBroadPhase(kit::RigidBody* body) override {
      left.push_back(body);
      // Stopping the body here holds it just outside the extents, which is why its box can still
      // be checked against 250 after the remaining frames.
      body->SetMotionType(MotionType::Fixed);
    }
    std::vector<kit::RigidBody*> left;
  };
  Border* border = new Border();
  world_->SetBroadPhaseBorder(border);
  kit::RigidBody* rocket = Body(box_, {0.0f, 200.0f, 0.0f});
  Body(box_, {5.0f, 0.5f, 0.0f});
  rocket->SetLinearVelocity({0.0f, 100.0f, 0.0f});
  Frames(30);
  ASSERT_EQ(border->left.size(), 1u);
  EXPECT_EQ(border->left[0], rocket);
  EXPECT_GT(rocket->GetBroadPhaseAabb().max.y, 250.0f);
  border->RemoveReference();
}

// Follows one phantom through creation, rejection, resizing, a body moving in and a body being
// removed. The boxes stand at x = 0, 2 and 4, and the phantom first spans x from -1 to 5, so it
// meets all three.
TEST_F(KitWorldTest, BoxPhantomListsOverlapsInCreationOrderAndHonoursRejection) {
  struct Listener : kit::PhantomOverlapListener {
    void CollidableAdded(const kit::PhantomOverlapEvent& e, bool* reject) override {
      added.push_back(e.body);
      // Rejecting keeps the body out of the phantom's list, though the added callback has still
      // been made for it.
      if (e.body == rejected) *reject = true;
    }
    void CollidableRemoved(const kit::PhantomOverlapEvent& e) override { removed.push_back(e.body); }
    std::vector<kit::RigidBody*> added, removed;
    kit::RigidBody* rejected = nullptr;
  } listener;
  kit::RigidBody* first = Body(box_, {0.0f, 0.5f, 0.0f});
  kit::RigidBody* second = Body(box_, {2.0f, 0.5f, 0.0f});
  kit::RigidBody* third = Body(box_, {4.0f, 0.5f, 0.0f});
  listener.rejected = second;
  kit::AabbPhantom* phantom = new kit::AabbPhantom({{-1.0f, 0.2f, -1.0f}, {5.0f, 2.0f, 1.0f}}, 2);
  phantom->AddOverlapListener(&listener);
  world_->AddPhantom(phantom);
  ASSERT_EQ(phantom->GetOverlapCount(), 2);
  EXPECT_EQ(phantom->GetOverlap(0), first);
  EXPECT_EQ(phantom->GetOverlap(1), third);
  // Three calls but two overlaps: the rejected second box was announced and then left out.
  EXPECT_EQ(listener.added.size(), 3u);  // the ground's box stays below the phantom's
  // The new span from x = 3 to 5 keeps the third box (3.5 to 4.5) and drops the first (-0.5 to
  // 0.5). The second lies outside too, but as it was rejected it must not appear among the
  // removals.
  phantom->SetAabb({{3.0f, 0.2f, -1.0f}, {5.0f, 2.0f, 1.0f}});
  ASSERT_EQ(phantom->GetOverlapCount(), 1);
  EXPECT_EQ(listener.removed, std::vector<kit::RigidBody*>({first}));
  // A body that moves in is added after the sub-step that brought it.
  first->SetPosition({3.5f, 1.5f, 0.0f});
  Frames(1);
  EXPECT_EQ(phantom->GetOverlapCount(), 2);
  world_->RemoveEntity(third);
  EXPECT_EQ(phantom->GetOverlapCount(), 1);

  // Rays through the phantom's overlaps see only those; world rays never see
  // the phantom.
  struct Any : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput&) override {
      hits.push_back(leaf.body);
    }
    std::vector<kit::RigidBody*> hits;
  } phantomHits, worldHits;
  kit::WorldRayCastInput ray;
  ray.from = {-10.0f, 1.5f, 0.0f};
  ray.to = {10.0f, 1.5f, 0.0f};
  ray.filterInfo = 2;
  // The ray runs at y = 1.5 along the whole row. The third box has been removed from the world and
  // the second reaches up only to y = 1, leaving the first as the single hit.
  phantom->CastRay(ray, phantomHits);
  EXPECT_EQ(phantomHits.hits, std::vector<kit::RigidBody*>({first}));
  // This segment lies inside the phantom's box but to the right of the first body, which ends at x
  // = 4, so a hit could come only from the phantom itself.
  kit::WorldRayCastInput empty;
  empty.from = {4.6f, 1.9f, -0.9f};
  empty.to = {4.9f, 1.9f, 0.9f};
  world_->CastRay(empty, worldHits);
  EXPECT_TRUE(worldHits.hits.empty());
  world_->RemovePhantom(phantom);
  phantom->RemoveReference();
}

// Two joints in one world: a limited hinge that must hold, and a ball joint inside a breakable
// wrapper that must give way under a hard pull without disturbing the hinge.
TEST_F(KitWorldTest, HingeHoldsItsPivotAndABreakableJointBreaksAndLeaves) {
  kit::BoxShape* post = new kit::BoxShape({0.1f, 1.0f, 0.1f}, 0.01f);
  kit::BoxShape* leaf = new kit::BoxShape({0.5f, 1.0f, 0.05f}, 0.01f);
  kit::RigidBody* postBody = Body(post, {0.0f, 1.01f, 0.0f}, 0.0f, MotionType::Fixed, 1);
  kit::RigidBody* door = Body(leaf, {0.65f, 1.02f, 0.0f}, 4.0f);
  kit::LimitedHingeData* data = new kit::LimitedHingeData();
  // Both pivots name the same upright line in the world: 0.1 from the post's centre, and 0.65 -
  // 0.55 = 0.1 from the door's side. The door's edge starts at x = 0.15, leaving a 5 cm gap to the
  // post.
  data->SetInBodySpace({0.1f, 0.0f, 0.0f}, {-0.55f, 0.0f, 0.0f}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0});
  data->minAngle = -1.0f;
  data->maxAngle = 1.0f;
  kit::ConstraintInstance* hinge = new kit::ConstraintInstance(postBody, door, data);
  // The test drops its own reference as soon as the instance exists; from here on the data lives
  // through the constraint.
  data->RemoveReference();
  ASSERT_TRUE(world_->AddConstraint(hinge));
  // Unhindered, 3 rad/s for about 2 s would turn the door through nearly 6 rad, so it certainly
  // runs into the limit of 1 rad.
  door->SetAngularVelocity({0.0f, 3.0f, 0.0f});
  Frames(60);
  const kit::Transform t = door->GetTransform();
  // Carries the door's pivot into world space. It has to stay at the post's pivot, x = 0.1 and z =
  // 0, however far the door has swung.
  const Vec3 pivot = kit::TransformPoint(t, {-0.55f, 0.0f, 0.0f});
  EXPECT_NEAR(pivot.x, 0.1f, 0.02f);
  EXPECT_NEAR(pivot.z, 0.0f, 0.02f);
  // The limit keeps the door within about a radian of closed.
  EXPECT_LT(std::fabs(kit::MeasureHingeAngle(door->GetRotation(), {0, 1, 0}, {1, 0, 0})), 1.1f);
  std::vector<kit::ConstraintInstance*> ofDoor;
  world_->GetConstraintsOfBody(door, ofDoor);
  EXPECT_EQ(ofDoor, std::vector<kit::ConstraintInstance*>({hinge}));
  EXPECT_EQ(hinge->GetOtherEntity(door), postBody);

  kit::RigidBody* a = Body(box_, {-5.0f, 0.5f, 0.0f});
  kit::RigidBody* b = Body(box_, {-3.95f, 0.5f, 0.0f});
  kit::BallAndSocketData* ball = new kit::BallAndSocketData();
  // The centres are 1.05 apart and each pivot lies 0.525 out, so the pivots meet at x = -4.475 and
  // the joint starts without strain.
  ball->SetInBodySpace({0.525f, 0.0f, 0.0f}, {-0.525f, 0.0f, 0.0f});
  // The wrapper takes the ball joint as its inner constraint and 100 as the breaking threshold.
  // The inner data is released straight after, so it lives through the wrapper.
  kit::BreakableData* breakable = new kit::BreakableData(ball, 100.0f);
  ball->RemoveReference();
  kit::ConstraintInstance* joint = new kit::ConstraintInstance(a, b, breakable);
  breakable->RemoveReference();
  world_->AddConstraint(joint);
  Frames(10);
  EXPECT_EQ(joint->GetOwner(), world_);  // resting: holds
  // An impulse of 50 on a 1 kg box asks for 50 m/s straight away from its partner.
  a->ApplyLinearImpulse({-50.0f, 0.0f, 0.0f});
  Frames(5);
  EXPECT_TRUE(joint->IsBroken());
  // Breaking also takes the constraint out of the world. The instance itself stays valid until the
  // test releases its reference below.
  EXPECT_EQ(joint->GetOwner(), nullptr);
  // The one left is the hinge.
  EXPECT_EQ(world_->GetNumConstraints(), 1);
  joint->RemoveReference();
  hinge->RemoveReference();
  post->RemoveReference();
  leaf->RemoveReference();
}

// Ties a crate to the world's own fixed body with 0.2 m of play up and down and none asked for
// along x. The impulse gives the 5 kg crate 10 m/s sideways and 6 m/s upwards; free, it would rise
// 6 x 6 / (2 x 9) = 2 m, so staying below 0.25 m shows the limit at work.
TEST_F(KitWorldTest, AnchorToTheWorldsFixedBodyKeepsACrateNearItsPlace) {
  kit::RigidBody* crate = Body(box_, {0.0f, 0.51f, 0.0f}, 5.0f);
  kit::GenericData* anchor = new kit::GenericData();
  // The pivot on the fixed body's side is the crate's starting place, so the anchor begins at rest
  // in the middle of its range.
  anchor->pivotA = {0.0f, 0.51f, 0.0f};
  anchor->linearMin[1] = -0.2f;
  anchor->linearMax[1] = 0.2f;
  anchor->twistLimit = 0.04712389f;
  anchor->coneLimit = 0.25132743f;
  EXPECT_EQ(anchor->GetType(), kit::ConstraintType::Generic);
  kit::ConstraintInstance* instance = new kit::ConstraintInstance(world_->GetFixedRigidBody(), crate, anchor);
  anchor->RemoveReference();
  world_->AddConstraint(instance);
  crate->ApplyLinearImpulse({50.0f, 30.0f, 0.0f});
  Frames(60);
  EXPECT_NEAR(crate->GetPosition().x, 0.0f, 0.05f);
  EXPECT_LT(crate->GetPosition().y, 0.51f + 0.25f);
  EXPECT_EQ(world_->GetFixedRigidBody()->GetWorld(), nullptr);  // never an entity
  instance->RemoveReference();
}

// A list body carries the word 2, but its second child gets the word 6, which does not meet the
// ground. One half of the body must therefore rest on the ground while the other passes through
// it; the same list then serves to check how rays treat the children's words.
TEST_F(KitWorldTest, ListChildrenMeetByTheirOwnFilterWords) {
  kit::GroupFilter* filter = new kit::GroupFilter();
  filter->DisableCollisionsBetween(6, 1);  // layer 6 passes the ground
  world_->SetCollisionFilter(filter);
  kit::SphereShape* ball = new kit::SphereShape(0.3f);
  kit::BoxShape* small = new kit::BoxShape({0.3f, 0.3f, 0.3f}, 0.01f);
  kit::Shape* children[2] = {kit::ConvexTranslateShape::Create(small, {-2.0f, 0.0f, 0.0f}),
                             kit::ConvexTranslateShape::Create(ball, {2.0f, 0.0f, 0.0f})};
  kit::ListShape* list = kit::ListShape::Create(children, 2);
  list->SetChildFilterInfo(1, 6);
  kit::RigidBody* body = Body(list, {0.0f, 2.0f, 0.0f}, 2.0f);
  Frames(120);
  // The box child rests on the ground (on a face or an edge), the ball child
  // sinks through it.
  const kit::Transform t = body->GetTransform();
  // The box child has half extents of 0.3, so its centre rests at 0.3 on a face and at 0.3 x
  // sqrt(2) = 0.42 on an edge. The bounds of 0.25 and 0.45 admit both.
  EXPECT_GT(kit::TransformPoint(t, {-2.0f, 0.0f, 0.0f}).y, 0.25f);
  EXPECT_LT(kit::TransformPoint(t, {-2.0f, 0.0f, 0.0f}).y, 0.45f);
  EXPECT_LT(kit::TransformPoint(t, {2.0f, 0.0f, 0.0f}).y, 0.0f);

  // Rays filter the children only when asked to.
  struct Closest : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
      if (hit.hitFraction >= earlyOutHitFraction) return;
      earlyOutHitFraction = hit.hitFraction;
      key = hit.shapeKey;
      type = leaf.type;
      // Triangle stands for "no parent" here; no triangle shape takes part in this scene.
      parent = leaf.parent != nullptr ? leaf.parent->type : kit::ShapeType::Triangle;
    }
    uint32_t key = kit::kInvalidShapeKey;
    kit::ShapeType type{}, parent{};
  };
  // A second, fixed body on the same list puts the ball child at x = 22, y = 5, right in the path
  // of the vertical ray and away from the first body.
  Body(list, {20.0f, 5.0f, 0.0f}, 0.0f, MotionType::Fixed);
  kit::WorldRayCastInput ray;
  ray.from = {22.0f, 10.0f, 0.0f};
  ray.to = {22.0f, -10.0f, 0.0f};
  ray.filterInfo = 2;
  Closest plain;
  world_->CastRay(ray, plain);
  EXPECT_EQ(plain.key, 1u);  // the list's second child, through its translate shape
  EXPECT_EQ(plain.type, kit::ShapeType::Sphere);
  EXPECT_EQ(plain.parent, kit::ShapeType::ConvexTranslate);
  // The ray's word is 2, so layer 2 must be set not to meet layer 6 before the child filter can
  // hide the ball. The ground's layer 1 is untouched and still stops the ray.
  filter->DisableCollisionsBetween(2, 6);
  ray.enableShapeCollectionFilter = true;
  Closest filtered;
  world_->CastRay(ray, filtered);
  EXPECT_EQ(filtered.type, kit::ShapeType::Plane);  // through the ball to the ground
  // The bodies are still alive here and go on using the list until TearDown; these calls give up
  // only the test's own references.
  for (kit::Shape* c : children) c->RemoveReference();
  list->RemoveReference();
  ball->RemoveReference();
  small->RemoveReference();
  filter->RemoveReference();
}

// Sweeps a sphere from y = 5 to the end point y = -1. No frame is stepped, so the box stands
// exactly where it was placed.
TEST_F(KitWorldTest, SphereSweepStopsOnTheFirstBodyItMeets) {
  Body(box_, {0.0f, 0.5f, 0.0f});
  kit::SphereShape* probe = new kit::SphereShape(0.2f);
  kit::Transform at;
  at.translation = {0.0f, 5.0f, 0.0f};
  kit::SimpleShapePhantom* phantom = new kit::SimpleShapePhantom(probe, at, 2);
  world_->AddPhantom(phantom);
  struct Closest : kit::CdPointCollector {
    void AddCdPoint(const kit::CdPoint& p) override {
      // Keeps the earliest touch by lowering earlyOutFraction, in the same way as the nearest-hit
      // ray collectors do with theirs.
      if (p.fraction >= earlyOutFraction) return;
      earlyOutFraction = p.fraction;
      point = p.position;
      body = p.hit->body;
    }
    Vec3 point;
    kit::RigidBody* body = nullptr;
  } closest;
  phantom->LinearCast({0.0f, -1.0f, 0.0f}, closest);
  ASSERT_NE(closest.body, nullptr);
  EXPECT_EQ(closest.body, bodies_[1]);
  // The sphere touches the box's top (y = 1) after 3.8 of its 6 m.
  EXPECT_NEAR(closest.earlyOutFraction, 3.8f / 6.0f, 0.01f);
  // A ray straight through the phantom's sphere finds only the box.
  struct Count : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody&, const kit::ShapeRayCastOutput&) override { ++n; }
    int n = 0;
  } count;
  kit::WorldRayCastInput ray;
  // The ray crosses y = 5, the height of the phantom's sphere and far above the box, so the count
  // must stay at 0.
  ray.from = {-1.0f, 5.0f, 0.0f};
  ray.to = {1.0f, 5.0f, 0.0f};
  world_->CastRay(ray, count);
  EXPECT_EQ(count.n, 0);
  world_->RemovePhantom(phantom);
  phantom->RemoveReference();
  probe->RemoveReference();
}

// Checks the order of the two rules. Words that share a non-zero group are first judged by their
// subsystem fields, and if those let them pass, the layer table decides; words of different
// groups, or of group 0, go straight to the table.
TEST(KitGroupFilter, SameGroupRuleThenTheLayerTable) {
  kit::GroupFilter filter;
  EXPECT_TRUE(filter.IsCollisionEnabled(kit::MakeFilterWord(3, 0), kit::MakeFilterWord(9, 0)));
  filter.DisableCollisionsBetween(3, 9);
  EXPECT_FALSE(filter.IsCollisionEnabled(kit::MakeFilterWord(3, 0), kit::MakeFilterWord(9, 0)));
  EXPECT_FALSE(filter.IsCollisionEnabled(kit::MakeFilterWord(9, 0), kit::MakeFilterWord(3, 0)));
  // One group with the subsystem fields 0: the parts never meet.
  EXPECT_FALSE(filter.IsCollisionEnabled(kit::MakeFilterWord(2, 5), kit::MakeFilterWord(2, 5)));
  EXPECT_TRUE(filter.IsCollisionEnabled(kit::MakeFilterWord(2, 5), kit::MakeFilterWord(2, 6)));
  // Subsystems that do not ignore each other meet as their layers say.
  EXPECT_TRUE(filter.IsCollisionEnabled(kit::MakeFilterWord(2, 5, 1, 3), kit::MakeFilterWord(2, 5, 2, 4)));
  // The first word has subsystem 1 and ignores subsystem 2, which is the second word's own, so
  // they do not meet. With 3 as the ignored subsystem, as in the line above, they did.
  EXPECT_FALSE(filter.IsCollisionEnabled(kit::MakeFilterWord(2, 5, 1, 2), kit::MakeFilterWord(2, 5, 2, 4)));
  // The subsystems would let this pair meet, but layers 3 and 9 were switched off above, so
  // sharing a group does not get round the table.
  EXPECT_FALSE(filter.IsCollisionEnabled(kit::MakeFilterWord(3, 5, 1, 3), kit::MakeFilterWord(9, 5, 2, 4)));
  filter.EnableCollisionsUsingBitfield(1u << 3, 1u << 9);
  // A bare layer number is a valid word with group 0, so 3 and 9 name just the layers.
  EXPECT_TRUE(filter.IsCollisionEnabled(3, 9));
  // 0x6 holds bits 1 and 2, 0x30 holds bits 4 and 5. The two checks look from layer 1 and from
  // layer 5, since the change has to be entered on both sides of the table.
  filter.DisableCollisionsUsingBitfield(0x6u, 0x30u);
  EXPECT_EQ(filter.GetLayerMask(1) & 0x30u, 0u);
  EXPECT_EQ(filter.GetLayerMask(5) & 0x6u, 0u);
  // This getter reports the last group handed out and takes none itself: 0 at first, then 1 once
  // GetNewSystemGroup has returned 1.
  EXPECT_EQ(filter.GetNextFreeSystemGroup(), 0u);
  EXPECT_EQ(filter.GetNewSystemGroup(), 1u);
  EXPECT_EQ(filter.GetNextFreeSystemGroup(), 1u);
}

}  // namespace

namespace {

// Ten frames of four substeps must give 40 calls to both the listener and the action, with the
// substep's length and not the frame's as deltaTime.
TEST_F(KitWorldTest, ActionsAndStepListenersRunBeforeEachSubstep) {
  struct Counter : kit::WorldStepListener {
    void OnStep(kit::World*, const kit::StepInfo& info) override {
      ++steps;
      last = info.deltaTime;
    }
    int steps = 0;
    float last = 0.0f;
  } listener;
  struct Lift : kit::Action {
    explicit Lift(kit::RigidBody* body) : kit::Action(body) {}
    void ApplyAction(const kit::StepInfo& info) override {
      ++runs;
      // Holds the body up against gravity.
      GetEntity()->ApplyLinearImpulse({0.0f, 9.0f * info.deltaTime, 0.0f});
    }
    int runs = 0;
  };
  kit::RigidBody* body = Body(box_, {0.0f, 5.0f, 0.0f});
  Lift* lift = new Lift(body);
  world_->AddAction(lift);
  world_->AddWorldStepListener(&listener);
  Frames(10);
  EXPECT_EQ(listener.steps, 40);
  EXPECT_EQ(listener.last, kKitWorldFrame / 4.0f);
  EXPECT_EQ(lift->runs, 40);
  EXPECT_NEAR(body->GetPosition().y, 5.0f, 1e-4f);
  world_->RemoveAction(lift);
  world_->RemoveWorldStepListener(&listener);
  Frames(10);
  EXPECT_EQ(lift->runs, 40);
  // Without the lift, ten frames of free fall cover about half a metre, so the body is clearly
  // below 4.9.
  EXPECT_LT(body->GetPosition().y, 4.9f);
  lift->RemoveReference();
}

// Changing a body's filter word does not by itself end a contact pair that already exists. The box
// keeps resting on the ground until the world is asked to filter that body again.
TEST_F(KitWorldTest, RefilteringTakesABodyOutOfItsPairs) {
  kit::GroupFilter* filter = new kit::GroupFilter();
  filter->DisableCollisionsBetween(5, 1);
  world_->SetCollisionFilter(filter);
  kit::RigidBody* box = Body(box_, {0.0f, 0.5f, 0.0f});
  Frames(10);
  EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.03f);
  box->SetCollisionFilterInfo(5);
  Frames(10);
  EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.03f);  // not applied yet
  world_->UpdateCollisionFilterOnEntity(box);
  // A box that has come to rest may be asleep and would then hang where it is even without its
  // pair, so it is woken.
  box->Activate();
  Frames(10);
  EXPECT_LT(box->GetPosition().y, 0.0f);
  filter->RemoveReference();
}

// The hinge runs through the door's centre about the vertical axis, so gravity does not turn the
// door and any rotation comes from the motor.
TEST_F(KitWorldTest, PoweredHingeDrivesToItsTargetWheneverItsMotorHasForce) {
  kit::BoxShape* leaf = new kit::BoxShape({0.5f, 0.05f, 0.5f}, 0.01f);
  kit::RigidBody* door = Body(leaf, {0.0f, 3.0f, 0.0f}, 1.0f);
  kit::PositionMotor* motor = new kit::PositionMotor();
  motor->maxForce = 200.0f;
  kit::PoweredHingeData* data = new kit::PoweredHingeData();
  data->SetInBodySpace({0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0});
  data->SetMotor(motor);
  data->targetAngle = 0.7f;
  data->motorActive = false;  // the switch is kept for saves only
  EXPECT_EQ(data->GetType(), kit::ConstraintType::PoweredHinge);
  kit::ConstraintInstance* hinge = new kit::ConstraintInstance(world_->GetFixedRigidBody(), door, data);
  world_->AddConstraint(hinge);
  Frames(60);
  EXPECT_NEAR(kit::MeasureHingeAngle(door->GetRotation(), {0, 1, 0}, {1, 0, 0}), 0.7f, 0.05f);
  // Without force the door stays where it is.
  motor->maxForce = 0.0f;
  data->targetAngle = -0.7f;
  Frames(30);
  EXPECT_NEAR(kit::MeasureHingeAngle(door->GetRotation(), {0, 1, 0}, {1, 0, 0}), 0.7f, 0.05f);
  hinge->RemoveReference();
  data->RemoveReference();
  motor->RemoveReference();
  leaf->RemoveReference();
}

// The limb reaches 0.4 from its centre to either tip. The upper foot and the lower head therefore
// both lie at y = 4.6, and the joint starts without strain.
TEST_F(KitWorldTest, RagdollJointKeepsTheLimbWithinItsCone) {
  kit::CapsuleShape* limb = new kit::CapsuleShape({0.0f, -0.3f, 0.0f}, {0.0f, 0.3f, 0.0f}, 0.1f);
  kit::RigidBody* upper = Body(limb, {0.0f, 5.0f, 0.0f}, 0.0f, MotionType::Fixed);
  kit::RigidBody* lower = Body(limb, {0.0f, 4.2f, 0.0f}, 1.0f);
  kit::RagdollData* joint = new kit::RagdollData();
  // Twist axes along the limbs (down from the upper limb's foot).
  joint->SetInBodySpace({0.0f, -0.4f, 0.0f}, {0.0f, 0.4f, 0.0f}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0},
                        {0, -1, 0});
  joint->SetLimits(0.5f, -0.2f, 0.3f, 0.1f);
  kit::ConstraintInstance* instance = new kit::ConstraintInstance(upper, lower, joint);
  world_->AddConstraint(instance);
  float widest = 0.0f, widestPlane = 0.0f;
  // The push lands 0.3 below the lower limb's centre and goes along both x and z, so it swings the
  // limb diagonally and tests the cone and the plane limit in one run.
  lower->ApplyPointImpulse({4.0f, 0.0f, 4.0f}, {0.0f, 3.9f, 0.0f});
  // Samples after single frames, because the widest swing happens on the way and would be missed
  // by looking at the final pose.
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    const Vec3 axis = kit::Rotate(lower->GetTransform().rotation, {0.0f, -1.0f, 0.0f});
    // The swing is the angle between the limb's own down axis and the world's. Rounding can bring
    // the cosine slightly above 1, where acos gives NaN, so it is capped.
    widest = std::max(widest, std::acos(std::min(1.0f, -axis.y)));
    widestPlane = std::max(widestPlane, std::fabs(std::asin(std::max(-1.0f, std::min(1.0f, axis.z)))));
  }
  // The cone bounds the swing; the plane limits, taken at their smaller
  // magnitude, bound the lean towards the plane axis.
  EXPECT_GT(widest, 0.3f);
  EXPECT_LT(widest, 0.5f + 0.08f);
  EXPECT_LT(widestPlane, 0.2f + 0.08f);
  EXPECT_EQ(joint->GetType(), kit::ConstraintType::Ragdoll);
  instance->RemoveReference();
  joint->RemoveReference();
  limb->RemoveReference();
}

// Pins the numeric values of the enums, so that reordering or renumbering them fails here. Shapes
// and constraints are numbered separately: 4 is a code no listed shape has, yet it is the powered
// hinge among the constraints.
TEST(KitTypeCodes, NoShapeHasTheCodesCallersSkipAndTheAnchorIsTheGenericType) {
  using T = kit::ShapeType;
  for (T type : {T::Triangle, T::List, T::ConvexTranslate, T::ConvexTransform, T::Plane, T::BvTree,
                 T::Transform, T::Sphere, T::Box, T::Capsule, T::ConvexVertices, T::Mesh}) {
    EXPECT_NE(static_cast<int>(type), 4);
    EXPECT_NE(static_cast<int>(type), 26);
  }
  EXPECT_EQ(static_cast<int>(kit::ShapeType::List), 12);
  EXPECT_EQ(static_cast<int>(kit::ShapeType::BvTree), 24);
  EXPECT_EQ(static_cast<int>(kit::ShapeType::Triangle), 6);
  kit::GenericData anchor;
  EXPECT_EQ(static_cast<int>(anchor.GetType()), 10);
  EXPECT_EQ(static_cast<int>(kit::ConstraintType::Contact), 11);
  EXPECT_EQ(static_cast<int>(kit::PoweredHingeData().GetType()), 4);
  EXPECT_EQ(static_cast<int>(kit::PoweredRagdollData().GetType()), 5);
}

// Follows three objects through their destructors, counted in destroyed: a heap object, a stack
// object, and one driven to the limit of the count.
TEST(KitReferencedObject, CountsSixteenBitReferencesAndReleasesOnlyWhatOwnsItsMemory) {
  // Static because the local Probe class cannot refer to an automatic variable of the test. It
  // keeps its value if the test runs again in the same process, hence the reset below.
  static int destroyed = 0;
  struct Probe : kit::ReferencedObject {
    ~Probe() override { ++destroyed; }
  };
  destroyed = 0;
  Probe* made = new Probe();
  EXPECT_EQ(made->GetMemSize(), sizeof(Probe));
  EXPECT_EQ(made->GetReferenceCount(), 1u);
  made->AddReference();
  made->RemoveReference();
  EXPECT_EQ(destroyed, 0);
  made->RemoveReference();
  EXPECT_EQ(destroyed, 1);
  {
    Probe local;
    // A memory size of 0 marks an object that does not own its storage, so dropping its last
    // reference must not delete it. The heap object above reported sizeof(Probe).
    EXPECT_EQ(local.GetMemSize(), 0u);
    local.RemoveReference();  // released, not deleted
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 2);  // the stack object's own end
  Probe* full = new Probe();
  // Starts from the creation reference: 65534 additions bring the count from 1 to 65535, the most
  // that 16 bits can hold.
  for (int i = 1; i < 0xFFFF; ++i) full->AddReference();
  EXPECT_EQ(full->GetReferenceCount(), 0xFFFFu);
  full->AddReference();  // refused and reported, never wrapped to 0
  EXPECT_EQ(full->GetReferenceCount(), 0xFFFFu);
  // The refused addition was not counted, so 65535 releases are enough to destroy the object.
  for (int i = 0; i < 0xFFFF; ++i) full->RemoveReference();
  EXPECT_EQ(destroyed, 3);
}

// The second argument is the distance between points in bytes, 12 for three floats, and the third
// is the number of points. The refused calls have, in turn, no points, a stride too short for a
// point, too many points, and a count of 3 for an array that is null.
TEST(KitHull, RefusesHullsWithBadCounts) {
  const float points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const char* reason = nullptr;
  kit::ConvexVerticesShape* hull =
      kit::ConvexVerticesShape::Create(points, 12, 4, nullptr, 0, 0.01f, &reason);
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(hull->GetNumVertices(), 4);
  EXPECT_TRUE(hull->IsConvex());
  hull->RemoveReference();
  EXPECT_EQ(kit::ConvexVerticesShape::Create(points, 12, 0, nullptr, 0, 0.01f, &reason), nullptr);
  EXPECT_EQ(kit::ConvexVerticesShape::Create(points, 8, 4, nullptr, 0, 0.01f, &reason), nullptr);
  EXPECT_EQ(kit::ConvexVerticesShape::Create(points, 12, 5000, nullptr, 0, 0.01f, &reason), nullptr);
  EXPECT_EQ(kit::ConvexVerticesShape::Create(points, 12, 4, nullptr, 3, 0.01f, &reason), nullptr);
  // Two points of which the second has a NaN coordinate; a refusal also sets reason to a fixed
  // text.
  const float bad[6] = {0, 0, 0, 1, std::nanf(""), 0};
  EXPECT_EQ(kit::ConvexVerticesShape::Create(bad, 12, 2, nullptr, 0, 0.01f, &reason), nullptr);
  EXPECT_STREQ(reason, "hull point not finite");
}

}  // namespace

namespace {

// Requires that the contacts of one substep arrive sorted by the pair of creation serials, smaller
// serial first, whatever order the bodies landed in.
TEST_F(KitWorldTest, EventsOfASubstepComeInTheCreationOrderOfTheirBodies) {
  struct Ordered : kit::CollisionListener {
    void ContactPointAdded(kit::ContactPointEvent& e) override {
      const uint64_t lo = std::min(e.bodyA->GetSerial(), e.bodyB->GetSerial());
      const uint64_t hi = std::max(e.bodyA->GetSerial(), e.bodyB->GetSerial());
      const uint64_t substep = e.world->GetSubstepsTaken();
      // Compares the pairs within one substep only, as a new substep starts the order afresh.
      // Equal pairs are allowed because two bodies can touch at several points.
      if (substep == lastSubstep && (lo < lastLo || (lo == lastLo && hi < lastHi))) outOfOrder = true;
      lastSubstep = substep;
      lastLo = lo;
      lastHi = hi;
      ++count;
    }
    uint64_t lastSubstep = 0, lastLo = 0, lastHi = 0;
    bool outOfOrder = false;
    int count = 0;
  } listener;
  world_->AddCollisionListener(&listener);
  // Made in one order, placed so that they land in another, several at once.
  for (int i = 0; i < 8; ++i)
    Body(box_, {static_cast<float>(i) * 1.5f, 2.0f + 0.001f * static_cast<float>(7 - i), 0.0f});
  // Falls onto the first box and so adds a pair of two ordinary bodies to the pairs with the
  // ground.
  kit::RigidBody* top = Body(box_, {0.0f, 3.5f, 0.0f});
  Frames(30);
  EXPECT_GT(listener.count, 16);
  EXPECT_FALSE(listener.outOfOrder);
  EXPECT_LT(top->GetPosition().y, 2.0f);
  world_->RemoveCollisionListener(&listener);
}

// Wraps the same box in the two kinds of moving shape and shoots a ray down on each. The hit must
// name the box as leaf and the right wrapper as its parent, at the height of the turned box.
TEST_F(KitWorldTest, MovedShapesReportTheirChainsAndCarryTheirChildren) {
  kit::Transform turned = kit::MakeTransform({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.38268343f, 0.92387953f});
  kit::TransformShape* moved = new kit::TransformShape(box_, turned);
  kit::ConvexTransformShape* convex = kit::ConvexTransformShape::Create(box_, turned);
  ASSERT_NE(convex, nullptr);
  EXPECT_EQ(kit::ConvexTransformShape::Create(plane_, turned), nullptr);  // a plane is no convex child
  EXPECT_EQ(moved->GetType(), kit::ShapeType::Transform);
  EXPECT_EQ(convex->GetType(), kit::ShapeType::ConvexTransform);
  Body(moved, {0.0f, 0.0f, 0.0f}, 0.0f, MotionType::Fixed);
  Body(convex, {5.0f, 0.0f, 0.0f}, 0.0f, MotionType::Fixed);
  // The body at x = 0 carries the TransformShape, the one at x = 5 the ConvexTransformShape.
  for (float x : {0.0f, 5.0f}) {
    struct Chain : kit::RayHitCollector {
      void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
        if (hit.hitFraction >= earlyOutHitFraction) return;
        earlyOutHitFraction = hit.hitFraction;
        leafType = leaf.type;
        parentType = leaf.parent != nullptr ? leaf.parent->type : kit::ShapeType::Triangle;
        root = kit::ChainRoot(&leaf)->shape;
        key = hit.shapeKey;
      }
      kit::ShapeType leafType{}, parentType{};
      const kit::Shape* root = nullptr;
      uint32_t key = 0;
    } chain;
    kit::WorldRayCastInput ray;
    ray.from = {x, 5.0f, 0.0f};
    ray.to = {x, -5.0f, 0.0f};
    world_->CastRay(ray, chain);
    EXPECT_EQ(chain.leafType, kit::ShapeType::Box) << x;
    EXPECT_EQ(chain.parentType, x == 0.0f ? kit::ShapeType::Transform : kit::ShapeType::ConvexTransform);
    EXPECT_EQ(chain.key, kit::kInvalidShapeKey);  // no collection on the way
    // The box turned 45 degrees about z, its centre 1 up: its top corner at
    // 1 + 0.5 x sqrt(2).
    EXPECT_NEAR(5.0f - 10.0f * chain.earlyOutHitFraction, 1.0f + 0.70710678f, 1e-3f) << x;
  }
  moved->RemoveReference();
  convex->RemoveReference();
}

// Other tests lean on these defaults: the hovering body cancels a gravity of 9, and the rocket
// leaves through the top of the extents at 250. Changing a default means looking at those as well.
TEST(KitDefaults, ConstructionRecordAndWorldTakeTheGamesValues) {
  const kit::RigidBodyCinfo body;
  EXPECT_EQ(body.mass, 1.0f);
  EXPECT_EQ(body.linearDamping, 0.0f);
  EXPECT_EQ(body.angularDamping, 0.05f);
  EXPECT_EQ(body.friction, 0.5f);
  EXPECT_EQ(body.restitution, 0.4f);
  EXPECT_EQ(body.maxLinearVelocity, 200.0f);
  EXPECT_EQ(body.maxAngularVelocity, 200.0f);
  EXPECT_EQ(body.allowedPenetrationDepth, -1.0f);
  EXPECT_EQ(body.motionType, MotionType::Dynamic);
  const kit::WorldCinfo world;
  EXPECT_EQ(world.gravity.y, -9.0f);
  EXPECT_EQ(world.broadPhaseExtents.min.x, -750.0f);
  EXPECT_EQ(world.broadPhaseExtents.min.y, -30.0f);
  EXPECT_EQ(world.broadPhaseExtents.max.y, 250.0f);
  EXPECT_EQ(world.broadPhaseExtents.max.z, 750.0f);
  EXPECT_EQ(world.collisionTolerance, 0.03f);
  EXPECT_EQ(world.solverIterations, 4);
}

TEST_F(KitWorldTest, SoftKeyframeSteersADynamicBodyToItsTarget) {
  kit::RigidBody* body = Body(box_, {0.0f, 0.5f, 0.0f});
  kit::KeyFrameInfo frame;
  frame.position = {3.0f, 0.5f, 0.0f};
  for (int i = 0; i < 60; ++i) {
    // Applied again before each frame. The rate passed is one over the whole frame, about 30 per
    // second, not one over the substep.
    kit::ApplySoftKeyFrame(frame, kit::KeyFrameGains{}, 1.0f / kKitWorldFrame, body);
    Frames(1);
  }
  EXPECT_NEAR(body->GetPosition().x, 3.0f, 0.2f);
}

TEST_F(KitWorldTest, VelocitiesStayWithinTheBodysMaximum) {
  // Builds the record by hand because Body() offers no way to set the maximum speed. The body goes
  // into bodies_ so that TearDown still releases it.
  kit::RigidBodyCinfo info;
  info.shape = box_;
  info.position = {0.0f, 100.0f, 0.0f};
  info.maxLinearVelocity = 5.0f;
  kit::RigidBody* body = new kit::RigidBody(info);
  bodies_.push_back(body);
  world_->AddEntity(body);
  body->SetLinearVelocity({50.0f, 0.0f, 0.0f});
  Frames(1);
  // The measured length covers gravity's share too, so the whole velocity vector is held to 5 and
  // not just the part that was set.
  EXPECT_NEAR(kit::Length(body->GetLinearVelocity()), 5.0f, 1e-4f);
}

}  // namespace

// The world's ray walks the broad phase's tree itself. Against a phantom over
// the whole scene, which casts against every body in turn: the world's ray
// reports only hits the phantom's finds, misses none whose point lies inside
// its body's broad-phase box (the library's convex ray test can also report a
// hit beside a thin box, which only a walk that enters the box's tree node
// sees), and its nearest hit is the nearest of its hits. The scene holds
// bodies resting, moving, set in place since the last step and added since.
TEST_F(KitWorldTest, WorldRaysFindTheHitsACastAgainstEveryBodyFindsInTheirBoxes) {
  kit::SphereShape* ball = new kit::SphereShape(0.4f);
  kit::BoxShape* slab = new kit::BoxShape({2.0f, 0.1f, 1.0f}, 0.02f);
  const kit::Shape* shapes[] = {box_, ball, slab};
  // A fixed seed gives the same scene and rays from run to run with the same standard library, so
  // a reported ray number can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-20.0f, 20.0f), up(0.0f, 4.0f);
  const MotionType motions[] = {MotionType::Dynamic, MotionType::Keyframed, MotionType::Fixed};
  // The index modulo 3 picks shape, mass and motion together: dynamic boxes, keyframed balls, and
  // fixed slabs with mass 0.
  for (int i = 0; i < 120; ++i)
    Body(shapes[i % 3], {across(random), up(random), across(random)}, i % 3 == 2 ? 0.0f : 1.0f, motions[i % 3]);
  // The ground takes index 0, so indices 2, 5, 8 and so on are the keyframed balls.
  for (size_t i = 2; i < bodies_.size(); i += 3) bodies_[i]->SetLinearVelocity({1.0f, 0.0f, -0.5f});
  Frames(3);
  // Moves bodies after the last step, and the loop below adds more, so the world's tree has to be
  // right without another step. A stride of 7 runs through all three kinds of body.
  for (size_t i = 3; i < 80; i += 7) bodies_[i]->SetPosition({across(random), 1.0f, across(random)});
  for (int i = 0; i < 10; ++i) Body(shapes[i % 3], {across(random), up(random), across(random)}, 1.0f);
  kit::AabbPhantom* everything = new kit::AabbPhantom({{-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f}}, 2);
  world_->AddPhantom(everything);
  // The phantom serves as the reference, so the comparison means something only if it holds every
  // body, the ground included.
  ASSERT_EQ(everything->GetOverlapCount(), static_cast<int>(bodies_.size()));

  using Hit = std::pair<kit::RigidBody*, float>;
  // Leaves the early-out fraction alone, so that hits behind the nearest one are reported too.
  struct Every : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
      hits.push_back({leaf.body, hit.hitFraction});
    }
    std::vector<Hit> hits;
  };
  struct Closest : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
      // Written as a negated less-than so that a NaN fraction is turned away as well.
      if (!(hit.hitFraction < earlyOutHitFraction)) return;
      earlyOutHitFraction = hit.hitFraction;
      body = leaf.body;
    }
    kit::RigidBody* body = nullptr;
  };
  int struck = 0, inside = 0;
  for (int i = 0; i < 3000; ++i) {
    kit::WorldRayCastInput ray;
    ray.filterInfo = 2;
    ray.from = {across(random), up(random) + 0.5f, across(random)};
    // Every fourth ray is a ground probe, straight down.
    ray.to = i % 4 == 0 ? Vec3{ray.from.x, -1.0f, ray.from.z} : Vec3{across(random), up(random), across(random)};
    Every all, every;
    everything->CastRay(ray, all);
    world_->CastRay(ray, every);
    // Sorted by body address and then fraction, as the binary search needs. The match is exact on
    // the float, so both casts have to arrive at the identical fraction for a body.
    std::sort(all.hits.begin(), all.hits.end());
    for (const Hit& hit : every.hits)
      ASSERT_TRUE(std::binary_search(all.hits.begin(), all.hits.end(), hit)) << "ray " << i;
    for (const Hit& hit : all.hits) {
      const Vec3 p = ray.from + (ray.to - ray.from) * hit.second;
      const kit::Aabb box = hit.first->GetBroadPhaseAabb();
      const float e = 1e-3f;
      // Leaves out hits outside the body's box and those within 1 mm of its sides, where rounding
      // could decide either way.
      if (p.x < box.min.x + e || p.y < box.min.y + e || p.z < box.min.z + e || p.x > box.max.x - e ||
          p.y > box.max.y - e || p.z > box.max.z - e)
        continue;
      ++inside;
      ASSERT_NE(std::find(every.hits.begin(), every.hits.end(), hit), every.hits.end()) << "ray " << i;
    }
    Closest closest;
    world_->CastRay(ray, closest);
    kit::RigidBody* nearest = nullptr;
    float fraction = 1.0f;
    // Takes the first of equal fractions, as Closest does, so that ties do not make the two
    // disagree. With no hit at all it stays at null and 1, which must also be the untouched state
    // of the collector.
    for (const Hit& hit : every.hits)
      if (hit.second < fraction) {
        nearest = hit.first;
        fraction = hit.second;
      }
    ASSERT_EQ(closest.body, nearest) << "ray " << i;
    ASSERT_EQ(closest.earlyOutHitFraction, fraction) << "ray " << i;
    if (nearest != nullptr && nearest != ground_) ++struck;
  }
  // The scene is dense enough that many rays strike a body before the ground.
  EXPECT_GT(struck, 300);
  EXPECT_GT(inside, 1000);
  world_->RemovePhantom(everything);
  everything->RemoveReference();
  ball->RemoveReference();
  slab->RemoveReference();
}

// The counter is read by a free function without a world, and changes to shapes and filters must
// move it just as changes to bodies do. The test asks only that it grows, not by how much.
TEST_F(KitWorldTest, EveryChangeThatCanAlterARayMovesTheChangeCountAndQueriesDoNot) {
  kit::GroupFilter* filter = new kit::GroupFilter();
  world_->SetCollisionFilter(filter);
  kit::Shape* children[1] = {box_};
  kit::ListShape* list = kit::ListShape::Create(children, 1);
  kit::RigidBody* body = Body(box_, {0.0f, 3.0f, 0.0f});
  // Made but not added, so that the "added" case below has a body to bring in.
  kit::RigidBody* loose = Body(list, {5.0f, 3.0f, 0.0f}, 1.0f, MotionType::Dynamic, 2, false);
  struct Case {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"transform", [&] { body->SetTransform(body->GetTransform()); }},
      {"position",
       [&] {
         body->SetPosition({0.0f, 4.0f, 0.0f});
       }},
      {"position and rotation",
       [&] {
         body->SetPositionAndRotation({0.0f, 4.0f, 0.0f}, kit::Quat{});
       }},
      {"centre-of-mass frame",
       [&] {
         body->SetCenterOfMassFrame(kit::Mat3{}, {0.0f, 5.0f, 0.0f});
       }},
      {"centre of mass",
       [&] {
         body->SetCenterOfMassLocal({0.1f, 0.0f, 0.0f});
       }},
      {"mass", [&] { body->SetMass(2.0f); }},
      {"motion type", [&] { body->SetMotionType(MotionType::Keyframed); }},
      {"filter word", [&] { body->SetCollisionFilterInfo(3); }},
      {"refilter", [&] { world_->UpdateCollisionFilterOnEntity(body); }},
      {"layer pair off", [&] { filter->DisableCollisionsBetween(2, 3); }},
      {"layer pair on", [&] { filter->EnableCollisionsBetween(2, 3); }},
      {"layer fields off", [&] { filter->DisableCollisionsUsingBitfield(1u << 2, 1u << 4); }},
      {"layer fields on", [&] { filter->EnableCollisionsUsingBitfield(1u << 2, 1u << 4); }},
      {"world filter", [&] { world_->SetCollisionFilter(filter); }},
      {"ray visibility", [&] { box_->SetRayInvisible(false); }},
      {"surface", [&] { box_->SetUserData(3); }},
      {"list child filter", [&] { list->SetChildFilterInfo(0, 5); }},
      {"added", [&] { world_->AddEntity(loose); }},
      {"removed", [&] { world_->RemoveEntity(loose); }},
      {"stepped", [&] { world_->StepSubsteps(kKitWorldFrame, 1); }},
  };
  for (const Case& c : changes) {
    const uint64_t before = kit::WorldChangeCount();
    c.change();
    EXPECT_GT(kit::WorldChangeCount(), before) << c.name;
  }
  // Queries and reads leave it where it is.
  const uint64_t before = kit::WorldChangeCount();
  kit::WorldRayCastInput ray;
  ray.from = {0.0f, 10.0f, 0.0f};
  ray.to = {0.0f, -10.0f, 0.0f};
  ray.filterInfo = 2;
  struct Count : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody&, const kit::ShapeRayCastOutput&) override { ++hits; }
    int hits = 0;
  } count;
  world_->CastRay(ray, count);
  std::vector<kit::RigidBody*> near;
  world_->QueryAabb({{-1.0f, -1.0f, -1.0f}, {1.0f, 10.0f, 1.0f}}, 2, near);
  body->GetTransform();
  body->GetBroadPhaseAabb();
  // Shows that the queries really found something, so the unchanged counter is not owed to queries
  // that did nothing.
  EXPECT_GT(count.hits, 0);
  EXPECT_FALSE(near.empty());
  EXPECT_EQ(kit::WorldChangeCount(), before);
  list->RemoveReference();
  filter->RemoveReference();
}

// A ray that starts just off a face strikes it at once; one that starts
// there and leaves strikes nothing. The box's face, the ball's surface and
// a wide slab's top (far from its centre) are tested at starting gaps from
// 0 to 2.5 cm.
TEST_F(KitWorldTest, ARayStartingJustOffAConvexFaceStrikesItAndOneLeavingItDoesNot) {
  kit::SphereShape* ball = new kit::SphereShape(0.4f);
  kit::BoxShape* slab = new kit::BoxShape({60.0f, 1.0f, 60.0f}, 0.05f);
  kit::RigidBody* floor = Body(slab, {200.0f, 2.0f, 0.0f}, 0.0f, MotionType::Fixed);
  kit::RigidBody* crate = Body(box_, {0.0f, 3.0f, 0.0f}, 0.0f, MotionType::Fixed);
  kit::RigidBody* globe = Body(ball, {5.0f, 3.0f, 0.0f}, 0.0f, MotionType::Fixed);
  struct Nearest : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
      if (!(hit.hitFraction < earlyOutHitFraction)) return;
      earlyOutHitFraction = hit.hitFraction;
      body = leaf.body;
      normal = hit.normal;
    }
    kit::RigidBody* body = nullptr;
    Vec3 normal{};
  };
  struct Target {
    kit::RigidBody* body;
    float x, z, top;
  };
  // The tops follow from centre and size: 3 + 0.5 for the crate, 3 + 0.4 for the ball, 2 + 1 for
  // the slab. The slab is struck 1.94 and 11.63 away from its centre along x and z.
  const Target targets[] = {{crate, 0.0f, 0.0f, 3.5f}, {globe, 5.0f, 0.0f, 3.4f}, {floor, 201.94f, 11.63f, 3.0f}};
  const float gaps[] = {0.0f, 0.001f, 0.003f, 0.005f, 0.009f, 0.0099f, 0.011f, 0.02f, 0.023f};
  for (const Target& t : targets)
    for (float gap : gaps) {
      SCOPED_TRACE(testing::Message() << "x " << t.x << " gap " << gap);
      kit::WorldRayCastInput down;
      down.filterInfo = 2;
      down.from = {t.x, t.top + gap, t.z};
      // The ray is 0.2 m long, so the hit fraction times 0.2 is the distance travelled, which must
      // equal the gap; a gap of 0.02 gives a fraction of 0.1.
      down.to = {t.x, t.top + gap - 0.2f, t.z};
      Nearest hit;
      world_->CastRay(down, hit);
      EXPECT_EQ(hit.body, t.body);
      // The library's test is approximate on the wide slab: within 5 mm.
      EXPECT_NEAR(hit.earlyOutHitFraction * 0.2f, gap, 5e-3f);
      EXPECT_GT(hit.normal.y, 0.99f);
      kit::WorldRayCastInput up = down;
      // The same start, but pointing away from the face. Even with a gap of 0, where the ray
      // starts on the surface itself, nothing may be hit.
      up.to = {t.x, t.top + gap + 0.2f, t.z};
      Nearest away;
      world_->CastRay(up, away);
      EXPECT_EQ(away.body, nullptr);
    }
  ball->RemoveReference();
  slab->RemoveReference();
}
