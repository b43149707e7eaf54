#pragma once
// The level package's renderer records made into native objects: texture
// headers (section 1) and surface records (section 11) become render
// surfaces over the package's graphics block; mesh records (sections 4, 5
// and 7) become meshes, skinned meshes and palette meshes; the level bounds
// records (section 6) fill the level bounds table.
//
// Records are read field by field. Pointer fields are resolved through the
// image's relocation table and then through the table of objects built so
// far, keyed by record offset. Every index, count, offset and bone count is
// checked before anything is installed: a bad record fails the step with an
// error naming the package, the section and the record's offset, and what
// the step built is released.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"

class CMaterial;
class CRenderSurface;
class VornMesh;
class VornObject;
class VornUnknown;

inline constexpr int kPackageLevelBoundsSection = package_section::kLevelBounds;
inline constexpr uint32_t kLevelBoundsRecordSize = 28;
// The most bones or pieces a mesh can draw with (one matrix each).
inline constexpr int32_t kMaxMeshMatrices = 32;
inline constexpr int32_t kMaxMeshSubsets = 1024;

// What the steps read: the image and its header, and the graphics block.
struct PackageRenderSource {
  std::string name;  // the package's name, for errors and the log
  const PackageImage* image = nullptr;
  const LevelPackageHeader* header = nullptr;
  uint8_t* graphics = nullptr;
  uint32_t graphicsSize = 0;
};

// The renderer objects of the current package by record offset; the table
// holds one reference on each.
class PackageRenderObjects {
 public:
  static PackageRenderObjects& Get();
  // Enters an object built from the record at `offset` (the table takes the
  // caller's reference).
  void Add(uint32_t offset, VornUnknown* object);
  VornUnknown* Find(uint32_t offset) const;
  CRenderSurface* SurfaceAt(uint32_t offset) const;
  VornMesh* MeshAt(uint32_t offset) const;
  // A fixed-function material for a material record, made once.
  CMaterial* MaterialAt(uint32_t offset, uint32_t nameHash);
  // Releases the objects of these record offsets.
  void Forget(const std::vector<uint32_t>& offsets);
  // Registers a surface with the renderer under its name (unless the name
  // is taken) until ReleaseAll.
  void RegisterNamed(uint32_t nameHash, CRenderSurface* surface);
  // Releases every object and material.
  void ReleaseAll();
  size_t Count() const { return objects_.size(); }

  struct Totals {
    uint32_t textures = 0;
    uint32_t surfaces = 0;
    uint32_t meshes = 0;
    uint32_t skinMeshes = 0;
    uint32_t paletteMeshes = 0;
    uint64_t texelBytes = 0;
    std::vector<std::pair<uint32_t, uint32_t>> formats;  // device format, count
  };
  const Totals& GetTotals() const { return totals_; }
  Totals& MutableTotals() { return totals_; }

 private:
  std::vector<std::pair<uint32_t, VornUnknown*>> objects_;  // sorted by offset
  std::vector<std::pair<uint32_t, CMaterial*>> materials_;
  std::vector<std::pair<uint32_t, CRenderSurface*>> named_;
  Totals totals_;
};

// Sections 1 and 11. False with `error` set on a bad record.
bool InstallPackageSurfaces(const PackageRenderSource& source, std::string* error);
// Sections 4, 5, 7 and 6 (after the primitives exist). False with `error`
// set on a bad record.
bool InstallPackageMeshes(const PackageRenderSource& source, std::string* error);
// The mesh a scene node's renderable field names: null for a null field;
// false when the field names anything but a mesh record.
bool PackageNodeRenderable(const PackageRenderSource& source, uint32_t field, VornMesh** mesh, std::string* error);
// Binds the skinned and palette meshes of the nodes to their trees.
void BindPackageMeshes(const std::vector<VornObject*>& nodes);
// "NAME: N textures (FORMAT N, ...), N meshes (skin N, palette N), N texel
// bytes"
std::string DescribePackageRenderRecords(const std::string& name);
// Releases every object and empties the level bounds table.
void ReleasePackageRenderRecords();
