/*
 * Presents triangle meshes held in the caller's memory to the collision library, and finds the
 * triangles a placed box touches. MeshShape::Create checks the sub-parts before it builds
 * anything, then gives the library pointers into the caller's arrays. BvTreeShape ties a mesh to a
 * tree code, of which only the triangle count is kept, and has the library build the search tree.
 * Triangles are named by 32-bit keys with the sub-part in the high bits; QueryBvTreeAabb collects
 * such keys and GetTriangle looks them up.
 */
#include "platform/physics/kit_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_error_report.h"

namespace kit {
namespace {

static_assert(sizeof(float) == 4 && sizeof(uint16_t) == 2, "meshes are used in place");

// The library's quantized tree holds at most 1024 sub-parts.
constexpr uint32_t kMaxSubparts = 1024;

uint16_t LoadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
float LoadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Stores the reason if the caller asked for it, reports a warning and returns a null of the
// caller's result type, so a refusal is a single return.
template <class T>
T* Refuse(const char* why, const char** reason, uint32_t id) {
  if (reason != nullptr) *reason = why;
  Report(CKitErrorReport::kWarning, id, why, __FILE__, __LINE__);
  return nullptr;
}

// Projects the triangle and a box centred at the origin onto one axis, which need not have unit
// length because both sides scale alike. With r = 1, a triangle spanning 2 to 4 is separated; one
// that starts at 1 touches and counts as overlapping.
bool OverlapOnAxis(const Vec3 v[3], Vec3 axis, Vec3 half) {
  const float p0 = Dot(v[0], axis), p1 = Dot(v[1], axis), p2 = Dot(v[2], axis);
  const float r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
  const float lo = std::min(p0, std::min(p1, p2));
  const float hi = std::max(p0, std::max(p1, p2));
  return !(lo > r || hi < -r);
}

}  // namespace

// Returns null when the part can be used. Counts and pointers are tested before the loops read
// through them.
const char* CheckMeshSubpart(const MeshSubpart& part, uint32_t maxTriangles) {
  if (part.vertexCount > kMaxMeshVertices) return "mesh with more than 65535 vertices";
  if (part.triangleCount > maxTriangles) return "mesh with more triangles than its shape keys hold";
  if (part.vertexCount > 0 && part.vertices == nullptr) return "mesh vertices missing";
  if (part.triangleCount > 0 && part.triangles == nullptr) return "mesh triangles missing";
  if (reinterpret_cast<uintptr_t>(part.vertices) % 4 != 0) return "mesh vertices not 4-byte aligned";
  if (reinterpret_cast<uintptr_t>(part.triangles) % 2 != 0) return "mesh triangles not 2-byte aligned";
  const uint8_t* vertices = static_cast<const uint8_t*>(part.vertices);
  for (uint32_t i = 0; i < part.vertexCount * 3; ++i) {
    const float c = LoadF32(vertices + 4 * i);
    if (!std::isfinite(c) || std::fabs(c) > kMaxMeshCoordinate)
      return "mesh vertex not finite or too far out";
  }
  const uint8_t* triangles = static_cast<const uint8_t*>(part.triangles);
  // A triangle takes 8 bytes: three 16-bit vertex indices and a 16-bit word. This check lets
  // GetTriangle follow the indices without testing them again.
  for (uint32_t t = 0; t < part.triangleCount; ++t)
    for (int k = 0; k < 3; ++k)
      if (LoadU16(triangles + 8 * static_cast<size_t>(t) + 2 * k) >= part.vertexCount)
        return "mesh triangle names a vertex that does not exist";
  return nullptr;
}

MeshShape::MeshShape() : Shape(ShapeType::Mesh) {}

MeshShape::~MeshShape() = default;

MeshShape* MeshShape::Create(const MeshSubpart* parts, int count, float radius, int subpartBits,
                             const char** reason) {
  // Keeps the key shift, 32 - subpartBits, in 16..31; a shift by 32 would be undefined.
  if (subpartBits < 1 || subpartBits > 16)
    return Refuse<MeshShape>("mesh sub-part bits outside 1..16", reason, kReportMeshRefused);
  if (parts == nullptr || count <= 0)
    return Refuse<MeshShape>("mesh without sub-parts", reason, kReportMeshRefused);
  if (static_cast<uint32_t>(count) > std::min<uint32_t>(kMaxSubparts, 1u << subpartBits))
    return Refuse<MeshShape>("mesh with more sub-parts than its shape keys hold", reason, kReportMeshRefused);
  // With 12 sub-part bits, 20 remain for 2^20 triangles per part, and the 4096 possible parts are
  // cut to 1024.
  const uint32_t maxTriangles = 1u << (32 - subpartBits);
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    if (const char* why = CheckMeshSubpart(parts[i], maxTriangles))
      return Refuse<MeshShape>(why, reason, kReportMeshRefused);
    total += parts[i].triangleCount;
  }
  if (total == 0) return Refuse<MeshShape>("mesh without triangles", reason, kReportMeshRefused);
  MeshShape* mesh = new MeshShape();
  mesh->radius_ = std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
  mesh->subpartBits_ = subpartBits;
  // With 10 bits, 1024 parts of 2^22 triangles sum to 2^32, one more than 32 bits hold, hence the
  // 64-bit sum and the cap.
  mesh->totalTriangles_ = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
  btTriangleIndexVertexArray* array = new btTriangleIndexVertexArray();
  for (int i = 0; i < count; ++i) {
    // Only the descriptor is copied, so the vertex and triangle arrays must outlive the mesh.
    mesh->parts_.push_back(parts[i]);
    btIndexedMesh indexed;
    indexed.m_numTriangles = static_cast<int>(parts[i].triangleCount);
    indexed.m_triangleIndexBase = static_cast<const unsigned char*>(parts[i].triangles);
    indexed.m_triangleIndexStride = 8;
    indexed.m_numVertices = static_cast<int>(parts[i].vertexCount);
    indexed.m_vertexBase = static_cast<const unsigned char*>(parts[i].vertices);
    indexed.m_vertexStride = 12;
    indexed.m_indexType = PHY_SHORT;
    indexed.m_vertexType = PHY_FLOAT;
    array->addIndexedMesh(indexed, PHY_SHORT);
  }
  mesh->impl_->meshInterface = array;
  return mesh;
}

