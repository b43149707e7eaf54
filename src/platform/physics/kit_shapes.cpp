/*
 * Builds the kit's collision shapes on top of Bullet's. Each constructor or Create checks its
 * arguments, makes a library shape, stores it in impl_->shape and points that shape's user pointer
 * back at the kit object, so code holding the library's shape can find its owner. Wrappers and
 * lists do not copy a child: their compound points at the child's own library shape, so they hold
 * a reference on the child and must delete the compound before releasing it. The Shape destructor
 * deletes whatever impl_ still holds.
 */
#include "platform/physics/kit_shapes.h"

#include <BulletCollision/CollisionShapes/btMultiSphereShape.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_error_report.h"
#include "platform/physics/kit_mesh.h"

namespace kit {
namespace {

constexpr float kMinExtent = 1.0e-4f;

// A positive finite size; anything else becomes the smallest size, reported.
float SoundSize(float value) {
  // Small positive values are raised too: 0.00005 becomes 0.0001.
  if (std::isfinite(value) && value >= kMinExtent) return value;
  Report(CKitErrorReport::kWarning, kReportBadArgument, "shape size not positive and finite", __FILE__,
         __LINE__);
  return kMinExtent;
}

// Unlike SoundSize this reports nothing: zero is a valid radius, and a negative or non-finite one
// quietly becomes zero.
float SoundRadius(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

// One bad component gives up the whole vector: from (1, NaN, 3) the 1 and the 3 are lost too.
Vec3 SoundVector(Vec3 v) {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return v;
  Report(CKitErrorReport::kWarning, kReportBadArgument, "shape vector not finite", __FILE__, __LINE__);
  return {};
}

// The library's plane reaches to infinity; the kit's stops at its bounds,
// which are also its box for the broad phase and for phantoms.
class BoundedPlaneShape : public btStaticPlaneShape {
 public:
  BoundedPlaneShape(Vec3 normal, float distance, const Aabb& bounds)
      : btStaticPlaneShape(ToBt(normal), distance), bounds_(bounds) {}
  // bounds_ is kept in the shape's own space and transformed on each call. The library's version
  // would return a huge box, and the plane would then overlap far-off bodies in the broad phase.
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    const Aabb box = TransformAabb(FromBt(t), bounds_);
    aabbMin = ToBt(box.min);
    aabbMax = ToBt(box.max);
  }

 private:
  Aabb bounds_;
};

// The compound stores the child's pointer without owning it, so the caller must keep the child
// alive. It needs no bounding tree for one child, hence false. A child with no library shape
// yields an empty compound.
btCompoundShape* SingleChildCompound(const Shape* child, const Transform& local) {
  btCompoundShape* compound = new btCompoundShape(false, 1);
  if (child->Impl()->shape != nullptr) compound->addChildShape(ToBt(local), child->Impl()->shape);
  return compound;
}

}  // namespace

// Runs before the bodies of the derived constructors, so the allocator is installed before they
// create a library object, and impl_ is ready for them to fill.
Shape::Shape(ShapeType type) : type_(type) {
  InstallLibraryAllocator();
  impl_ = KitNew<ShapeImpl>();
}

Shape::~Shape() {
  NoteWorldChange();
  // Already null for wrappers and lists, whose destructors run first; deleting null does nothing.
  // The shape goes before the mesh interface because a library mesh shape keeps a pointer to its
  // interface.
  delete impl_->shape;
  delete impl_->meshInterface;
  KitDelete(impl_);
}

// Decides which children the convex wrappers accept. Those wrappers count as convex themselves and
// can be nested; a TransformShape does not, even over a convex child.
bool Shape::IsConvex() const {
  switch (type_) {
    case ShapeType::Box:
    case ShapeType::Sphere:
    case ShapeType::Capsule:
    case ShapeType::ConvexVertices:
    case ShapeType::ConvexTranslate:
    case ShapeType::ConvexTransform:
      return true;
    default:
      return false;
  }
}

Aabb Shape::GetAabb(const Transform& t, float tolerance) const {
  Aabb box;
  if (type_ == ShapeType::Plane) {
    box = TransformAabb(t, static_cast<const PlaneShape*>(this)->GetBounds());
  } else if (impl_->shape != nullptr) {
    btVector3 min, max;
    impl_->shape->getAabb(ToBt(t), min, max);
    box = {FromBt(min), FromBt(max)};
  } else if (impl_->meshInterface != nullptr) {
    btVector3 min, max;
    // With a mesh interface but no library shape, the box comes from walking all the triangles on
    // each call, in mesh space, and is transformed afterwards.
    impl_->meshInterface->calculateAabbBruteForce(min, max);
    box = TransformAabb(t, {FromBt(min), FromBt(max)});
  } else {
    // Nothing to measure: a single point at the translation, which still grows by the tolerance.
    box = {t.translation, t.translation};
  }
  // Applied to both ends, so a tolerance of 0.1 makes the box 0.2 longer on each axis.
  const Vec3 grow{tolerance, tolerance, tolerance};
  return {box.min - grow, box.max + grow};
}

BoxShape::BoxShape(Vec3 halfExtents, float radius) : Shape(ShapeType::Box) {
  halfExtents_ = {SoundSize(halfExtents.x), SoundSize(halfExtents.y), SoundSize(halfExtents.z)};
  const float smallest = std::min(halfExtents_.x, std::min(halfExtents_.y, halfExtents_.z));
  // Capped so that a core remains inside the rounding: half extents (1, 0.4, 2) with radius 0.5
  // give 0.2.
  radius_ = std::min(SoundRadius(radius), smallest * 0.5f);
  btBoxShape* box = new btBoxShape(ToBt(halfExtents_));
  // The library takes a box's margin out of its core, so the outer size stays at halfExtents_.
  box->setMargin(radius_);
  impl_->shape = box;
  impl_->shape->setUserPointer(this);
}

SphereShape::SphereShape(float radius) : Shape(ShapeType::Sphere), radius_(SoundSize(radius)) {
  impl_->shape = new btSphereShape(radius_);
  impl_->shape->setUserPointer(this);
}

CapsuleShape::CapsuleShape(Vec3 a, Vec3 b, float radius)
    : Shape(ShapeType::Capsule), a_(SoundVector(a)), b_(SoundVector(b)), radius_(SoundSize(radius)) {
  const btVector3 centres[2] = {ToBt(a_), ToBt(b_)};
  const btScalar radii[2] = {radius_, radius_};
  // The hull of two equal spheres is a capsule between any two points, where the library's own
  // capsule is centred and lies along an axis. If both points coincide, it is a sphere.
  impl_->shape = new btMultiSphereShape(centres, radii, 2);
  impl_->shape->setUserPointer(this);
}

// Leaves impl_->shape null; Create fills it in.
ConvexVerticesShape::ConvexVerticesShape() : Shape(ShapeType::ConvexVertices) {}

ConvexVerticesShape* ConvexVerticesShape::Create(const float* vertices, int strideBytes, int count,
                                                 const float* planes, int planeCount, float radius,
                                                 const char** reason) {
  const char* why = nullptr;
  if (vertices == nullptr || count <= 0) {
    why = "hull without points";
  } else if (count > kMaxHullVertices) {
    why = "hull with too many points";
  } else if (strideBytes < 12 || strideBytes % 4 != 0) {
    why = "hull point stride below 12 bytes or not a multiple of 4";
  } else if (planeCount < 0 || planeCount > kMaxHullPlanes || (planeCount > 0 && planes == nullptr)) {
    why = "hull plane count out of range";
  } else {
    for (int i = 0; i < count && why == nullptr; ++i) {
      // The stride is turned from bytes into floats: at 16 bytes, point 2 starts at vertices[8].
      // The outer loop stops at the first bad point; a finite coordinate beyond kMaxMeshCoordinate
      // is refused as well.
      const float* p = vertices + static_cast<size_t>(i) * static_cast<size_t>(strideBytes / 4);
      for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k]) || std::fabs(p[k]) > kMaxMeshCoordinate) why = "hull point not finite";
    }
  }
  if (why != nullptr) {
    // Written only on refusal, so after a success the caller's reason keeps its old value.
    if (reason != nullptr) *reason = why;
    Report(CKitErrorReport::kWarning, kReportHullRefused, why, __FILE__, __LINE__);
    return nullptr;
  }
  ConvexVerticesShape* shape = new ConvexVerticesShape();
  shape->radius_ = SoundRadius(radius);
  shape->vertices_.reserve(static_cast<size_t>(count));
  btConvexHullShape* hull = new btConvexHullShape();
  for (int i = 0; i < count; ++i) {
    const float* p = vertices + static_cast<size_t>(i) * static_cast<size_t>(strideBytes / 4);
    shape->vertices_.push_back({p[0], p[1], p[2]});
    // Passing false puts off the bounds update, which is then done once after the loop instead of
    // for each point.
    hull->addPoint(btVector3(p[0], p[1], p[2]), false);
  }
  hull->recalcLocalAabb();
  // Unlike a box's, a hull's margin lies outside its points, so the solid reaches radius_ beyond
  // vertices_.
  hull->setMargin(shape->radius_);
  // The library's hull never receives the planes; they are only stored for GetPlane. Two planes
  // take 8 floats.
  if (planeCount > 0) shape->planes_.assign(planes, planes + static_cast<size_t>(planeCount) * 4);
  shape->impl_->shape = hull;
  hull->setUserPointer(shape);
  return shape;
}

