// The page-at-a-time fill of device memory: what is handed out reads the
// fill, pages nobody got stay untouched, and memory handed out again keeps
// what was written to it.
#include "render/fill_on_hand_out.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "platform/vm/virtual_memory.h"

namespace {

TEST(FillOnHandOutTest, PiecesReadTheFillAndOnlyThePagesTheyReachAreTouched) {
  const size_t page = platform::vm::PageSize();
  ASSERT_EQ(page, FillOnHandOut::kPageBytes);
  constexpr size_t kPages = 12;
  constexpr size_t kLead = 16;  // a host block's header before it
  auto* range = static_cast<uint8_t*>(platform::vm::Reserve(kPages * page));
  ASSERT_NE(range, nullptr);
  ASSERT_TRUE(platform::vm::Commit(range, kPages * page));
  uint8_t* const base = range + kLead;
  const size_t bytes = kPages * page - kLead;
  FillOnHandOut fill;
  fill.Cover(base, bytes, 0xEA);

  const struct {
    const char* what;
    size_t offset, size;
    size_t first_page, last_page;
  } cases[] = {
      {"the first piece", 0, 100, 0, 0},
      {"a piece across two pages", 2 * page - 100, 300, 1, 2},
      {"a piece in the middle", 6 * page, 8, 6, 6},
      {"the piece at the end", bytes - 40, 40, kPages - 1, kPages - 1},
  };
  std::vector<unsigned char> expected(kPages, 0);
  for (const auto& c : cases) {
    fill.HandOut(c.offset, c.size);
    for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(base[c.offset + i], 0xEA) << c.what << " byte " << i;
    for (size_t p = c.first_page; p <= c.last_page; ++p) expected[p] = 1;
  }
  for (size_t i = 0; i < kLead; ++i) EXPECT_EQ(range[i], 0) << "before the block, byte " << i;
  std::vector<unsigned char> resident(kPages);
  ASSERT_EQ(mincore(range, kPages * page, resident.data()), 0);
  for (size_t p = 0; p < kPages; ++p) EXPECT_EQ(resident[p] & 1, expected[p]) << "page " << p;

  // Written and handed out again: as written. The rest of a filled page
  // reads the fill when a later piece reaches it.
  std::memset(base, 0x11, 100);
  fill.HandOut(0, 100);
  fill.HandOut(100, 50);
  for (size_t i = 0; i < 150; ++i) ASSERT_EQ(base[i], i < 100 ? 0x11 : 0xEA) << "byte " << i;
  platform::vm::Release(range, kPages * page);
}

}  // namespace
