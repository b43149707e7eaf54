#pragma once
// Physics templates: the level package's physics records grouped by the
// template key that each record names. A template holds three maps: body
// descriptions by name hash, shape records by their first word, constraint
// descriptions by their first two words. The records stay in the package
// image; the store only refers to them and is emptied before the image goes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

struct CPhysicsTemplate {
  std::map<uint32_t, const uint8_t*> bodies;
  std::map<uint32_t, const uint8_t*> shapes;
  std::map<std::pair<uint32_t, uint32_t>, const uint8_t*> constraints;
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

 private:
  std::map<uint32_t, CPhysicsTemplate> templates_;
};
