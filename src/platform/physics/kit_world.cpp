/*
 * Wraps a Bullet dynamics world as a reference-counted world of bodies, phantoms, joints and
 * actions, and steps it so that results follow creation serials rather than the library's array
 * order. Each sub-step goes through PreSubstep, the library's own step and PostSubstep. While the
 * library runs, its global callbacks find the world through g_stepping_world, filter list children
 * and queue new contacts in WorldImpl. PostSubstep then sorts that queue and calls the listeners
 * with the world unlocked, so handlers may add and remove things. Restored contacts wait in
 * WorldImpl until the next step starts.
 */
#include "platform/physics/kit_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_contact_cache.h"
#include "platform/physics/kit_error_report.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_world_internal.h"

namespace kit {
namespace {

// The world inside the library's step, and the pair being collided (for
// the filter words of list children).
World* g_stepping_world = nullptr;
// Set by NearCallback for the length of one pair and null otherwise; the child filters let a pair
// collide when they find it null.
const btCollisionObject* g_pair[2] = {nullptr, nullptr};
// Only its address is used: a contact point that carries it has been seen already.
int g_new_point_marker = 0;

// Needs v sorted by serial and keeps it so. An item added late still takes its creation place:
// serial 5 put into 3, 9 gives 3, 5, 9.
template <class Vector, class T>
void InsertBySerial(Vector& v, T* item) {
  const auto at = std::upper_bound(v.begin(), v.end(), item,
                                   [](const T* a, const T* b) { return a->GetSerial() < b->GetSerial(); });
  v.insert(at, item);
}

// Closes the gap by shifting, so the serial order of what is left survives. An item that is not
// there leaves v alone and gives false.
template <class Vector, class T>
bool EraseItem(Vector& v, T* item) {
  const auto it = std::find(v.begin(), v.end(), item);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

// Returns nothing, so callers in bool functions write "return Refuse(...), false" to report and
// fail in one statement.
void Refuse(const char* why) {
  Report(CKitErrorReport::kWarning, kReportBadArgument, why, __FILE__, __LINE__);
}

// Builds one side of a new contact from the library's chain of wrappers.
void RecordSide(const btCollisionObjectWrapper* leaf, ContactSide& side) {
  // The wrappers link from leaf to root, but the levels are wanted from root to leaf, so the chain
  // is gathered first and then read backwards.
  const btCollisionObjectWrapper* chain[kMaxChainDepth];
  int count = 0;
  for (const btCollisionObjectWrapper* w = leaf; w != nullptr && count < kMaxChainDepth; w = w->m_parent)
    chain[count++] = w;
  side.depth = 0;
  const Shape* parent = nullptr;
  for (int i = count - 1; i >= 0 && side.depth < kMaxChainDepth; --i) {
    const btCollisionObjectWrapper* w = chain[i];
    const btCollisionShape* shape = w->getCollisionShape();
    // An offset wrapper is not a level of the kit's shape tree. Skipping it before parent is
    // touched keeps the child's key tied to the real container.
    if (shape->getUserIndex() == kOffsetWrapperIndex) continue;
    ContactLevel& level = side.levels[side.depth];
    if (const Shape* kitShape = ShapeOf(shape)) {
      level.shape = kitShape;
      level.type = kitShape->GetType();
      // The root has no parent and so no key. A list's child is keyed by its index in the list,
      // and a child of another container by 0.
      level.key = parent == nullptr                      ? kInvalidShapeKey
                  : parent->GetType() == ShapeType::List ? static_cast<uint32_t>(w->m_index)
                                                         : 0u;
      parent = kitShape;
      // A mesh triangle has no kit shape of its own, so it is told by its parent. Its key packs
      // the library's part and triangle index, and the chain ends there.
      ++side.depth;
    } else if (shape->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE && parent != nullptr &&
               parent->GetType() == ShapeType::BvTree) {
      const MeshShape* mesh = static_cast<const BvTreeShape*>(parent)->GetMeshShape();
      level.shape = nullptr;
      level.type = ShapeType::Triangle;
      level.key = mesh->MakeKey(static_cast<uint32_t>(w->m_partId), static_cast<uint32_t>(w->m_index));
      ++side.depth;
      break;
    }
  }
}

// Runs inside the library's collision pass, so it queues a record instead of calling listeners;
// PostSubstep hands the records out.
bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                  const btCollisionObjectWrapper* wrapper1, int, int) {
  World* world = g_stepping_world;
  // A point that is refreshed rather than new still carries the marker and is not reported again.
  // PlaceContactCache is given the same marker for restored points.
  if (world == nullptr || point.m_userPersistentData != nullptr) return false;
  point.m_userPersistentData = &g_new_point_marker;
  RigidBody* a = BodyOf(wrapper0->getCollisionObject());
  RigidBody* b = BodyOf(wrapper1->getCollisionObject());
  if (a == nullptr || b == nullptr) return false;
  ContactRecord record;
  record.a = a;
  record.b = b;
  RecordSide(wrapper0, record.sideA);
  RecordSide(wrapper1, record.sideB);
  record.position = FromBt(point.getPositionWorldOnB());
  record.normal = FromBt(point.m_normalWorldOnB);
  const btRigidBody* ra = a->Impl()->body;
  const btRigidBody* rb = b->Impl()->body;
  const btVector3 p = point.getPositionWorldOnB();
  const btVector3 va = ra->getVelocityInLocalPoint(p - ra->getCenterOfMassPosition());
  const btVector3 vb = rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition());
  // Speed of a relative to b along the normal, which points from b to a: negative while they
  // close, positive while they part. With b at rest and a moving at 3 m/s against the normal it is
  // -3.
  record.separatingSpeed = (va - vb).dot(point.m_normalWorldOnB);
  WorldInternals::Contacts(world).push_back(record);
  return false;
}

// Whether `target` is a direct child of a container in `shape`'s tree; the
// filter word of the list entry that holds it (0 when none).
bool FindChild(const Shape* shape, const btCollisionShape* target, uint32_t* word) {
  // A null shape holds nothing. On false, *word is left as it was, so callers clear it beforehand.
  if (shape == nullptr) return false;
  switch (shape->GetType()) {
    case ShapeType::List: {
      const auto* list = static_cast<const ListShape*>(shape);
      // Direct children are tried before any subtree, so a shape held both here and deeper down
      // gets the word of this list's entry.
      for (int i = 0; i < list->GetNumChildren(); ++i) {
        if (list->GetChildShape(i)->Impl()->shape == target) {
          *word = list->GetChildFilterInfo(i);
          return true;
        }
      }
      // A match further down brings the word of the innermost container that holds it; the word of
      // this list's own entry is not combined with it.
      for (int i = 0; i < list->GetNumChildren(); ++i)
        if (FindChild(list->GetChildShape(i), target, word)) return true;
      return false;
    }
    case ShapeType::Transform:
    case ShapeType::ConvexTransform:
    case ShapeType::ConvexTranslate: {
      const Shape* child = shape->GetType() == ShapeType::Transform
                               ? static_cast<const TransformShape*>(shape)->GetChildShape()
                           : shape->GetType() == ShapeType::ConvexTransform
                               ? static_cast<const ConvexTransformShape*>(shape)->GetChildShape()
                               : static_cast<const ConvexTranslateShape*>(shape)->GetChildShape();
      // These containers store no filter word for their child, and 0 makes the callers fall back
      // on the body's own filtering.
      if (child->Impl()->shape == target) {
        *word = 0;
        return true;
      }
      return FindChild(child, target, word);
    }
    default:
      return false;
  }
}

bool BodyHoldsChild(const RigidBody* body, const btCollisionShape* child, uint32_t* word) {
  *word = 0;
  // Covers a body whose library shape is an offset wrapper around the kit shape: the library then
  // names the kit shape itself as the child. The word stays 0.
  if (body->GetShape() != nullptr && body->GetShape()->Impl()->shape == child)
    return true;  // offset wrapper's child
  return FindChild(body->GetShape(), child, word);
}

// Asked by the library for one child of a compound against the other body's shape; true lets the
// two collide. Whatever cannot be traced to kit bodies is let through.
bool ChildPair(const btCollisionShape* other, const btCollisionShape* child) {
  World* world = g_stepping_world;
  if (world == nullptr || g_pair[0] == nullptr) return true;
  RigidBody* a = BodyOf(g_pair[0]);
  RigidBody* b = BodyOf(g_pair[1]);
  if (a == nullptr || b == nullptr) return true;
  // A first guess: if the other shape is b's whole shape, the child should belong to a. The lookup
  // below checks it and swaps the roles when it fails.
  RigidBody* holder = other == b->Impl()->body->getCollisionShape() ? a : b;
  RigidBody* opposite = holder == a ? b : a;
  uint32_t word = 0;
  if (!BodyHoldsChild(holder, child, &word)) {
    std::swap(holder, opposite);
    if (!BodyHoldsChild(holder, child, &word)) return true;
  }
  // A zero word means the child has no filtering of its own; the bodies' words were already
  // compared when the broad phase made the pair.
  return word == 0 || world->IsCollisionEnabled(word, opposite->GetCollisionFilterInfo());
}

// The same question when both sides are compounds, so either child may bring its own filter word.
bool CompoundChildPair(const btCollisionShape* child0, const btCollisionShape* child1) {
  World* world = g_stepping_world;
  if (world == nullptr || g_pair[0] == nullptr) return true;
  RigidBody* a = BodyOf(g_pair[0]);
  RigidBody* b = BodyOf(g_pair[1]);
  if (a == nullptr || b == nullptr) return true;
  uint32_t wordA = 0, wordB = 0;
  // The library may pass the children in either order relative to g_pair. Unless both fit the
  // first way, the words are cleared and looked up crosswise, so a half match leaves nothing
  // behind.
  if (!(BodyHoldsChild(a, child0, &wordA) && BodyHoldsChild(b, child1, &wordB))) {
    wordA = wordB = 0;
    BodyHoldsChild(a, child1, &wordA);
    BodyHoldsChild(b, child0, &wordB);
  }
  if (wordA == 0 && wordB == 0) return true;
  // A side without a word of its own answers with its body's. For example, wordA 0 and wordB 6
  // compares a's body word with 6.
  return world->IsCollisionEnabled(wordA != 0 ? wordA : a->GetCollisionFilterInfo(),
                                   wordB != 0 ? wordB : b->GetCollisionFilterInfo());
}

// Publishes the pair around the library's default handling, because the child filters are given
// shapes only and could not tell which bodies they belong to.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  g_pair[0] = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  g_pair[1] = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  // Cleared at once so that a later child query outside a pair does not read stale objects.
  g_pair[0] = g_pair[1] = nullptr;
}

