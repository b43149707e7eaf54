/*
 * Converts body, shape and constraint records between fixed-offset little-endian bytes and native
 * structs. The readers go through U32 and F32, which build values byte by byte, so a record needs
 * no alignment and the host's byte order does not matter. Each reader resets its output first,
 * checks counts and array bounds before touching an array, and refuses through Fail; after a
 * refusal the output may be partly filled and must not be used. The writers clear the record and
 * store fields at the same offsets, but not the arrays that pointer fields refer to.
 */
#include "physics/physics_records.h"

#include <cmath>
#include <cstring>

namespace {

uint32_t U32(const uint8_t* p, uint32_t offset) {
  // The lowest address holds the lowest byte: 78 56 34 12 reads as 0x12345678. Each byte is
  // widened before its shift so that the top one does not land in a sign bit.
  return uint32_t{p[offset]} | uint32_t{p[offset + 1]} << 8 | uint32_t{p[offset + 2]} << 16 |
         uint32_t{p[offset + 3]} << 24;
}

float F32(const uint8_t* p, uint32_t offset) {
  const uint32_t bits = U32(p, offset);
  float value;
  // Copying the bits keeps the exact float pattern without reading through a pointer of the wrong
  // type.
  std::memcpy(&value, &bits, 4);
  return value;
}

void PutU32(uint8_t* p, uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[offset + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(uint8_t* p, uint32_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutU32(p, offset, bits);
}

// Returns false so that a reader can store the reason and leave in one statement; a caller that
// wants no reason passes null.
bool Fail(const char** reason, const char* why) {
  if (reason != nullptr) *reason = why;
  return false;
}

// The array holds `count` entries of `size` bytes.
bool Holds(PhysicsArrayRef ref, uint64_t count, uint64_t size) {
  // An empty array may have a null pointer. The product is taken in 64 bits, so a 32-bit count
  // cannot wrap it: 3 vertices of 12 bytes need 36 available bytes.
  return count == 0 || (ref.data != nullptr && count * size <= ref.available);
}

bool Finite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace

bool IsFloatingMass(float mass) {
  // A mass of 80.123 leaves about 0.123 and is marked, while 80.0 leaves 0 and is not. The band
  // around 0.123 absorbs float rounding, so an equality test would not do here.
  const float fraction = mass - std::floor(mass);
  return fraction > 0.122f && fraction < 0.124f;
}

bool ReadPhysicsBodyDescription(const uint8_t* record, PhysicsArrayRef shapeHashes, PhysicsBodyDescription* out,
                                const char** reason) {
  *out = PhysicsBodyDescription{};
  const uint32_t count = U32(record, 0x40);
  // The limit is tested before the list is reserved, so a damaged count cannot ask for a huge
  // allocation.
  if (count > kMaxBodyShapes) return Fail(reason, "body description lists too many shapes");
  if (!Holds(shapeHashes, count, 4)) return Fail(reason, "body description's shape list lies outside the package");
  out->shapeHashes.reserve(count);
  for (uint32_t i = 0; i < count; ++i) out->shapeHashes.push_back(U32(shapeHashes.data, 4 * i));
  out->mass = F32(record, 0x48);
  out->restitution = F32(record, 0x4C);
  out->friction = F32(record, 0x50);
  const float values[3] = {out->mass, out->restitution, out->friction};
  // Zero mass passes, since it stands for a fixed body; a negative or non-finite one is refused.
  if (!Finite(values, 3) || out->mass < 0.0f) return Fail(reason, "body description has a bad mass or surface");
  out->flags = U32(record, 0x54);
  out->nodeHash = U32(record, 0x58);
  out->templateKey = U32(record, 0x5C);
  return true;
}

bool ReadPhysicsShapeRecord(const uint8_t* record, PhysicsArrayRef vertices, PhysicsArrayRef planes,
                            PhysicsArrayRef triangles, PhysicsShapeRecord* out, const char** reason) {
  *out = PhysicsShapeRecord{};
  out->nameHash = U32(record, 0x00);
  // Bits above the low four are dropped, so 0x23 becomes material 3.
  out->material = U32(record, 0x04) & 15u;
  for (uint32_t i = 0; i < 3; ++i) out->translation[i] = F32(record, 0x08 + 4 * i);
  for (uint32_t i = 0; i < 9; ++i) out->rotation[i] = F32(record, 0x14 + 4 * i);
  out->kind = U32(record, 0x38);
  for (uint32_t i = 0; i < 3; ++i) out->halfExtents[i] = F32(record, 0x3C + 4 * i);
  out->radius = F32(record, 0x48);
  out->templateKey = U32(record, 0x6C);
  // These fields are checked for every kind, so even a sphere is refused when its unused half
  // extents hold a NaN.
  if (!Finite(out->translation, 3) || !Finite(out->rotation, 9) || !Finite(out->halfExtents, 3) ||
      !std::isfinite(out->radius))
    return Fail(reason, "shape record has a value that is not a number");
  const uint32_t vertexCount = U32(record, 0x4C);
  const uint32_t planeCount = U32(record, 0x50);
  const uint32_t triangleCount = U32(record, 0x5C);
  switch (static_cast<PhysicsShapeKind>(out->kind)) {
    case PhysicsShapeKind::Box:
      if (!(out->halfExtents[0] > 0.0f && out->halfExtents[1] > 0.0f && out->halfExtents[2] > 0.0f))
        return Fail(reason, "box shape without a size");
      break;
    case PhysicsShapeKind::Sphere:
      if (!(out->radius > 0.0f)) return Fail(reason, "sphere shape without a radius");
      break;
    case PhysicsShapeKind::Hull:
      // Four points are the fewest that can enclose a volume. The plane count has no lower bound,
      // so a hull without planes is accepted.
      if (vertexCount < 4 || vertexCount > kMaxHullVertices) return Fail(reason, "hull shape has a bad vertex count");
      if (planeCount > kMaxHullPlanes) return Fail(reason, "hull shape has a bad plane count");
      if (!Holds(vertices, vertexCount, 12) || !Holds(planes, planeCount, 16))
        return Fail(reason, "hull shape's arrays lie outside the package");
      // Hull data is copied out as floats, three per vertex and four per plane: 8 vertices become
      // 24 floats read from 96 bytes. The count limits above keep the 32-bit index arithmetic from
      // overflowing.
      out->hullVertices.resize(size_t{vertexCount} * 3);
      for (uint32_t i = 0; i < vertexCount * 3; ++i) out->hullVertices[i] = F32(vertices.data, 4 * i);
      out->hullPlanes.resize(size_t{planeCount} * 4);
      for (uint32_t i = 0; i < planeCount * 4; ++i) out->hullPlanes[i] = F32(planes.data, 4 * i);
      if (!Finite(out->hullVertices.data(), static_cast<int>(out->hullVertices.size())) ||
          !Finite(out->hullPlanes.data(), static_cast<int>(out->hullPlanes.size())))
        return Fail(reason, "hull shape has a value that is not a number");
      out->vertexCount = vertexCount;
      break;
    case PhysicsShapeKind::Mesh:
      if (vertexCount == 0 || vertexCount > 65535 || triangleCount == 0 || triangleCount > kMaxShapeMeshTriangles)
        return Fail(reason, "mesh shape has a bad vertex or triangle count");
      if (!Holds(vertices, vertexCount, 12) || !Holds(triangles, triangleCount, 8))
        return Fail(reason, "mesh shape's arrays lie outside the package");
      out->vertexCount = vertexCount;
      // Mesh arrays are borrowed, not copied, so the package image must stay in place for as long
      // as the record's pointers are used.
      out->meshVertices = vertices.data;
      out->triangleCount = triangleCount;
      out->meshTriangles = triangles.data;
      out->tempLength = U32(record, 0x64);
      out->tempOffset = U32(record, 0x68);
      if (out->tempLength < 12) return Fail(reason, "mesh shape's entry in physics_temp is too short");
      break;
    // An unknown kind is accepted, not refused; its common fields are filled and its counts stay
    // 0.
    default:
      break;  // no shape of this kind is built
  }
  return true;
}

bool ReadPhysicsConstraintDescription(const uint8_t* record, PhysicsConstraintDescription* out,
                                      const char** reason) {
  *out = PhysicsConstraintDescription{};
  out->nodeA = U32(record, 0x00);
  out->nodeB = U32(record, 0x04);
  // Any nonzero word counts as true; the writer stores exactly 1.
  out->breakable = U32(record, 0x10) != 0;
  out->threshold = F32(record, 0x14);
  out->kind = U32(record, 0x1C);
  out->ragdoll[0] = F32(record, 0x20);
  out->ragdoll[1] = F32(record, 0x24);
  // The third and fourth limits do not follow the second directly: 0x28 and 0x2C are skipped, here
  // and in the writer.
  out->ragdoll[2] = F32(record, 0x30);
  out->ragdoll[3] = F32(record, 0x34);
  out->limited = record[0x38] != 0;
  out->hingeLow = F32(record, 0x3C);
  out->hingeHigh = F32(record, 0x40);
  out->value = F32(record, 0x48);
  // Each vector takes 12 bytes, so v[2][1] comes from 0x4C + 24 + 4 = 0x68. The last float sits at
  // 0x90, just before the template key at 0x94.
  for (uint32_t k = 0; k < 6; ++k)
    for (uint32_t i = 0; i < 3; ++i) out->v[k][i] = F32(record, 0x4C + 12 * k + 4 * i);
  out->templateKey = U32(record, 0x94);
  const float scalars[8] = {out->threshold, out->ragdoll[0], out->ragdoll[1], out->ragdoll[2],
                            out->ragdoll[3], out->hingeLow,   out->hingeHigh,  out->value};
  // The six vectors lie together in memory, so they are checked as one run of 18 floats. The kind
  // is passed on unchecked.
  if (!Finite(scalars, 8) || !Finite(&out->v[0][0], 18))
    return Fail(reason, "constraint description has a value that is not a number");
  return true;
}

void WritePhysicsBodyDescription(const PhysicsBodyDescription& body, uint8_t* record) {
  // Clearing first gives zeros to every byte not stored below, including the pointer at 0x44. Only
  // the number of shape hashes is written; the hashes themselves are left to the caller.
  std::memset(record, 0, kPhysicsBodyRecordSize);
  PutU32(record, 0x40, static_cast<uint32_t>(body.shapeHashes.size()));
  PutF32(record, 0x48, body.mass);
  PutF32(record, 0x4C, body.restitution);
  PutF32(record, 0x50, body.friction);
  PutU32(record, 0x54, body.flags);
  PutU32(record, 0x58, body.nodeHash);
  PutU32(record, 0x5C, body.templateKey);
}

void WritePhysicsShapeRecord(const PhysicsShapeRecord& shape, uint8_t* record) {
  std::memset(record, 0, kPhysicsShapeRecordSize);
  PutU32(record, 0x00, shape.nameHash);
  PutU32(record, 0x04, shape.material);
  for (uint32_t i = 0; i < 3; ++i) PutF32(record, 0x08 + 4 * i, shape.translation[i]);
  for (uint32_t i = 0; i < 9; ++i) PutF32(record, 0x14 + 4 * i, shape.rotation[i]);
  PutU32(record, 0x38, shape.kind);
  for (uint32_t i = 0; i < 3; ++i) PutF32(record, 0x3C + 4 * i, shape.halfExtents[i]);
  PutF32(record, 0x48, shape.radius);
  const bool hull = shape.kind == static_cast<uint32_t>(PhysicsShapeKind::Hull);
  // A hull's count comes from its copied floats, 24 floats giving 8 vertices, so vertexCount need
  // not be set. A mesh holds no such copy and uses vertexCount.
  PutU32(record, 0x4C, hull ? static_cast<uint32_t>(shape.hullVertices.size() / 3) : shape.vertexCount);
  PutU32(record, 0x50, static_cast<uint32_t>(shape.hullPlanes.size() / 4));
  PutU32(record, 0x5C, shape.triangleCount);
  PutU32(record, 0x64, shape.tempLength);
  PutU32(record, 0x68, shape.tempOffset);
  PutU32(record, 0x6C, shape.templateKey);
}

void WritePhysicsConstraintDescription(const PhysicsConstraintDescription& c, uint8_t* record) {
  std::memset(record, 0, kPhysicsConstraintRecordSize);
  PutU32(record, 0x00, c.nodeA);
  PutU32(record, 0x04, c.nodeB);
  PutU32(record, 0x10, c.breakable ? 1u : 0u);
  PutF32(record, 0x14, c.threshold);
  PutU32(record, 0x1C, c.kind);
  PutF32(record, 0x20, c.ragdoll[0]);
  PutF32(record, 0x24, c.ragdoll[1]);
  PutF32(record, 0x30, c.ragdoll[2]);
  PutF32(record, 0x34, c.ragdoll[3]);
  record[0x38] = c.limited ? 1 : 0;
  PutF32(record, 0x3C, c.hingeLow);
  PutF32(record, 0x40, c.hingeHigh);
  PutF32(record, 0x48, c.value);
  // Must keep the same stride as the loop in the reader, or the vectors will not survive a round
  // trip.
  for (uint32_t k = 0; k < 6; ++k)
    for (uint32_t i = 0; i < 3; ++i) PutF32(record, 0x4C + 12 * k + 4 * i, c.v[k][i]);
  PutU32(record, 0x94, c.templateKey);
}
