// The mission objectives: the manager's list, selection, texts, display and
// snapshot share, and the generic objective's names and groups.
#include "world/objectives.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/game_status.h"
#include "core/serial/bit_buffer.h"
#include "input/input_map_table.h"
#include "ui/button_latches.h"
#include "ui/ui_registry.h"

namespace {

// An objective whose answers the test sets.
class FixedObjective : public CObjective {
 public:
  FixedObjective(uint32_t name, bool active, bool for_unit, uint32_t key = 0)
      : name_(name), active_(active), for_unit_(for_unit), key_(key) {}
  uint32_t GetName() const override { return name_; }
  Vector3 GetPosition() const override { return Vector3{0, 0, 0}; }
  bool IsActive() const override { return active_; }
  void SetActive(bool active) override { active_ = active; }
  uint32_t GetDescription() const override { return key_; }
  uint32_t GetShortDescription() const override { return key_; }
  uint32_t GetGroup() const override { return kObjectiveGroupAny; }
  bool IsSecondary() const override { return false; }
  bool IsForUnit(const CGameObject*) const override { return for_unit_; }

 private:
  uint32_t name_;
  bool active_;
  bool for_unit_;
  uint32_t key_;
};

class ObjectivesTest : public ::testing::Test {
 protected:
  void SetUp() override { CObjectiveManager::Get().Reset(); }
  void TearDown() override { CObjectiveManager::Get().Reset(); }
  // Objectives from a pattern: 'q' qualifies, 'i' is inactive, 'o' is for
  // another unit.
  void Fill(const char* pattern) {
    for (const char* c = pattern; *c != 0; ++c)
      listed_.emplace_back(static_cast<uint32_t>(listed_.size() + 1), *c != 'i', *c != 'o',
                           static_cast<uint32_t>(0x100 + listed_.size()));
    for (FixedObjective& objective : listed_) manager().Add(&objective);
  }
  static CObjectiveManager& manager() { return CObjectiveManager::Get(); }
  std::vector<FixedObjective> listed_ = [] {
    std::vector<FixedObjective> v;
    v.reserve(16);
    return v;
  }();
};

TEST_F(ObjectivesTest, AnEmptyListHasNothingToSelectOrShow) {
  EXPECT_EQ(manager().CountFlagged(), 0);
  manager().Update();
  EXPECT_EQ(manager().current_index, -1);
  EXPECT_EQ(manager().GetCurrentDescription(), 0u);
  manager().SelectNext();
  manager().SelectPrevious();
  EXPECT_EQ(manager().current_index, -1);
}

TEST_F(ObjectivesTest, SelectionStepsOverQualifyingObjectivesOnly) {
  struct Case {
    const char* pattern;
    int32_t start;
    bool next;
    int32_t expected;
  };
  const Case cases[] = {
      {"iqi", -1, true, 1},   // from none, the first qualifying one
      {"iqi", 1, true, 1},    // one qualifying: next stays
      {"iqi", 1, false, 1},   // and previous stays
      {"iii", -1, true, -1},  // none qualifying: none stays none
      {"iqi", -1, false, -1}, // previous from none does nothing
      {"qoq", 0, true, 2},    // the one for another unit is passed over
      {"qoq", 2, true, 0},    // wraps through "none" to the start
      {"qoq", 0, false, 2},   // previous wraps from the start to the end
      {"qiq", 2, false, 0},
  };
  for (const Case& c : cases) {
    manager().Reset();
    listed_.clear();
    Fill(c.pattern);
    manager().current_index = c.start;
    if (c.next)
      manager().SelectNext();
    else
      manager().SelectPrevious();
    EXPECT_EQ(manager().current_index, c.expected) << c.pattern << " from " << c.start << (c.next ? " next" : " previous");
  }
}

TEST_F(ObjectivesTest, FirstSelectionAndDescriptionFollowTheList) {
  Fill("oiqq");
  manager().SelectFirst();
  EXPECT_EQ(manager().current_index, 2);
  EXPECT_EQ(manager().GetCurrentDescription(), 0x102u);
  manager().current_index = 9;
  EXPECT_EQ(manager().GetCurrentDescription(), 0u);
}

TEST_F(ObjectivesTest, UpdateSelectsWhenSomethingIsActive) {
  Fill("iq");
  manager().Update();
  EXPECT_EQ(manager().current_index, 1);
}

TEST_F(ObjectivesTest, DuplicateNamesFindTheEarlierAndDeactivateBoth) {
  FixedObjective a(7, true, true), b(7, true, true), c(8, true, true);
  manager().Add(&a);
  manager().Add(&b);
  manager().Add(&c);
  EXPECT_EQ(manager().FindByName(7), &a);
  EXPECT_EQ(manager().FindByName(9), nullptr);
  manager().DeactivateByName(7);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_EQ(manager().CountFlagged(), 1);
  manager().DeactivateAll();
  EXPECT_EQ(manager().CountFlagged(), 0);
}

TEST_F(ObjectivesTest, RemoveAndResetNeverLeaveTheSelectionPastTheList) {
  Fill("qqq");
  manager().current_index = 2;
  FixedObjective stranger(99, true, true);
  EXPECT_TRUE(manager().Remove(&stranger));
  EXPECT_EQ(manager().Count(), 3);
  EXPECT_TRUE(manager().Remove(&listed_[2]));
  EXPECT_EQ(manager().Count(), 2);
  EXPECT_EQ(manager().current_index, 1);
  // A previous step from the clamped index stays inside the list.
  manager().SelectPrevious();
  EXPECT_EQ(manager().current_index, 0);
  manager().Reset();
  EXPECT_EQ(manager().current_index, -1);
  EXPECT_EQ(manager().Count(), 0);
}

TEST_F(ObjectivesTest, TextsFollowListPositionsAndLeaveOthersAlone) {
  static char16_t former[] = u"former";
  CUIRegistry::Get().AddByName(CUIRegistry::kTextVariables, "ObjectiveText2", CUIValue(former, 7));
  Fill("qoq");
  manager().PublishTexts();
  EXPECT_EQ(CUIRegistry::Get().FindText(CrcString(0, "ObjectiveText2")), former);
  char16_t* first = CUIRegistry::Get().FindText(CrcString(0, "ObjectiveText1"));
  char16_t* third = CUIRegistry::Get().FindText(CrcString(0, "ObjectiveText3"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(first, third);
  // Without a text for the key the published text is empty.
  EXPECT_EQ(third[0], u'\0');
  // The buffers are the manager's own, with their capacity.
  EXPECT_EQ(CUIRegistry::Get().Find(CUIRegistry::kTextVariables, CrcString(0, "ObjectiveText3")).Capacity(),
            static_cast<uint32_t>(kObjectiveTextCapacity));
}

TEST_F(ObjectivesTest, HidingIsImmediateShowingWaitsAndPlaybackChangesNothing) {
  manager().SetDisplayRequest(true, false);
  manager().Update();
  // No fire team and no vehicle for the player: the display waits.
  EXPECT_EQ(manager().display_requested, 1);
  EXPECT_EQ(manager().display_shown, 0);
  manager().SetDisplayRequest(true, true);
  EXPECT_EQ(manager().display_shown, 1);
  manager().SetDisplayRequest(false, false);
  manager().Update();
  EXPECT_EQ(manager().display_shown, 0);

  uint8_t storage[16] = {};
  CBitBuffer playback(storage, sizeof storage, false);
  CGameStatus::Get().playback_buffer = &playback;
  manager().SetDisplayRequest(true, true);
  CGameStatus::Get().playback_buffer = nullptr;
  EXPECT_EQ(manager().display_requested, 0);
  EXPECT_EQ(manager().display_shown, 0);
}

TEST_F(ObjectivesTest, OnlyTheFirstPressedLatchActs) {
  CButtonLatches* latches = CButtonLatches::Create();
  Fill("qqq");
  manager().current_index = 1;
  // Left and right both pressed: left comes first and steps back.
  latches->Reset();
  latches->RecordPress(kMenuLeft);
  latches->RecordPress(kMenuRight);
  manager().HandleMenuInput();
  EXPECT_EQ(manager().current_index, 0);
  EXPECT_FALSE(manager().leave_requested);
  // Back before left: only the leave request.
  latches->Reset();
  latches->RecordPress(kMenuBack);
  latches->RecordPress(kMenuLeft);
  manager().HandleMenuInput();
  EXPECT_TRUE(manager().leave_requested);
  EXPECT_EQ(manager().current_index, 0);
  // A latch taken already is passed over.
  latches->Reset();
  latches->RecordPress(kMenuRight);
  LatchButtonPress(kMenuRight);
  manager().HandleMenuInput();
  EXPECT_FALSE(manager().leave_requested);
  EXPECT_EQ(manager().current_index, 0);
  latches->Reset();
}

TEST_F(ObjectivesTest, GenericNamesCountFromOneEachLevelAndTravelInTheSnapshot) {
  EXPECT_EQ(kObjectiveGroupAny, 0xC87BD42Eu);
  manager().StartLevel();
  CGenericObjective first;
  EXPECT_EQ(first.GetName(), 0xDD3E7088u);
  EXPECT_EQ(first.GetGroup(), kObjectiveGroupAny);
  EXPECT_TRUE(first.IsForUnit(nullptr));
  EXPECT_FALSE(first.IsActive());
  // A group that lists no unit concerns none, a null unit included.
  first.group = CrcString(0, "NoSuchGroup");
  EXPECT_FALSE(first.IsForUnit(nullptr));
  CGenericObjective second;
  EXPECT_EQ(second.GetName(), CrcString(0, "GenericObject_2"));

  uint8_t storage[8] = {};
  CBitBuffer stream(storage, sizeof storage, false);
  manager().Serialize(stream, 4);
  manager().StartLevel();
  stream.SetPosition(0);
  manager().Serialize(stream, 5);
  EXPECT_EQ(CGenericObjective::NameCounter(), 2u);
  // A stream without the 32 bits leaves the counter as it is.
  uint8_t short_storage[2] = {0xFF, 0xFF};
  CBitBuffer truncated(short_storage, sizeof short_storage, false);
  manager().Serialize(truncated, 5);
  EXPECT_EQ(CGenericObjective::NameCounter(), 2u);
}

}  // namespace
