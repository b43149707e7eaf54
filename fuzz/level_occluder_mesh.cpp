// Reads arbitrary bytes as a level's occluder mesh ("level.occ") and checks
// what the reader accepts: every index lies below the vertex count, and the
// vertex count is one a render primitive can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/level_render.h"
#include "render/render_primitive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  OccluderMeshData mesh;
  std::string why;
  if (!ParseOccluderMesh(data, static_cast<uint32_t>(size), &mesh, &why)) return 0;
  const size_t vertices = mesh.positions.size() / 3;
  if (mesh.positions.size() % 3 != 0 || vertices > CRenderPrimitive::kMaxVertices) std::abort();
  for (uint16_t index : mesh.indices)
    if (index >= vertices) std::abort();
  if (!mesh.indexed && !mesh.indices.empty()) std::abort();
  return 0;
}