// Decides in the broad phase whether two boxes may become a pair at all; pairs refused here never
// reach NearCallback or the child filters.
struct OverlapFilter : btOverlapFilterCallback {
  explicit OverlapFilter(World* w) : world(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const RigidBody* a = BodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const RigidBody* b = BodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (a == nullptr || b == nullptr) return false;
    // At least one side must be dynamic: fixed and keyframed bodies are not moved by contacts, so
    // pairs among them are left out.
    if (!IsDynamicMotion(a->GetMotionType()) && !IsDynamicMotion(b->GetMotionType())) return false;
    return world->IsCollisionEnabled(a->GetCollisionFilterInfo(), b->GetCollisionFilterInfo());
  }
  World* world;
};

// What RigidBody::IsActive and the containment of its broad-phase box
// answer, read in place for the per-step walks over every body.
inline bool ActiveInLibrary(const RigidBody* body, const btRigidBody* library) {
  // The motion type is tested first because a fixed body counts as inactive whatever activation
  // state the library holds for it.
  return body->GetMotionType() != MotionType::Fixed && library->isActive();
}

// Touching a limit still counts as inside; a box that sticks out on one side of one axis is
// outside.
inline bool BoxInside(const Aabb& outer, const btVector3& min, const btVector3& max) {
  return min.x() >= outer.min.x && min.y() >= outer.min.y && min.z() >= outer.min.z && max.x() <= outer.max.x &&
         max.y() <= outer.max.y && max.z() <= outer.max.z;
}

