/*
 * Rays and shape casts run in two stages: a broad phase picks the bodies whose boxes the path may
 * touch, then WalkShape descends each body's shape tree and hands its leaves to a library callback
 * that forwards hits to the collector. The chain of CdBody records lives on the stack of that
 * descent. The collector's early-out fraction links the stages: it bounds the library's tests, and
 * at zero the remaining leaves are skipped. Phantoms keep two lists, bodies seen and bodies
 * accepted, and tell their listeners as these change. The keyframe functions turn a target pose
 * into body velocities.
 */
#include "platform/physics/kit_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"

namespace kit {
namespace {

// Other types give null and leave `*local` as it was. WalkShape dereferences `*local` straight
// after the call, so it must call this for the two transform types alone.
const Shape* ChildOf(const Shape* shape, const Transform** local) {
  switch (shape->GetType()) {
    case ShapeType::Transform: {
      const auto* s = static_cast<const TransformShape*>(shape);
      *local = &s->GetTransform();
      return s->GetChildShape();
    }
    case ShapeType::ConvexTransform: {
      const auto* s = static_cast<const ConvexTransformShape*>(shape);
      *local = &s->GetTransform();
      return s->GetChildShape();
    }
    default:
      return nullptr;
  }
}

// Walks a body's shape tree and hands each leaf (a convex shape, a plane or
// a BV tree) with its world frame and chain to `visit`.
template <class Visit>
void WalkShape(const Shape* shape, const btTransform& frame, CdBody* parent, uint32_t key, RigidBody* body,
               const World* world, uint32_t filterInfo, bool childFilter, bool forRays, Visit& visit) {
  // A ray-invisible shape hides its whole subtree from rays, since the descent stops here. Shape
  // casts pass `forRays` false and still see it.
  if (shape == nullptr || (forRays && shape->IsRayInvisible())) return;
  // The record sits in this call's stack frame and the children point back to it, so a visitor
  // must not keep a pointer to `node` after it returns.
  CdBody node{shape, shape->GetType(), key, parent, body};
  switch (shape->GetType()) {
    case ShapeType::List: {
      const auto* list = static_cast<const ListShape*>(shape);
      for (int i = 0; i < list->GetNumChildren(); ++i) {
        const uint32_t word = list->GetChildFilterInfo(i);
        // A child whose filter word is 0 has no filter of its own and stays in, whatever the
        // query's word is.
        if (childFilter && word != 0 && world != nullptr && !world->IsCollisionEnabled(filterInfo, word))
          continue;
        // The list index becomes the child's key; ChainShapeKey recognises it later by its List
        // parent.
        WalkShape(list->GetChildShape(i), frame, &node, static_cast<uint32_t>(i), body, world, filterInfo,
                  childFilter, forRays, visit);
      }
      return;
    }
    case ShapeType::ConvexTranslate: {
      const auto* s = static_cast<const ConvexTranslateShape*>(shape);
      btTransform local = btTransform::getIdentity();
      local.setOrigin(ToBt(s->GetTranslation()));
      // The child's offset is applied inside the parent's frame. With a frame at (10, 0, 0) turned
      // 90 degrees about z, a translation of (2, 0, 0) puts the child at (10, 2, 0).
      WalkShape(s->GetChildShape(), frame * local, &node, 0, body, world, filterInfo, childFilter, forRays,
                visit);
      return;
    }
    case ShapeType::Transform:
    case ShapeType::ConvexTransform: {
      const Transform* local = nullptr;
      const Shape* child = ChildOf(shape, &local);
      WalkShape(child, frame * ToBt(*local), &node, 0, body, world, filterInfo, childFilter, forRays, visit);
      return;
    }
    case ShapeType::Mesh:
      return;  // only a BV tree over a mesh is collidable
    default:
      // Leaves without a library object are dropped here, which is why the visitors use
      // `Impl()->shape` without a null check.
      if (shape->Impl()->shape != nullptr) visit(node, frame);
      return;
  }
}

// The leaf of a hit on `node`: a triangle when `node` is a BV tree.
const CdBody* HitLeaf(const CdBody& node, const btCollisionWorld::LocalShapeInfo* info, CdBody* triangle) {
  // The library reports a sub-part and triangle index for mesh hits. Without that information the
  // tree's own record stands as the leaf. The triangle record is written to storage the caller
  // owns, because it must outlive this call and last through the collector's callback.
  if (node.type != ShapeType::BvTree || info == nullptr) return &node;
  const MeshShape* mesh = static_cast<const BvTreeShape*>(node.shape)->GetMeshShape();
  *triangle = {
      nullptr, ShapeType::Triangle,
      mesh->MakeKey(static_cast<uint32_t>(info->m_shapePart), static_cast<uint32_t>(info->m_triangleIndex)),
      &node, node.body};
  return triangle;
}

// Passes the library's hits on one leaf to the kit's collector. It holds references to the leaf
// record and its frame, so it must not outlive the visit that made it.
struct LeafRayCallback : btCollisionWorld::RayResultCallback {
  LeafRayCallback(RayHitCollector& c, const CdBody& n, const btTransform& f)
      : collector(c), node(n), frame(f) {
    // Starting from the collector's fraction carries the limit over from leaves and bodies tested
    // earlier, so the library does not report hits beyond it.
    m_closestHitFraction = collector.earlyOutHitFraction;
  }
  // Filtering is settled before a leaf is reached, so the library's own groups and masks get no
  // say.
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    hit = true;
    // The library may give the normal in the leaf's own frame; the frame's rotation then brings it
    // into the world.
    btVector3 normal =
        normalInWorldSpace ? result.m_hitNormalLocal : frame.getBasis() * result.m_hitNormalLocal;
    // A zero normal is passed on unchanged, since normalizing it would divide by zero.
    if (normal.length2() > 0.0f) normal.normalize();
    CdBody triangle;
    const CdBody* leaf = HitLeaf(node, result.m_localShapeInfo, &triangle);
    const ShapeRayCastOutput output{FromBt(normal), result.m_hitFraction, ChainShapeKey(leaf)};
    collector.AddRayHit(*leaf, output);
    // The collector decides what comes next by what it did to its fraction. If it lowers it to 0.4
    // on a hit at 0.4, triangles beyond 0.4 are no longer reported; if it leaves it at 1, farther
    // hits keep coming.
    m_closestHitFraction = collector.earlyOutHitFraction;
    return m_closestHitFraction;
  }
  RayHitCollector& collector;
  const CdBody& node;
  const btTransform& frame;
  bool hit = false;
};

// The shape-cast counterpart of LeafRayCallback, with the same lifetime rule and the same exchange
// of fractions with its collector.
struct LeafCastCallback : btCollisionWorld::ConvexResultCallback {
  LeafCastCallback(CdPointCollector& c, const CdBody& n, const btTransform& f)
      : collector(c), node(n), frame(f) {
    m_closestHitFraction = collector.earlyOutFraction;
  }
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    btVector3 normal =
        normalInWorldSpace ? result.m_hitNormalLocal : frame.getBasis() * result.m_hitNormalLocal;
    if (normal.length2() > 0.0f) normal.normalize();
    CdBody triangle;
    const CdBody* leaf = HitLeaf(node, result.m_localShapeInfo, &triangle);
    // The key is not copied into the point; a collector gets it from `hit` with ChainShapeKey,
    // during the callback.
    const CdPoint point{FromBt(result.m_hitPointLocal), FromBt(normal), result.m_hitFraction, leaf};
    collector.AddCdPoint(point);
    m_closestHitFraction = collector.earlyOutFraction;
    return m_closestHitFraction;
  }
  CdPointCollector& collector;
  const CdBody& node;
  const btTransform& frame;
};

