/*
 * Parses the trigger names payload in one forward pass, checking each entry, and calls the
 * receiver only after the last check has passed.
 */
#include "script/level_trigger_names.h"

#include <utility>
#include <vector>

#include "core/text/crc_string.h"

bool ReadLevelTriggerNames(const uint8_t* payload, uint32_t length,
                           const std::function<void(uint32_t, const std::string&)>& name, std::string* error) {
  auto fail = [error](const std::string& what) {
    if (error != nullptr) *error = what;
    return false;
  };
  if (payload == nullptr || length < 4) return fail("no count");
  const auto u32 = [payload](uint32_t at) {
    return uint32_t(payload[at]) | uint32_t(payload[at + 1]) << 8 | uint32_t(payload[at + 2]) << 16 |
           uint32_t(payload[at + 3]) << 24;
  };
  // The limit is found by dividing, so a huge count cannot overflow a product: 14 bytes allow (14
  // - 4) / 5 = 2 names.
  const uint32_t count = u32(0);
  // Each name takes at least its hash and its length.
  if (count > (length - 4) / 5) return fail("a count of " + std::to_string(count) + " names in " +
                                            std::to_string(length) + " bytes");
  std::vector<std::pair<uint32_t, std::string>> read;
  uint32_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // The offset never passes length, so this subtraction cannot wrap.
    if (length - at < 5) return fail("name " + std::to_string(i) + " is cut short");
    const uint32_t hash = u32(at);
    const uint32_t size = payload[at + 4];
    at += 5;
    if (length - at < size) return fail("name " + std::to_string(i) + " is cut short");
    std::string text(reinterpret_cast<const char*>(payload + at), size);
    at += size;
    // The unsigned cast lets bytes from 0x80 up pass where char is signed. Refusing zero bytes
    // here also means c_str() below covers the whole text.
    for (const char c : text)
      if (static_cast<unsigned char>(c) < 0x20)
        return fail("name " + std::to_string(i) + " holds a control byte");
    if (text.empty() || CrcString(0, text.c_str()) != hash)
      return fail("name " + std::to_string(i) + " does not give its hash");
    read.emplace_back(hash, std::move(text));
  }
  if (at != length) return fail("bytes after the last name");
  for (const auto& [hash, text] : read) name(hash, text);
  return true;
}