void ClampVelocity(btRigidBody* body, float maxLinear, float maxAngular) {
  const btVector3 v = body->getLinearVelocity();
  const float lv = v.length();
  // Scales the length and keeps the direction: 30 m/s under a maximum of 20 is multiplied by 2/3.
  // A negative maximum means no limit, and since lv exceeds a maximum of at least 0, the division
  // is never by zero.
  if (lv > maxLinear && maxLinear >= 0.0f) body->setLinearVelocity(v * (maxLinear / lv));
  const btVector3 w = body->getAngularVelocity();
  const float lw = w.length();
  if (lw > maxAngular && maxAngular >= 0.0f) body->setAngularVelocity(w * (maxAngular / lw));
}

}  // namespace

namespace {

// The library solves each batch of islands in the order its arrays happen
// to hold: the world's constraint list and the dispatcher's contact
// manifolds, which depend on when each joint and contact was made and on
// how the bodies were last added. Solved in that order, two worlds in the
// same state (one of them read from a snapshot) step apart in the last
// bits. Each batch is solved in the order of the kit's creation serials
// instead, which a world read back keeps.
uint64_t SerialOf(const btCollisionObject* object) {
  // Objects with no kit body behind them get 0.
  const auto* body = object != nullptr ? static_cast<const RigidBody*>(object->getUserPointer()) : nullptr;
  return body != nullptr ? body->GetSerial() : 0;
}

struct PairKey {
  uint64_t low;
  uint64_t high;
  bool operator<(const PairKey& o) const { return low != o.low ? low < o.low : high < o.high; }
};

// Ordering the two serials makes the key independent of which body the library put first: 9 and 4
// give (4, 9) either way.
PairKey KeyOf(const btCollisionObject* a, const btCollisionObject* b) {
  const uint64_t x = SerialOf(a), y = SerialOf(b);
  return {std::min(x, y), std::max(x, y)};
}

// Sorts copies of the batch's pointer arrays and passes those to the stock solver; the arrays the
// library handed in are left as they were.
class SerialOrderSolver : public btSequentialImpulseConstraintSolver {
 public:
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                      int numManifolds, btTypedConstraint** constraints, int numConstraints,
                      const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                      btDispatcher* dispatcher) override {
    // Keys taken once; equal keys keep the batch's order (their index).
    manifoldKeys_.clear();
    for (int i = 0; i < numManifolds; ++i) {
      const btPersistentManifold* m = manifolds[i];
      manifoldKeys_.push_back({KeyOf(m->getBody0(), m->getBody1()), static_cast<uint32_t>(i)});
    }
    std::sort(manifoldKeys_.begin(), manifoldKeys_.end());
    manifolds_.clear();
    for (const Keyed& k : manifoldKeys_) manifolds_.push_back(manifolds[k.index]);
    constraintKeys_.clear();
    for (int i = 0; i < numConstraints; ++i) {
      // Relies on the library constraint's user pointer being its ConstraintInstance or null. A
      // joint needs one serial only, so the high half of its key is 0.
      const auto* c = static_cast<const ConstraintInstance*>(constraints[i]->getUserConstraintPtr());
      constraintKeys_.push_back({{c != nullptr ? c->GetSerial() : 0, 0}, static_cast<uint32_t>(i)});
    }
    std::sort(constraintKeys_.begin(), constraintKeys_.end());
    constraints_.clear();
    for (const Keyed& k : constraintKeys_) constraints_.push_back(constraints[k.index]);
    // The counts can be passed on unchanged, since the sorted arrays hold the same pointers in
    // another order.
    return btSequentialImpulseConstraintSolver::solveGroup(
        bodies, numBodies, manifolds_.empty() ? nullptr : manifolds_.data(), numManifolds,
        constraints_.empty() ? nullptr : constraints_.data(), numConstraints, info, debugDrawer, dispatcher);
  }

