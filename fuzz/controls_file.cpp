// Feeds arbitrary text to the controls-file reader ("console_controls.ini")
// and walks every map chain it links.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/controls_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ControlsFileMaps maps;
  std::vector<std::string> messages;
  ParseControlsFile(std::string_view(reinterpret_cast<const char*>(data), size), "console_controls.ini", &maps,
                    &messages);
  uint32_t sum = 0;
  for (ControlsFileMap& m : maps.maps)
    ForEachDigitalBindingInChain(&m.map, [&](const DigitalBinding& b) { sum += b.tag_id; });
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
