#pragma once
// The level package's physics records, read into native records: body
// descriptions (96 bytes), shape records (112 bytes) and constraint
// descriptions (152 bytes), little-endian. Every count and array is checked
// against the bytes it claims; the image is never written. The kit objects
// built from a record are cached in the record itself.
//
// Body description: 0x40 shape count, 0x44 -> shape name hashes (u32 each),
// 0x48 mass (0 fixed; a fractional part strictly between 0.122 and 0.124
// marks a floating body), 0x4C restitution, 0x50 friction, 0x54 flags (0x04
// fixed; 0x08, 0x10, 0x20 wake-up kinds), 0x58 node name hash, 0x5C template
// key.
//
// Shape record: 0x00 name hash, 0x04 bits 0-3 surface material, 0x08
// translation, 0x14 rotation (3 rows of 3), 0x38 kind (0 box, 1 sphere, 3
// convex hull, 4 mesh), 0x3C half extents, 0x48 radius, 0x4C vertex count,
// 0x50 plane count, 0x54 -> vertices, 0x58 -> planes, 0x5C triangle count,
// 0x60 -> triangles, 0x64 length and 0x68 offset of the mesh's entry in
// "physics_temp", 0x6C template key.
//
// Constraint description: 0x00/0x04 node name hashes A and B, 0x10
// breakable, 0x14 threshold, 0x1C kind (0 hinge, limited when the byte at
// 0x38 is set; 2 ragdoll joint; 3 powered hinge; 4 powered ragdoll joint; 5
// ragdoll joint with the value at 0x48), 0x20, 0x24, 0x30, 0x34 ragdoll
// limits, 0x3C, 0x40 hinge limits, 0x48 hinge limit or joint value, six
// vectors at 0x4C + 12 k, 0x94 template key.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {
class Shape;
class ConstraintData;
}  // namespace kit

inline constexpr uint32_t kPhysicsBodyRecordSize = 96;
inline constexpr uint32_t kPhysicsShapeRecordSize = 112;
inline constexpr uint32_t kPhysicsConstraintRecordSize = 152;
// Bounds of what one record may list.
inline constexpr uint32_t kMaxBodyShapes = 256;
inline constexpr uint32_t kMaxHullVertices = 4096;
inline constexpr uint32_t kMaxHullPlanes = 4096;
inline constexpr uint32_t kMaxShapeMeshTriangles = 1u << 20;

// An array a pointer field refers to: its bytes up to the end of the image
// (null when the field is null).
struct PhysicsArrayRef {
  const uint8_t* data = nullptr;
  size_t available = 0;
};

enum class PhysicsShapeKind : uint32_t { Box = 0, Sphere = 1, Hull = 3, Mesh = 4 };

struct PhysicsBodyDescription {
  std::vector<uint32_t> shapeHashes;
  float mass = 0.0f;
  float restitution = 0.0f;
  float friction = 0.0f;
  uint32_t flags = 0;
  uint32_t nodeHash = 0;
  uint32_t templateKey = 0;
};

struct PhysicsShapeRecord {
  uint32_t nameHash = 0;
  uint32_t material = 0;
  float translation[3] = {0.0f, 0.0f, 0.0f};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t kind = 0;
  float halfExtents[3] = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  // Convex hull: copied; mesh: in place in the package.
  std::vector<float> hullVertices;
  std::vector<float> hullPlanes;
  uint32_t vertexCount = 0;
  const uint8_t* meshVertices = nullptr;
  uint32_t triangleCount = 0;
  const uint8_t* meshTriangles = nullptr;
  uint32_t tempLength = 0;
  uint32_t tempOffset = 0;
  uint32_t templateKey = 0;
  // The built shape (one reference), once built.
  kit::Shape* cached = nullptr;
  bool IsMesh() const { return kind == static_cast<uint32_t>(PhysicsShapeKind::Mesh); }
};

struct PhysicsConstraintDescription {
  uint32_t nodeA = 0;
  uint32_t nodeB = 0;
  bool breakable = false;
  float threshold = 0.0f;
  uint32_t kind = 0;
  float ragdoll[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // values at 0x20, 0x24, 0x30, 0x34
  bool limited = false;
  float hingeLow = 0.0f;   // 0x3C
  float hingeHigh = 0.0f;  // 0x40
  float value = 0.0f;      // 0x48
  float v[6][3] = {};
  uint32_t templateKey = 0;
  // The built constraint data (one reference), once built.
  kit::ConstraintData* cached = nullptr;
};

// Each reader returns false, with the reason, when the record is refused;
// `record` must hold the record's full size.
bool ReadPhysicsBodyDescription(const uint8_t* record, PhysicsArrayRef shapeHashes, PhysicsBodyDescription* out,
                                const char** reason);
bool ReadPhysicsShapeRecord(const uint8_t* record, PhysicsArrayRef vertices, PhysicsArrayRef planes,
                            PhysicsArrayRef triangles, PhysicsShapeRecord* out, const char** reason);
bool ReadPhysicsConstraintDescription(const uint8_t* record, PhysicsConstraintDescription* out,
                                      const char** reason);

// The body's layer marker: the mass's fractional part strictly between
// 0.122 and 0.124.
bool IsFloatingMass(float mass);

// Writers for the data tool and the tests (pointer fields left 0; the
// caller stores them).
void WritePhysicsBodyDescription(const PhysicsBodyDescription& body, uint8_t* record);
void WritePhysicsShapeRecord(const PhysicsShapeRecord& shape, uint8_t* record);
void WritePhysicsConstraintDescription(const PhysicsConstraintDescription& constraint, uint8_t* record);