ConvexTranslateShape::ConvexTranslateShape(Shape* child, Vec3 translation)
    : Shape(ShapeType::ConvexTranslate), child_(child), translation_(SoundVector(translation)) {
  child_->AddReference();
  Transform local;
  local.translation = translation_;
  impl_->shape = SingleChildCompound(child_, local);
  impl_->shape->setUserPointer(this);
}

ConvexTranslateShape* ConvexTranslateShape::Create(Shape* child, Vec3 translation) {
  // Checked before construction because the constructor uses the child at once. A refusal takes no
  // reference.
  if (child == nullptr || !child->IsConvex()) return nullptr;
  return new ConvexTranslateShape(child, translation);
}

ConvexTranslateShape::~ConvexTranslateShape() {
  delete impl_->shape;
  // Cleared so that the base destructor, which runs next, does not delete the compound a second
  // time.
  impl_->shape = nullptr;
  child_->RemoveReference();
}

ConvexTransformShape::ConvexTransformShape(Shape* child, const Transform& transform)
    : Shape(ShapeType::ConvexTransform), child_(child), transform_(transform) {
  child_->AddReference();
  impl_->shape = SingleChildCompound(child_, transform_);
  impl_->shape->setUserPointer(this);
}

ConvexTransformShape* ConvexTransformShape::Create(Shape* child, const Transform& transform) {
  if (child == nullptr || !child->IsConvex()) return nullptr;
  return new ConvexTransformShape(child, transform);
}

