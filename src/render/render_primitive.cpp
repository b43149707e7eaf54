#include "render/render_primitive.h"

#include <cstring>
#include <new>

#include "core/debug/stand_in.h"
#include "core/math/matrix_ops.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "render/renderer.h"

namespace {

std::vector<RecordedPrimitive>& Recorded() {
  static std::vector<RecordedPrimitive> recorded;
  return recorded;
}

}  // namespace

CMaterial* CMaterial::Make(const MaterialDescription& description) {
  void* memory = MemAlloc(sizeof(CMaterial));
  if (memory == nullptr) return nullptr;
  CMaterial* material = new (memory) CMaterial;
  material->name_hash_ = CrcString(0, description.name != nullptr ? description.name : "");
  material->depth_test_ = description.depth_test;
  return material;
}

uint32_t CMaterial::Release() {
  if (references_ > 1) return --references_;
  this->~CMaterial();
  MemFree(this);
  return 0;
}

CMaterial* CRenderer::CreateMaterial(const MaterialDescription& description) {
  return CMaterial::Make(description);
}

// The device does not draw materials yet: the draw is kept as given.
void CRenderer::DrawPrimitive(const CRenderPrimitive& primitive, const CMaterial* material) {
  NoteStandIn("CRenderer::DrawPrimitive");
  std::vector<RecordedPrimitive>& recorded = Recorded();
  if (recorded.size() >= kRecordedPrimitiveLimit || primitive.vertices == nullptr) return;
  RecordedPrimitive entry;
  entry.material_hash = material != nullptr ? material->NameHash() : 0;
  entry.depth_test = material == nullptr || material->DepthTest();
  entry.world = draw_world_;
  entry.type = primitive.type;
  entry.vertex_count = primitive.vertex_count;
  entry.stride = primitive.stride;
  const uint8_t* bytes = static_cast<const uint8_t*>(primitive.vertices);
  entry.vertices.assign(bytes, bytes + size_t(primitive.vertex_count) * primitive.stride);
  recorded.push_back(std::move(entry));
}

const std::vector<RecordedPrimitive>& RecordedPrimitives() { return Recorded(); }
void ClearRecordedPrimitives() { Recorded().clear(); }
