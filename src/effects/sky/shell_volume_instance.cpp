/*
 * Replaces the quad of each mesh drawn with a volumetric material by a generated stack of layers,
 * and puts the quad back when the instance is destroyed. Recording walks the node tree and stores
 * one CShellVolume per matching object in the shared settings slot table, where other kinds of
 * settings live too. Applying a slot later sends a volume to BuildShellVolume, which reads the
 * quad, generates the geometry, fills a new primitive and hands it to the mesh. Recording
 * therefore has to come before applying, and reference counts keep the object, the quad and the
 * generated primitive alive in between.
 */
#include "effects/sky/shell_volume_instance.h"

#include <cstring>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "effects/effects_services.h"
#include "effects/settings_slot_table.h"
#include "effects/sky/shell_volume.h"
#include "render/geometry_buffer.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "render/water_effect.h"
#include "world/render_setting_object.h"

namespace {

// The generated primitive: position, normal, diffuse colour and two
// coordinate sets, the second of three components.
constexpr uint32_t kVolumeFormat = 0x2214u;
// A byte normal component back to -1..1.
constexpr float kNormalByteScale = 0.003921569f;
// A 16-bit coordinate back to texture units (2048 a texture width).
constexpr float kCoordinateScale = 0.0004882887f;
// Volumes all share this one key, so the functions below find them by the type of a slot's
// settings.
constexpr uint32_t kShellVolumeKey = CrcStringConst("ShellVolume");

// Only material 0 decides; a mesh whose first material is null counts as not volumetric, since the
// cast of null gives null.
bool IsVolumetric(const VornObject& node) {
  const VornMesh* mesh = node.Renderable();
  return mesh != nullptr && dynamic_cast<const DeviceVolumeMaterial*>(mesh->GetMaterial(0)) != nullptr;
}

// The stride is widened before the multiplication so that the offset cannot wrap at 32 bits, and
// the copy puts no alignment demand on the address.
void ReadTriple(const VertexCursor& cursor, uint32_t v, float out[3]) {
  std::memcpy(out, cursor.address + size_t{cursor.stride} * v, 3 * sizeof(float));
}

// The mesh's first subset draws `primitive` in place of its own: the mesh
// takes a reference on it and gives back the one on the old primitive.
void SetMeshPrimitive(VornMesh& mesh, CRenderPrimitive* primitive) {
  // The mesh must have at least one subset, as front() on an empty vector is undefined.
  VornMesh::Subset& subset = mesh.subsets_.front();
  // The new reference is taken before the old one is given back, so passing the primitive already
  // in place cannot destroy it midway.
  primitive->AddRef();
  if (subset.primitive != nullptr) subset.primitive->Release();
  subset.primitive = primitive;
}

// The item must be locked and have room for all the vertices. Each stream has its own address and
// stride, so the fields are copied one by one.
void WriteQuadVertices(const RenderItem& item, const std::vector<ShellVertex>& vertices) {
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  const VertexCursor& normal = item.cursors[RenderItem::kNormal];
  const VertexCursor& colour = item.cursors[RenderItem::kDiffuse];
  const VertexCursor& uv0 = item.cursors[RenderItem::kTexture0];
  const VertexCursor& uv1 = item.cursors[RenderItem::kTexture0 + 1];
  for (size_t i = 0; i < vertices.size(); ++i) {
    const ShellVertex& v = vertices[i];
    auto put = [i](const VertexCursor& c, const void* data, size_t size) {
      if (c.address != nullptr) std::memcpy(c.address + c.stride * i, data, size);
    };
    put(position, v.position, sizeof v.position);
    put(normal, v.normal, sizeof v.normal);
    put(colour, &v.colour, sizeof v.colour);
    put(uv0, v.uv0, sizeof v.uv0);
    put(uv1, v.uv1, sizeof v.uv1);
  }
}

}  // namespace

CShellVolume::CShellVolume(VornObject* node) : object(node), frame(*Mat4Identity()) {
  if (object != nullptr) object->AddRef();
}