void RayBody(RigidBody* body, const WorldRayCastInput& input, RayHitCollector& collector,
             const World* world) {
  // Written as a negated comparison so that a NaN fraction also ends the query.
  if (body == nullptr || body->GetShape() == nullptr || !(collector.earlyOutHitFraction > 0.0f)) return;
  const btTransform from(btMatrix3x3::getIdentity(), ToBt(input.from));
  const btTransform to(btMatrix3x3::getIdentity(), ToBt(input.to));
  btCollisionObject* object = body->Impl()->body;
  auto visit = [&](const CdBody& node, const btTransform& frame) {
    // WalkShape has no way to stop early, so once the collector has set its fraction to 0 the
    // remaining leaves are still visited but fall out here.
    if (!(collector.earlyOutHitFraction > 0.0f)) return;
    btCollisionShape* shape = node.shape->Impl()->shape;
    LeafRayCallback callback(collector, node, frame);
    btCollisionWorld::rayTestSingle(from, to, object, shape, frame, callback);
    // The library's default ray test against a convex shape is approximate: it
    // takes no step when the ray starts within about a centimetre of the shape
    // (more on a large shape) and then reports no hit at all, so a short ray
    // that starts just off a face passes through it. A convex leaf that ray
    // test misses is tested again with the exact cast, which finds such a face
    // (and nothing when the ray truly misses or leaves the shape); a hit of the
    // first test stands as it was.
    if (callback.hit || !shape->isConvex()) return;
    // A fresh callback takes its limit from the collector again. The first one reported nothing,
    // so no hit can be delivered twice.
    LeafRayCallback exact(collector, node, frame);
    exact.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(from, to, object, shape, frame, exact);
  };
  WalkShape(body->GetShape(), BodyOriginTransform(body), nullptr, kInvalidShapeKey, body, world,
            input.filterInfo, input.enableShapeCollectionFilter, true, visit);
}

