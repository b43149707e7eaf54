#pragma once
// The level package's material records (section 12, 284 bytes; section 13,
// 296 bytes with the surface kind's animation words), read field by field
// and made into native material kinds.
//
// Layout read: name hash at 12, texture pointers at 80 (eight), flags at
// 152 (type byte at 153), options at 156, texture count at 164; section 13
// adds the animation word at 284 and the two speed words at 288 and 292.
// The other fields (the stored object's blocks, sets, shaders, key) are
// rebuilt by the kind's set-up and never read.
#include <cstdint>
#include <string>
#include <vector>

#include "render/package_render_records.h"

class CMaterial;
class CTexture;

inline constexpr uint32_t kMaterialRecordSize = 284;
inline constexpr uint32_t kSurfaceMaterialRecordSize = 296;

struct MaterialRecord {
  uint32_t nameHash = 0;
  uint32_t flags = 0;
  uint32_t options = 0;
  int32_t count = 0;
  CTexture* textures[8] = {};
  uint32_t animation = 0;
  uint32_t speed[2] = {};
};

// Reads the record at `offset` of `section` (12 or 13). A texture pointer
// must name a texture or surface record the package installed; the count
// must lie in 0..8 and no texture may sit at or past it; the type byte must
// select a kind. False with `error` naming the package, section and record.
bool ReadMaterialRecord(const PackageRenderSource& source, int section, uint32_t offset, MaterialRecord* out,
                        std::string* error);

// Per-load summary for the log.
struct PackageMaterialTotals {
  uint32_t materials = 0;
  std::vector<std::pair<const char*, uint32_t>> kinds;  // kind name, count
  // (material name hash, feature word) of look-ups that found no shader.
  std::vector<std::pair<uint32_t, uint32_t>> missingWords;
};

// Converts every material record of sections 12 and 13 by a direct call to
// the renderer and enters each material in the package's object table
// under its record offset (meshes find them there). A bad record fails the
// step: what it made is released and `error` names the record.
bool InstallPackageMaterials(const PackageRenderSource& source, std::string* error);
const PackageMaterialTotals& LastPackageMaterialTotals();
// The converted materials of the current package (record offset, material).
const std::vector<std::pair<uint32_t, CMaterial*>>& PackageMaterials();
// Releases the level's materials (the table's references are dropped by
// the package's release; this forgets the list and the level-only state:
// the light-map set, the volume kind's noise and first-use blocks).
void ReleasePackageMaterials();
// The console command "Render.Materials": name, kind, draw list and key of
// each of the level's materials.
void RegisterMaterialConsoleCommands();
