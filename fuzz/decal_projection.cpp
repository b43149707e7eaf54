// Cuts a decal out of an arbitrary triangle set: the bytes give a decal box
// (centre, normal, size, depth), a surface id and up to 64 triangles with
// their surface ids; the triangles become a collision tree, the box's
// triangles are collected, welded and added to a small decal ring.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/math/vector3_arith.h"
#include "effects/impacts/decal_atlas.h"
#include "effects/impacts/decal_buffer.h"
#include "effects/impacts/decal_weld.h"
#include "physics/physics_mesh_queries.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_shapes.h"

namespace {

struct DecalProjectionReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  // The position moves on by four even when too few bytes remain. With 6 bytes, the first call
  // reads four and the second returns 0, leaving the last two unused.
  float Float() {
    float v = 0.0f;
    if (at + 4 <= size) std::memcpy(&v, data + at, 4);
    at += 4;
    return v;
  }
  uint8_t Byte() { return at < size ? data[at++] : (at++, uint8_t{0}); }
};

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecalProjectionReader in{data, size};
  const Vector3 centre{in.Float(), in.Float(), in.Float()};
  Vector3 normal{in.Float(), in.Float(), in.Float()};
  const float halfWidth = in.Float();
  const float depth = in.Float();
  const int32_t surface = static_cast<int8_t>(in.Byte());
  const int count = in.Byte() % 65;
  std::vector<float> vertices;
  std::vector<uint16_t> triangles;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 9; ++k) {
      const float v = in.Float();
      // Non-finite coordinates become 0 and the others are brought within 1000 of the origin with
      // their sign kept: 2500 becomes 500.
      vertices.push_back(std::isfinite(v) ? std::fmod(v, 1000.0f) : 0.0f);
    }
    // Triangles share no vertices. With at most 64 of them the highest index is 3 * 63 + 2 = 191,
    // well within 16 bits.
    const auto base = static_cast<uint16_t>(3 * i);
    // The fourth word carries the triangle's surface id in its top four bits: 5 is stored as
    // 0x5000.
    triangles.insert(triangles.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                       static_cast<uint16_t>((in.Byte() & 0xF) << 12)});
  }
  if (count == 0 || !std::isfinite(halfWidth) || !std::isfinite(depth)) return 0;
  const kit::MeshSubpart part{vertices.data(), static_cast<uint32_t>(count * 3), triangles.data(),
                              static_cast<uint32_t>(count)};
  const char* reason = nullptr;
  kit::MeshShape* mesh = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, &reason);
  if (mesh == nullptr) return 0;
  kit::TreeCode* code = new kit::TreeCode(part.triangleCount);
  kit::BvTreeShape* tree = kit::BvTreeShape::Create(mesh, code, &reason);
  // The local references are dropped before the null check, so a failed creation leaks neither
  // object; from here on the tree's own references must keep both alive.
  code->RemoveReference();
  mesh->RemoveReference();
  if (tree == nullptr) return 0;

  normal = vec3::Unit(normal);
  // The small x keeps the cross product from vanishing for a vertical normal: (0, 1, 0) gives (0,
  // 0, -0.001), which becomes t = (0, 0, -1), and then s = (-1, 0, 0).
  const Vector3 t = vec3::Unit(Cross(normal, Vector3{0.001f, 1.0f, 0.0f}));
  const Vector3 s = vec3::Unit(Cross(normal, t));
  Matrix44 box{};
  // The normal is the box's first axis, so the first half extent below must be the depth; the
  // centre fills the translation row.
  const Vector3 rows[4] = {normal, s, t, centre};
  for (int r = 0; r < 4; ++r) {
    box.m[r * 4] = rows[r].x;
    box.m[r * 4 + 1] = rows[r].y;
    box.m[r * 4 + 2] = rows[r].z;
  }
  box.m[15] = 1.0f;
  const float w = std::fmin(std::fabs(halfWidth), 100.0f);
  // Depth is a multiple of the width: a half width of 2 and a depth of 0.5 give half extents of 1,
  // 2 and 2.
  const Vector3 half{w * std::fmin(std::fabs(depth), 10.0f), w, w};
  std::vector<Vector3> corners(768);
  int32_t material = surface;
  const int32_t n =
      CollectMoppTrianglesInBox(corners.data(), tree, box, half, 768, &material, (surface & 1) != 0);
  tree->RemoveReference();
  DecalMesh welded;
  WeldDecalTriangles(corners.data(), n, normal, &welded);

  DecalPlacement placement;
  placement.normal = normal;
  placement.centre = centre;
  placement.tangent = t;
  placement.bitangent = s;
  placement.halfWidth = w;
  DecalAtlas atlas;
  if (!atlas.NextRect(atlas.KindForSurface(3, surface), &placement.rect)) placement.rect = DecalRect{};
  CDecalBuffer ring(8, 100, 120, 0.015f, 2);
  for (int i = 0; i < 10; ++i) {
    const int32_t id =
        ring.AddDecal(welded.vertices, welded.vertexCount, welded.indices, welded.indexCount, placement);
    // Removing the fourth decal makes the later additions and updates work on a ring that has had
    // one taken out.
    if (i == 3) ring.RemoveDecal(id);
    ring.Update(0.05f);
  }
  // The extra element keeps the pointers valid when the ring holds nothing.
  std::vector<DecalVertex> drawn(static_cast<size_t>(ring.UsedVertices()) + 1);
  std::vector<uint16_t> indices(static_cast<size_t>(ring.UsedIndices()) + 1);
  int32_t written = 0;
  ring.Render(drawn.data(), indices.data(), 0, &written);
  return 0;
}
