/*
 * Turns the material records of a loaded package image into renderer materials.
 * InstallPackageMaterials checks each section's bounds, reads and validates one record at a time,
 * has the renderer convert it, and enters the result in the package's object table under its
 * record offset. It then gathers the distinct feature words of the device materials and has the
 * graphics device prepare them in one call. The totals and the material list are file-wide state
 * that is reset on each install and read by the accessors and the console command. The textures
 * have to be in the object table before the materials are read.
 */
#include "render/material_records.h"

#include <algorithm>
#include <cstdio>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "foundation/level/package_image.h"
#include "render/material_kinds.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/water_effect.h"

namespace {

PackageMaterialTotals g_totals;
// Kept in record order. Clearing the list drops only the pointers; the object table is handled
// separately.
std::vector<std::pair<uint32_t, CMaterial*>> g_materials;

std::string RecordWhere(const PackageRenderSource& source, int section, uint32_t offset, const std::string& why) {
  char where[96];
  std::snprintf(where, sizeof where, ": section %d, record at %u: ", section, offset);
  return source.name + where + why;
}

// An empty section passes before its offset is looked at. A negative count is refused before the
// cast to unsigned, and the byte size is computed in 64 bits: 20,000,000 records of 284 bytes are
// 5,680,000,000 bytes, which would wrap in 32 bits.
bool SectionBounds(const PackageRenderSource& source, int section, uint32_t size, uint32_t* first, int32_t* count,
                   std::string* error) {
  *first = source.header->SectionOffset(section);
  *count = source.header->SectionCount(section);
  if (*count == 0) return true;
  if (*count < 0 || !source.image->Contains(*first, uint64_t{size} * static_cast<uint32_t>(*count))) {
    *error = RecordWhere(source, section, *first, "the section's records leave the image");
    return false;
  }
  return true;
}

}  // namespace

// The record is built in a local and copied to `out` only at the end, so a failed read leaves
// `out` untouched.
bool ReadMaterialRecord(const PackageRenderSource& source, int section, uint32_t offset, MaterialRecord* out,
                        std::string* error) {
  const PackageImage& image = *source.image;
  const uint32_t size = section == package_section::kMaterialsB ? kSurfaceMaterialRecordSize : kMaterialRecordSize;
  if (!image.Contains(offset, size)) {
    *error = RecordWhere(source, section, offset, "the record leaves the image");
    return false;
  }
  MaterialRecord r;
  r.nameHash = image.U32(offset + 12);
  r.flags = image.U32(offset + 152);
  r.options = image.U32(offset + 156);
  // Read as signed, so a stored 0xFFFFFFFF becomes -1 and fails the range check.
  r.count = static_cast<int32_t>(image.U32(offset + 164));
  if (r.count < 0 || r.count > 8) {
    *error = RecordWhere(source, section, offset, "texture count " + std::to_string(r.count) + " is outside 0..8");
    return false;
  }
  // The type is the second byte of the flags: 0x00001100 gives 17.
  const uint32_t type = (r.flags >> 8) & 0xFFu;
  if (!MaterialTypeMakesKind(type, true)) {
    *error = RecordWhere(source, section, offset, "unknown material type " + std::to_string(type));
    return false;
  }
  // All eight pointers are checked, not just those below the count, so that a texture past the
  // count is reported. An empty pointer below the count is accepted and leaves a null texture.
  for (int i = 0; i < 8; ++i) {
    const uint32_t field = offset + 80 + 4 * static_cast<uint32_t>(i);
    const uint32_t target = image.PointerAt(field);
    // PointerAt gives the null offset for a pointer that leads outside the package as well as for
    // an empty one; the raw word tells them apart, since only an empty pointer is stored as 0.
    if (target == kNullImageOffset) {
      if (image.U32(field) != 0) {
        *error = RecordWhere(source, section, offset, "texture " + std::to_string(i) + " points outside the package");
        return false;
      }
      continue;
    }
    if (i >= r.count) {
      *error = RecordWhere(source, section, offset, "texture " + std::to_string(i) + " lies past the count");
      return false;
    }
    CRenderSurface* surface = PackageRenderObjects::Get().SurfaceAt(target);
    if (!surface) {
      *error = RecordWhere(source, section, offset, "texture " + std::to_string(i) + " names no texture record");
      return false;
    }
    r.textures[i] = surface;
  }
  // Section 12 records end at 284 bytes, so these words exist only in section 13; elsewhere they
  // keep their zero defaults.
  if (section == package_section::kMaterialsB) {
    r.animation = image.U32(offset + 284);
    r.speed[0] = image.U32(offset + 288);
    r.speed[1] = image.U32(offset + 292);
  }
  *out = r;
  return true;
}

