/*
 * Builds surfaces, meshes and the level bounds table from a package's records and keeps the
 * surfaces and meshes in one registry sorted by image offset. A bad record ends the install step
 * with a message that names its section and offset, and the step then withdraws what its sections
 * had added. Mesh records link to primitives and materials, so the package's geometry has to be
 * installed before the meshes are. The registry holds a reference to each object, which a later
 * replacement, a failed step or the final release gives up.
 */
#include "render/package_render_records.h"

#include <algorithm>
#include <cstdio>

#include "app/level/package_geometry.h"
#include "core/debug/log.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/surface_record.h"
#include "platform/graphics/texture_header.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

namespace {

using namespace package_section;

// Gives, for instance, "name: section 9, record at 4096: why". Only the two numbers go through the
// fixed buffer; name and reason can be of any length because they are joined as strings.
std::string RecordError(const PackageRenderSource& source, int section, uint32_t offset, const std::string& why) {
  char where[96];
  std::snprintf(where, sizeof where, ": section %d, record at %u: ", section, offset);
  return source.name + where + why;
}

// The records of a section: their first offset and count, checked to lie in
// the image.
bool SectionRecords(const PackageRenderSource& source, int section, uint32_t recordSize, uint32_t* first,
                    int32_t* count, std::string* error) {
  *first = source.header->SectionOffset(section);
  *count = source.header->SectionCount(section);
  // An empty section passes whatever its offset says, since nothing will be read from it.
  if (*count == 0) return true;
  // The negative test has to come before the cast, which would turn -1 into 4294967295. The
  // product is 64-bit, so it cannot wrap.
  if (*count < 0 || !source.image->Contains(*first, uint64_t{recordSize} * static_cast<uint32_t>(*count))) {
    *error = RecordError(source, section, *first, "the section's " + std::to_string(*count) + " records leave the image");
    return false;
  }
  return true;
}

// Whether `offset` is the start of a record of `section`.
bool IsRecordOf(const PackageRenderSource& source, int section, uint32_t offset) {
  const uint32_t size = PackageSectionRecordSize(section);
  const uint32_t first = source.header->SectionOffset(section);
  const int32_t count = source.header->SectionCount(section);
  // A size of 0 would divide by zero below, and an offset before the section would wrap the
  // unsigned difference.
  if (size == 0 || count <= 0 || offset < first) return false;
  const uint64_t delta = offset - first;
  // With 44-byte records from 1000 and a count of 3, offset 1044 is record 1. Offset 1050 leaves a
  // remainder of 6, and 1132 would be record 3, one past the last; both are refused.
  return delta % size == 0 && delta / size < static_cast<uint64_t>(count);
}

// Keeps the formats in the order they were first met, which is also the order
// DescribePackageRenderRecords prints them in.
void CountFormat(PackageRenderObjects::Totals& totals, uint32_t format) {
  for (auto& [f, n] : totals.formats) {
    if (f == format) {
      ++n;
      return;
    }
  }
  totals.formats.emplace_back(format, 1);
}

// An array of `count` words at the pointer field `field`: with `pointers`
// the targets of its entries (kNullImageOffset for null ones), else the
// words as stored (bone and piece indices).
bool ReadArray(const PackageRenderSource& source, int section, uint32_t record, uint32_t field, int32_t count,
               bool pointers, std::vector<uint32_t>* out, std::string* error) {
  out->clear();
  // Without entries the pointer field is not followed, so it may be null.
  if (count == 0) return true;
  const PackageImage& image = *source.image;
  // Callers have to rule out a negative count before they come here, because the cast in the range
  // test would make it huge.
  const uint32_t array = image.PointerAt(field);
  if (array == kNullImageOffset || !image.Contains(array, uint64_t{4} * static_cast<uint32_t>(count))) {
    *error = RecordError(source, section, record, "an array of " + std::to_string(count) + " entries leaves the image");
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = array + 4 * static_cast<uint32_t>(i);
    out->push_back(pointers ? image.PointerAt(at) : image.U32(at));
  }
  return true;
}

// Stops at the first bad header. Surfaces added before it stay in the registry until
// InstallPackageSurfaces withdraws them.
bool InstallTextureHeaders(const PackageRenderSource& source, std::string* error) {
  uint32_t first = 0;
  int32_t count = 0;
  if (!SectionRecords(source, kTextures, platform::kTextureHeaderSize, &first, &count, error)) return false;
  PackageRenderObjects& objects = PackageRenderObjects::Get();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = first + platform::kTextureHeaderSize * static_cast<uint32_t>(i);
    uint8_t bytes[platform::kTextureHeaderSize];
    // ReadTextureHeader takes bytes, so the header is rebuilt little-endian from the image's
    // words, four bytes at a time.
    for (uint32_t k = 0; k < platform::kTextureHeaderSize; k += 4) StoreLE32(bytes + k, source.image->U32(r + k));
    const platform::TextureHeader header = platform::ReadTextureHeader(bytes);
    // Headers of other resources (processor-side buffers) are no textures.
    const uint32_t type = platform::ResourceTypeOf(header.common);
    // A skipped header gets no entry: SurfaceAt gives null for its offset and the totals leave it
    // out.
    if (type != platform::kResourceTypeTexture && type != platform::kResourceTypeSurface) continue;
    // Tested first because the subtractions below would wrap for an offset past the block's end.
    // The bytes left after the offset are then the limit the decoder gets.
    if (header.data >= source.graphicsSize || !source.graphics) {
      *error = RecordError(source, kTextures, r, "its texels lie outside the graphics block");
      return false;
    }
    platform::TextureDesc desc;
    std::string why;
    if (!platform::DecodeTextureHeaderFor(header, source.graphicsSize - header.data, &desc, &why)) {
      *error = RecordError(source, kTextures, r, why);
      return false;
    }
    // The name hash is 0 here: these surfaces are reached through their record's offset and are
    // not registered by name in this function.
    CRenderSurface* surface =
        CRenderSurface::OverMemory(0, source.graphics + header.data, source.graphicsSize - header.data, desc);
    if (!surface) {
      *error = RecordError(source, kTextures, r, "the device refused the texture");
      return false;
    }
    // From here the registry holds the surface's reference, so a failure further on in the loop
    // need not release it.
    objects.Add(r, surface);
    auto& totals = objects.MutableTotals();
    ++totals.textures;
    totals.texelBytes += platform::TextureByteSize(desc);
    CountFormat(totals, desc.format);
  }
  return true;
}

