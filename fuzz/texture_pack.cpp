// Feeds arbitrary bytes to the texture-pack reader as a pack file on the
// disc (see texture_pack_input.h).
#include <cstddef>
#include <cstdint>

#include "texture_pack_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FeedTexturePack(data, size);
}
