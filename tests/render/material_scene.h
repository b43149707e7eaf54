#pragma once
// Scenes of the sample level's materials: one material of each kind with
// the name of its golden, the package's materials and meshes found by name,
// and a lit, textured quad to draw a material on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "app/level/package_contents.h"
#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/material_records.h"
#include "render/render_primitive.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "render/material_kinds.h"
#include "subset_node.h"

struct MaterialKindCase {
  const char* material;
  const char* kind;
  const char* golden;
};
inline constexpr MaterialKindCase kMaterialKindCases[] = {
    {"ground_lit", "DeviceLayerMaterial", "material_layer"},
    {"crate_mtl", "DeviceObjectMaterial", "material_object"},
    {"fence_mtl", "DeviceCutoutMaterial", "material_cutout"},
    {"glass_mtl", "DeviceTranslucentMaterial", "material_translucent"},
    {"pond_mtl", "DeviceWaterMaterial", "material_water"},
    {"sign_mtl", "DeviceFixedFunctionMaterial", "material_fixed_function"},
    {"banner_mtl", "DeviceSurfaceMaterial", "material_surface"},
};

// The level package's material of that name, or null.
inline CMaterial* PackageMaterialNamed(const char* name) {
  for (const auto& [offset, material] : PackageMaterials())
    if (material->NameHash() == CrcString(0, name)) return material;
  return nullptr;
}

// The mesh on the level package's node of that name, or null.
inline VornMesh* PackageMeshOn(const char* node) {
  for (uint32_t r = 0; r < 1u << 20; r += 4) {
    VornObject* n = PackageNodeAt(r);
    if (n && n->NameHash() == CrcString(0, node)) return n->Renderable();
  }
  return nullptr;
}

// The quad: a 2 x 2 square in the y = 0 plane about the origin, facing up,
// light grey, both coordinate sets spanning the texture once. Its vertices
// carry position, normal, diffuse and two coordinate sets.
inline constexpr uint32_t kLitQuadFormat = 0x214;

inline CRenderPrimitive* MakeLitQuad() {
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kLitQuadFormat;
  primitive->type = CRenderPrimitive::kTriangleStrip;
  primitive->SetVertexCount(4);
  RenderItem item;
  EXPECT_TRUE(primitive->Lock(CRenderPrimitive::kLockNew, &item));
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    const float position[3] = {corners[v][0], 0.0f, corners[v][1]};
    const float normal[3] = {0.0f, 1.0f, 0.0f};
    const uint32_t colour = 0xFFC0C0C0u;
    const float uv[2] = {corners[v][0] * 0.5f + 0.5f, corners[v][1] * 0.5f + 0.5f};
    auto put = [v](const VertexCursor& c, const void* value, uint32_t bytes) {
      if (c.address) std::memcpy(c.address + v * c.stride, value, c.size < bytes ? c.size : bytes);
    };
    put(item.cursors[RenderItem::kPosition], position, 12);
    put(item.cursors[RenderItem::kNormal], normal, 12);
    put(item.cursors[RenderItem::kDiffuse], &colour, 4);
    put(item.cursors[RenderItem::kTexture0], uv, 8);
    put(item.cursors[RenderItem::kTexture0 + 1], uv, 8);
  }
  primitive->Unlock();
  return primitive;
}

// The case's material on a quad of its own, its kind checked; null when the
// package has no material of that name.
inline std::unique_ptr<SubsetNode> KindOnAQuad(const MaterialKindCase& c) {
  CMaterial* material = PackageMaterialNamed(c.material);
  EXPECT_NE(material, nullptr) << c.material;
  if (material == nullptr) return nullptr;
  EXPECT_STREQ(MaterialKindName(material), c.kind);
  material->AddRef();  // the node's; the package keeps its own
  return std::make_unique<SubsetNode>(MakeLitQuad(), material);
}