bool InstallSurfaceRecords(const PackageRenderSource& source, std::string* error) {
  uint32_t first = 0;
  int32_t count = 0;
  if (!SectionRecords(source, kSurfaces, platform::kSurfaceRecordSize, &first, &count, error)) return false;
  PackageRenderObjects& objects = PackageRenderObjects::Get();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = first + platform::kSurfaceRecordSize * static_cast<uint32_t>(i);
    // SectionRecords has checked the whole section, so these bytes lie in the image.
    const uint8_t* bytes = source.image->At(r, platform::kSurfaceRecordSize);
    platform::TextureDesc desc;
    std::string why;
    if (!platform::DecodeSurfaceRecord(bytes, &desc, &why)) {
      *error = RecordError(source, kSurfaces, r, why);
      return false;
    }
    const platform::SurfaceRecord record = platform::ReadSurfaceRecord(bytes);
    const uint64_t size = platform::TextureByteSize(desc);
    // The size is compared with the room left and not added to the offset. In a block of 1000
    // bytes a surface at 900 may take 100; the offset test before it keeps the subtraction from
    // wrapping.
    if (!source.graphics || record.dataOffset >= source.graphicsSize ||
        size > source.graphicsSize - record.dataOffset) {
      *error = RecordError(source, kSurfaces, r, "its texels lie outside the graphics block");
      return false;
    }
    CRenderSurface* surface = CRenderSurface::OverMemory(record.nameHash, source.graphics + record.dataOffset,
                                                         source.graphicsSize - record.dataOffset, desc);
    if (!surface) {
      *error = RecordError(source, kSurfaces, r, "the device refused the surface");
      return false;
    }
    objects.Add(r, surface);
    // A named surface is the renderer's under its name while the package is.
    if (record.nameHash != 0) objects.RegisterNamed(record.nameHash, surface);
    auto& totals = objects.MutableTotals();
    // Surfaces are counted apart from textures, but both add to the same texel bytes and format
    // list.
    ++totals.surfaces;
    totals.texelBytes += size;
    CountFormat(totals, desc.format);
  }
  return true;
}

