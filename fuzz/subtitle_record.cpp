// Feeds arbitrary subtitle records to a text panel: the first byte is the
// length of the timing-mark block that follows, the rest is the text as
// little-endian 16-bit characters; the panel then ages its queue.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/debug/log.h"
#include "hud/text_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  const size_t marks_size = data[0] < size - 1 ? data[0] : size - 1;
  const std::span<const uint8_t> marks(data + 1, marks_size);
  std::u16string text;
  for (size_t i = 1 + marks_size; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  SubtitleMarkTimes(marks);
  CTextPanel panel(120, 480, 362, 362, 0xFFFFFFFFu, 0xFF000000u, 0, 0);
  panel.AddSubtitle(0, SubtitleRecord{marks, text}, 3.0f, 0);
  panel.AddText(text.c_str());
  for (int frame = 0; frame < 4; ++frame) panel.Update(1.0f);
  panel.Reset();
  return 0;
}
