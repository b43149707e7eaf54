// Feeds arbitrary text to the controls-file reader ("console_controls.ini"),
// packs what it read into a block of the size it asks for, attaches a copy
// of that block and walks every map chain of both.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "input/input_map_table.h"

namespace {
uint32_t WalkAll(const CInputMapTable& table) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < table.Count(); ++i)
    ForEachDigitalBindingInChain(table.MapAt(i), [&](const DigitalBinding& b) { sum += b.tag_id; });
  return sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CInputMapTable& table = CInputMapTable::Get();
  table.Reset();
  LoadControlsText(std::string_view(reinterpret_cast<const char*>(data), size), "console_controls.ini");
  const uint64_t bytes = table.GetPackedSize();
  if (bytes > (1u << 24)) {
    table.Reset();
    return 0;
  }
  std::vector<uint8_t> block(static_cast<size_t>(bytes));
  uint32_t sum = 0;
  if (table.Build(block.data(), block.size())) {
    sum += WalkAll(table);
    std::vector<uint8_t> copy = block;
    table.Reset();
    if (table.Attach(copy.data(), copy.size())) sum += WalkAll(table);
  }
  table.Reset();
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