bool InstallPackageMaterials(const PackageRenderSource& source, std::string* error) {
  g_totals = PackageMaterialTotals{};
  g_materials.clear();
  CRenderer* renderer = GetRenderer();
  // Having no renderer, image or header counts as success with nothing installed.
  if (!renderer || !source.image || !source.header) return true;
  // The offsets entered by this call. The failure path takes exactly these out of the object
  // table, so each Add needs its matching push_back.
  std::vector<uint32_t> made;
  auto fail = [&](const std::string& why) {
    *error = why;
    LOG_ERROR(logcat::kRender, "%s", why.c_str());
    PackageRenderObjects::Get().Forget(made);
    g_materials.clear();
    g_totals = PackageMaterialTotals{};
    return false;
  };
  for (int section : {package_section::kMaterialsA, package_section::kMaterialsB}) {
    const uint32_t size = PackageSectionRecordSize(section);
    uint32_t first = 0;
    int32_t count = 0;
    if (!SectionBounds(source, section, size, &first, &count, error)) return fail(*error);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t offset = first + size * static_cast<uint32_t>(i);
      MaterialRecord record;
      std::string why;
      if (!ReadMaterialRecord(source, section, offset, &record, &why)) return fail(why);
      CMaterial* material = renderer->ConvertMaterial(record, section == package_section::kMaterialsB);
      if (!material) return fail(RecordWhere(source, section, offset, "the material was refused"));
      PackageRenderObjects::Get().Add(offset, material);
      made.push_back(offset);
      g_materials.emplace_back(offset, material);
      ++g_totals.materials;
      const char* kind = MaterialKindName(material);
      bool counted = false;
      // Names are compared as pointers, not as text, so the tally relies on MaterialKindName
      // returning the same pointer for a kind every time.
      for (auto& [name, n] : g_totals.kinds)
        if (name == kind) counted = (++n, true);
      if (!counted) g_totals.kinds.emplace_back(kind, 1u);
      // A feature word without a shader does not fail the install; it is recorded for the summary
      // and logged.
      if (auto* device = dynamic_cast<DeviceMaterial*>(material)) {
        for (int w = 0; w < device->MissingWordCount(); ++w) {
          const uint32_t word = device->MissingWord(w);
          g_totals.missingWords.emplace_back(material->NameHash(), word);
          LOG_WARN(logcat::kRender, "%s: material %08X: no shader for feature word %08X", source.name.c_str(),
                   material->NameHash(), word);
        }
      }
    }
  }
  // The programs of the words the materials composed are built now; a word
  // the backend draws without some bits is named with its material.
  std::vector<uint32_t> words;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  for (const auto& [offset, material] : g_materials) {
    auto* device_material = dynamic_cast<DeviceMaterial*>(material);
    if (device_material == nullptr) continue;
    std::vector<uint32_t> own;
    // `own` limits the warning to one per word and material, while `words` collects each word once
    // across all materials for the device.
    for (const CShader* shader : device_material->shaders) {
      if (shader == nullptr || std::find(own.begin(), own.end(), shader->flags) != own.end()) continue;
      own.push_back(shader->flags);
      if (const uint32_t bits = device.UndrawnFeatureBits(shader->flags))
        LOG_WARN(logcat::kRender, "%s: material %08X: feature word %08X is drawn without bits %08X",
                 source.name.c_str(), material->NameHash(), shader->flags, bits);
      if (std::find(words.begin(), words.end(), shader->flags) == words.end()) words.push_back(shader->flags);
    }
  }
  std::string why;
  // A failure here undoes the whole install, although every material was converted.
  if (!device.PrepareShaderFeatures(words.data(), static_cast<uint32_t>(words.size()), &why))
    return fail(source.name + ": " + why);
  if (g_totals.materials > 0) {
    std::string kinds;
    for (const auto& [name, n] : g_totals.kinds) {
      if (!kinds.empty()) kinds += ", ";
      kinds += std::to_string(n) + " " + name;
    }
    if (g_totals.missingWords.empty()) {
      LOG_INFO(logcat::kRender, "%s: %u materials (kinds %s), all feature words found", source.name.c_str(),
               g_totals.materials, kinds.c_str());
    } else {
      LOG_INFO(logcat::kRender, "%s: %u materials (kinds %s), %zu feature words without a shader",
               source.name.c_str(), g_totals.materials, kinds.c_str(), g_totals.missingWords.size());
    }
  }
  return true;
}

const PackageMaterialTotals& LastPackageMaterialTotals() { return g_totals; }

const std::vector<std::pair<uint32_t, CMaterial*>>& PackageMaterials() { return g_materials; }

// The light-map set has to go with the level, since BuildPasses looks for a new one only while it
// is null.
void ReleasePackageMaterials() {
  g_materials.clear();
  ClearLevelLightMapSet();
  ReleaseMaterialLevelState();
  CVoxelEffect::Get().ReleaseNoise();
}

namespace {

void ListMaterials(CConsole& console, uint32_t) {
  console.Print("Render.Materials: %zu materials", g_materials.size());
  for (const auto& [offset, material] : g_materials) {
    const auto* device = dynamic_cast<const DeviceMaterial*>(material);
    // Materials that are not device materials have no sort key here and print 0.
    console.Print("%08X %s list %d key %08X", material->NameHash(), MaterialKindName(material),
                  material->GetDrawList(), device ? device->sortKey : 0u);
  }
}

}  // namespace

void RegisterMaterialConsoleCommands() {
  CConsole::RegisterCommand("Render.Materials", "lists the level's materials: name, kind, draw list and sort key",
                            CConsole::Get(), ListMaterials);
}
