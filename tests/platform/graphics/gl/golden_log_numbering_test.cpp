// The numbering that keeps device logs independent of what was made before a
// scene and of where the heap placed it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_image.h"

namespace {

// Buffers 7 and 9 share offset 987136, which must become @1 in both, while 946688 becomes @2 under
// buffer 7 alone. Handles count across buffers and textures together: 7, 12 and 9 become 1, 2 and
// 3.
TEST(DeviceLogNumberingTest, HandlesFencesAndEachHandlesOffsetsAreNumberedByFirstUse) {
  const std::vector<std::string> lines = {
      "SetStreamSource stream=0 buffer=#7 offset=987136 stride=20",
      "SetTexture stage=0 texture=#12 view=0",
      "SetStreamSource stream=0 buffer=#7 offset=946688 stride=44",
      "SetStreamSource stream=1 buffer=#9 offset=987136 stride=20",
      "SetStreamSource stream=0 buffer=#7 offset=987136 stride=20",
      "SetStreamSource stream=1 buffer=#0 offset=0 stride=0",
      "InsertFence fence=41",
      "BlockOnFence fence=41",
      "SetStreamSource stream=0 buffer=#9 offset=0 stride=16",
  };
  // Fence 41 becomes 1 although handle 1 exists, as fences count apart. Offset 0 stays 0 after
  // handle 0, but becomes @2 after buffer 9, being the second offset used there.
  EXPECT_EQ(platform::NumberHandlesByFirstUse(lines),
            "SetStreamSource stream=0 buffer=#1 offset=@1 stride=20\n"
            "SetTexture stage=0 texture=#2 view=0\n"
            "SetStreamSource stream=0 buffer=#1 offset=@2 stride=44\n"
            "SetStreamSource stream=1 buffer=#3 offset=@1 stride=20\n"
            "SetStreamSource stream=0 buffer=#1 offset=@1 stride=20\n"
            "SetStreamSource stream=1 buffer=#0 offset=0 stride=0\n"
            "InsertFence fence=1\n"
            "BlockOnFence fence=1\n"
            "SetStreamSource stream=0 buffer=#3 offset=@2 stride=16\n");
}

}  // namespace
