/*
 * Checks the hash tables that join names in the menu data to program variables and callbacks. A
 * name's CRC picks a home slot, and collisions are settled by probing, which relies on at least
 * one slot staying empty. Each table is a separate name space, and the typed lookups turn the
 * stored pointer back into the form it was added in. Binding types add a second way in, where one
 * table holds the address of a pointer and is followed at lookup time. All but the last test work
 * on a registry of their own.
 */
#include "ui/ui_registry.h"

#include <gtest/gtest.h>

#include "core/text/crc_string.h"

namespace {

// The tests compare the addresses of these variables, not their contents, to tell which
// registration answered.
int32_t g_number_a = 1;
int32_t g_number_b = 2;
char16_t g_text[8] = u"abc";
bool VisibleNo(uint32_t, CUIWidget*) { return false; }
void RegistryUpdateNothing(uint32_t, CUIWidget*, bool, uint32_t) {}
void RenderNothing(CUIWidget*, const Matrix44&, CUIDrawContext*, int) {}
void ActionNothing() {}

class UIRegistryTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so the tables start empty and the
  // program's own registry is not touched.
  CUIRegistry registry_;
};

TEST_F(UIRegistryTest, TablesHave256SlotsAndTheTextTable2048) {
  for (uint32_t t = 0; t < CUIRegistry::kTableCount; ++t) {
    EXPECT_EQ(registry_.Slots(t), t == CUIRegistry::kTextVariables ? 2048u : 256u) << t;
    EXPECT_EQ(registry_.Count(t), 0u) << t;
  }
  // Index 10 is past the last table and reports no slots, so a caller's loop over them does
  // nothing.
  EXPECT_EQ(registry_.Slots(10), 0u);
}

TEST_F(UIRegistryTest, ANameAddedTwiceHoldsTheSecondValueAsOneEntry) {
  const uint32_t hash = CrcString(0, "MedalScreenMedalA");
  ASSERT_NE(registry_.Add(CUIRegistry::kNumberVariables, hash, &g_number_a), nullptr);
  // Add returns the stored value itself; for a known hash it overwrites that entry, so the count
  // stays at 1.
  CUIValue* stored = registry_.Add(CUIRegistry::kNumberVariables, hash, &g_number_b);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->VariableAs<int32_t>(), &g_number_b);
  EXPECT_EQ(registry_.Count(CUIRegistry::kNumberVariables), 1u);
  EXPECT_EQ(registry_.FindNumber(hash), &g_number_b);
  // The same hash in another table is a miss. Find then returns a null value, not a null pointer,
  // so Variable() can be called on the result without a check.
  EXPECT_EQ(registry_.Find(CUIRegistry::kTextVariables, hash).Variable(), nullptr);
}

// The limit is one less than the slot count: 255 of 256 and 2047 of 2048. Fullness is tested
// before the name is looked up, which is why even a name already present can't be given a new
// value.
TEST_F(UIRegistryTest, AFullTableRefusesNewNamesAndReplacements) {
  struct Case {
    uint32_t table;
    uint32_t limit;
  };
  for (const Case c : {Case{CUIRegistry::kUpdateCallbacks, 255}, Case{CUIRegistry::kTextVariables, 2047}}) {
    // The step of 7 is odd and the table sizes are powers of two, so the hashes take different
    // home slots. They start at 1000, which leaves 999 as a name that was never added.
    for (uint32_t i = 0; i < c.limit; ++i)
      ASSERT_NE(registry_.Add(c.table, 1000 + i * 7, &g_number_a), nullptr) << c.table << " " << i;
    EXPECT_EQ(registry_.Add(c.table, 999, &g_number_a), nullptr);
    EXPECT_EQ(registry_.Add(c.table, 1000, &g_number_b), nullptr);  // present, but the table is full
    EXPECT_EQ(registry_.Find(c.table, 1000).Variable(), &g_number_a);
    EXPECT_EQ(registry_.Find(c.table, 999).Variable(), nullptr);  // the probe ends at the one empty slot
    EXPECT_EQ(registry_.Count(c.table), c.limit);
  }
}

