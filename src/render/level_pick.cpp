// The triangle-exact pick of a segment against the level's meshes.
#include <cfloat>
#include <vector>

#include "core/math/segment_tests.h"
#include "render/level_render.h"
#include "render/primitive_triangles.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

CRenderPrimitive* CLevelRender::PickLevelGeometry(const Vector3& p, const Vector3& q, VornObject** node,
                                                  CMaterial** material) {
  VornObject* root = world_object;
  if (root == nullptr) return nullptr;
  float best = FLT_MAX;
  CRenderPrimitive* result = nullptr;
  std::vector<Vector3> corners;
  // Post-order from the root's deepest first descendant; the root itself is
  // the last node visited (its later siblings are not the level's).
  VornBaseNode* at = root->DeepestFirstDescendant();
  while (at != nullptr) {
    auto* object = dynamic_cast<VornObject*>(at);
    VornMesh* mesh = object != nullptr ? object->Renderable() : nullptr;
    if (mesh != nullptr && (object->flags & VornObject::kFlagHidden) == 0) {
      for (int s = 0; s < mesh->PrimitiveCount(); ++s) {
        CRenderPrimitive* primitive = mesh->GetPrimitive(s);
        corners.clear();
        if (!CollectPrimitiveTriangles(primitive, &corners)) continue;
        for (size_t k = 0; k + 2 < corners.size(); k += 3) {
          float t = 0.0f;
          if (!SegmentHitsTriangle(corners[k], corners[k + 1], corners[k + 2], p, q, &t) || !(t < best)) continue;
          best = t;
          result = primitive;
          if (node != nullptr) *node = object;
          if (material != nullptr) *material = mesh->GetMaterial(s);
        }
      }
    }
    if (at == root) break;
    at = at->PostOrderSuccessor();
  }
  return result;
}
