/*
 * Checks the lowest and highest index that IndexRangeOf reports against a table of 16-bit index
 * lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/gl/gl_graphics_device.h"

namespace platform {
namespace {

struct RangeCase {
  std::vector<uint16_t> indices;
  uint32_t lowest;
  uint32_t highest;
};

TEST(IndexRangeOf, GivesTheLowestAndHighestIndexADrawReaches) {
  // 65535 counts as an ordinary index, not a strip restart: {65535, 0} must give 0 and 65535.
  const RangeCase cases[] = {
      {{}, 0, 0},
      {{7}, 7, 7},
      {{0, 1, 2}, 0, 2},
      {{900, 902, 901, 900, 901, 903}, 900, 903},  // a quad far into a shared buffer
      {{5, 3, 9, 3}, 3, 9},
      {{65535, 0}, 0, 65535},
      {{65535, 65534}, 65534, 65535},
  };
  for (const RangeCase& c : cases) {
    // For the empty list data() may be null, and the expected range is 0 to 0.
    const IndexRange range = IndexRangeOf(c.indices.data(), static_cast<uint32_t>(c.indices.size()));
    EXPECT_EQ(range.lowest, c.lowest) << c.indices.size() << " indices";
    EXPECT_EQ(range.highest, c.highest) << c.indices.size() << " indices";
  }
}

}  // namespace
}  // namespace platform
