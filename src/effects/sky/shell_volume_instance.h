#pragma once
// The level's shell volumes: each object whose mesh is drawn with a
// volumetric material is recorded while the level loads, in a slot of the
// effect settings slots (32 at most; a 33rd is not recorded). Once the sky
// file's "Voxel" sub-block of its material has been read, its quad is
// replaced by the built volume (CVoxelEffect::BuildShellVolume). The slots'
// teardown releases each volume: its mesh gets the quad back and the
// generated primitive goes.
#include <cstdint>

#include "core/math/math_types.h"
#include "render/vorn_unknown.h"

class CMaterial;
class CRenderPrimitive;
class VornObject;
struct ShellSourceQuad;
struct VoxelEntry;

class CShellVolume : public VornUnknown {
 public:
  // Holds a reference on the object.
  explicit CShellVolume(VornObject* object);
  // Puts the quad back in the mesh when it draws the volume, then lets go.
  ~CShellVolume() override;
  CShellVolume(const CShellVolume&) = delete;

  VornObject* object = nullptr;        // the node whose mesh holds the quad
  CRenderPrimitive* source = nullptr;  // the quad's own primitive (held)
  CRenderPrimitive* volume = nullptr;  // the built primitive (held)
  Matrix44 frame;                      // identity until built
  VoxelEntry* settings = nullptr;
  CMaterial* material = nullptr;       // the quad's first material
};

// Records `object` when the slots have room; false (nothing recorded) when
// all 32 are taken.
bool RecordShellVolume(VornObject* object);
// Records every node of `root`'s tree (root first) whose mesh's first
// material is volumetric; the number recorded.
uint32_t RecordShellVolumes(VornObject* root);
// The shell volumes recorded now.
uint32_t ShellVolumeCount();
CShellVolume* ShellVolumeAt(uint32_t index);

// The 4 vertices of a source quad's primitive: positions, normals (bytes
// when the format packs them) and the first coordinate set (16-bit values
// when packed, floats, or 0 without one). False when it cannot be locked.
bool ReadShellSourceQuad(CRenderPrimitive& primitive, ShellSourceQuad* quad);
