// The physics records of the level package: what the readers accept and
// refuse, and that the writers' records read back.
#include "physics/physics_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The result points into the vector and counts bytes, not elements, so the vector must outlive the
// reference and must not be resized while it is in use.
PhysicsArrayRef Ref(const std::vector<uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

TEST(PhysicsRecords, WrittenRecordsReadBack) {
  PhysicsBodyDescription body;
  body.shapeHashes = {7, 8};
  body.mass = 12.123f;
  body.restitution = 0.3f;
  body.friction = 0.6f;
  body.flags = 0x08;
  body.nodeHash = 0x1234;
  body.templateKey = 0x99;
  // One buffer serves the body record here and the joint record below, so the constraint size must
  // not fall below the body's.
  uint8_t record[kPhysicsConstraintRecordSize];
  WritePhysicsBodyDescription(body, record);
  // The writer fills only the fixed-size record; the shape hashes lie in a separate array that the
  // reader is handed. They are little-endian 32-bit words, so 7, 0, 0, 0 reads back as 7.
  const std::vector<uint8_t> hashes = {7, 0, 0, 0, 8, 0, 0, 0};
  PhysicsBodyDescription back;
  ASSERT_TRUE(ReadPhysicsBodyDescription(record, Ref(hashes), &back, nullptr));
  EXPECT_EQ(back.shapeHashes, body.shapeHashes);
  EXPECT_EQ(back.mass, 12.123f);
  EXPECT_EQ(back.nodeHash, 0x1234u);
  EXPECT_EQ(back.templateKey, 0x99u);
  // A mass whose fraction is .123 marks a floating body. 12.125 is only 0.002 away and must not
  // count, so the mass has to survive the round trip without rounding.
  EXPECT_TRUE(IsFloatingMass(back.mass));
  EXPECT_FALSE(IsFloatingMass(12.125f));

  PhysicsConstraintDescription joint;
  joint.kind = 3;
  joint.limited = true;
  joint.hingeLow = 0.5f;
  joint.v[5][2] = 4.0f;
  joint.templateKey = 5;
  WritePhysicsConstraintDescription(joint, record);
  PhysicsConstraintDescription jointBack;
  ASSERT_TRUE(ReadPhysicsConstraintDescription(record, &jointBack, nullptr));
  EXPECT_EQ(jointBack.kind, 3u);
  EXPECT_TRUE(jointBack.limited);
  EXPECT_EQ(jointBack.hingeLow, 0.5f);
  EXPECT_EQ(jointBack.v[5][2], 4.0f);
}

TEST(PhysicsRecords, CountsArraysAndValuesAreCheckedAtRegistration) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 256 bytes, or 64 words. The first 24 floats make eight points, all (1, -1, -1): the "hull" row
  // is accepted although its points coincide, so the reader checks counts and sizes, not the
  // hull's shape.
  std::vector<uint8_t> arrays(4 * 64, 0);
  for (size_t i = 0; i < 24; ++i) {
    const float v = (i % 3 == 0) ? 1.0f : -1.0f;
    std::memcpy(&arrays[4 * i], &v, 4);
  }
  // Thirty points of three floats need 360 bytes, more than the 256 given, so that hull is
  // refused. An unknown kind is accepted by the reader.
  struct ShapeCase {
    const char* name;
    uint32_t kind;
    uint32_t vertices, planes, triangles, tempLength;
    float half, radius, translation;
    bool ok;
  } cases[] = {
      {"box", 0, 0, 0, 0, 0, 0.5f, 0, 0, true},
      {"flat box", 0, 0, 0, 0, 0, 0.0f, 0, 0, false},
      {"sphere", 1, 0, 0, 0, 0, 0, 0.5f, 0, true},
      {"sphere without radius", 1, 0, 0, 0, 0, 0, 0.0f, 0, false},
      {"hull", 3, 8, 2, 0, 0, 0, 0, 0, true},
      {"hull of three points", 3, 3, 0, 0, 0, 0, 0, 0, false},
      {"hull past the arrays", 3, 30, 0, 0, 0, 0, 0, 0, false},
      {"hull with too many planes", 3, 8, 5000, 0, 0, 0, 0, 0, false},
      {"mesh", 4, 8, 0, 12, 24, 0, 0, 0, true},
      {"mesh past the arrays", 4, 8, 0, 40, 24, 0, 0, 0, false},
      {"mesh entry too short", 4, 8, 0, 12, 11, 0, 0, 0, false},
      {"placement not a number", 0, 0, 0, 0, 0, 0.5f, 0, nan, false},
      {"unknown kind", 9, 0, 0, 0, 0, 0, 0, 0, true},
  };
  for (const ShapeCase& c : cases) {
    PhysicsShapeRecord shape;
    shape.kind = c.kind;
    shape.halfExtents[0] = shape.halfExtents[1] = shape.halfExtents[2] = c.half;
    shape.radius = c.radius;
    // Only the first component is set; a single NaN there is enough for refusal.
    shape.translation[0] = c.translation;
    shape.vertexCount = c.vertices;
    shape.triangleCount = c.triangles;
    shape.tempLength = c.tempLength;
    uint8_t record[kPhysicsShapeRecordSize];
    WritePhysicsShapeRecord(shape, record);
    // The writer takes a hull's counts from its arrays: put them in.
    std::memcpy(record + 0x4C, &c.vertices, 4);
    // This runs for every kind; rows other than hulls have zero planes.
    std::memcpy(record + 0x50, &c.planes, 4);
    PhysicsShapeRecord back;
    const char* reason = nullptr;
    // The same 256 bytes stand behind all three array arguments, so each size check meets the same
    // limit. The reason may stay null, hence the guard when printing.
    EXPECT_EQ(ReadPhysicsShapeRecord(record, Ref(arrays), Ref(arrays), Ref(arrays), &back, &reason), c.ok)
        << c.name << (reason ? reason : "");
  }
  // A body listing more shapes than its array holds, or than any body may.
  PhysicsBodyDescription body;
  // 100 hashes need 400 bytes, but the array has 256.
  body.shapeHashes.assign(100, 1);
  uint8_t record[kPhysicsBodyRecordSize];
  WritePhysicsBodyDescription(body, record);
  PhysicsBodyDescription back;
  EXPECT_FALSE(ReadPhysicsBodyDescription(record, Ref(arrays), &back, nullptr));
  body.shapeHashes.assign(kMaxBodyShapes + 1, 1);
  WritePhysicsBodyDescription(body, record);
  // Big enough for every listed hash, so only the limit on shapes per body can cause the refusal.
  std::vector<uint8_t> big(4 * (kMaxBodyShapes + 1), 0);
  EXPECT_FALSE(ReadPhysicsBodyDescription(record, Ref(big), &back, nullptr));
  // With no shapes listed the empty array is not too short, which leaves the negative mass as the
  // cause.
  body.shapeHashes.clear();
  body.mass = -1.0f;
  WritePhysicsBodyDescription(body, record);
  EXPECT_FALSE(ReadPhysicsBodyDescription(record, {}, &back, nullptr));
}

}  // namespace
