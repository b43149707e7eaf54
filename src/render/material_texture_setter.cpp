#include "render/material_texture_setter.h"

#include "core/debug/log.h"
#include "render/material.h"
#include "render/render_surface.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

bool SetMeshMaterialTexture(VornMesh& mesh, uint32_t materialName, CTexture* texture) {
  bool found = false;
  for (VornMesh::Subset& subset : mesh.subsets_) {
    CMaterial* material = subset.material;
    if (material == nullptr || material->NameHash() != materialName) continue;
    found = true;
    const CTexture* first = material->textures[0];
    if (first == nullptr || first == texture) continue;
    // The references the mesh holds itself (a material may serve several
    // subsets); any beyond them belong to other users, who keep the old one.
    int32_t own = 0;
    for (const VornMesh::Subset& other : mesh.subsets_) own += other.material == material ? 1 : 0;
    if (material->RefCount() > own) {
      auto* copy = static_cast<CMaterial*>(material->Clone());
      if (copy == nullptr) {
        LOG_WARN(logcat::kRender, "mesh %08X: material %08X cannot be copied; its texture is kept", mesh.NameHash(),
                 materialName);
        continue;
      }
      for (VornMesh::Subset& user : mesh.subsets_) {
        if (user.material != material) continue;
        copy->AddRef();
        material->Release();
        user.material = copy;
      }
      copy->Release();
      material = copy;
    }
    material->ReplaceTexture(first->NameHash(), texture);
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
    if (child->IsType(kTypeVornObject))
      found = SetMaterialTexture(*static_cast<VornObject*>(child), materialName, texture) || found;
  }
  return found;
}
