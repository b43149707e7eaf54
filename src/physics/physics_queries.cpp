/*
 * Answers ray and line queries against the physics world and turns struck shape keys into
 * materials and objects. CastRay looks for a kept answer under the segment, the filter word and
 * the world's change count, casts with ClosestRayHitCollector when there is none, then copies out
 * the fields that hit->request names. IsLineBlocked wants a yes or no, so it stops at the first
 * reported hit and bypasses the kept answers. A level triangle carries a 16-bit word with its
 * material in the top 4 bits and its object index in the low 12: 0x3005 is material 3, object 5.
 */
#include "physics/physics_queries.h"

#include "characters/human.h"
#include "physics/level_collision.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_change_count.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_world.h"
#include "render/scene_node.h"
#include "world/game_object.h"

int32_t GetShapeKeyMaterial(const kit::Shape* shape, uint32_t key) {
  if (shape == nullptr) return 0;
  // A tree without a mesh, or a key that names no triangle, falls through to the shape's own
  // material byte.
  if (shape->GetType() == kit::ShapeType::BvTree && key != kit::kInvalidShapeKey) {
    const kit::MeshShape* mesh = static_cast<const kit::BvTreeShape*>(shape)->GetMeshShape();
    kit::Vec3 vertices[3];
    uint16_t word = 0;
    if (mesh != nullptr && mesh->GetTriangle(key, vertices, &word)) return static_cast<int32_t>(word >> 12);
  }
  return static_cast<int32_t>(shape->GetUserData() & 0xFFu);
}

const kit::Shape* GetContactMaterialShape(const kit::CdBody* leaf) {
  const kit::CdBody* root = kit::ChainRoot(leaf);
  if (root == leaf) return root->shape;
  // GetShapeKeyMaterial reads triangle words only through a tree shape, so a tree at the root is
  // preferred to the leaf below it.
  if (root->shape != nullptr && root->shape->GetType() == kit::ShapeType::BvTree) return root->shape;
  return leaf->shape;
}

VornObject* GetLevelObjectForShapeKey(const uint32_t* key, const LevelMeshRecord& record) {
  uint16_t word = 0;
  if (key == nullptr || !record.TriangleWord(*key, &word)) return nullptr;
  const uint32_t index = word & 0x0FFFu;
  // The index must lie inside both tables; a 12-bit index can reach 4095 whatever their sizes.
  if (index >= record.objectHashes.size() || index >= record.objects.size()) return nullptr;
  return record.objects[index];
}

int32_t GetLevelMaterialForShapeKey(const uint32_t* key, const LevelMeshRecord& record) {
  uint16_t word = 0;
  if (key == nullptr || !record.TriangleWord(*key, &word)) return 0;
  return static_cast<int32_t>(word >> 12);
}

void ClosestRayHitCollector::AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) {
  // Written as a negated less-than so that a NaN fraction is dropped too; on a tie the earlier hit
  // stays.
  if (!(hit.hitFraction < fraction)) return;
  normal = hit.normal;
  shapeKey = hit.shapeKey;
  fraction = hit.hitFraction;
  root = kit::ChainRoot(&leaf);
  body = root->body;
  leafShape = leaf.shape;
  // For a triangle the parent's shape is kept as well, so that CastRay can report the whole mesh
  // instead of one triangle.
  container = leaf.type == kit::ShapeType::Triangle && leaf.parent != nullptr ? leaf.parent->shape : nullptr;
  earlyOutHitFraction = fraction;
}

void FirstRayHitCollector::AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) {
  normal = hit.normal;
  shapeKey = hit.shapeKey;
  fraction = hit.hitFraction;
  body = kit::ChainRoot(&leaf)->body;
  // No later hit can lie nearer than 0, which is what ends the cast.
  earlyOutHitFraction = 0.0f;
}

uint64_t PhysicsWorldChangeCount() { return kit::WorldChangeCount(); }

bool CPhysicsManager::IsLevelShape(const kit::Shape* shape) const {
  return shape != nullptr && meshes_[0].shape != nullptr && shape == meshes_[0].shape;
}

