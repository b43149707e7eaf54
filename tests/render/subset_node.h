#pragma once
// A scene node whose mesh holds one subset (a primitive and its material),
// for tests that queue subsets; a material given a list queues in it with a
// fixed key. The node takes over the caller's references.
#include <cstdint>

#include "render/material.h"
#include "render/render_primitive.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

struct SubsetNode {
  static constexpr int kOwnList = -1;
  SubsetNode(CRenderPrimitive* primitive, CMaterial* material, int list = kOwnList, uint32_t key = 0) {
    if (list != kOwnList) {
      auto* device = static_cast<DeviceMaterial*>(material);
      device->drawList = list;
      device->sortKey = key;
      device->materialFlags |= CMaterial::kFixedKey;
    }
    mesh = new VornMesh;
    mesh->AddSubset(primitive, material);
    primitive->Release();
    material->Release();
    node.SetRenderable(mesh);
    mesh->Release();
  }
  ~SubsetNode() { node.SetRenderable(nullptr); }
  SubsetNode(const SubsetNode&) = delete;
  SubsetNode& operator=(const SubsetNode&) = delete;
  VornObject node;
  VornMesh* mesh = nullptr;
};
