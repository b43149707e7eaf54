// The tuning overlay's items: the lines they show, their indents, and their
// lifetime across a reset of the engine heap.
#include "core/debug/tuning_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debug/tuning_overlay.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"

namespace {

// Copies the formatted line into a std::string, so the EXPECT_EQ checks below compare characters
// and not addresses.
std::string ItemLine(const CTuningItem* item) {
  char buffer[CTuningItem::kTextBufferSize];
  item->Format(buffer, sizeof buffer);
  return buffer;
}

// A group line is a sign, the name, and then ": " with the text when the text pointer is not null.
// An empty text therefore still prints the separator ("+Empty: "), while a null one prints nothing
// after the name.
TEST(TuningItemLines, GroupLinesFollowNameTextAndExpandedBit) {
  struct Case {
    const char* name;
    const char* text;
    bool expandedAtStart;
    const char* closed;
    const char* open;
  } const cases[] = {
      {"Tanks", nullptr, false, "+Tanks", "-Tanks"},
      {"X+", nullptr, true, "+X+", "-X+"},  // '+' at the end: starts expanded, '+' kept
      {"Engine", "extra", false, "+Engine: extra", "-Engine: extra"},
      {"Empty", "", false, "+Empty: ", "-Empty: "},
      {"", nullptr, false, "+", "-"},
      {"+Lead", nullptr, false, "++Lead", "-+Lead"},  // only a '+' at the end counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTuningGroup group(nullptr, c.name, c.text);
    EXPECT_EQ(group.IsExpanded(), c.expandedAtStart);
    // Comparing the whole flag word, not one bit, also shows that no other flag is set at
    // construction.
    EXPECT_EQ(group.Flags(), c.expandedAtStart ? CTuningGroup::kFlagExpanded : 0u);
    EXPECT_EQ(ItemLine(&group), c.expandedAtStart ? c.open : c.closed);
    group.Increase();
    EXPECT_EQ(ItemLine(&group), c.open);
    group.Increase();  // stays expanded
    EXPECT_EQ(ItemLine(&group), c.open);
    group.Decrease();
    EXPECT_EQ(ItemLine(&group), c.closed);
    EXPECT_FALSE(group.HasChildren());
  }
}

// The value is padded to five characters with two decimals: 0.1 becomes " 0.10", which gives two
// blanks after the colon, and -0.10 fills the width exactly. A wider number such as -150.00 is
// printed in full, not cut. The leading blank stands where a group line has its sign.
TEST(TuningItemLines, FloatLinesShowFiveWideTwoDecimalsAndStepWithoutBounds) {
  struct Case {
    float value;
    float step;
    int steps;  // negative: that many Decrease calls
    const char* line;
    float after;
  } const cases[] = {
      {0.0f, 0.1f, -1, " name: -0.10", -0.1f},
      {0.1f, 0.1f, 0, " name:  0.10", 0.1f},
      {1.5f, 1.0f, 0, " name:  1.50", 1.5f},
      {10.0f, 1.0f, 2, " name: 12.00", 12.0f},
      {123.456f, 0.01f, 0, " name: 123.46", 123.456f},
      {0.0f, 1.0f, -150, " name: -150.00", -150.0f},  // no bound below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    float value = c.value;
    CTuningFloat item(nullptr, "name", &value, c.step);
    // At most one of these two loops runs: a positive count drives the first, a negative count the
    // second, and zero neither.
    for (int i = 0; i < c.steps; ++i) item.Increase();
    for (int i = 0; i > c.steps; --i) item.Decrease();
    EXPECT_FLOAT_EQ(value, c.after);
    EXPECT_EQ(ItemLine(&item), c.line);
    EXPECT_FALSE(item.HasChildren());
  }
}

TEST(TuningItemLines, GroupLineIsBoundedByItsBuffer) {
  // The text is not the group's: it may be longer than a line can hold.
  const std::string longText(1000, 't');
  // The name is a temporary that dies with this statement, yet Format runs later, so the group has
  // to keep its own copy. The text is a named string because the group holds on to the caller's
  // characters.
  CTuningGroup group(nullptr, std::string(100, 'g').c_str(), longText.c_str());
  // The 16 bytes beyond the size passed to Format act as a guard: any that lose their '#' show a
  // write past the limit.
  char buffer[CTuningItem::kTextBufferSize + 16];
  std::memset(buffer, '#', sizeof buffer);
  group.Format(buffer, CTuningItem::kTextBufferSize);
  const std::string line(buffer);
  ASSERT_EQ(line.size(), CTuningItem::kTextBufferSize - 1);
  // The sign, 63 name characters, ": " and the first 't' make 1 + 63 + 2 + 1 = 67, so the name is
  // cut from 100 to 63 before the text starts.
  EXPECT_EQ(line.substr(0, 67), "+" + std::string(63, 'g') + ": t");
  for (size_t i = CTuningItem::kTextBufferSize; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;

  char tiny[6];
  // Six bytes hold the sign, four name characters and the terminator.
  group.Format(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "+gggg");
  group.Format(tiny, 0);  // nothing written, nothing read past
  EXPECT_STREQ(tiny, "+gggg");
}

TEST(TuningItemLines, IndentGrowsByTenPerLevelAndClosedGroupsHideTheirItems) {
  CTuningOverlay overlay;
  float value = 0.0f;
  CTuningGroup* root = overlay.AddGroup(nullptr, "Root");
  // The trailing '+' makes Middle start open, so opening Root alone reveals two levels at once.
  CTuningGroup* middle = overlay.AddGroup(root, "Middle+");
  CTuningGroup* inner = overlay.AddGroup(middle, "Inner");
  CTuningFloat* leaf = overlay.AddFloat(inner, "Leaf", &value, 1.0f);
  const struct {
    const CTuningItem* item;
    int indent;
  } cases[] = {{root, 0}, {middle, 10}, {inner, 20}, {leaf, 30}};
  for (const auto& c : cases) EXPECT_EQ(c.item->GetIndent(), c.indent) << c.item->Name();

  std::vector<CTuningItem*> shown;
  // The walk gives a group's descendants without the group itself, and nothing when that group is
  // closed.
  root->CollectVisible(shown);
  EXPECT_TRUE(shown.empty());  // Root is closed
  root->Increase();
  root->CollectVisible(shown);
  EXPECT_EQ(shown, (std::vector<CTuningItem*>{middle, inner}));  // Inner is closed
  // Emptied so that rows from the previous walk cannot mix with those of the next.
  shown.clear();
  inner->Increase();
  root->CollectVisible(shown);
  EXPECT_EQ(shown, (std::vector<CTuningItem*>{middle, inner, leaf}));
  EXPECT_EQ(overlay.FindRoot("Root"), root);
  EXPECT_EQ(overlay.FindRoot("Middle+"), nullptr);  // not a root
  EXPECT_EQ(overlay.FindRoot(nullptr), nullptr);
}

// Items registered while a level runs outlast the reset of the engine heap
// that ends it: they are made outside that heap.
class TuningItemLifetime : public ::testing::Test {
 protected:
  // The heap lives for one test. The overlay is a local of the test body, so it is destroyed
  // before TearDown removes the heap.
  void SetUp() override { CMemoryManager::Get().CreateHeap(); }
  void TearDown() override { CMemoryManager::Get().DestroyHeap(); }
};

TEST_F(TuningItemLifetime, ItemsSurviveTheResetOfTheEngineHeap) {
  CMemoryManager& manager = CMemoryManager::Get();
  CTuningOverlay overlay;
  // The item reads and writes through this address, so the variable must outlive it and lie
  // outside the heap being reset.
  static float value = 2.5f;
  CTuningGroup* group = overlay.AddGroup(nullptr, "Level+", nullptr);
  CTuningFloat* item = overlay.AddFloat(group, "VALUE", &value, 0.5f);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(manager.IsEngineMemory(group));
  EXPECT_FALSE(manager.IsEngineMemory(item));

  manager.ResetHeap();  // the change of state
  // The next level's allocations take the heap over.
  std::vector<void*> blocks;
  // Two of the sizes are exactly those of the item types, so item memory wrongly taken from the
  // heap would probably be handed out again here.
  for (size_t size : {sizeof(CTuningGroup), sizeof(CTuningFloat), size_t{24}, size_t{256}}) {
    for (int i = 0; i < 64; ++i) {
      void* block = MemAlloc(size);
      // The fill turns anything still living in a reused block into garbage, which the checks
      // below would notice.
      std::memset(block, 0xA5, size);
      blocks.push_back(block);
    }
  }
  overlay.SetOpen(true);
  overlay.Update();
  // Building and formatting the rows follows the child links, names and value pointer, so damage
  // to them shows here.
  ASSERT_EQ(overlay.VisibleItems().size(), 2u);
  EXPECT_EQ(ItemLine(overlay.VisibleItems()[0]), "-Level+");
  EXPECT_EQ(ItemLine(overlay.VisibleItems()[1]), " VALUE:  2.50");
  item->Increase();
  EXPECT_FLOAT_EQ(value, 3.0f);
  EXPECT_EQ(item->Parent(), group);
  // These blocks belong to the heap as it is after the reset, so they go back before TearDown
  // destroys it.
  for (void* block : blocks) MemFree(block);
  overlay.SetOpen(false);
}

}  // namespace