uint32_t MeshShape::MakeKey(uint32_t subpart, uint32_t triangle) const {
  // With 4 sub-part bits, sub-part 3 and triangle 5 give 0x30000005. The mask keeps a large
  // triangle number out of the sub-part bits.
  return (subpart << (32 - subpartBits_)) | (triangle & ((1u << (32 - subpartBits_)) - 1u));
}

uint32_t MeshShape::TriangleOfKey(uint32_t key) const { return key & ((1u << (32 - subpartBits_)) - 1u); }

bool MeshShape::GetTriangle(uint32_t key, Vec3 vertices[3], uint16_t* word) const {
  const uint32_t subpart = SubpartOfKey(key);
  const uint32_t triangle = TriangleOfKey(key);
  // A key that names no triangle leaves both outputs untouched.
  if (subpart >= parts_.size() || triangle >= parts_[subpart].triangleCount) return false;
  const MeshSubpart& part = parts_[subpart];
  const uint8_t* t = static_cast<const uint8_t*>(part.triangles) + 8 * static_cast<size_t>(triangle);
  const uint8_t* v = static_cast<const uint8_t*>(part.vertices);
  for (int k = 0; k < 3; ++k) {
    const uint8_t* p = v + 12 * static_cast<size_t>(LoadU16(t + 2 * k));
    vertices[k] = {LoadF32(p), LoadF32(p + 4), LoadF32(p + 8)};
  }
  if (word != nullptr) *word = LoadU16(t + 6);
  return true;
}

bool BinaryReader::ReadU8(uint8_t* value) {
  if (Remaining() < 1) return false;
  *value = data_[position_++];
  return true;
}

// Assembles the low byte first whatever the machine's order: 01 02 00 00 reads as 513. On failure
// neither value nor position changes.
bool BinaryReader::ReadU32(uint32_t* value) {
  if (Remaining() < 4) return false;
  const uint8_t* p = data_ + position_;
  *value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  position_ += 4;
  return true;
}

bool BinaryReader::Skip(size_t bytes) {
  if (Remaining() < bytes) return false;
  position_ += bytes;
  return true;
}

// Reads a tag, a length, and that many bytes, of which the first four are the triangle count. A
// bad tag or length puts the reader back where it started; a count that is too large leaves it
// past the block.
TreeCode* ReadTreeCode(BinaryReader& reader, const char** reason) {
  const size_t start = reader.Position();
  uint32_t tag = 0, length = 0, triangles = 0;
  if (!reader.ReadU32(&tag) || tag != kTreeCodeTag) {
    reader.Seek(start);
    return Refuse<TreeCode>("tree code without its tag", reason, kReportTreeCodeRefused);
  }
  if (!reader.ReadU32(&length) || length < 4 || length > reader.Remaining()) {
    reader.Seek(start);
    return Refuse<TreeCode>("tree code length below 4 or beyond its file", reason, kReportTreeCodeRefused);
  }
  // The length test above guarantees these four bytes and the skip, so the results need no check.
  reader.ReadU32(&triangles);
  reader.Skip(length - 4);
  if (triangles > (1u << 20))
    return Refuse<TreeCode>("tree code for more than 2^20 triangles", reason, kReportTreeCodeRefused);
  return new TreeCode(triangles);
}