CShellVolume::~CShellVolume() {
  // The mesh gets its quad back, so that it holds no primitive of the
  // volume's and a level loaded again builds the volume afresh.
  VornMesh* mesh = object != nullptr ? object->Renderable() : nullptr;
  // The quad goes back only while the mesh still draws this volume; a primitive set by someone
  // else since then stays.
  if (mesh != nullptr && volume != nullptr && source != nullptr && !mesh->subsets_.empty() &&
      mesh->subsets_.front().primitive == volume)
    SetMeshPrimitive(*mesh, source);
  // These releases follow the swap because the mesh must take its own reference on the quad first,
  // and the object goes last because the mesh was reached through it.
  if (volume != nullptr) volume->Release();
  if (source != nullptr) source->Release();
  if (object != nullptr) object->Release();
}

bool RecordShellVolume(VornObject* object) {
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  if (object == nullptr) return false;
  if (table.IsFull()) {
    LOG_WARN(logcat::kRender, "shell volume %08X not recorded: all %u slots are taken", object->NameHash(),
             CSettingsSlotTable::kSlotCount);
    return false;
  }
  SettingsSlot* slot = table.AddSlot(kShellVolumeKey);
  slot->settings = new CShellVolume(object);
  return true;
}

// A refused object adds nothing to the count but its children are still visited. A child of
// another type is skipped together with everything below it.
uint32_t RecordShellVolumes(VornObject* root) {
  if (root == nullptr) return 0;
  uint32_t recorded = IsVolumetric(*root) && RecordShellVolume(root) ? 1u : 0u;
  for (VornBaseNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) recorded += RecordShellVolumes(static_cast<VornObject*>(child));
  return recorded;
}

uint32_t ShellVolumeCount() {
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  uint32_t n = 0;
  for (uint32_t i = 0; i < table.Count(); ++i) n += dynamic_cast<CShellVolume*>(table.Slot(i).settings) != nullptr;
  return n;
}

// The index counts volumes, not slots: with a fog setting in slot 0 and volumes in slots 1 and 2,
// index 1 returns slot 2. Past the last volume the result is null.
CShellVolume* ShellVolumeAt(uint32_t index) {
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  for (uint32_t i = 0; i < table.Count(); ++i)
    if (auto* volume = dynamic_cast<CShellVolume*>(table.Slot(i).settings))
      if (index-- == 0) return volume;
  return nullptr;
}

void ApplySettingsSlot(SettingsSlot& slot) {
  TraceCall("ApplySettingsSlot");
  if (auto* volume = dynamic_cast<CShellVolume*>(slot.settings)) {
    CVoxelEffect::Get().BuildShellVolume(*volume);
  } else {
    ApplyRenderSetting(slot);
  }
}

bool ReadShellSourceQuad(CRenderPrimitive& primitive, ShellSourceQuad* quad) {
  *quad = ShellSourceQuad{};
  RenderItem item;
  // The vertex count is tested first, so a primitive that is too small is never locked and needs
  // no unlock.
  if (primitive.VertexCount() < 4 || !primitive.Lock(0, &item)) return false;
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  const VertexCursor& normal = item.cursors[RenderItem::kNormal];
  const VertexCursor& uv = item.cursors[RenderItem::kTexture0];
  const bool byte_normals = (primitive.formatWord & 0x80000u) != 0;
  for (uint32_t v = 0; v < 4; ++v) {
    if (position.address != nullptr) ReadVertexPosition(item, v, quad->position[v]);
    if (normal.address != nullptr) {
      const uint8_t* at = normal.address + size_t{normal.stride} * v;
      if (byte_normals) {
        // Byte 0 gives -1 and byte 255 gives 1; 128 lands slightly above 0, at about 0.004.
        for (int k = 0; k < 3; ++k) quad->normal[v][k] = (static_cast<float>(at[k]) * kNormalByteScale - 0.5f) * 2.0f;
      } else if (normal.size >= 12) {
        ReadTriple(normal, v, quad->normal[v]);
      }
    }
    if (uv.address != nullptr) {
      const uint8_t* at = uv.address + size_t{uv.stride} * v;
      if (uv.size == 4) {
        int16_t s[2];
        std::memcpy(s, at, sizeof s);
        // The half step centres the range: 0 becomes about 0.00024 and -1 the same below zero,
        // while 1024 becomes about 0.50025.
        for (int k = 0; k < 2; ++k) quad->uv[v][k] = (static_cast<float>(s[k]) + 0.5f) * kCoordinateScale;
      } else if (uv.size >= 8) {
        std::memcpy(quad->uv[v], at, 2 * sizeof(float));
      }
    }
  }
  primitive.Unlock();
  return true;
}