 private:
  // The index breaks ties between equal keys. std::sort is not stable, so without it two manifolds
  // of the same pair could come out in either order.
  struct Keyed {
    PairKey key;
    uint32_t index;
    bool operator<(const Keyed& o) const {
      if (key < o.key) return true;
      if (o.key < key) return false;
      return index < o.index;
    }
  };
  // Members rather than locals so that their storage is reused from batch to batch.
  std::vector<Keyed, KitAllocator<Keyed>> manifoldKeys_;
  std::vector<Keyed, KitAllocator<Keyed>> constraintKeys_;
  std::vector<btPersistentManifold*, KitAllocator<btPersistentManifold*>> manifolds_;
  std::vector<btTypedConstraint*, KitAllocator<btTypedConstraint*>> constraints_;
};

}  // namespace

// The library objects behind one World, created in its constructor and deleted in its destructor.
struct WorldImpl {
  btDefaultCollisionConfiguration* configuration = nullptr;
  // Restored contacts waiting for the next step (their bodies referenced;
  // one entry without bodies when an empty cache was restored).
  std::vector<ContactManifoldState, KitAllocator<ContactManifoldState>> restored;
  btCollisionDispatcher* dispatcher = nullptr;
  btDbvtBroadphase* broadphase = nullptr;
  btSequentialImpulseConstraintSolver* solver = nullptr;
  btDiscreteDynamicsWorld* world = nullptr;
  OverlapFilter* filter = nullptr;
  // Filled by ContactAdded during a step and swapped out by PostSubstep.
  std::vector<ContactRecord, KitAllocator<ContactRecord>> contacts;
};

std::vector<ContactRecord, KitAllocator<ContactRecord>>& WorldInternals::Contacts(World* world) {
  return world->Impl()->contacts;
}
btDiscreteDynamicsWorld* WorldInternals::Library(const World* world) { return world->Impl()->world; }

// The flag makes a second call harmless. SyncConstraints reads the same flag, so joints follow the
// body in or out only when that is next run.
void LibraryAddBody(World* world, RigidBody* body) {
  if (body->Impl()->inLibraryWorld) return;
  world->Impl()->world->addRigidBody(body->Impl()->body);
  NoteWorldChange();
  body->Impl()->inLibraryWorld = true;
}

void LibraryRemoveBody(World* world, RigidBody* body) {
  if (!body->Impl()->inLibraryWorld) return;
  world->Impl()->world->removeRigidBody(body->Impl()->body);
  NoteWorldChange();
  body->Impl()->inLibraryWorld = false;
}

// Refreshes the broad-phase box of a body moved between steps; a body outside the library's world
// has no box there to refresh.
void LibraryUpdateAabb(World* world, RigidBody* body) {
  if (!body->Impl()->inLibraryWorld) return;
  world->Impl()->world->updateSingleAabb(body->Impl()->body);
  NoteWorldChange();
}

// Moves a keyframed body along its set velocities itself: 2 m/s over 1/60 s shifts it by about
// 0.033 m.
void IntegrateKeyframedBody(RigidBody* body, float deltaTime) {
  if (body->motionType_ != MotionType::Keyframed || !body->impl_->inLibraryWorld) return;
  const Vec3 v = body->keyframedLinear_;
  const Vec3 w = body->keyframedAngular_;
  // A body at rest is left untouched, so it can stay asleep and no world change is noted.
  if (Dot(v, v) == 0.0f && Dot(w, w) == 0.0f) return;
  btRigidBody* b = body->impl_->body;
  btTransform next;
  btTransformUtil::integrateTransform(b->getWorldTransform(), ToBt(v), ToBt(w), deltaTime, next);
  b->setWorldTransform(next);
  NoteWorldChange();
  // Forced, because a moved body left asleep would not carry or push what touches it.
  if (b->getActivationState() == ISLAND_SLEEPING) b->activate(true);
}

namespace {

// Gives back the references RestoreContactCache took. The null tests are for the placeholder
// entry, which has no bodies.
void DropRestoredContacts(WorldImpl* impl) {
  for (ContactManifoldState& state : impl->restored) {
    if (state.a != nullptr) state.a->RemoveReference();
    if (state.b != nullptr) state.b->RemoveReference();
  }
  impl->restored.clear();
}

// Puts the restored contacts in place before a step. The pairs as they
// stand at the bodies' places are found as a step finds them; the points
// that finding makes are dropped with the rest, and the new contacts it
// would report are not reported.
void ApplyRestoredContacts(World* world) {
  WorldImpl* impl = world->Impl();
  if (impl->restored.empty()) return;
  // The detection below reads this library global, which is shared by all worlds, so this world's
  // tolerance must be in place first.
  gContactBreakingThreshold = world->GetCinfo().collisionTolerance;
  // Remembers how many contacts were queued, so that exactly those added by the detection can be
  // cut off again.
  const size_t reported = impl->contacts.size();
  World* previous = g_stepping_world;
  // Detection needs the stepping world set so that list children are filtered as in a real step.
  g_stepping_world = world;
  impl->world->performDiscreteCollisionDetection();
  g_stepping_world = previous;
  impl->contacts.erase(impl->contacts.begin() + static_cast<std::ptrdiff_t>(reported), impl->contacts.end());
  std::vector<ContactManifoldState, KitAllocator<ContactManifoldState>> live;
  for (const ContactManifoldState& state : impl->restored)
    if (state.a != nullptr && state.a->GetWorld() == world && state.b->GetWorld() == world) live.push_back(state);
  // The live list also leaves out the placeholder and bodies that have left this world since the
  // restore. If nothing remains, the cache is placed with zero entries, which is how an empty
  // restore takes effect.
  PlaceContactCache(impl->dispatcher, live.data(), live.size(), &g_new_point_marker);
  NoteWorldChange();
  DropRestoredContacts(impl);
}

}  // namespace