ConvexTransformShape::~ConvexTransformShape() {
  delete impl_->shape;
  impl_->shape = nullptr;
  child_->RemoveReference();
}

// Accepts a child of any kind without a check, so the caller must pass a non-null shape.
TransformShape::TransformShape(Shape* child, const Transform& transform)
    : Shape(ShapeType::Transform), child_(child), transform_(transform) {
  child_->AddReference();
  impl_->shape = SingleChildCompound(child_, transform_);
  impl_->shape->setUserPointer(this);
}

TransformShape::~TransformShape() {
  delete impl_->shape;
  impl_->shape = nullptr;
  child_->RemoveReference();
}

ListShape::ListShape() : Shape(ShapeType::List) {}

ListShape* ListShape::Create(Shape* const* children, int count) {
  if (count < 0 || count > kMaxChildren || (count > 0 && children == nullptr)) return nullptr;
  // A separate pass before anything is created or referenced, so a refusal has nothing to undo.
  for (int i = 0; i < count; ++i)
    if (children[i] != nullptr && children[i]->Impl()->shape == nullptr) return nullptr;
  ListShape* list = new ListShape();
  btCompoundShape* compound = new btCompoundShape(true, count);
  for (int i = 0; i < count; ++i) {
    // Skipping closes the gap: from {A, null, B}, B gets index 1. Both containers are appended to
    // together, so an index means the same child in children_ and in the compound.
    if (children[i] == nullptr) continue;
    children[i]->AddReference();
    list->children_.push_back({children[i], 0});
    compound->addChildShape(btTransform::getIdentity(), children[i]->Impl()->shape);
  }
  list->impl_->shape = compound;
  compound->setUserPointer(list);
  return list;
}

ListShape::~ListShape() {
  delete impl_->shape;
  impl_->shape = nullptr;
  // One release per entry, matching Create, so a shape listed twice gives back both its
  // references.
  for (Child& child : children_) child.shape->RemoveReference();
}

void ListShape::SetChildFilterInfo(int i, uint32_t word) {
  if (i < 0 || i >= GetNumChildren()) return;
  children_[static_cast<size_t>(i)].filterInfo = word;
  NoteWorldChange();
  // Never reset: after setting a word to 5 and then to 0, the flag stays true. It says a non-zero
  // word was once set, not that one remains.
  if (word != 0) hasChildFilterInfo_ = true;
}

PlaneShape::PlaneShape(Vec3 normal, const Aabb& bounds) : Shape(ShapeType::Plane), bounds_(bounds) {
  normal_ = SoundVector(normal);
  const float length = Length(normal_);
  // A zero normal, or a non-finite one emptied by SoundVector, falls back to straight up.
  // distance_ is measured along this unit normal, so scaling must come first.
  normal_ = length > 0.0f ? normal_ * (1.0f / length) : Vec3{0.0f, 1.0f, 0.0f};
  const Vec3 centre = (bounds.min + bounds.max) * 0.5f;
  const Vec3 half = (bounds.max - bounds.min) * 0.5f;
  // The absolute values pick, on each axis, the side of the box lying along the normal. For normal
  // (0.6, 0.8, 0) and bounds from -1 to 1, the distance is 0 + 0.6 + 0.8 = 1.4, reached at x = 1,
  // y = 1.
  distance_ = Dot(normal_, centre) + std::fabs(normal_.x) * half.x + std::fabs(normal_.y) * half.y +
              std::fabs(normal_.z) * half.z;
  impl_->shape = new BoundedPlaneShape(normal_, distance_, bounds_);
  impl_->shape->setUserPointer(this);
}

}  // namespace kit