// Each early return comes before the mesh or the instance is changed, so a failed build leaves the
// quad drawn and a later call can try again.
void CVoxelEffect::BuildShellVolume(CShellVolume& volume) {
  TraceCall("CVoxelEffect::BuildShellVolume");
  // Built once: a volume of one shell and no fins has 4 vertices too, so the
  // quad test below cannot tell it from its quad.
  if (volume.volume != nullptr) return;
  VornObject* object = volume.object;
  VornMesh* mesh = object != nullptr ? object->Renderable() : nullptr;
  // Only the first subset is swapped, so a mesh of several primitives is left alone.
  if (mesh == nullptr || mesh->PrimitiveCount() != 1) return;
  CMaterial* material = mesh->GetMaterial(0);
  VoxelEntry* entry = material != nullptr ? FindByMaterialName(material->NameHash()) : nullptr;
  if (entry == nullptr || entry->configured == 0) return;
  CRenderPrimitive* source = mesh->GetPrimitive(0);
  // A quad already replaced by its volume has more than 4 vertices.
  if (source == nullptr || source->VertexCount() != 4) return;
  // 1.-3. The quad, its coordinates moved toward 0.
  ShellSourceQuad quad;
  if (!ReadShellSourceQuad(*source, &quad)) {
    LOG_WARN(logcat::kRender, "shell volume %08X: its quad cannot be read", object->NameHash());
    return;
  }
  ShiftShellCoordinates(quad.uv);
  // 4.-5. and 7.-9. The frame, then the shells and the fins.
  const ShellVolumeSettings settings{entry->shellCount, entry->finCount, entry->height, entry->baseAlpha,
                                     entry->tipAlpha};
  // With 3 shells and 2 fins there are 3 + 4 * 2 = 11 quads, hence 44 vertices and 66 indices.
  std::vector<ShellVertex> vertices;
  std::vector<uint16_t> indices;
  if (!BuildShellGeometry(quad, settings, ShellJitter::Run(), &vertices, &indices)) {
    LOG_WARN(logcat::kRender, "shell volume %08X: %d shells and %d fins refused", object->NameHash(),
             entry->shellCount, entry->finCount);
    return;
  }
  // 6. The generated primitive, its vertices kept for the level.
  auto* primitive = new CRenderPrimitive;
  // Format and counts are set before the lock, which is where the memory for them is obtained.
  primitive->formatWord = kVolumeFormat;
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(static_cast<uint32_t>(vertices.size()));
  primitive->indexCount = static_cast<uint32_t>(indices.size());
  RenderItem item;
  if (!primitive->Lock(kLockKeepVertices, &item)) {
    LOG_WARN(logcat::kRender, "shell volume %08X: no render memory for %zu vertices", object->NameHash(),
             vertices.size());
    primitive->Release();
    return;
  }
  WriteQuadVertices(item, vertices);
  if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, indices.data(), indices.size() * sizeof(uint16_t));
  primitive->Unlock();
  // 10. The instance keeps the quad's primitive and the volume; the mesh
  // draws the volume in the quad's place.
  source->AddRef();
  // The reference just taken keeps the quad alive once SetMeshPrimitive drops the mesh's own.
  if (volume.source != nullptr) volume.source->Release();
  volume.source = source;
  // Material and settings are stored without taking a reference.
  volume.material = material;
  volume.settings = entry;
  volume.frame = ShellVolumeFrame(quad, object->world);
  SetMeshPrimitive(*mesh, primitive);
  if (volume.volume != nullptr) volume.volume->Release();
  // The creation reference passes to the instance, while the mesh holds the one SetMeshPrimitive
  // took, so nothing is released here.
  volume.volume = primitive;
  LOG_INFO(logcat::kRender, "shell volume %08X of \"%s\": %d shells, %d fins, %zu vertices", object->NameHash(),
           entry->name, entry->shellCount, entry->finCount, vertices.size());
}