// Returns true only for a hit; on false, *hit is left untouched. Fields whose request bit is clear
// are not written.
bool CPhysicsManager::CastRay(const Vector4* from, const Vector4* to, RayHit* hit, uint32_t layer,
                              uint32_t systemGroup) {
  if (world_ == nullptr || from == nullptr || to == nullptr || hit == nullptr) return false;
  if (from->x == to->x && from->y == to->y && from->z == to->z) return false;
  // Group 3 and layer 5 give 0x00030005; a layer above 0xFFFF would spill into the group bits.
  const uint32_t filterInfo = systemGroup << 16 | layer;
  const float ends[2][3] = {{from->x, from->y, from->z}, {to->x, to->y, to->z}};
  const RayAnswerCache::Key key = RayAnswerCache::MakeKey(ends[0], ends[1], filterInfo);
  const uint64_t count = kit::WorldChangeCount();
  const RayAnswer* kept = rayAnswers_.Find(key, count);
  // Declared outside the branch because kept may point at it until the function returns.
  RayAnswer answer;
  if (kept == nullptr) {
    kit::WorldRayCastInput input;
    input.from = {from->x, from->y, from->z};
    input.to = {to->x, to->y, to->z};
    input.enableShapeCollectionFilter = true;
    input.filterInfo = filterInfo;
    ClosestRayHitCollector collector;
    world_->CastRay(input, collector);
    if (collector.root != nullptr)
      answer.struck = collector.container != nullptr ? collector.container : collector.leafShape;
    answer.body = collector.body;
    answer.normal = collector.normal;
    answer.shapeKey = collector.shapeKey;
    answer.fraction = collector.fraction;
    // A miss is kept too, with no struck shape, and the answer holds every field whatever was
    // requested, so callers with different request bits can share it.
    rayAnswers_.Keep(key, count, answer);
    kept = &answer;
  }
  const RayAnswer& found = *kept;
  const kit::Shape* struck = found.struck;
  if (struck == nullptr) return false;
  const uint32_t request = hit->request;
  if (request & 0x20) hit->body = found.body;
  if (request & 0x40) hit->shape = struck;
  if (request & 0x01) {
    // With f = 0.25, a ray from x = 0 to x = 8 gives x = 2.
    const float f = found.fraction;
    hit->point = {from->x + f * (to->x - from->x), from->y + f * (to->y - from->y),
                  from->z + f * (to->z - from->z)};
  }
  if (request & 0x02) hit->normal = {found.normal.x, found.normal.y, found.normal.z};
  if (request & 0x04) hit->fraction = found.fraction;
  if (request & 0x08) hit->material = GetShapeKeyMaterial(struck, found.shapeKey);
  if (request & 0x80) hit->kind = struck->GetType() == kit::ShapeType::BvTree ? 1 : 2;
  if (request & 0x10) {
    if (IsLevelShape(struck)) {
      hit->object = GetLevelObjectForShapeKey(&found.shapeKey, meshes_[0]);
    } else {
      // A game body's user data is its owning game object.
      // A body of a limp ragdoll answers with the bone it drives.
      CPhysicsBody* body = CPhysicsBody::FromEntity(found.body);
      hit->object = body != nullptr ? body->GetOwner() : nullptr;
      // The human itself remains the answer when it has no ragdoll, the ragdoll is not limp or no
      // bone matches the body.
      if (hit->object != nullptr && hit->object->IsType(kTypeCHuman)) {
        const CHumanRagdoll* ragdoll = static_cast<CHuman*>(hit->object)->Ragdoll();
        if (ragdoll != nullptr && ragdoll->IsLimp())
          if (VornObject* bone = ragdoll->GetBoneOfBody(body)) hit->object = bone;
      }
    }
  }
  return true;
}

bool CPhysicsManager::IsLineBlocked(const Vector4* a, const Vector4* b, uint32_t layer, uint32_t systemGroup) {
  if (world_ == nullptr || a == nullptr || b == nullptr) return false;
  if (a->x == b->x && a->y == b->y && a->z == b->z) return false;
  kit::WorldRayCastInput input;
  input.from = {a->x, a->y, a->z};
  input.to = {b->x, b->y, b->z};
  input.enableShapeCollectionFilter = true;
  input.filterInfo = systemGroup << 16 | layer;
  FirstRayHitCollector collector;
  world_->CastRay(input, collector);
  return collector.body != nullptr;
}