// The fields every mesh record starts with: name, subsets and box.
bool ReadMeshBase(const PackageRenderSource& source, int section, uint32_t r, VornMesh* mesh, std::string* error) {
  const PackageImage& image = *source.image;
  mesh->SetNameHash(image.U32(r + 12));
  // The counts are signed 16-bit words, so a stored 0xFFFF reads as -1 and is refused below.
  const int32_t materials = static_cast<int16_t>(image.U16(r + 20));
  const int32_t primitives = static_cast<int16_t>(image.U16(r + 28));
  // Subset i pairs material i with primitive i, so both arrays need the same length.
  if (materials < 0 || primitives < 0 || materials > kMaxMeshSubsets || materials != primitives) {
    *error = RecordError(source, section, r,
                         std::to_string(materials) + " materials for " + std::to_string(primitives) + " primitives");
    return false;
  }
  std::vector<uint32_t> materialTargets, primitiveTargets;
  if (!ReadArray(source, section, r, r + 16, materials, true, &materialTargets, error) ||
      !ReadArray(source, section, r, r + 24, primitives, true, &primitiveTargets, error))
    return false;
  PackageRenderObjects& objects = PackageRenderObjects::Get();
  for (int32_t i = 0; i < materials; ++i) {
    const uint32_t m = materialTargets[static_cast<size_t>(i)];
    const uint32_t p = primitiveTargets[static_cast<size_t>(i)];
    // A null entry is allowed and leaves the subset without a material. Anything else must start a
    // record in one of the two material sections; this is settled before the record's name word is
    // read below.
    if (m != kNullImageOffset && !IsRecordOf(source, kMaterialsA, m) && !IsRecordOf(source, kMaterialsB, m)) {
      *error = RecordError(source, section, r, "material " + std::to_string(i) + " is no material record");
      return false;
    }
    if (p != kNullImageOffset && !IsRecordOf(source, kRenderPrimitives, p)) {
      *error = RecordError(source, section, r, "primitive " + std::to_string(i) + " is no primitive record");
      return false;
    }
    CMaterial* material = m == kNullImageOffset ? nullptr : objects.MaterialAt(m, image.U32(m + 12));
    // Depends on InstallPackageGeometry having run. Before that the lookup gives null and the
    // subset is added without a primitive.
    CRenderPrimitive* primitive = p == kNullImageOffset ? nullptr : PackagePrimitiveAt(p);
    // A primitive the geometry install refused (its range or an index past
    // its vertices) has no buffer: the subset is kept and draws nothing.
    if (primitive != nullptr && primitive->geometry == nullptr)
      LOG_WARN(logcat::kRender, "%s: mesh %08X: subset %d draws nothing (its primitive %08X has no geometry)",
               source.name.c_str(), mesh->NameHash(), i, primitive->NameHash());
    mesh->AddSubset(primitive, material);
  }
  mesh->halfExtents = Vector3{image.F32(r + 32), image.F32(r + 36), image.F32(r + 40)};
  mesh->radius = image.F32(r + 44);
  mesh->centre = Vector3{image.F32(r + 48), image.F32(r + 52), image.F32(r + 56)};
  mesh->flags = image.U32(r + 60);
  return true;
}

// Bone or piece indices: at most kMaxMeshMatrices, each inside a tree's
// collection.
bool CheckMatrixIndices(const PackageRenderSource& source, int section, uint32_t r, int32_t count,
                        const std::vector<uint32_t>& indices, const char* what, std::string* error) {
  if (count < 0 || count > kMaxMeshMatrices) {
    *error = RecordError(source, section, r, std::to_string(count) + " " + what + "s");
    return false;
  }
  for (size_t i = 0; i < indices.size(); ++i) {
    // The limit itself is already too large. The comparison is unsigned, so a stored -1 counts as
    // 4294967295 and is refused too.
    if (indices[i] >= static_cast<uint32_t>(kMaxCollectedNodes)) {
      *error = RecordError(source, section, r, std::string(what) + " " + std::to_string(i) + " has index " +
                                                   std::to_string(indices[i]));
      return false;
    }
  }
  return true;
}