TEST_F(UIRegistryTest, ANameWhoseHomeSlotIsTakenIsFoundAfterProbing) {
  // 5, 5 + 256 and 5 + 512 share home slot 5 of a 256-slot table.
  registry_.Add(CUIRegistry::kNumberVariables, 5, &g_number_a);
  registry_.Add(CUIRegistry::kNumberVariables, 5 + 256, &g_number_b);
  // 6 is the home slot next to 5. The name must be found even if probing for 5 + 256 has already
  // taken that slot.
  registry_.Add(CUIRegistry::kNumberVariables, 6, g_text);
  EXPECT_EQ(registry_.Find(CUIRegistry::kNumberVariables, 5).Variable(), &g_number_a);
  EXPECT_EQ(registry_.Find(CUIRegistry::kNumberVariables, 5 + 256).Variable(), &g_number_b);
  EXPECT_EQ(registry_.Find(CUIRegistry::kNumberVariables, 6).Variable(), g_text);
  // Never added, though its home slot is taken: a probe has to compare whole hashes, not slots, to
  // see the miss.
  EXPECT_EQ(registry_.Find(CUIRegistry::kNumberVariables, 5 + 512).Variable(), nullptr);
}

TEST_F(UIRegistryTest, CallbacksComeBackInTheFormsTheyWereStoredIn) {
  registry_.AddByName(CUIRegistry::kVisibleCallbacks, "AccountVisible", &VisibleNo);
  registry_.AddByName(CUIRegistry::kUpdateCallbacks, "BiosUpdate", &RegistryUpdateNothing);
  registry_.AddByName(CUIRegistry::kRenderCallbacks, "CreditsRender", &RenderNothing);
  // Two names may share one function; they remain separate entries.
  registry_.AddByName(CUIRegistry::kRenderCallbacks, "BiosRender", &RenderNothing);
  registry_.AddByName(CUIRegistry::kTextEntryActions, "AddProfile", &ActionNothing);
  EXPECT_EQ(registry_.FindVisible(CrcString(0, "AccountVisible")), &VisibleNo);
  EXPECT_EQ(registry_.FindUpdate(CrcString(0, "BiosUpdate")), &RegistryUpdateNothing);
  EXPECT_EQ(registry_.FindRender(CrcString(0, "CreditsRender")), &RenderNothing);
  EXPECT_EQ(registry_.FindRender(CrcString(0, "BiosRender")), &RenderNothing);
  EXPECT_EQ(registry_.FindTextEntryAction(CrcString(0, "AddProfile")), &ActionNothing);
  EXPECT_EQ(registry_.FindVisible(CrcString(0, "BiosUpdate")), nullptr);  // another table's name
  // Calling the result shows that the pointer survives storage as a working function.
  EXPECT_FALSE(registry_.FindVisible(CrcString(0, "AccountVisible"))(0, nullptr));
}

TEST_F(UIRegistryTest, ANullNameCountsAsHashZeroAndABadTableFindsNothing) {
  // A null name and hash 0 are the same entry, so the lookups by hash and by name below must
  // agree.
  registry_.AddByName(CUIRegistry::kNumberVariables, nullptr, &g_number_a);
  EXPECT_EQ(registry_.Find(CUIRegistry::kNumberVariables, 0).Variable(), &g_number_a);
  EXPECT_EQ(registry_.FindByName(CUIRegistry::kNumberVariables, nullptr).Variable(), &g_number_a);
  // A bad table is refused by Add with a null pointer and by Find with a null value; neither
  // touches a real table.
  EXPECT_EQ(registry_.Add(10, 1, &g_number_a), nullptr);
  EXPECT_TRUE(registry_.Find(10, 1).IsNull());
}

