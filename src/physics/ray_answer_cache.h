#pragma once
// The answers of recent world rays, each kept with the kit's change count
// it was found at. A ray asked again with bit-identical ends and filter word
// while the count has not moved meets the same world and gets the answer the
// walk gave, without walking the world again. Two ways of 64 sets, chosen
// by a hash of the ray's words; a kept answer is only ever replaced.
#include <cstdint>

#include "platform/physics/kit_math.h"

namespace kit {
class RigidBody;
class Shape;
}  // namespace kit

// What the closest-hit walk of one ray found.
struct RayAnswer {
  const kit::Shape* struck = nullptr;  // null: nothing was struck
  kit::RigidBody* body = nullptr;
  kit::Vec3 normal;
  uint32_t shapeKey = 0;
  float fraction = 1.0f;
};

class RayAnswerCache {
 public:
  static constexpr int kSets = 64;
  static constexpr int kWays = 2;

  // The ray's words: both ends bit for bit and the filter word.
  struct Key {
    uint32_t words[7];
    bool operator==(const Key& other) const;
  };
  static Key MakeKey(const float from[3], const float to[3], uint32_t filterInfo);

  // The answer kept for the key at `count`, or null.
  const RayAnswer* Find(const Key& key, uint64_t count) const;
  void Keep(const Key& key, uint64_t count, const RayAnswer& answer);
  // Forgets every answer.
  void Clear();

 private:
  struct Slot {
    Key key{};
    uint64_t count = 0;
    bool used = false;
    RayAnswer answer;
  };
  static uint32_t SetOf(const Key& key);
  bool Holds(const Slot& slot, const Key& key, uint64_t count) const {
    return slot.used && slot.count == count && slot.key == key;
  }

  Slot slots_[kSets][kWays];
};
