// Reads arbitrary bytes as a level's collision data: "level.mopp" and the
// level package's triangle section, through the level collision's reader,
// and casts a ray through each mesh it accepts.
//
// Input layout: u32 length L (little-endian), L bytes of "level.mopp" (fewer
// when the input ends first), then the triangle section (the current layout
// when both it and the file are current, the older one when both are old).
// Inputs below 4 bytes are all section.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "physics/level_collision.h"
#include "platform/physics/kit.h"

namespace {

// Mesh shapes and trees are built only below this many triangles, so that
// each input stays quick.
constexpr uint32_t kMaxBuiltTriangles = 20000;

struct Collector : kit::RayHitCollector {
  void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
    if (hit.hitFraction < earlyOutHitFraction) earlyOutHitFraction = hit.hitFraction;
    key = hit.shapeKey ^ static_cast<uint32_t>(leaf.type);
  }
  uint32_t key = 0;
};

void Cast(kit::BvTreeShape* tree, kit::World* world) {
  if (tree->GetMeshShape()->GetTotalTriangleCount() > kMaxBuiltTriangles) return;
  kit::RigidBodyCinfo info;
  info.shape = tree;
  info.motionType = kit::MotionType::Fixed;
  kit::RigidBody* body = new kit::RigidBody(info);
  world->AddEntity(body);
  Collector collector;
  kit::WorldRayCastInput ray;
  ray.from = {-1000.0f, 100.0f, -1000.0f};
  ray.to = {1000.0f, -100.0f, 1000.0f};
  world->CastRay(ray, collector);
  std::vector<uint32_t> keys;
  kit::Transform box;
  kit::QueryBvTreeAabb(tree, box, {50.0f, 50.0f, 50.0f}, keys);
  for (uint32_t key : keys) {
    kit::Vec3 v[3];
    uint16_t word = 0;
    tree->GetMeshShape()->GetTriangle(key, v, &word);
  }
  world->RemoveEntity(body);
  body->RemoveReference();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t moppSize = 0;
  size_t sectionOffset = 0;
  if (size >= 4) {
    const uint32_t length =
        uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
    moppSize = length <= size - 4 ? length : size - 4;
    sectionOffset = 4 + moppSize;
  }
  const uint8_t* mopp = moppSize > 0 ? data + 4 : nullptr;
  const size_t sectionSize = size - sectionOffset;
  // The section lies in memory as the package loader places it (16-byte aligned).
  uint8_t* section = static_cast<uint8_t*>(MemAlloc(sectionSize + 1));
  if (section == nullptr) return 0;
  if (sectionSize > 0) std::memcpy(section, data + sectionOffset, sectionSize);

  // The level collision's own reader (layouts, flags, tree codes, checks).
  LevelCollisionMeshes meshes;
  LevelCollisionReport report;
  ReadLevelCollision(section, sectionSize, mopp, moppSize, &meshes, &report);
  kit::World* world = new kit::World(kit::WorldCinfo{});
  for (int i = 0; i < kLevelMeshCount; ++i) {
    for (uint32_t o = 0; o < meshes.blocks[i].objectCount; ++o) (void)meshes.blocks[i].ObjectHash(o);
    if (meshes.shapes[i] != nullptr) {
      Cast(meshes.shapes[i], world);
      meshes.shapes[i]->RemoveReference();
    }
  }
  world->RemoveReference();
  MemFree(section);
  return 0;
}