void GetContactCache(const World* world, std::vector<ContactManifoldState>& out) {
  out.clear();
  if (world == nullptr) return;
  const WorldImpl* impl = world->Impl();
  // Until the next step the restored contacts are the true state, and the dispatcher's are about
  // to be replaced. A snapshot taken between a restore and a step therefore gives back what was
  // restored; the placeholder yields an empty list.
  if (!impl->restored.empty()) {
    for (const ContactManifoldState& state : impl->restored)
      if (state.a != nullptr && state.a->GetWorld() == world && state.b->GetWorld() == world) out.push_back(state);
    return;
  }
  ReadContactCache(impl->dispatcher, out);
}

void RestoreContactCache(World* world, const std::vector<ContactManifoldState>& states) {
  if (world == nullptr) return;
  if (world->IsLocked()) return Refuse("contact restore refused while stepping");
  WorldImpl* impl = world->Impl();
  // A second restore before a step replaces the first instead of adding to it.
  DropRestoredContacts(impl);
  for (const ContactManifoldState& state : states) {
    // A bad entry is reported and skipped while the others are still taken.
    if (state.a == nullptr || state.b == nullptr || state.a == state.b || state.count <= 0 ||
        state.count > kMaxContactCachePoints) {
      Refuse("restored contact refused: no bodies, or no points or too many");
      continue;
    }
    // Held until the contacts are placed or dropped, since a body may be removed from the world in
    // the meantime.
    state.a->AddReference();
    state.b->AddReference();
    impl->restored.push_back(state);
  }
  // An empty cache restored still empties the world's own.
  if (impl->restored.empty()) impl->restored.push_back(ContactManifoldState{});
}

// The serial fixes the action's place in every sub-step by creation, not by when it was added to a
// world. The entity may be null.
Action::Action(RigidBody* entity) : entity_(entity), serial_(NextKitSerial()) {
  if (entity_ != nullptr) entity_->AddReference();
}

Action::~Action() {
  if (entity_ != nullptr) entity_->RemoveReference();
}

World::World(const WorldCinfo& info) : cinfo_(info) {
  NoteWorldChange();
  InstallLibraryAllocator();
  if (cinfo_.solverIterations < 1) cinfo_.solverIterations = 1;
  // Written as a negation so that a NaN tolerance is replaced as well as a negative one.
  if (!(cinfo_.collisionTolerance >= 0.0f)) cinfo_.collisionTolerance = 0.03f;
  impl_ = KitNew<WorldImpl>();
  btDefaultCollisionConstructionInfo construction;
  // The library's pools are filled when the world is made, so every slot is
  // resident from the start; contacts beyond them come from the kit's heap.
  construction.m_defaultMaxPersistentManifoldPoolSize = 128;
  construction.m_defaultMaxCollisionAlgorithmPoolSize = 128;
  impl_->configuration = new btDefaultCollisionConfiguration(construction);
  impl_->dispatcher = new btCollisionDispatcher(impl_->configuration);
  impl_->dispatcher->setNearCallback(&NearCallback);
  impl_->broadphase = new btDbvtBroadphase();
  impl_->solver = new SerialOrderSolver();
  impl_->world =
      new btDiscreteDynamicsWorld(impl_->dispatcher, impl_->broadphase, impl_->solver, impl_->configuration);
  impl_->world->setGravity(ToBt(cinfo_.gravity));
  impl_->world->getSolverInfo().m_numIterations = cinfo_.solverIterations;
  // Has the library sort its overlapping pairs, so that collision order does not hang on how the
  // pair cache happened to fill.
  impl_->world->getDispatchInfo().m_deterministicOverlappingPairs = true;
  impl_->filter = KitNew<OverlapFilter>(this);
  impl_->broadphase->getOverlappingPairCache()->setOverlapFilterCallback(impl_->filter);
  // These callbacks are global to the process and set again by each new world; they tell worlds
  // apart by g_stepping_world.
  gContactAddedCallback = &ContactAdded;
  gCompoundChildShapePairCallback = &ChildPair;
  gCompoundCompoundChildShapePairCallback = &CompoundChildPair;
  RigidBodyCinfo fixed;
  fixed.motionType = MotionType::Fixed;
  fixed.mass = 0.0f;
  // Never enters entities_. It is the anchor for joints to the world, and SyncConstraints always
  // counts it as ready.
  fixedBody_ = new RigidBody(fixed);
}

World::~World() {
  NoteWorldChange();
  // First, so that these references are gone before the entities are released below.
  DropRestoredContacts(impl_);
  while (!constraints_.empty()) RemoveConstraint(constraints_.back());
  while (!actions_.empty()) RemoveAction(actions_.back());
  while (!phantoms_.empty()) RemovePhantom(phantoms_.back());
  while (!entities_.empty()) RemoveEntity(entities_.back());
  if (g_stepping_world == this) g_stepping_world = nullptr;
  // Users go before what they use: the dynamics world refers to the solver, broad phase and
  // dispatcher, and the dispatcher to the configuration.
  delete impl_->world;
  delete impl_->solver;
  delete impl_->broadphase;
  delete impl_->dispatcher;
  delete impl_->configuration;
  KitDelete(impl_->filter);
  KitDelete(impl_);
  // Released after the joints that may be anchored to it have been removed.
  fixedBody_->RemoveReference();
  if (filter_ != nullptr) filter_->RemoveReference();
  if (border_ != nullptr) border_->RemoveReference();
}

