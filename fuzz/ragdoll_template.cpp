// Reads untrusted bytes as the level's "ragdoll" template (its bodies and
// joints, by name) and then as a ragdoll's record. The template's check
// keeps only bodies named one of the eleven and only joints between kept
// bodies; the record reader refuses what does not fit and reads nothing
// past the end.
//
// Input layout: byte B (bodies, at most 16), then B bytes naming a body
// (below 11: that ragdoll body; else a hash of its own); byte C (joints, at
// most 16), then C pairs of such bytes; the rest is a ragdoll record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_manager.h"

namespace {

uint32_t NameOf(uint8_t byte) {
  return byte < kRagdollBodyNames ? CrcString(0, kRagdollBodyName[byte]) : 0x9E3779B9u * byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  SetLogLevel(LogLevel::Off);
  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.ReleaseTemplates();
  size_t at = 0;
  const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  const uint32_t key = CrcStringConst("ragdoll");
  PhysicsShapeRecord shape;
  shape.nameHash = 0x5A5A0001u;
  shape.templateKey = key;
  shape.halfExtents[0] = shape.halfExtents[1] = shape.halfExtents[2] = 0.1f;
  physics.AddTemplate(shape);
  const int bodies = next() % 17;
  for (int i = 0; i < bodies; ++i) {
    PhysicsBodyDescription body;
    body.nodeHash = NameOf(next());
    body.templateKey = key;
    body.mass = 1.0f;
    body.shapeHashes.push_back(shape.nameHash);
    physics.AddBodyDescription(body);
  }
  const int joints = next() % 17;
  for (int i = 0; i < joints; ++i) {
    PhysicsConstraintDescription joint;
    joint.nodeA = NameOf(next());
    joint.nodeB = NameOf(next());
    joint.kind = 4;
    joint.templateKey = key;
    physics.AddConstraintDescription(joint);
  }
  RagdollRecord record;
  PrepareRagdollRecord(&record, key);
  ResolveRagdollRecord(&record);
  if (record.bodyCount > kRagdollBodyNames) std::abort();
  for (const PhysicsConstraintDescription* joint : record.constraints) {
    if (RagdollBodyBoneNameHash(joint->nodeA) == 0 || RagdollBodyBoneNameHash(joint->nodeB) == 0) std::abort();
  }
  for (const auto& [hash, s] : record.dataSet->shapes)
    if (s.material != 15) std::abort();
  ComputeRagdollBodyOffsets(&record, nullptr);
  if (record.bodyOffsets.size() != static_cast<size_t>(record.bodyCount)) std::abort();
  // The rest as a ragdoll's record, into a ragdoll not built (no world).
  CHumanRagdoll ragdoll;
  CBitBuffer stream(size - at);
  for (size_t i = at; i < size; ++i) stream.WriteBits(data[i], 8);
  stream.SetPosition(0);
  const bool read = CHumanRagdoll::Read(stream, &ragdoll);
  if (!read && stream.GetPosition() != 0) std::abort();
  if (ragdoll.IsLimp() && !read) std::abort();
  ReleaseRagdollRecord(&record);
  physics.ReleaseTemplates();
  return 0;
}