// Visits, in the broad phase's order, the bodies of `world` whose boxes the
// segment (grown by a box) may touch.
template <class Visit>
void BroadphaseSegment(const World* world, const btVector3& from, const btVector3& to, const btVector3& grow0,
                       const btVector3& grow1, Visit visit) {
  struct Callback : btBroadphaseRayCallback {
    Visit* visit;
    bool process(const btBroadphaseProxy* proxy) override {
      (*visit)(BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
      return true;
    }
  } callback;
  callback.visit = &visit;
  btVector3 direction = to - from;
  const float length = direction.length();
  // A path of no length visits no body; dividing by its length would give a NaN direction.
  if (!(length > 0.0f)) return;
  direction /= length;
  for (int i = 0; i < 3; ++i)
    callback.m_rayDirectionInverse[i] =
        direction[i] == 0.0f ? std::numeric_limits<float>::max() : 1.0f / direction[i];
  callback.m_signs[0] = callback.m_rayDirectionInverse[0] < 0.0f;
  callback.m_signs[1] = callback.m_rayDirectionInverse[1] < 0.0f;
  callback.m_signs[2] = callback.m_rayDirectionInverse[2] < 0.0f;
  // With a unit direction this is the path's length: from the origin to (3, 4, 0) the direction is
  // (0.6, 0.8, 0) and the limit is 5.
  callback.m_lambda_max = direction.dot(to - from);
  WorldInternals::Library(world)->getBroadphase()->rayTest(from, to, callback, grow0, grow1);
}

// Visits the bodies a ray from `from` to `to` may strike exactly as the broad
// phase's own ray walk does (its moving set, then its resting set, each depth
// first with the second child first, and the same box test), without its
// per-call stack and callback.
template <class Visit>
void BroadphaseRay(const World* world, const btVector3& from, const btVector3& to, Visit visit) {
  btVector3 direction = to - from;
  const float length = direction.length();
  if (!(length > 0.0f)) return;
  direction /= length;
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    // An axis the ray does not move along gets a huge finite inverse. An infinite one could turn
    // into NaN in the box test when multiplied by a zero distance.
    inverse[i] = direction[i] == 0.0f ? std::numeric_limits<float>::max() : 1.0f / direction[i];
    signs[i] = inverse[i] < 0.0f;
  }
  const float lambdaMax = direction.dot(to - from);
  // The walk reads the tree sets directly, so the cast requires the world's broad phase to be a
  // btDbvtBroadphase.
  const auto* broadphase =
      static_cast<const btDbvtBroadphase*>(WorldInternals::Library(world)->getBroadphase());
  constexpr int kStack = 128;
  const btDbvtNode* fixedStack[kStack];
  std::vector<const btDbvtNode*, KitAllocator<const btDbvtNode*>> grown;
  for (const btDbvt& set : broadphase->m_sets) {
    if (set.m_root == nullptr) continue;
    const btDbvtNode** stack = fixedStack;
    int capacity = kStack;
    int depth = 0;
    stack[depth++] = set.m_root;
    do {
      const btDbvtNode* node = stack[--depth];
      const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
      btScalar tmin = 1.0f;
      // Failing the test on an internal node discards everything beneath it, as its box encloses
      // its children's.
      if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0.0f, lambdaMax)) continue;
      if (node->isinternal()) {
        // Both children are pushed together, so room for two is needed: at depth 127 of 128 the
        // stack grows to 256.
        if (depth + 2 > capacity) {
          // The fixed array's entries are copied over on the first growth alone; later resizes
          // keep what the vector already holds. `stack` is then set again because a resize may
          // move the storage.
          if (stack == fixedStack) grown.assign(stack, stack + depth);
          grown.resize(static_cast<size_t>(capacity) * 2);
          capacity *= 2;
          stack = grown.data();
        }
        stack[depth++] = node->childs[0];
        // Pushed last, so popped first; this gives the second-child-first order that hits are
        // reported in.
        stack[depth++] = node->childs[1];
      } else {
        const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        visit(BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
      }
    } while (depth > 0);
  }
}

}  // namespace

