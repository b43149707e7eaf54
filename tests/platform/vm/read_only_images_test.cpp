#include "platform/vm/read_only_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vm/resident_memory.h"

namespace {

// Constant data of this program's file, a few megabytes of it.
constexpr size_t kTableBytes = size_t{4} << 20;
alignas(4096) const uint8_t kTable[kTableBytes] = {7, 1, 2, 3, 5, 8, 13, 21};
// Pointers the loader relocates, then makes read-only.
const char* const kNames[] = {"north", "east", "south", "west"};
// Written data beside them.
uint32_t g_written[1024];

uint64_t Sum(const volatile uint8_t* bytes, size_t count) {
  uint64_t sum = 0;
  for (size_t i = 0; i < count; i += 512) sum += bytes[i] + i;
  return sum;
}

struct Shape {
  virtual ~Shape() = default;
  virtual int Corners() const { return 0; }
};
struct Square : Shape {
  int Corners() const override { return 4; }
};

TEST(ReadOnlyImages, GivesBackConstantPagesAndKeepsEveryByte) {
  if (platform::vm::ResidentBytes() == 0) GTEST_SKIP() << "the host does not count resident memory";
  for (uint32_t i = 0; i < 1024; ++i) g_written[i] = i * 2654435761u;
  const uint64_t sum = Sum(kTable, kTableBytes);
  const size_t before = platform::vm::ResidentFileBytes();

  EXPECT_GE(platform::vm::ReleaseReadOnlyImagePages(), kTableBytes);
  const size_t after = platform::vm::ResidentFileBytes();
  EXPECT_LE(after + kTableBytes * 3 / 4, before) << "the table's pages left the resident set";

  // Read again, the same bytes come back from the file.
  EXPECT_EQ(Sum(kTable, kTableBytes), sum);
  EXPECT_EQ(kTable[0], 7);
  EXPECT_EQ(kTable[7], 21);
  EXPECT_GE(platform::vm::ResidentFileBytes(), after + kTableBytes / 2);
  // Relocated and written data are untouched, and so are the program's
  // virtual calls and strings.
  EXPECT_EQ(std::string(kNames[2]), "south");
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(g_written[i], i * 2654435761u);
  std::unique_ptr<Shape> shape = std::make_unique<Square>();
  EXPECT_EQ(shape->Corners(), 4);
  EXPECT_EQ(std::to_string(12345), "12345");
}

}  // namespace
