#pragma once
// Helpers of the ray and line queries and the contact sounds: the surface
// material of a struck leaf, the shape a contact takes its material from,
// and the placed object and material of a level triangle.
#include <cstdint>

#include "platform/physics/kit_queries.h"

struct LevelMeshRecord;
class VornObject;

// The surface material of a leaf: a mesh triangle's top 4 bits for a tree
// shape and a key naming a triangle, else the shape's own material byte.
int32_t GetShapeKeyMaterial(const kit::Shape* shape, uint32_t key);
// The shape whose material a contact reports.
const kit::Shape* GetContactMaterialShape(const kit::CdBody* leaf);
// The object that owns a level triangle (null for a bad key, an index past
// the object table or a name that found no node), and its material (0 for
// a bad key).
VornObject* GetLevelObjectForShapeKey(const uint32_t* key, const LevelMeshRecord& record);
int32_t GetLevelMaterialForShapeKey(const uint32_t* key, const LevelMeshRecord& record);

// The change count of the physics worlds (kit::WorldChangeCount): a query
// asked twice at the same count meets the same world.
uint64_t PhysicsWorldChangeCount();

// Keeps the closest hit a ray reports.
class ClosestRayHitCollector final : public kit::RayHitCollector {
 public:
  void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override;
  kit::Vec3 normal;
  uint32_t shapeKey = kit::kInvalidShapeKey;
  float fraction = 1.0f;
  const kit::CdBody* root = nullptr;
  kit::RigidBody* body = nullptr;
  const kit::Shape* leafShape = nullptr;
  const kit::Shape* container = nullptr;
};

// Keeps the first hit a ray reports and ends the cast.
class FirstRayHitCollector final : public kit::RayHitCollector {
 public:
  void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override;
  kit::Vec3 normal;
  uint32_t shapeKey = kit::kInvalidShapeKey;
  float fraction = 1.0f;
  kit::RigidBody* body = nullptr;
};
