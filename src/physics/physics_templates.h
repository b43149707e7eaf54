#pragma once
// Physics templates: the level package's physics records grouped by the
// template key each record names. A template holds three maps: body
// descriptions by the name hash of their node, shape records by their name
// hash, constraint descriptions by the name hashes of their two nodes. The
// records are native copies (see physics_records.h); a key already held
// keeps its first record. The kit objects cached in the records are dropped
// at each level's teardown, the templates themselves when the package goes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "physics/physics_records.h"

struct CPhysicsTemplate {
  std::map<uint32_t, PhysicsBodyDescription> bodies;
  std::map<uint32_t, PhysicsShapeRecord> shapes;
  std::map<std::pair<uint32_t, uint32_t>, PhysicsConstraintDescription> constraints;
};

class CPhysicsTemplateStore {
 public:
  // The template of the key, created empty when absent.
  CPhysicsTemplate& FindOrCreate(uint32_t key) { return templates_[key]; }
  // The template of the key, or null.
  CPhysicsTemplate* Find(uint32_t key) {
    const auto it = templates_.find(key);
    return it != templates_.end() ? &it->second : nullptr;
  }
  void Clear() { templates_.clear(); }
  size_t Count() const { return templates_.size(); }
  std::map<uint32_t, CPhysicsTemplate>& All() { return templates_; }

 private:
  std::map<uint32_t, CPhysicsTemplate> templates_;
};
