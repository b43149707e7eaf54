// Reads arbitrary bytes as the mesh archive "physics_temp": a mesh shape
// record of a small box mesh points at an entry of the input and the shape
// is built from it ("mopparchive", its 0, the tree code).
//
// Input layout: u32 offset, u32 length of the entry (little-endian), then the
// archive's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "physics/physics_kit.h"
#include "physics/physics_manager.h"
#include "physics/physics_records.h"
#include "platform/physics/kit_shapes.h"

namespace {

// A unit box: eight corners and twelve triangles of material 10.
const float kVertices[24] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
const uint16_t kTriangles[48] = {
    0, 2, 6, 0xAFFF, 0, 6, 4, 0xAFFF, 1, 5, 7, 0xAFFF, 1, 7, 3, 0xAFFF, 0, 4, 5, 0xAFFF, 0, 5, 1, 0xAFFF,
    2, 3, 7, 0xAFFF, 2, 7, 6, 0xAFFF, 0, 1, 3, 0xAFFF, 0, 3, 2, 0xAFFF, 4, 6, 7, 0xAFFF, 4, 7, 5, 0xAFFF};

uint32_t PhysicsTempLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  PhysicsShapeRecord record;
  record.kind = static_cast<uint32_t>(PhysicsShapeKind::Mesh);
  record.vertexCount = 8;
  record.meshVertices = reinterpret_cast<const uint8_t*>(kVertices);
  record.triangleCount = 12;
  record.meshTriangles = reinterpret_cast<const uint8_t*>(kTriangles);
  record.tempOffset = PhysicsTempLe32(data);
  record.tempLength = PhysicsTempLe32(data + 4);
  StartPhysicsKit();
  if (kit::Shape* shape = BuildArchivedMeshShape(record, data + 8, size - 8)) shape->RemoveReference();
  StopPhysicsKit();
  return 0;
}
