// Reads untrusted bytes as the online service's message, summary and
// mute-list answers and as a message's properties: every record is read in
// bounds, the summary line of any summary stays within its capacity, and
// the property check never passes a text without its terminator or a voice
// above the cap.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "online/message_list.h"
#include "platform/online/online_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace online_wire;
  Reader r(data, size);
  const uint8_t what = r.U8();
  if (what % 3 == 0) {
    const uint16_t count = r.U16();
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
      Summary s;
      if (!ReadSummary(r, s)) break;
      char16_t line[24];
      line[23] = 0x7777;
      CMessageList::FormatSummary(0, &s, 1, line, 23);
      if (line[23] != 0x7777) std::abort();
    }
  } else if (what % 3 == 1) {
    const uint8_t count = r.U8();
    std::vector<Property> properties;
    for (uint8_t i = 0; i < count && r.ok(); ++i) {
      Property p;
      if (!ReadProperty(r, p)) break;
      if (p.inline_data && p.data.size() != p.size) std::abort();
      properties.push_back(std::move(p));
    }
    if (CheckProperties(properties) == nullptr) {
      for (const Property& p : properties) {
        if (p.id == kPropertyVoice && p.size > kMaxVoiceBytes) std::abort();
        if (p.id == kPropertyText && p.inline_data && (p.size < 2 || p.data[p.size - 1] != 0 || p.data[p.size - 2] != 0))
          std::abort();
      }
    }
  } else {
    const uint16_t count = r.U16();
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
      r.U64();
      r.U32();
    }
  }
  return 0;
}
