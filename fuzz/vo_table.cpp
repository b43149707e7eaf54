// Reads arbitrary bytes as the voice-over table "VOAI.csv", then walks and
// empties the tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/vo_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVOManager& manager = CVOManager::Get();
  const std::string text(reinterpret_cast<const char*>(data), size);
  manager.LoadFromText(text, "VOAI.csv");
  size_t lines = 0;
  for (const CVOEvent& event : manager.Events()) {
    lines += static_cast<size_t>(event.lines.Count());
    for (const CVOLine& line : event.lines) lines += line.sound[CVOLine::kSoundNameSize - 1] != '\0';
  }
  manager.Reset();
  return lines > size ? 1 : 0;
}