// Without a filter everything collides with everything.
bool World::IsCollisionEnabled(uint32_t wordA, uint32_t wordB) const {
  return filter_ == nullptr || filter_->IsCollisionEnabled(wordA, wordB);
}

bool World::AddEntity(RigidBody* body, bool activate) {
  if (body == nullptr || locked_) return Refuse("entity refused: none, or the world is stepping"), false;
  if (body->world_ != nullptr) return Refuse("entity refused: it is in a world"), false;
  if (body->shape_ == nullptr || body->shape_->Impl()->shape == nullptr)
    return Refuse("entity refused: no collidable shape"), false;
  // The world's own reference, given back by RemoveEntity.
  body->AddReference();
  InsertBySerial(entities_, body);
  body->world_ = this;
  NoteWorldChange();
  LibraryAddBody(this, body);
  if (activate) {
    body->Activate();
  } else if (IsDynamicMotion(body->GetMotionType())) {
    // Puts a dynamic body in asleep, so that it stays where it is until something wakes it.
    body->impl_->body->setActivationState(ISLAND_SLEEPING);
  }
  // Taken from the state as it stands, so that entering the world is not reported as an activation
  // by the next PostSubstep.
  body->impl_->lastActive = body->IsActive();
  body->impl_->outside = false;
  // Joints may have been added before their bodies; those that were waiting for this one enter the
  // library now.
  SyncConstraints();
  body->NotifyEntityAdded();
  return true;
}

bool World::RemoveEntity(RigidBody* body) {
  if (body == nullptr || body->world_ != this || locked_) return Refuse("entity removal refused"), false;
  LibraryRemoveBody(this, body);
  body->world_ = nullptr;
  NoteWorldChange();
  EraseItem(entities_, body);
  // Comes after world_ and the library flag are cleared, so joints to this body are found no
  // longer ready and are taken out. They stay in constraints_ and return if the body does.
  SyncConstraints();
  for (Phantom* phantom : phantoms_) PhantomInternals::Forget(phantom, body);
  body->NotifyEntityRemoved();
  // Last, since this may be the final reference and the body has just been used for the notice.
  body->RemoveReference();
  return true;
}

bool World::AddPhantom(Phantom* phantom) {
  if (phantom == nullptr || locked_ || PhantomInternals::WorldOf(phantom) != nullptr)
    return Refuse("phantom refused"), false;
  phantom->AddReference();
  InsertBySerial(phantoms_, phantom);
  PhantomInternals::SetWorld(phantom, this);
  // Finds the overlaps at once, so the phantom need not wait for a step to know what it touches.
  PhantomInternals::Update(phantom);
  return true;
}

bool World::RemovePhantom(Phantom* phantom) {
  if (phantom == nullptr || PhantomInternals::WorldOf(phantom) != this || locked_)
    return Refuse("phantom removal refused"), false;
  // The overlaps are cleared while the phantom still belongs to this world.
  PhantomInternals::Clear(phantom);
  PhantomInternals::SetWorld(phantom, nullptr);
  EraseItem(phantoms_, phantom);
  phantom->RemoveReference();
  return true;
}

bool World::AddConstraint(ConstraintInstance* constraint) {
  if (constraint == nullptr || constraint->owner_ != nullptr || locked_)
    return Refuse("constraint refused"), false;
  constraint->AddReference();
  InsertBySerial(constraints_, constraint);
  // Ownership does not depend on the bodies: a joint may be owned while they are missing, and
  // SyncConstraints adds it to the library once both are in.
  constraint->owner_ = this;
  SyncConstraints();
  return true;
}

bool World::RemoveConstraint(ConstraintInstance* constraint) {
  if (constraint == nullptr || constraint->owner_ != this || locked_)
    return Refuse("constraint removal refused"), false;
  // Taken out of the library before the reference is released, which may free the joint.
  if (constraint->impl_->inLibraryWorld) {
    impl_->world->removeConstraint(constraint->impl_->constraint);
    constraint->impl_->inLibraryWorld = false;
  }
  constraint->owner_ = nullptr;
  EraseItem(constraints_, constraint);
  constraint->RemoveReference();
  return true;
}

// Appends to out without clearing it; the matches come in creation order.
void World::GetConstraintsOfBody(const RigidBody* body, std::vector<ConstraintInstance*>& out) const {
  for (ConstraintInstance* c : constraints_)
    if (c->a_ == body || c->b_ == body) out.push_back(c);
}

// Brings the library's joints in line with the kit's. Call it after a body enters or leaves the
// library or a joint breaks; joints already in the right state are passed over, so calling it
// again is cheap.
void World::SyncConstraints() {
  auto ready = [this](const RigidBody* body) {
    return body == fixedBody_ || (body != nullptr && body->world_ == this && body->impl_->inLibraryWorld);
  };
  for (ConstraintInstance* c : constraints_) {
    ConstraintImpl* ci = c->impl_;
    const bool wanted = ci->constraint != nullptr && !c->broken_ && ready(c->a_) && ready(c->b_);
    if (wanted && !ci->inLibraryWorld) {
      // False leaves collisions between the two joined bodies on.
      impl_->world->addConstraint(ci->constraint, false);
      ci->inLibraryWorld = true;
    } else if (!wanted && ci->inLibraryWorld) {
      impl_->world->removeConstraint(ci->constraint);
      ci->inLibraryWorld = false;
    }
  }
}

