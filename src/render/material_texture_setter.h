#pragma once
// The material texture setter by material name: every material of that name
// in a mesh, or in the meshes of a scene subtree, samples a given texture in
// place of its first one. A material (or a mesh) that others use too is
// copied first, so that they keep theirs; a material that cannot be copied
// keeps its texture. True when a material of the name was found.
#include <cstdint>

class CTexture;
class VornMesh;
class VornObject;

bool SetMeshMaterialTexture(VornMesh& mesh, uint32_t materialName, CTexture* texture);
bool SetMaterialTexture(VornObject& root, uint32_t materialName, CTexture* texture);
