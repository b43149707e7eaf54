// Feeds arbitrary bytes to the campaign file reader (see campaign_file_input.h).
#include <cstddef>
#include <cstdint>

#include "campaign_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  return FeedCampaignFile(bytes, size);
}
