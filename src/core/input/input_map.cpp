#include "core/input/input_map.h"

namespace {
// Name lists are built in memory but walked with a bound all the same.
constexpr int kMaxNameListLength = 1024;
}  // namespace

bool InputMapHasName(const InputMap* map, uint32_t name_hash) {
  if (map == nullptr) return false;
  for (const InputMapNameNode* list : map->names) {
    int n = 0;
    for (const InputMapNameNode* node = list; node != nullptr && n < kMaxNameListLength;
         node = node->next, ++n) {
      if (node->hash == name_hash) return true;
    }
  }
  return false;
}