// The loop shared by the three kinds of mesh: the common fields are read first, then `fill` reads
// what the kind adds. A mesh enters the registry only when both have succeeded.
template <class Mesh, class Fill>
bool InstallMeshSection(const PackageRenderSource& source, int section, Fill&& fill, uint32_t* installed,
                        std::string* error) {
  const uint32_t size = PackageSectionRecordSize(section);
  uint32_t first = 0;
  int32_t count = 0;
  if (!SectionRecords(source, section, size, &first, &count, error)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = first + size * static_cast<uint32_t>(i);
    auto* mesh = VornNew<Mesh>();
    if (!mesh) {
      *error = RecordError(source, section, r, "no memory");
      return false;
    }
    if (!ReadMeshBase(source, section, r, mesh, error) || !fill(r, mesh)) {
      // This mesh is not in the registry yet, so the caller's clean-up would not find it; it has
      // to be released here.
      mesh->Release();
      return false;
    }
    PackageRenderObjects::Get().Add(r, mesh);
    // `installed` points at a counter in the registry's totals, so a section that fails halfway
    // leaves a partial count for the caller to reset.
    ++*installed;
  }
  return true;
}

bool InstallLevelBounds(const PackageRenderSource& source, std::string* error) {
  uint32_t first = 0;
  int32_t count = 0;
  if (!SectionRecords(source, kPackageLevelBoundsSection, kLevelBoundsRecordSize, &first, &count, error)) return false;
  // More than 32767 records are refused before memory is set aside for them.
  if (count > INT16_MAX) {
    *error = RecordError(source, kPackageLevelBoundsSection, first, std::to_string(count) + " bounds records");
    return false;
  }
  std::vector<LevelBoundsRecord> records(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = first + kLevelBoundsRecordSize * static_cast<uint32_t>(i);
    const PackageImage& image = *source.image;
    LevelBoundsRecord& out = records[static_cast<size_t>(i)];
    out.halfExtents = Vector3{image.F32(r), image.F32(r + 4), image.F32(r + 8)};
    out.unused = image.F32(r + 12);
    out.centre = Vector3{image.F32(r + 16), image.F32(r + 20), image.F32(r + 24)};
  }
  // Handed over in one call once all records have been read. An empty section makes the call too,
  // with a count of 0.
  SetLevelBoundsTable(records.data(), count);
  return true;
}

}  // namespace

// One registry serves the whole program. Image offsets are its only key, so the records of two
// packages cannot be held in it side by side.
PackageRenderObjects& PackageRenderObjects::Get() {
  static PackageRenderObjects objects;
  return objects;
}

// Takes over the caller's reference. A second object for the same offset replaces the first, whose
// reference is given up.
void PackageRenderObjects::Add(uint32_t offset, VornUnknown* object) {
  const auto it = std::lower_bound(objects_.begin(), objects_.end(), offset,
                                   [](const auto& e, uint32_t o) { return e.first < o; });
  if (it != objects_.end() && it->first == offset) {
    if (it->second) it->second->Release();
    it->second = object;
    return;
  }
  // Inserting at the place the search found keeps the list sorted, which Find and Forget rely on.
  objects_.insert(it, {offset, object});
}

// The pointer is borrowed: no reference is added, and it lasts only while the registry keeps the
// object.
VornUnknown* PackageRenderObjects::Find(uint32_t offset) const {
  const auto it = std::lower_bound(objects_.begin(), objects_.end(), offset,
                                   [](const auto& e, uint32_t o) { return e.first < o; });
  return it != objects_.end() && it->first == offset ? it->second : nullptr;
}

// The cast makes a record of another kind look like an unknown offset: both give null.
CRenderSurface* PackageRenderObjects::SurfaceAt(uint32_t offset) const {
  return dynamic_cast<CRenderSurface*>(Find(offset));
}

VornMesh* PackageRenderObjects::MeshAt(uint32_t offset) const { return dynamic_cast<VornMesh*>(Find(offset)); }