TEST_F(UIRegistryTest, ClearingTheTextVariablesKeepsNumbersAndCallbacks) {
  registry_.AddByName(CUIRegistry::kTextVariables, "CurrentProfile", g_text);
  registry_.AddByName(CUIRegistry::kNumberVariables, "MedalScreenReprimand", &g_number_a);
  registry_.AddByName(CUIRegistry::kUpdateCallbacks, "BiosUpdate", &RegistryUpdateNothing);
  // This counter is separate from the table's entry count and is not raised by AddByName, so it is
  // raised by hand here. Clearing must reset both.
  registry_.CountTextVariable();
  registry_.ClearTextVariables();
  EXPECT_EQ(registry_.FindText(CrcString(0, "CurrentProfile")), nullptr);
  EXPECT_EQ(registry_.Count(CUIRegistry::kTextVariables), 0u);
  // Clearing empties the table but keeps its full size.
  EXPECT_EQ(registry_.Slots(CUIRegistry::kTextVariables), 2048u);
  EXPECT_EQ(registry_.TextVariableCount(), 0u);
  EXPECT_EQ(registry_.FindNumber(CrcString(0, "MedalScreenReprimand")), &g_number_a);
  EXPECT_EQ(registry_.FindUpdate(CrcString(0, "BiosUpdate")), &RegistryUpdateNothing);
  // The table takes texts again.
  registry_.AddByName(CUIRegistry::kTextVariables, "CurrentProfile", g_text);
  EXPECT_EQ(registry_.FindText(CrcString(0, "CurrentProfile")), g_text);
}

TEST_F(UIRegistryTest, ClearingEverythingDiscardsEveryRegistration) {
  // The same hash goes into every table, so one that ClearAll missed would still answer.
  for (uint32_t t = 0; t < CUIRegistry::kTableCount; ++t) registry_.Add(t, 77, &g_number_a);
  registry_.ClearAll();
  for (uint32_t t = 0; t < CUIRegistry::kTableCount; ++t) {
    EXPECT_TRUE(registry_.Find(t, 77).IsNull()) << t;
    EXPECT_EQ(registry_.Count(t), 0u) << t;
  }
}

// Hash 1 is given a different address in each of four tables, so resolving through the wrong one
// shows. Types 0, 1, 2 and 4 return the stored pointer, type 3 follows it once more, type 5
// answers like type 0, and type 6 has no table.
TEST_F(UIRegistryTest, BindingTypesResolveThroughTheirTables) {
  void* location = &g_number_b;
  registry_.Add(CUIRegistry::kNumberVariables, 1, &g_number_a);
  registry_.Add(CUIRegistry::kBindingType1, 1, g_text);
  registry_.Add(CUIRegistry::kTextVariables, 1, g_text + 1);
  registry_.Add(CUIRegistry::kBindingType4, 1, g_text + 2);
  // What is stored is the address of the pointer, so location must outlive the entry's use.
  registry_.Add(CUIRegistry::kIndirectVariables, 2, &location);
  EXPECT_EQ(registry_.ResolveBinding(0, 1), &g_number_a);
  EXPECT_EQ(registry_.ResolveBinding(1, 1), g_text);
  EXPECT_EQ(registry_.ResolveBinding(2, 1), g_text + 1);
  EXPECT_EQ(registry_.ResolveBinding(3, 1), nullptr);  // nothing in the indirect table under 1
  EXPECT_EQ(registry_.ResolveBinding(4, 1), g_text + 2);
  EXPECT_EQ(registry_.ResolveBinding(5, 1), registry_.ResolveBinding(0, 1));
  EXPECT_EQ(registry_.ResolveBinding(6, 1), nullptr);
  // The indirect table answers with what its location holds now.
  EXPECT_EQ(registry_.ResolveBinding(3, 2), &g_number_b);
  // No new registration is made; changing the pointer alone changes the next answer.
  location = &g_number_a;
  EXPECT_EQ(registry_.ResolveBinding(3, 2), &g_number_a);
  // Find follows the indirect table in the same way, so it yields the current target and not the
  // address of location.
  EXPECT_EQ(registry_.Find(CUIRegistry::kIndirectVariables, 2).Variable(), &g_number_a);
}

TEST(UIRegistryProgramTest, GetAlwaysAnswersWithTheOneRegistry) {
  CUIRegistry& registry = CUIRegistry::Get();
  // Get comes first, so the registry exists by the time Instance is asked for it.
  EXPECT_EQ(CUIRegistry::Instance(), &registry);
  EXPECT_EQ(&CUIRegistry::Get(), &registry);
}

}  // namespace