bool World::AddAction(Action* action) {
  if (action == nullptr || action->world_ != nullptr || locked_) return Refuse("action refused"), false;
  action->AddReference();
  InsertBySerial(actions_, action);
  action->world_ = this;
  return true;
}

bool World::RemoveAction(Action* action) {
  if (action == nullptr || action->world_ != this || locked_) return Refuse("action removal refused"), false;
  action->world_ = nullptr;
  EraseItem(actions_, action);
  action->RemoveReference();
  return true;
}

// A listener added twice is held once. No reference is taken, so it must be removed before it is
// destroyed.
void World::AddCollisionListener(CollisionListener* listener) {
  if (listener != nullptr && std::find(collisionListeners_.begin(), collisionListeners_.end(), listener) ==
                                 collisionListeners_.end())
    collisionListeners_.push_back(listener);
}
void World::RemoveCollisionListener(CollisionListener* listener) { EraseItem(collisionListeners_, listener); }
void World::AddWorldStepListener(WorldStepListener* listener) {
  if (listener != nullptr &&
      std::find(stepListeners_.begin(), stepListeners_.end(), listener) == stepListeners_.end())
    stepListeners_.push_back(listener);
}
void World::RemoveWorldStepListener(WorldStepListener* listener) { EraseItem(stepListeners_, listener); }

void World::SetBroadPhaseBorder(BroadPhaseBorder* border) {
  // The new border is referenced before the old one is released, so setting the same one again
  // cannot free it. Null takes the border away.
  if (border != nullptr) border->AddReference();
  if (border_ != nullptr) border_->RemoveReference();
  border_ = border;
}

void World::SetCollisionFilter(GroupFilter* filter) {
  if (locked_) return Refuse("filter change refused while stepping");
  if (filter != nullptr) filter->AddReference();
  if (filter_ != nullptr) filter_->RemoveReference();
  filter_ = filter;
  // The bodies are taken out and put back below because the library asks the overlap filter when a
  // pair is made, not for pairs it already has.
  NoteWorldChange();
  // Every pair is found again under the new filter.
  for (RigidBody* body : entities_) UpdateCollisionFilterOnEntity(body);
}

void World::UpdateCollisionFilterOnEntity(RigidBody* body) {
  if (body == nullptr || body->world_ != this || locked_) return;
  if (!body->impl_->inLibraryWorld) return;
  // Noted before the body is taken out and put back, so that one that was asleep can be put back
  // to sleep; a filter change should not wake the scene.
  const bool active = body->IsActive();
  LibraryRemoveBody(this, body);
  LibraryAddBody(this, body);
  if (!active && IsDynamicMotion(body->GetMotionType()))
    body->impl_->body->setActivationState(ISLAND_SLEEPING);
  SyncConstraints();
}

void World::StepSubsteps(float frameTime, int subSteps) {
  if (locked_) return Refuse("step refused: the world is stepping");
  // The negated test also turns away NaN; zero, negative and infinite times do nothing.
  if (!(frameTime > 0.0f) || !std::isfinite(frameTime)) return;
  if (subSteps < 1) subSteps = 1;
  // The frame is shared out evenly: 1/30 s in 2 sub-steps gives h = 1/60 s.
  const float h = frameTime / static_cast<float>(subSteps);
  AddReference();  // a handler may drop the last outside reference
  ApplyRestoredContacts(this);
  for (int i = 0; i < subSteps; ++i) {
    PreSubstep(h);
    // Set anew each sub-step because the global is shared, and a handler may have stepped another
    // world since.
    gContactBreakingThreshold = cinfo_.collisionTolerance;
    World* previous = g_stepping_world;
    g_stepping_world = this;
    // Only the library's own step is locked: adding or removing objects there would change the
    // arrays it is walking.
    locked_ = true;
    // With a maximum of 0 sub-steps the library advances by h in one go, without saving up or
    // interpolating time.
    impl_->world->stepSimulation(h, 0, h);
    NoteWorldChange();
    locked_ = false;
    g_stepping_world = previous;
    ++substeps_;
    PostSubstep();
  }
  // May destroy the world, so nothing after this may touch it.
  RemoveReference();
}

void World::PreSubstep(float h) {
  // substeps_ counts the sub-steps already finished, so the first one sees 0. For h = 1/60 the
  // inverse passed along is 60.
  const StepInfo info{h, 1.0f / h, substeps_};
  // A copy, so that a listener may add or remove listeners without upsetting the loop.
  const auto listeners = stepListeners_;
  for (WorldStepListener* l : listeners) l->OnStep(this, info);
  std::vector<Action*, KitAllocator<Action*>> actions = actions_;
  // An action may remove another from the world; the reference keeps it alive and the world test
  // below skips it.
  for (Action* a : actions) a->AddReference();
  for (Action* a : actions) {
    if (a->world_ == this) a->ApplyAction(info);
  }
  for (Action* a : actions) a->RemoveReference();
  // After the actions, so that keyframed velocities they set already count in this sub-step.
  for (RigidBody* body : entities_) IntegrateKeyframedBody(body, h);
  SyncConstraints();
  for (ConstraintInstance* c : constraints_) UpdateLibraryConstraint(c, h);
}