// A null leaf gives null.
const CdBody* ChainRoot(const CdBody* leaf) {
  while (leaf != nullptr && leaf->parent != nullptr) leaf = leaf->parent;
  return leaf;
}

// Searches from the leaf upwards. For a box under a transform that is child 3 of a list, the box's
// key 0 is passed over because its parent is a transform, and the transform's key 3 is returned
// because its parent is the list.
uint32_t ChainShapeKey(const CdBody* leaf) {
  for (const CdBody* c = leaf; c != nullptr; c = c->parent) {
    if (c->type == ShapeType::Triangle) return c->shapeKey;
    if (c->parent != nullptr && c->parent->type == ShapeType::List) return c->shapeKey;
  }
  return kInvalidShapeKey;
}

// Rebuilds a chain from the levels stored with a contact, root first, each record pointing to the
// one before it. The result points into `storage`, which must have room for `side.depth` records,
// and for one even when the depth is 0.
const CdBody* BuildChain(const ContactSide& side, RigidBody* body, CdBody* storage) {
  const CdBody* parent = nullptr;
  for (int i = 0; i < side.depth; ++i) {
    storage[i] = {side.levels[i].shape, side.levels[i].type, side.levels[i].key, parent, body};
    parent = &storage[i];
  }
  // With no stored levels the chain is a single root record. For a body without a shape, Box
  // merely fills the type field, so test `shape` before relying on `type`.
  if (parent == nullptr) {
    storage[0] = {body->GetShape(),
                  body->GetShape() != nullptr ? body->GetShape()->GetType() : ShapeType::Box,
                  kInvalidShapeKey, nullptr, body};
    parent = &storage[0];
  }
  return parent;
}

// Bodies come in broad-phase order, not by distance. A collector that wants the nearest hit must
// lower its early-out fraction as hits arrive.
void World::CastRay(const WorldRayCastInput& input, RayHitCollector& collector) const {
  BroadphaseRay(this, ToBt(input.from), ToBt(input.to), [&](RigidBody* body) {
    if (body == nullptr || body->GetWorld() != this) return;
    if (!IsCollisionEnabled(input.filterInfo, body->GetCollisionFilterInfo())) return;
    RayBody(body, input, collector, this);
  });
}

void World::LinearCast(const Shape* shape, const Transform& from, Vec3 to, uint32_t filterInfo,
                       CdPointCollector& collector) const {
  // The static cast below is valid for convex library shapes alone; other shapes find nothing.
  if (shape == nullptr || shape->Impl()->shape == nullptr || !shape->Impl()->shape->isConvex()) return;
  const btConvexShape* cast = static_cast<const btConvexShape*>(shape->Impl()->shape);
  const btTransform start = ToBt(from);
  btTransform end = start;
  end.setOrigin(ToBt(to));
  btVector3 castMin, castMax;
  // The box is taken with the rotation but at the origin, because the broad phase adds it to the
  // segment as an offset from the path of the shape's centre.
  cast->getAabb(btTransform(start.getBasis()), castMin, castMax);
  BroadphaseSegment(this, start.getOrigin(), end.getOrigin(), castMin, castMax, [&](RigidBody* body) {
    if (body == nullptr || body->GetWorld() != this || !(collector.earlyOutFraction > 0.0f)) return;
    if (!IsCollisionEnabled(filterInfo, body->GetCollisionFilterInfo())) return;
    btCollisionObject* object = body->Impl()->body;
    auto visit = [&](const CdBody& node, const btTransform& frame) {
      if (!(collector.earlyOutFraction > 0.0f)) return;
      LeafCastCallback callback(collector, node, frame);
      btCollisionWorld::objectQuerySingle(cast, start, end, object, node.shape->Impl()->shape, frame,
                                          callback, 0.0f);
    };
    // Unlike a ray, where the caller chooses, a shape cast applies the filter words of list
    // children.
    WalkShape(body->GetShape(), BodyOriginTransform(body), nullptr, kInvalidShapeKey, body, this, filterInfo,
              true, false, visit);
  });
}