void AppendTreeCode(std::vector<uint8_t>& out, uint32_t triangleCount) {
  // The length covers the count alone, the shortest block ReadTreeCode accepts.
  const uint32_t words[3] = {kTreeCodeTag, 4, triangleCount};
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

BvTreeShape::BvTreeShape(MeshShape* mesh, TreeCode* code)
    : Shape(ShapeType::BvTree), mesh_(mesh), code_(code) {
  mesh_->AddReference();
  code_->AddReference();
  // The flags ask for quantized bounds and for the tree to be built now.
  btBvhTriangleMeshShape* tree = new btBvhTriangleMeshShape(mesh_->Impl()->meshInterface, true, true);
  tree->setMargin(mesh_->GetRadius());
  impl_->shape = tree;
  tree->setUserPointer(this);
}

BvTreeShape* BvTreeShape::Create(MeshShape* mesh, TreeCode* code, const char** reason) {
  if (mesh == nullptr || code == nullptr)
    return Refuse<BvTreeShape>("tree without mesh or code", reason, kReportTreeCodeRefused);
  if (code->GetTriangleCount() != mesh->GetTotalTriangleCount())
    return Refuse<BvTreeShape>("tree code made for another mesh (triangle count)", reason,
                               kReportTreeCodeRefused);
  return new BvTreeShape(mesh, code);
}

BvTreeShape::~BvTreeShape() {
  // The library's shape uses the mesh's interface, so it must go before the mesh reference is
  // dropped.
  delete impl_->shape;
  impl_->shape = nullptr;
  code_->RemoveReference();
  mesh_->RemoveReference();
}

// Separating axis test in the box's own frame, where the box is centred at the origin: 3 face
// normals, the triangle's normal and 9 edge pairs. One axis with a gap proves them apart; if none
// of the 13 has one, they meet.
bool TriangleOverlapsBox(const Vec3 triangle[3], const Transform& box, Vec3 half) {
  Vec3 v[3];
  for (int i = 0; i < 3; ++i) v[i] = InverseTransformPoint(box, triangle[i]);
  const Vec3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  // The box's faces.
  for (const Vec3& a : axes)
    if (!OverlapOnAxis(v, a, half)) return false;
  // The triangle's plane.
  const Vec3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  const Vec3 normal = Cross(e[0], e[1]);
  // A triangle without area can have a zero normal; then all projections are 0 and this test
  // separates nothing.
  if (!OverlapOnAxis(v, normal, half)) return false;
  // Edge against edge.
  for (const Vec3& edge : e)
    for (const Vec3& a : axes) {
      const Vec3 axis = Cross(edge, a);
      // An edge parallel to the box axis gives no direction to test.
      if (Dot(axis, axis) == 0.0f) continue;
      if (!OverlapOnAxis(v, axis, half)) return false;
    }
  return true;
}

void QueryBvTreeAabb(const BvTreeShape* tree, const Transform& box, Vec3 halfExtents,
                     std::vector<uint32_t>& keys) {
  if (tree == nullptr || tree->Impl()->shape == nullptr) return;
  // The tree is searched with the upright box around the turned one, so it can offer triangles the
  // box misses; processTriangle applies the exact test.
  const Aabb bounds = TransformAabb(box, {-halfExtents, halfExtents});
  struct Collector : btTriangleCallback {
    const MeshShape* mesh;
    const Transform* box;
    Vec3 half;
    std::vector<uint32_t> found;
    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
      const Vec3 v[3] = {FromBt(triangle[0]), FromBt(triangle[1]), FromBt(triangle[2])};
      if (TriangleOverlapsBox(v, *box, half))
        found.push_back(mesh->MakeKey(static_cast<uint32_t>(partId), static_cast<uint32_t>(triangleIndex)));
    }
  } collector;
  collector.mesh = tree->GetMeshShape();
  collector.box = &box;
  collector.half = halfExtents;
  static_cast<btBvhTriangleMeshShape*>(tree->Impl()->shape)
      ->processAllTriangles(&collector, ToBt(bounds.min), ToBt(bounds.max));
  // Sorting makes the result independent of the order in which the tree is walked. It is done in a
  // separate list so that keys already in the caller's vector keep their place.
  std::sort(collector.found.begin(), collector.found.end());
  collector.found.erase(std::unique(collector.found.begin(), collector.found.end()), collector.found.end());
  keys.insert(keys.end(), collector.found.begin(), collector.found.end());
}

}  // namespace kit
