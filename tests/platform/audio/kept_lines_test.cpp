// The recorder's kept lines: the last lines in order, cut to their room, in
// memory that follows the lines' length and never passes capacity * room.
#include "platform/audio/kept_lines.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// The lines a plain list keeps of the same input.
std::vector<std::string> LastLines(const std::vector<std::string>& input, size_t capacity, size_t room) {
  std::deque<std::string> kept;
  for (const std::string& line : input) {
    kept.push_back(line.substr(0, room - 1));
    if (kept.size() > capacity) kept.pop_front();
  }
  return {kept.begin(), kept.end()};
}

struct KeptCase {
  const char* name;
  size_t capacity;
  size_t room;
  size_t lines;
  // Length of line i: (i * step) % modulo.
  size_t step;
  size_t modulo;
};

TEST(KeptLinesTest, KeepsTheLastLinesInOrderCutToTheirRoom) {
  const KeptCase cases[] = {
      {"fewer than capacity", 8, 32, 5, 7, 40},
      {"wraps many times", 8, 32, 1000, 7, 40},
      {"every line too long", 4, 16, 50, 1, 1},
      {"empty lines, then lines too long", 16, 8, 40, 0, 1},
      {"grows while wrapped (short then long lines)", 4096, 192, 20000, 13, 400},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::KeptLines kept(c.capacity, c.room);
    std::vector<std::string> input;
    for (size_t i = 0; i < c.lines; ++i) {
      // Short lines first, so that the ring grows after it has wrapped.
      const size_t length = i < c.lines / 2 ? (i * c.step) % 11 : (i * c.step) % c.modulo + (c.modulo == 1 ? 30 : 0);
      std::string line(length, static_cast<char>('a' + i % 26));
      input.push_back(line);
      kept.Add(line);
      ASSERT_LE(kept.RingBytes(), c.capacity * c.room);
    }
    EXPECT_EQ(kept.Lines(), LastLines(input, c.capacity, c.room));
    EXPECT_EQ(kept.Count(), std::min(c.lines, c.capacity));
  }
}

TEST(KeptLinesTest, MemoryFollowsTheLengthOfTheLines) {
  platform::KeptLines kept(4096, 192);
  EXPECT_EQ(kept.RingBytes(), 0u);
  for (int i = 0; i < 10000; ++i) kept.Add("Commit");  // 7 bytes a line
  EXPECT_LE(kept.RingBytes(), 2 * 4096 * 7u);
  EXPECT_EQ(kept.Lines().size(), 4096u);
}

TEST(KeptLinesTest, ClearDropsTheLinesAndKeepsGoing) {
  platform::KeptLines kept(3, 16);
  kept.Add("one");
  kept.Add("two");
  kept.Clear();
  EXPECT_TRUE(kept.Lines().empty());
  kept.Add("three");
  kept.Add("four");
  kept.Add("five");
  kept.Add("six");
  EXPECT_EQ(kept.Lines(), (std::vector<std::string>{"four", "five", "six"}));
}

}  // namespace