// Appends to `out` without clearing it.
void World::QueryAabb(const Aabb& box, uint32_t filterInfo, std::vector<RigidBody*>& out) const {
  struct Callback : btBroadphaseAabbCallback {
    std::vector<RigidBody*, KitAllocator<RigidBody*>> found;
    bool process(const btBroadphaseProxy* proxy) override {
      if (RigidBody* body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
        found.push_back(body);
      return true;
    }
  } callback;
  WorldInternals::Library(this)->getBroadphase()->aabbTest(ToBt(box.min), ToBt(box.max), callback);
  // The broad phase's order depends on how its trees are arranged; sorting by serial gives callers
  // creation order instead.
  std::sort(callback.found.begin(), callback.found.end(),
            [](const RigidBody* a, const RigidBody* b) { return a->GetSerial() < b->GetSerial(); });
  for (RigidBody* body : callback.found)
    if (body->GetWorld() == this && IsCollisionEnabled(filterInfo, body->GetCollisionFilterInfo()))
      out.push_back(body);
}

Phantom::Phantom(uint32_t filterInfo) : serial_(NextKitSerial()), filterInfo_(filterInfo) {
  InstallLibraryAllocator();
}

Phantom::~Phantom() = default;

void Phantom::AddOverlapListener(PhantomOverlapListener* listener) {
  // Null and repeated listeners are ignored, so a listener hears of each event once however often
  // it was added.
  if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void Phantom::RemoveOverlapListener(PhantomOverlapListener* listener) {
  const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void Phantom::CastRay(const WorldRayCastInput& input, RayHitCollector& collector) const {
  if (world_ == nullptr) return;
  // Works on a copy, since a collector may cause the overlap list to change during the loop.
  // Rejected bodies are not in this list and so cannot be hit.
  const auto overlaps = overlaps_;
  for (RigidBody* body : overlaps) {
    if (body->GetWorld() != world_) continue;
    if (!world_->IsCollisionEnabled(input.filterInfo, body->GetCollisionFilterInfo())) continue;
    RayBody(body, input, collector, world_);
  }
}

// Compares the bodies now in the box with `seen_`, reporting departures first and arrivals second.
// `seen_` also remembers rejected bodies, so they are not offered again while they stay;
// `overlaps_` holds the accepted ones.
void Phantom::UpdateOverlaps() {
  if (world_ == nullptr) return;
  World* world = world_;
  // The query's list reuses the phantom's buffer (a moving phantom is
  // brought up to date every sub-step); a listener that moves the phantom
  // again meanwhile finds the buffer taken and queries into a list of its own.
  std::vector<RigidBody*> now;
  now.swap(queryBuffer_);
  now.clear();
  world->QueryAabb(GetWorldAabb(), filterInfo_, now);
  // Listeners may drop the last outside reference to a body or to this phantom, so both are held
  // until the end.
  for (RigidBody* body : now) body->AddReference();
  AddReference();
  // Bodies no longer overlapping.
  for (size_t i = 0; i < seen_.size();) {
    // Copied, because the element is erased before the listeners are told. After an erase the
    // index stays put, as the next entry has moved into its place.
    const Seen entry = seen_[i];
    if (std::find(now.begin(), now.end(), entry.body) != now.end()) {
      ++i;
      continue;
    }
    seen_.erase(seen_.begin() + static_cast<std::ptrdiff_t>(i));
    // A rejected body never entered the overlaps, so its departure is not announced.
    if (entry.rejected) continue;
    const auto it = std::find(overlaps_.begin(), overlaps_.end(), entry.body);
    if (it != overlaps_.end()) overlaps_.erase(it);
    const PhantomOverlapEvent event{this, entry.body};
    const auto listeners = listeners_;
    for (PhantomOverlapListener* l : listeners) l->CollidableRemoved(event);
  }
  // Bodies newly overlapping.
  for (RigidBody* body : now) {
    // An earlier callback may have taken the phantom or this body out of the world.
    if (world_ != world || body->GetWorld() != world) continue;
    if (std::find_if(seen_.begin(), seen_.end(), [body](const Seen& s) { return s.body == body; }) !=
        seen_.end())
      continue;
    bool reject = false;
    const PhantomOverlapEvent event{this, body};
    const auto listeners = listeners_;
    // One flag is shared by the listeners in turn, so the value left after the last call decides.
    for (PhantomOverlapListener* l : listeners) l->CollidableAdded(event, &reject);
    // Checked again because the callbacks just made may have removed either one; the body is then
    // not recorded.
    if (world_ != world || body->GetWorld() != world) continue;
    seen_.push_back({body, reject});
    if (!reject) {
      // Keeps the overlaps in creation order: serial 5 goes between 3 and 9.
      const auto at = std::upper_bound(
          overlaps_.begin(), overlaps_.end(), body,
          [](const RigidBody* a, const RigidBody* b) { return a->GetSerial() < b->GetSerial(); });
      overlaps_.insert(at, body);
    }
  }
  for (RigidBody* body : now) body->RemoveReference();
  now.clear();
  // A nested update may have left a buffer of its own here; the larger of the two is kept.
  if (queryBuffer_.capacity() < now.capacity()) queryBuffer_.swap(now);
  // Must stay last: it may release the final reference, after which no member may be touched.
  RemoveReference();
}

// Drops one body from the phantom without a new query. Both lists are edited before listeners are
// called, so they already see the phantom without it.
void PhantomInternals::Forget(Phantom* phantom, RigidBody* body) {
  auto& seen = phantom->seen_;
  const auto entry =
      std::find_if(seen.begin(), seen.end(), [body](const Phantom::Seen& s) { return s.body == body; });
  if (entry == seen.end()) return;
  seen.erase(entry);
  const auto it = std::find(phantom->overlaps_.begin(), phantom->overlaps_.end(), body);
  // Seen but not among the overlaps means it was rejected, so there is no departure to report.
  if (it == phantom->overlaps_.end()) return;
  phantom->overlaps_.erase(it);
  const PhantomOverlapEvent event{phantom, body};
  const auto listeners = phantom->listeners_;
  for (PhantomOverlapListener* l : listeners) l->CollidableRemoved(event);
}

// Both lists are emptied before the first call, so listeners find an overlap count of 0
// throughout. Rejected bodies are forgotten silently.
void PhantomInternals::Clear(Phantom* phantom) {
  const auto overlaps = phantom->overlaps_;
  phantom->overlaps_.clear();
  phantom->seen_.clear();
  const auto listeners = phantom->listeners_;
  for (RigidBody* body : overlaps) {
    const PhantomOverlapEvent event{phantom, body};
    for (PhantomOverlapListener* l : listeners) l->CollidableRemoved(event);
  }
}

AabbPhantom::AabbPhantom(const Aabb& box, uint32_t filterInfo) : Phantom(filterInfo), box_(box) {}

void AabbPhantom::SetAabb(const Aabb& box) {
  box_ = box;
  // Outside a world this returns at once, so the new box is stored and no listener is called.
  UpdateOverlaps();
}

SimpleShapePhantom::SimpleShapePhantom(const Shape* shape, const Transform& transform, uint32_t filterInfo)
    : Phantom(filterInfo), shape_(shape), transform_(transform) {
  // Reference counting is not const, hence the cast; the destructor gives this reference back.
  if (shape_ != nullptr) const_cast<Shape*>(shape_)->AddReference();
}

SimpleShapePhantom::~SimpleShapePhantom() {
  if (shape_ != nullptr) const_cast<Shape*>(shape_)->RemoveReference();
}

void SimpleShapePhantom::SetPosition(Vec3 position) {
  transform_.translation = position;
  UpdateOverlaps();
}

void SimpleShapePhantom::SetTransform(const Transform& transform) {
  transform_ = transform;
  UpdateOverlaps();
}

Aabb SimpleShapePhantom::GetWorldAabb() const {
  // Without a shape the box shrinks to the single point of the position.
  if (shape_ == nullptr) return {transform_.translation, transform_.translation};
  return shape_->GetAabb(transform_, 0.0f);
}

void SimpleShapePhantom::LinearCast(Vec3 target, CdPointCollector& collector) const {
  if (GetWorld() == nullptr) return;
  GetWorld()->LinearCast(shape_, transform_, target, GetCollisionFilterInfo(), collector);
}

namespace {

// The centre-of-mass frame a body would have at origin `position`, `rotation`.
btTransform CentreFrame(const RigidBody* body, Vec3 position, Quat rotation) {
  // The library places a body by its centre of mass, the kit by its origin. With a local centre of
  // (0, 1, 0), a turn of 90 degrees about z and position (5, 0, 0), the centre lands at (4, 0, 0).
  const Transform origin = MakeTransform(position, rotation);
  return btTransform(ToBt(origin.rotation),
                     ToBt(position + Rotate(origin.rotation, body->GetCenterOfMassLocal())));
}

// The turn from `now` to `target` as one vector, its direction the axis and its length the angle
// in radians. Multiplied by 1 / time it is directly an angular velocity.
btVector3 AngleError(const btTransform& now, const btTransform& target) {
  btVector3 axis;
  btScalar angle;
  btTransformUtil::calculateDiffAxisAngle(now, target, axis, angle);
  return axis * angle;
}

}  // namespace

void ApplyHardKeyFrame(Vec3 position, Quat rotation, float invDeltaTime, RigidBody* body) {
  if (body == nullptr) return;
  // Infinity and NaN also land here, so they cannot reach the velocities below.
  if (!std::isfinite(invDeltaTime) || invDeltaTime >= std::numeric_limits<float>::max()) {
    body->SetPositionAndRotation(position, rotation);
    return;
  }
  const btTransform now = body->Impl()->body->getWorldTransform();
  const btTransform target = CentreFrame(body, position, rotation);
  // Distance over time: 0.5 units away at an `invDeltaTime` of 60 gives a speed of 30, which
  // closes the gap in one step of 1/60 s.
  body->SetLinearVelocity(FromBt((target.getOrigin() - now.getOrigin()) * invDeltaTime));
  body->SetAngularVelocity(FromBt(AngleError(now, target) * invDeltaTime));
}

void ApplySoftKeyFrame(const KeyFrameInfo& frame, const KeyFrameGains& gains, float invDeltaTime,
                       RigidBody* body) {
  // The step length is a reciprocal, so zero, negative, NaN and infinite rates leave the body
  // unchanged.
  if (body == nullptr || !(invDeltaTime > 0.0f) || !std::isfinite(invDeltaTime)) return;
  const float h = 1.0f / invDeltaTime;
  const btTransform now = body->Impl()->body->getWorldTransform();
  const btTransform target = CentreFrame(body, frame.position, frame.orientation);
  // Capping at 1 keeps a large gain or long step from correcting more than the whole error. A gain
  // of 4 gives 0.067 at 60 steps a second; at 2 steps a second 4 x 0.5 = 2 is cut to 1.
  const float kpl = std::min(1.0f, gains.linearPositionGain * h),
              kvl = std::min(1.0f, gains.linearVelocityGain * h);
  const float kpa = std::min(1.0f, gains.angularPositionGain * h),
              kva = std::min(1.0f, gains.angularVelocityGain * h);
  Vec3 v = body->GetLinearVelocity();
  Vec3 w = body->GetAngularVelocity();
  // At 60 steps a second with gains of 4, a body at rest 0.6 units from a target that is itself at
  // rest gets 0.6 x 0.067 x 60 = 2.4 units per second. Below the cap the step length cancels out,
  // so the position term is simply gain x error.
  v = v + (frame.linearVelocity - v) * kvl +
      FromBt(target.getOrigin() - now.getOrigin()) * (kpl * invDeltaTime);
  w = w + (frame.angularVelocity - w) * kva + FromBt(AngleError(now, target)) * (kpa * invDeltaTime);
  body->SetLinearVelocity(v);
  body->SetAngularVelocity(w);
}

}  // namespace kit
