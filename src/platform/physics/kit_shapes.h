#pragma once
// Collision shapes. Shapes are reference counted and shared: a container
// (list, transform, body) holds one reference to each shape it uses. The type
// codes the game tests keep the kit's numbers; the others are ours. No shape
// of this kit has the type codes 4 or 26, so callers that skip those kinds
// skip nothing.
#include <cstdint>
#include <vector>

#include "platform/physics/kit_change_count.h"
#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"

namespace kit {

struct ShapeImpl;

enum class ShapeType : int {
  Triangle = 6,  // a leaf of a mesh in a hit (no shape object: see CdBody)
  List = 12,
  ConvexTranslate = 14,
  ConvexTransform = 15,
  Plane = 23,
  BvTree = 24,
  Transform = 25,
  Sphere = 100,
  Box = 101,
  Capsule = 102,
  ConvexVertices = 103,
  Mesh = 104,
};

class Shape : public ReferencedObject {
 public:
  ~Shape() override;

  ShapeType GetType() const { return type_; }
  bool IsConvex() const;
  // The user-data word: the surface material (0..15, 16 water).
  uint32_t GetUserData() const { return userData_; }
  void SetUserData(uint32_t value) {
    userData_ = value;
    NoteWorldChange();
  }
  // The box of the shape under `t`, grown by `tolerance` on every side.
  Aabb GetAabb(const Transform& t, float tolerance) const;
  // A ray-invisible shape is never reported by a ray (the projectile's sweep
  // sphere); sweeps and contacts still see it.
  void SetRayInvisible(bool invisible) {
    rayInvisible_ = invisible;
    NoteWorldChange();
  }
  bool IsRayInvisible() const { return rayInvisible_; }

  // The adapter's own handle on the library's shape.
  ShapeImpl* Impl() const { return impl_; }

 protected:
  explicit Shape(ShapeType type);
  ShapeImpl* impl_ = nullptr;

 private:
  ShapeType type_;
  uint32_t userData_ = 0;
  bool rayInvisible_ = false;
};

// Box of half extents around the origin, with a convex radius (the rounding
// of its edges, inside the half extents).
class BoxShape : public Shape {
 public:
  BoxShape(Vec3 halfExtents, float radius);
  Vec3 GetHalfExtents() const { return halfExtents_; }
  float GetRadius() const { return radius_; }

 private:
  Vec3 halfExtents_;
  float radius_;
};

class SphereShape : public Shape {
 public:
  explicit SphereShape(float radius);
  float GetRadius() const { return radius_; }

 private:
  float radius_;
};

// The segment a-b swept by a sphere of `radius`.
class CapsuleShape : public Shape {
 public:
  CapsuleShape(Vec3 a, Vec3 b, float radius);
  Vec3 GetVertex(int i) const { return i == 0 ? a_ : b_; }
  float GetRadius() const { return radius_; }

 private:
  Vec3 a_, b_;
  float radius_;
};

// Convex hull of points (byte stride between points, at least 12) with the
// planes of its faces (4 floats each: normal, distance; copied and kept for
// callers) and a convex radius. Refused (null, reason set) without points,
// with more than kMaxHullVertices points or kMaxHullPlanes planes, or with a
// point that is not finite.
class ConvexVerticesShape : public Shape {
 public:
  static constexpr int kMaxHullVertices = 4096;
  static constexpr int kMaxHullPlanes = 4096;
  static ConvexVerticesShape* Create(const float* vertices, int strideBytes, int count, const float* planes,
                                     int planeCount, float radius, const char** reason);
  int GetNumVertices() const { return static_cast<int>(vertices_.size()); }
  Vec3 GetVertex(int i) const { return vertices_[static_cast<size_t>(i)]; }
  int GetNumPlanes() const { return static_cast<int>(planes_.size() / 4); }
  const float* GetPlane(int i) const { return &planes_[static_cast<size_t>(i) * 4]; }
  float GetRadius() const { return radius_; }

 private:
  ConvexVerticesShape();
  std::vector<Vec3, KitAllocator<Vec3>> vertices_;
  std::vector<float, KitAllocator<float>> planes_;
  float radius_ = 0.0f;
};

// A convex child moved by a translation (14) or a rigid transform (15); a
// child of any kind moved by a rigid transform (25). The convex forms refuse
// a child that is not convex (null).
class ConvexTranslateShape : public Shape {
 public:
  static ConvexTranslateShape* Create(Shape* child, Vec3 translation);
  ~ConvexTranslateShape() override;
  const Shape* GetChildShape() const { return child_; }
  Vec3 GetTranslation() const { return translation_; }

 private:
  ConvexTranslateShape(Shape* child, Vec3 translation);
  Shape* child_;
  Vec3 translation_;
};

class ConvexTransformShape : public Shape {
 public:
  static ConvexTransformShape* Create(Shape* child, const Transform& transform);
  ~ConvexTransformShape() override;
  const Shape* GetChildShape() const { return child_; }
  const Transform& GetTransform() const { return transform_; }

 private:
  ConvexTransformShape(Shape* child, const Transform& transform);
  Shape* child_;
  Transform transform_;
};

class TransformShape : public Shape {
 public:
  TransformShape(Shape* child, const Transform& transform);
  ~TransformShape() override;
  const Shape* GetChildShape() const { return child_; }
  const Transform& GetTransform() const { return transform_; }

 private:
  Shape* child_;
  Transform transform_;
};

// Children in one frame, each with its own filter word (0, the default,
// meets everything). A child's shape key is its index. A list with nested
// lists or meshes is allowed; a hit on a mesh inside a list names the mesh's
// triangle and the list's child.
class ListShape : public Shape {
 public:
  static constexpr int kMaxChildren = 4096;
  // Null children are skipped; more than kMaxChildren are refused (null).
  static ListShape* Create(Shape* const* children, int count);
  ~ListShape() override;
  int GetNumChildren() const { return static_cast<int>(children_.size()); }
  const Shape* GetChildShape(int i) const { return children_[static_cast<size_t>(i)].shape; }
  void SetChildFilterInfo(int i, uint32_t word);
  uint32_t GetChildFilterInfo(int i) const { return children_[static_cast<size_t>(i)].filterInfo; }
  bool HasChildFilterInfo() const { return hasChildFilterInfo_; }

 private:
  ListShape();
  struct Child {
    Shape* shape;
    uint32_t filterInfo;
  };
  std::vector<Child, KitAllocator<Child>> children_;
  bool hasChildFilterInfo_ = false;
};

// The half space below a plane through a box: the plane has unit `normal`
// and passes through the box's face (or corner) furthest along the normal;
// the box bounds the shape for queries of its extent.
class PlaneShape : public Shape {
 public:
  PlaneShape(Vec3 normal, const Aabb& bounds);
  Vec3 GetNormal() const { return normal_; }
  float GetDistance() const { return distance_; }  // normal . p = distance on the plane
  const Aabb& GetBounds() const { return bounds_; }

 private:
  Vec3 normal_;
  float distance_;
  Aabb bounds_;
};

}  // namespace kit
