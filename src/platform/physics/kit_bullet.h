#pragma once
// The adapter's own view of the library: what stands behind each kit object,
// and conversions between the kit's row-vector frames and the library's
// column-vector ones. Included by the adapter's sources only.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <LinearMath/btTransformUtil.h>
#include <btBulletDynamicsCommon.h>

#include <new>
#include <utility>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_shapes.h"

#if BT_BULLET_VERSION != 324
#error "the physics kit is built for Bullet 3.24"
#endif
#ifdef BT_USE_DOUBLE_PRECISION
#error "the physics kit uses Bullet in single precision"
#endif

namespace kit {

// User index of the library shapes the adapter adds around a kit shape (a
// body's centre-of-mass offset): they are not part of any chain.
inline constexpr int kOffsetWrapperIndex = -7;

// Objects of the adapter's own, placed in kit memory.
template <class T, class... Args>
T* KitNew(Args&&... args) {
  return new (KitAlloc(sizeof(T), kMemClassLibrary)) T(std::forward<Args>(args)...);
}
template <class T>
void KitDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  KitFree(object, kMemClassLibrary);
}

struct ShapeImpl {
  btCollisionShape* shape = nullptr;  // null for a mesh without a tree
  btTriangleIndexVertexArray* meshInterface = nullptr;
};

struct BodyImpl {
  btRigidBody* body = nullptr;
  btCompoundShape* offsetShape = nullptr;  // the shape moved by -centre of mass
  bool inLibraryWorld = false;
  bool lastActive = false;
  bool outside = false;
};

struct ConstraintImpl {
  btTypedConstraint* constraint = nullptr;
  bool inLibraryWorld = false;
};

// Makes sure the library allocates through the kit's hooks.
void InstallLibraryAllocator();
// The running base system's memory manager (null to detach it).
void InstallMemoryManager(MemoryManager* manager);

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// Kit rows are the images of the axes; library columns are.
inline btMatrix3x3 ToBt(const Mat3& m) {
  return btMatrix3x3(m.rows[0].x, m.rows[1].x, m.rows[2].x, m.rows[0].y, m.rows[1].y, m.rows[2].y,
                     m.rows[0].z, m.rows[1].z, m.rows[2].z);
}
inline Mat3 FromBt(const btMatrix3x3& b) {
  Mat3 m;
  for (int i = 0; i < 3; ++i) m.rows[i] = {b[0][i], b[1][i], b[2][i]};
  return m;
}
inline btTransform ToBt(const Transform& t) { return btTransform(ToBt(t.rotation), ToBt(t.translation)); }
inline Transform FromBt(const btTransform& t) { return {FromBt(t.getBasis()), FromBt(t.getOrigin())}; }

// The kit object behind a library object.
inline RigidBody* BodyOf(const btCollisionObject* object) {
  return object != nullptr ? static_cast<RigidBody*>(object->getUserPointer()) : nullptr;
}
inline const Shape* ShapeOf(const btCollisionShape* shape) {
  return shape != nullptr ? static_cast<const Shape*>(shape->getUserPointer()) : nullptr;
}

// Creation serials of bodies, constraints, phantoms and actions.
uint64_t NextKitSerial();

// A body's membership of its world's library world (kit_world.cpp): taken out
// and put back around changes of motion type, shape or filter.
void LibraryAddBody(World* world, RigidBody* body);
void LibraryRemoveBody(World* world, RigidBody* body);
void LibraryUpdateAabb(World* world, RigidBody* body);
// Moves a keyframed body by its velocities over one sub-step.
void IntegrateKeyframedBody(RigidBody* body, float deltaTime);

// A body's origin transform in the library's form (the library holds the
// centre-of-mass frame).
btTransform BodyOriginTransform(const RigidBody* body);
// Creates or refreshes the library constraint of an instance from its data
// for a sub-step of `deltaTime`.
void UpdateLibraryConstraint(ConstraintInstance* constraint, float deltaTime);

}  // namespace kit