CMaterial* PackageRenderObjects::MaterialAt(uint32_t offset, uint32_t nameHash) {
  // The level's converted material of the record.
  if (auto* converted = dynamic_cast<CMaterial*>(Find(offset))) return converted;
  // One such material per record, so that subsets naming the same record share it.
  for (const auto& [o, material] : materials_)
    if (o == offset) return material;
  // A record not converted draws with a fixed-function material of its name.
  char name[16];
  // Eight hex digits with leading zeros: 0x1A2B becomes "00001A2B", nine bytes with the
  // terminator.
  std::snprintf(name, sizeof name, "%08X", nameHash);
  MaterialDescription description;
  description.name = name;
  CMaterial* material = CMaterial::Make(description);
  // A failure is not remembered: the caller gets null and the next request for this record tries
  // again.
  if (material) materials_.emplace_back(offset, material);
  return material;
}

// Works in three passes: takes the objects out of the registry, removes their names from the
// renderer, then gives up the references.
void PackageRenderObjects::Forget(const std::vector<uint32_t>& offsets) {
  std::vector<VornUnknown*> going;
  for (uint32_t offset : offsets) {
    const auto it = std::lower_bound(objects_.begin(), objects_.end(), offset,
                                     [](const auto& e, uint32_t o) { return e.first < o; });
    // Offsets without an object are passed over, so a caller may name whole sections even when
    // their installation stopped halfway.
    if (it == objects_.end() || it->first != offset) continue;
    going.push_back(it->second);
    objects_.erase(it);
  }
  // What the renderer holds under a name goes from its registry first.
  CRenderer* renderer = GetRenderer();
  for (auto it = named_.begin(); it != named_.end();) {
    // Names are matched by the object itself, because this list does not record image offsets.
    if (std::find(going.begin(), going.end(), static_cast<VornUnknown*>(it->second)) == going.end()) {
      ++it;
      continue;
    }
    // Without a renderer there is nothing to unregister from, but the entry still has to go, as
    // its surface is about to be released.
    if (renderer) renderer->UnregisterTexture(it->first, it->second);
    it = named_.erase(it);
  }
  // Meshes go before the surfaces and primitives they may hold.
  for (VornUnknown*& object : going) {
    // Released meshes are set to null here so that the loop below does not release them again.
    if (object && dynamic_cast<VornMesh*>(object)) {
      object->Release();
      object = nullptr;
    }
  }
  for (VornUnknown* object : going)
    if (object) object->Release();
}

// Does nothing when the name is already taken: the texture registered first stays. Such a surface
// is not listed either, so the teardown takes away only the names that were registered here.
void PackageRenderObjects::RegisterNamed(uint32_t nameHash, CRenderSurface* surface) {
  CRenderer* renderer = GetRenderer();
  if (!renderer || renderer->LookupTexture(nameHash)) return;
  renderer->RegisterTexture(nameHash, surface);
  named_.emplace_back(nameHash, surface);
}

void PackageRenderObjects::ReleaseAll() {
  if (CRenderer* renderer = GetRenderer()) {
    for (const auto& [hash, surface] : named_) renderer->UnregisterTexture(hash, surface);
  }
  // Emptied before Forget runs, which would otherwise unregister the same names a second time.
  named_.clear();
  // The offsets are copied out first because Forget erases from the list they come from.
  std::vector<uint32_t> all;
  for (const auto& entry : objects_) all.push_back(entry.first);
  Forget(all);
  // Released after the meshes, whose subsets may still use them.
  for (auto& [offset, material] : materials_) material->Release();
  materials_.clear();
  totals_ = Totals{};
}

namespace {

// Makes no check against the image, since the offsets serve only as search keys and nothing is
// read through them. A negative count adds none.
std::vector<uint32_t> SectionOffsets(const PackageRenderSource& source, std::initializer_list<int> sections) {
  std::vector<uint32_t> offsets;
  for (int section : sections) {
    // Has to match the record size used at installation; otherwise the offsets would miss the
    // registry's entries.
    const uint32_t size = section == kTextures ? platform::kTextureHeaderSize : PackageSectionRecordSize(section);
    const uint32_t first = source.header->SectionOffset(section);
    const int32_t count = source.header->SectionCount(section);
    for (int32_t i = 0; i < count; ++i) offsets.push_back(first + size * static_cast<uint32_t>(i));
  }
  return offsets;
}

}  // namespace

