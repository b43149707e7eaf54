/*
 * Swaps the first texture of every material with a given name hash, across an object and its child
 * objects. Meshes and materials used elsewhere are copied before the change, so other users keep
 * their look.
 */
#include "render/material_texture_setter.h"

#include "render/material.h"
#include "render/render_surface.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

// Returns whether a subset has the named material, even if it has no first texture or already
// shows the new one.
bool SetMeshMaterialTexture(VornMesh& mesh, uint32_t materialName, CTexture* texture) {
  bool found = false;
  for (VornMesh::Subset& subset : mesh.subsets_) {
    CMaterial* material = subset.material;
    if (material == nullptr || material->NameHash() != materialName) continue;
    found = true;
    const CTexture* first = material->textures[0];
    if (first == nullptr || first == texture) continue;
    // Other users of a shared material keep the old texture.
    const uint32_t firstName = first->NameHash();
    material = mesh.OwnMaterial(material, firstName);
    if (material != nullptr) material->ReplaceTexture(firstName, texture);
  }
  return found;
}

bool SetMaterialTexture(VornObject& root, uint32_t materialName, CTexture* texture) {
  bool found = false;
  if (VornMesh* mesh = root.Renderable()) {
    bool named = false;
    for (int i = 0; i < mesh->PrimitiveCount(); ++i) {
      const CMaterial* material = mesh->GetMaterial(i);
      named = named || (material != nullptr && material->NameHash() == materialName);
    }
    // The name is looked up first so that a shared mesh is cloned only when it will change.
    if (named) {
      if (mesh->RefCount() != 1) {
        // A shared mesh is copied first, so that its other users keep theirs.
        VornMesh* copy = mesh->DeepClone();
        root.SetRenderable(copy);
        copy->Release();
      }
      found = SetMeshMaterialTexture(*root.Renderable(), materialName, texture);
    }
  }
  for (VornBaseNode* child = root.FirstChild(); child != nullptr; child = child->NextSibling()) {
    // The recursive call stands before `|| found`, so an earlier match does not stop later
    // siblings from being changed.
    if (child->IsType(kTypeVornObject))
      found = SetMaterialTexture(*static_cast<VornObject*>(child), materialName, texture) || found;
  }
  return found;
}