void World::PostSubstep() {
  // Velocities stay within each body's maximum.
  for (RigidBody* body : entities_)
    if (IsDynamicMotion(body->GetMotionType()) && ActiveInLibrary(body, body->impl_->body))
      ClampVelocity(body->impl_->body, body->maxLinearVelocity_, body->maxAngularVelocity_);
  // The boxes must match the bodies' new places before the extents test and the phantoms below
  // read them.
  impl_->world->updateAabbs();
  NoteWorldChange();

  // The entities as they stand, kept alive through the handlers.
  std::vector<RigidBody*, KitAllocator<RigidBody*>> bodies = entities_;
  for (RigidBody* body : bodies) body->AddReference();

  // New contact points, by the creation order of their bodies.
  std::vector<ContactRecord, KitAllocator<ContactRecord>> contacts;
  // Leaves the world's queue empty, so contacts made from here on belong to a later report.
  contacts.swap(impl_->contacts);
  // The order of arrival breaks ties, as one pair can make several points in a sub-step and
  // std::sort is not stable.
  for (size_t i = 0; i < contacts.size(); ++i) contacts[i].sequence = i;
  std::sort(contacts.begin(), contacts.end(), [](const ContactRecord& x, const ContactRecord& y) {
    const uint64_t xl = std::min(x.a->GetSerial(), x.b->GetSerial()),
                   xh = std::max(x.a->GetSerial(), x.b->GetSerial());
    const uint64_t yl = std::min(y.a->GetSerial(), y.b->GetSerial()),
                   yh = std::max(y.a->GetSerial(), y.b->GetSerial());
    if (xl != yl) return xl < yl;
    if (xh != yh) return xh < yh;
    return x.sequence < y.sequence;
  });
  for (const ContactRecord& record : contacts) {
    // A handler for an earlier contact may have removed one of the bodies.
    if (record.a->world_ != this || record.b->world_ != this) continue;
    CdBody chainA[kMaxChainDepth], chainB[kMaxChainDepth];
    const CdBody* leafA = BuildChain(record.sideA, record.a, chainA);
    const CdBody* leafB = BuildChain(record.sideB, record.b, chainB);
    // The event and its chains live only for this pass of the loop, so a listener must copy what
    // it wants to keep.
    ContactPointEvent event{this,  record.a,        record.b,      leafA,
                            leafB, record.position, record.normal, record.separatingSpeed,
                            false};
    const auto listeners = collisionListeners_;
    for (CollisionListener* l : listeners) l->ContactPointAdded(event);
    // The world's listeners hear first, then each body's own. A body that one of them removed is
    // passed over.
    for (RigidBody* body : {record.a, record.b}) {
      if (body->world_ != this) continue;
      const auto own = body->collisionListeners_;
      for (CollisionListener* l : own) l->ContactPointAdded(event);
    }
  }

  // Activations and deactivations.
  for (RigidBody* body : bodies) {
    if (body->world_ != this) continue;
    const bool active = ActiveInLibrary(body, body->impl_->body);
    // Compares with the state last reported, so a body that woke and fell asleep again within one
    // sub-step causes no call.
    if (active == body->impl_->lastActive) continue;
    // Stored before the listeners run, so a change they make themselves is seen as new in a later
    // sub-step.
    body->impl_->lastActive = active;
    const auto listeners = body->activationListeners_;
    for (EntityActivationListener* l : listeners) {
      if (active)
        l->EntityActivated(body);
      else
        l->EntityDeactivated(body);
    }
  }

  // Bodies leaving the extents.
  for (RigidBody* body : bodies) {
    if (body->world_ != this || body->GetMotionType() == MotionType::Fixed) continue;
    const btBroadphaseProxy* proxy = body->impl_->body->getBroadphaseHandle();
    // Reads the box from the broad phase where there is one; a body outside the library's world is
    // asked for its own.
    const bool inside = body->impl_->inLibraryWorld && proxy != nullptr
                            ? BoxInside(cinfo_.broadPhaseExtents, proxy->m_aabbMin, proxy->m_aabbMax)
                            : AabbContains(cinfo_.broadPhaseExtents, body->GetBroadPhaseAabb());
    if (inside) {
      body->impl_->outside = false;
    } else if (!body->impl_->outside) {
      // Makes leaving a single event: the border is told once, and again only after the body has
      // been back inside.
      body->impl_->outside = true;
      if (border_ != nullptr) border_->EntityLeftBroadPhase(body);
    }
  }
  for (RigidBody* body : bodies) body->RemoveReference();

  // Phantom overlaps.
  std::vector<Phantom*, KitAllocator<Phantom*>> phantoms = phantoms_;
  // Held through the updates, since a handler called by one phantom may remove another.
  for (Phantom* p : phantoms) p->AddReference();
  for (Phantom* p : phantoms)
    if (PhantomInternals::WorldOf(p) == this) PhantomInternals::Update(p);
  for (Phantom* p : phantoms) p->RemoveReference();

  // Broken constraints.
  std::vector<ConstraintInstance*, KitAllocator<ConstraintInstance*>> broken;
  // The library disables a joint whose impulse passes its breaking limit. Such joints are gathered
  // first because RemoveConstraint changes the list being walked.
  for (ConstraintInstance* c : constraints_)
    if (c->impl_->inLibraryWorld && !c->impl_->constraint->isEnabled() && !c->broken_) broken.push_back(c);
  for (ConstraintInstance* c : broken) {
    // Set before anything else so that SyncConstraints does not take the joint for wanted again.
    c->broken_ = true;
    const ConstraintData* data = c->GetData();
    if (data->GetType() == ConstraintType::Breakable &&
        static_cast<const BreakableData*>(data)->removeWhenBroken)
      RemoveConstraint(c);
  }
  // Takes broken joints that are kept in constraints_ out of the library.
  if (!broken.empty()) SyncConstraints();
}

}  // namespace kit