bool InstallPackageSurfaces(const PackageRenderSource& source, std::string* error) {
  // Without a package to read, there is nothing to install, and that counts as success with
  // `error` left alone.
  if (!source.image || !source.header || !source.image->Attached()) return true;
  PackageRenderObjects& objects = PackageRenderObjects::Get();
  // The second step is not tried after the first has failed, so `error` keeps the message of the
  // first bad record.
  if (InstallTextureHeaders(source, error) && InstallSurfaceRecords(source, error)) return true;
  // What this step built goes again.
  objects.Forget(SectionOffsets(source, {kTextures, kSurfaces}));
  auto& totals = objects.MutableTotals();
  // Texel bytes and formats come from these two sections alone, so they can be cleared as a whole.
  totals.textures = totals.surfaces = 0;
  totals.texelBytes = 0;
  totals.formats.clear();
  LOG_ERROR(logcat::kRender, "%s", error->c_str());
  return false;
}

// Installs the plain, skin and palette meshes, then the level bounds. Call it after the package's
// geometry is installed and before PackageNodeRenderable looks up the meshes of the nodes.
bool InstallPackageMeshes(const PackageRenderSource& source, std::string* error) {
  if (!source.image || !source.header || !source.image->Attached()) return true;
  PackageRenderObjects& objects = PackageRenderObjects::Get();
  auto& totals = objects.MutableTotals();
  const PackageImage& image = *source.image;
  // Plain meshes have no fields beyond those ReadMeshBase has read.
  auto plain = [](uint32_t, VornMesh*) { return true; };
  // Past the common fields a skin record has the pointer to its bone indices at 64, the bone count
  // at 68 and the pointer to its bind matrices at 72.
  auto skin = [&](uint32_t r, VornSkinMesh* mesh) {
    const int32_t bones = static_cast<int16_t>(image.U16(r + 68));
    std::vector<uint32_t> indices;
    // Checked before the array is read, because ReadArray needs a count that is not negative.
    // CheckMatrixIndices tests the count as well, but only runs afterwards.
    if (bones < 0 || bones > kMaxMeshMatrices) {
      *error = RecordError(source, kSkinMeshes, r, std::to_string(bones) + " bones");
      return false;
    }
    if (!ReadArray(source, kSkinMeshes, r, r + 64, bones, false, &indices, error) ||
        !CheckMatrixIndices(source, kSkinMeshes, r, bones, indices, "bone", error))
      return false;
    std::vector<Matrix44> bind(static_cast<size_t>(bones));
    // A mesh without bones may have a null matrix pointer, as it is not followed.
    if (bones > 0) {
      const uint32_t at = image.PointerAt(r + 72);
      if (at == kNullImageOffset || !image.Contains(at, uint64_t{64} * static_cast<uint32_t>(bones))) {
        *error = RecordError(source, kSkinMeshes, r, "its bind matrices leave the image");
        return false;
      }
      // A matrix is 16 floats or 64 bytes, so element 5 of matrix 2 is read at 64 * 2 + 4 * 5 =
      // 148 bytes from the start.
      for (size_t b = 0; b < bind.size(); ++b)
        for (uint32_t k = 0; k < 16; ++k) bind[b].m[k] = image.F32(at + 64 * static_cast<uint32_t>(b) + 4 * k);
    }
    // Has to come before the blend data is checked, since that check is made against the bones set
    // here.
    mesh->SetBones(indices.data(), bones, bind.data());
    // The blend data of the mesh's vertices must name its own bones and
    // weigh no more than a whole.
    std::string why;
    if (!mesh->CheckSkinBlendData(&why)) {
      *error = RecordError(source, kSkinMeshes, r, "its blend data is bad: " + why);
      return false;
    }
    return true;
  };
  // A palette record keeps its piece indices and their count at the same places as a skin's bones,
  // but no matrices are read for it.
  auto palette = [&](uint32_t r, VornPaletteMesh* mesh) {
    const int32_t pieces = static_cast<int16_t>(image.U16(r + 68));
    std::vector<uint32_t> indices;
    if (pieces < 0 || pieces > kMaxMeshMatrices) {
      *error = RecordError(source, kPaletteMeshes, r, std::to_string(pieces) + " pieces");
      return false;
    }
    if (!ReadArray(source, kPaletteMeshes, r, r + 64, pieces, false, &indices, error) ||
        !CheckMatrixIndices(source, kPaletteMeshes, r, pieces, indices, "piece", error))
      return false;
    mesh->SetPieces(indices.data(), pieces);
    return true;
  };
  // The chain ends at the first failure, so later sections are not begun and cannot overwrite the
  // message.
  const bool ok = InstallMeshSection<VornMesh>(source, kMeshes, plain, &totals.meshes, error) &&
                  InstallMeshSection<VornSkinMesh>(source, kSkinMeshes, skin, &totals.skinMeshes, error) &&
                  InstallMeshSection<VornPaletteMesh>(source, kPaletteMeshes, palette, &totals.paletteMeshes, error) &&
                  InstallLevelBounds(source, error);
  if (ok) return true;
  // What this step built goes again.
  objects.Forget(SectionOffsets(source, {kMeshes, kSkinMeshes, kPaletteMeshes}));
  // Materials that MaterialAt made for these meshes are not withdrawn with them; they stay until
  // ReleaseAll.
  totals.meshes = totals.skinMeshes = totals.paletteMeshes = 0;
  ReleaseLevelBoundsTable();
  LOG_ERROR(logcat::kRender, "%s", error->c_str());
  return false;
}

