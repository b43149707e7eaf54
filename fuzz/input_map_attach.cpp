// Attaches arbitrary bytes as a packed input-map block and walks every map
// chain and binding of the maps it takes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input/input_map_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CInputMapTable& table = CInputMapTable::Get();
  table.Reset();
  // The block is the table's to use in place (bindings keep their run-time
  // bytes in it), aligned as a MemAlloc block is.
  std::vector<uint32_t> block((size + 3) / 4);
  if (size > 0) std::memcpy(block.data(), data, size);
  uint32_t sum = 0;
  if (table.Attach(block.data(), size)) {
    for (uint32_t i = 0; i < table.Count(); ++i) {
      InputMap* map = table.MapAt(i);
      ForEachDigitalBindingInChain(map, [&](DigitalBinding& b) {
        sum += b.tag_id;
        b.pressed = 1;
      });
      for (uint32_t a = 0; a < map->analog_count; ++a) sum += map->analog[a].axis_index;
    }
  }
  table.Reset();
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
