// Reads arbitrary bytes as the level package's physics records (sections
// 19-21) and builds what they describe: the records are registered in a
// template, every shape is built, each body description becomes a body and
// each constraint description joins the first two bodies.
//
// Input layout: a sequence of records, each one byte of kind (0 body
// description, 1 shape record, 2 constraint description, by its value mod
// 3) and the record's bytes (96, 112 or 152); the bytes that follow the last
// whole record are the arrays every pointer field refers to.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/physics_records.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_world.h"

namespace {

constexpr uint32_t kSizes[3] = {kPhysicsBodyRecordSize, kPhysicsShapeRecordSize, kPhysicsConstraintRecordSize};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  struct Record {
    int kind;
    const uint8_t* bytes;
  };
  std::vector<Record> records;
  size_t at = 0;
  while (at < size) {
    const int kind = data[at] % 3;
    if (size - at - 1 < kSizes[kind]) break;
    records.push_back({kind, data + at + 1});
    at += 1 + kSizes[kind];
  }
  // The arrays, 4-byte aligned as in a package image.
  std::vector<uint32_t> words((size - at + 3) / 4 + 1, 0);
  std::memcpy(words.data(), data + at, size - at);
  const PhysicsArrayRef arrays{reinterpret_cast<const uint8_t*>(words.data()), size - at};

  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.InitLevel();
  std::vector<uint32_t> keys;
  for (const Record& r : records) {
    const char* reason = nullptr;
    if (r.kind == 0) {
      PhysicsBodyDescription body;
      if (ReadPhysicsBodyDescription(r.bytes, arrays, &body, &reason)) {
        physics.AddBodyDescription(body);
        keys.push_back(body.templateKey);
      }
    } else if (r.kind == 1) {
      PhysicsShapeRecord shape;
      if (ReadPhysicsShapeRecord(r.bytes, arrays, arrays, arrays, &shape, &reason)) physics.AddTemplate(shape);
    } else {
      PhysicsConstraintDescription constraint;
      if (ReadPhysicsConstraintDescription(r.bytes, &constraint, &reason))
        physics.AddConstraintDescription(constraint);
    }
  }
  std::vector<CPhysicsBody*> bodies;
  for (uint32_t key : keys) {
    CPhysicsTemplate* found = physics.FindTemplate(key);
    if (found == nullptr) continue;
    for (auto& [hash, shape] : found->shapes) {
      if (kit::Shape* built = physics.BuildShape(shape)) built->RemoveReference();
    }
    for (auto& [hash, body] : found->bodies) {
      if (CPhysicsBody* built = physics.BuildBody(body, *found, 0)) {
        physics.AddEntity(built, true);
        bodies.push_back(built);
      }
    }
    for (auto& [pair, constraint] : found->constraints) {
      if (bodies.size() < 2) break;
      if (kit::ConstraintInstance* made = physics.CreateConstraint(constraint, bodies[0], bodies[1], true)) {
        physics.GetWorld()->AddConstraint(made);
        made->RemoveReference();
      }
    }
  }
  physics.Update(1.0f / 30);
  for (CPhysicsBody* body : bodies) body->RemoveReference();
  physics.ShutdownLevel();
  physics.ReleaseTemplates();
  return 0;
}
