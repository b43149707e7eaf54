// Reads arbitrary bytes as a level's collision data: "level.mopp" and the
// level package's triangle section, as the level collision gets them, and
// hands whatever passes the checks to the physics kit.
//
// Input layout: u32 length L (little-endian), L bytes of "level.mopp" (fewer
// when the input ends first), then the triangle section (current layout, or
// the older one when the current does not read). Inputs below 4 bytes are
// all section.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "physics/level_triangle_section.h"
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

void Build(const LevelMeshBlockView& block, kit::TreeCode* code, kit::World* world) {
  if (CheckLevelMeshBlock(block) != nullptr || block.triangleCount == 0 ||
      block.triangleCount > kMaxBuiltTriangles)
    return;
  const kit::MeshSubpart part = block.Subpart();
  kit::MeshShape* mesh = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, nullptr);
  if (mesh == nullptr) return;
  kit::BvTreeShape* tree = code != nullptr ? kit::BvTreeShape::Create(mesh, code, nullptr) : nullptr;
  if (tree != nullptr) {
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
      mesh->GetTriangle(key, v, &word);
    }
    world->RemoveEntity(body);
    body->RemoveReference();
    tree->RemoveReference();
  }
  mesh->RemoveReference();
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

  kit::TreeCode* codes[kLevelMeshCount] = {};
  kit::BinaryReader reader(mopp, moppSize);
  uint32_t magic = 0;
  if (reader.ReadU32(&magic) && (magic == kLevelMoppMagicThreeMeshes || magic == kLevelMoppMagicTwoMeshes)) {
    const int meshes = magic == kLevelMoppMagicThreeMeshes ? 3 : 2;
    uint8_t flags[kLevelMeshCount] = {};
    bool read = true;
    for (int i = 0; i < meshes && read; ++i) read = reader.ReadU8(&flags[i]);
    for (int i = 0; i < meshes && read; ++i) {
      if (flags[i] == 0) continue;
      const size_t before = reader.Position();
      codes[i] = kit::ReadTreeCode(reader, nullptr);
      if (codes[i] == nullptr && reader.Position() == before) break;
    }
  } else {
    reader.Rewind();
    codes[0] = kit::ReadTreeCode(reader, nullptr);
  }

  LevelTriangleSectionView view;
  if (!ReadLevelTriangleSection(section, sectionSize, &view, nullptr))
    ReadOlderLevelTriangleSection(section, sectionSize, &view, nullptr);
  kit::World* world = new kit::World(kit::WorldCinfo{});
  for (int i = 0; i < view.meshCount; ++i) {
    for (uint32_t o = 0; o < view.blocks[i].objectCount; ++o) (void)view.blocks[i].ObjectHash(o);
    Build(view.blocks[i], codes[i], world);
  }
  world->RemoveReference();
  for (kit::TreeCode* code : codes)
    if (code != nullptr) code->RemoveReference();
  MemFree(section);
  return 0;
}