// Needs the meshes installed. A null field is a node without a renderable and succeeds with a null
// mesh; a target that is no installed mesh fails. `field` must be the pointer at byte 192 of a
// scene node record, as the message subtracts 192 to name the record.
bool PackageNodeRenderable(const PackageRenderSource& source, uint32_t field, VornMesh** mesh, std::string* error) {
  *mesh = nullptr;
  const uint32_t target = source.image->PointerAt(field);
  if (target == kNullImageOffset) return true;
  *mesh = PackageRenderObjects::Get().MeshAt(target);
  if (*mesh) return true;
  *error = RecordError(source, kSceneNodes, field - 192, "its renderable is no mesh record");
  return false;
}

// Binds skin and palette meshes to the node that carries them, since their bone and piece indices
// refer to nodes of a tree. Plain meshes are left alone.
void BindPackageMeshes(const std::vector<VornObject*>& nodes) {
  for (VornObject* node : nodes) {
    VornUnknown* renderable = node ? node->Renderable() : nullptr;
    // The type tests are what allows the unchecked cast that follows; null nodes and nodes without
    // a renderable are sorted out here too.
    if (renderable && (renderable->IsType(kTypeVornSkinMesh) || renderable->IsType(kTypeVornPaletteMesh)))
      static_cast<VornMesh*>(renderable)->Bind(node, nullptr);
  }
}

// Reports the totals as they stand, so it is complete only after both the surfaces and the meshes
// are installed.
std::string DescribePackageRenderRecords(const std::string& name) {
  const PackageRenderObjects::Totals& t = PackageRenderObjects::Get().GetTotals();
  std::string formats;
  for (const auto& [format, count] : t.formats) {
    // A format missing from the table is printed as "?" but still counted.
    const platform::FormatInfo* info = platform::FindFormatInfo(format);
    if (!formats.empty()) formats += ", ";
    formats += std::string(info ? info->name : "?") + " " + std::to_string(count);
  }
  // A longer line is cut at 511 characters; name and format list have no fixed length.
  char line[512];
  // The mesh total includes the skins and palettes in the brackets: 5 plain, 2 skin and 1 palette
  // mesh print as "8 meshes (skin 2, palette 1)".
  std::snprintf(line, sizeof line, "%s: %u textures (%s), %u meshes (skin %u, palette %u), %llu texel bytes",
                name.c_str(), t.textures + t.surfaces, formats.c_str(), t.meshes + t.skinMeshes + t.paletteMeshes,
                t.skinMeshes, t.paletteMeshes, static_cast<unsigned long long>(t.texelBytes));
  return line;
}

// The bounds table lies outside the registry, so it is released on its own.
void ReleasePackageRenderRecords() {
  PackageRenderObjects::Get().ReleaseAll();
  ReleaseLevelBoundsTable();
}
