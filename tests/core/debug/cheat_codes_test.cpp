/*
 * Drives the cheat code manager the way a screen does: a code is written into its entry text,
 * ApplyCode looks it up, and the outcome shows in the flags, in the tried and accepted marks and
 * in calls to the profile hooks. The fixture's hooks stand in for the game, reading the game type
 * and date from variables here and logging profile calls as strings. They are installed before
 * each test and the previous ones restored after it. The last test reaches the program's shared
 * manager through the names registered for the front end.
 */
#include "core/debug/cheat_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/text/wide_text.h"

namespace {

uint32_t g_game_type = 0;
CheatDate g_date = {2006, 1, 15};
// Filled in call order and compared as a whole, so an extra, missing or reordered call fails a
// test.
std::vector<std::string> g_profile_calls;

const std::map<std::string, int> kBonusBits = {
    {"chapter1bio", 4}, {"chapter2bio", 5}, {"chapter3bio", 6}, {"chapter4bio", 7}};
// Returns -1 for a name that is not in the list, which the manager must not pass on as a bit.
int FindBonus(const char* name) {
  const auto it = kBonusBits.find(name);
  return it == kBonusBits.end() ? -1 : it->second;
}
int NoBonusList(const char*) { return -1; }

class CheatCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_game_type = 0;
    // A date on which the date-limited code is accepted; tests that need a refusal change it.
    g_date = {2006, 1, 15};
    g_profile_calls.clear();
    CheatHooks hooks;
    hooks.game_type = [] { return g_game_type; };
    hooks.local_date = [] { return g_date; };
    hooks.open_all_main_campaign_levels = [] { g_profile_calls.push_back("open all levels"); };
    hooks.set_all_unlock_bits = [] { g_profile_calls.push_back("unlock all"); };
    hooks.set_unlock_bit = [](int bit) { g_profile_calls.push_back("unlock " + std::to_string(bit)); };
    hooks.find_bonus_unlock_bit = &FindBonus;
    // SetCheatHooks returns the hooks it replaces, which TearDown needs to put them back.
    previous_ = SetCheatHooks(hooks);
  }
  void TearDown() override { SetCheatHooks(previous_); }

  bool Apply(const char* code) {
    // Writes straight into the manager's own buffer, so a code left by an earlier call is
    // replaced.
    NarrowToWide(manager_.GetEntryText(), kCheatEntryCapacity, code);
    return manager_.ApplyCode();
  }

  CCheatCodeManager manager_;
  CheatHooks previous_;
};

TEST_F(CheatCodeTest, NetworkedGameTypesNeverCountAndAnySharedBitDoes) {
  ASSERT_TRUE(Apply("IRONSKIN"));
  ASSERT_TRUE(Apply("OPENALLDOORS"));
  EXPECT_EQ(manager_.Flags(), uint32_t{kCheatRestart | kCheatHumans});
  for (uint32_t type = 0; type < 8; ++type) {
    g_game_type = type;
    // The networked types are three separate values, not a range: 5 and 7 are not among them.
    const bool networked = type == 3 || type == 4 || type == 6;
    EXPECT_EQ(manager_.IsCheatActive(kCheatHumans), !networked) << type;
    // Damage is not set but restart is, and one shared bit is enough. The next mask shares none,
    // so it is inactive in each game type.
    EXPECT_EQ(manager_.IsCheatActive(kCheatDamage | kCheatRestart), !networked) << type;
    EXPECT_FALSE(manager_.IsCheatActive(kCheatDamage | kCheatCover)) << type;
  }
}

TEST_F(CheatCodeTest, DateLimitedCodeOnlyWorksInAJanuaryUpTo2006) {
  // The month must be 1 and the year at most 2006. March 2005 fails on the month alone and January
  // 2007 on the year alone.
  const struct {
    CheatDate date;
    bool accepted;
  } cases[] = {{{2006, 1, 15}, true}, {{1999, 1, 1}, true},  {{2006, 2, 1}, false},
               {{2005, 3, 10}, false}, {{2007, 1, 15}, false}, {{2025, 1, 31}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month);
    // A new manager for each date, because flags and the tried mark would carry over from the case
    // before.
    CCheatCodeManager manager;
    g_date = c.date;
    NarrowToWide(manager.GetEntryText(), kCheatEntryCapacity, "OLDSCHOOL");
    EXPECT_EQ(manager.ApplyCode(), c.accepted);
    EXPECT_EQ(manager.Accepted(), c.accepted);
    EXPECT_TRUE(manager.Tried());
    EXPECT_EQ(manager.Flags(), c.accepted ? uint32_t{kCheatRestart} : 0u);
  }
}

TEST_F(CheatCodeTest, EmptyEntryFailsWithoutCountingAsAnAttempt) {
  EXPECT_FALSE(Apply(""));
  EXPECT_FALSE(manager_.Tried());
  ASSERT_TRUE(Apply("IRONSKIN"));
  // Tried stays set from the earlier code, while accepted describes the latest call and is
  // cleared.
  EXPECT_FALSE(Apply(""));
  EXPECT_TRUE(manager_.Tried());
  EXPECT_FALSE(manager_.Accepted());
}

TEST_F(CheatCodeTest, UnknownCodeChangesNothingButCountsAsTried) {
  EXPECT_FALSE(Apply("NOTACODE"));
  EXPECT_TRUE(manager_.Tried());
  EXPECT_EQ(manager_.Flags(), 0u);
  EXPECT_TRUE(g_profile_calls.empty());
}

TEST_F(CheatCodeTest, EachCodeHasItsEffect) {
  // Profile lists the expected hook calls in order. The numbers are what FindBonus returns, and
  // FULLARCHIVE unlocks bit 4 in addition to its general unlock.
  const struct {
    const char* code;
    uint32_t flags;
    std::vector<std::string> profile;
  } cases[] = {
      {"OPENALLDOORS", kCheatRestart, {"open all levels"}},
      {"ironskin", kCheatHumans, {}},  // the hash ignores case
      {"FULLARCHIVE", 0, {"unlock all", "unlock 4"}},
      {"DOSSIERONE", 0, {"unlock 4"}},
      {"DOSSIERTWO", 0, {"unlock 5"}},
      {"DossierThree", 0, {"unlock 6"}},
      {"DOSSIERFOUR", 0, {"unlock 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    CCheatCodeManager manager;
    // The log is shared by the cases, so it is emptied before each one.
    g_profile_calls.clear();
    NarrowToWide(manager.GetEntryText(), kCheatEntryCapacity, c.code);
    EXPECT_TRUE(manager.ApplyCode());
    EXPECT_EQ(manager.Flags(), c.flags);
    EXPECT_EQ(g_profile_calls, c.profile);
  }
}

TEST_F(CheatCodeTest, FlagsOnlyGrow) {
  ASSERT_TRUE(Apply("IRONSKIN"));
  EXPECT_FALSE(Apply("NOTACODE"));
  // Outside the accepted dates, so OLDSCHOOL adds no flag and the one from IRONSKIN remains.
  g_date = {2010, 6, 1};
  EXPECT_FALSE(Apply("OLDSCHOOL"));
  EXPECT_EQ(manager_.Flags(), uint32_t{kCheatHumans});
}

TEST_F(CheatCodeTest, BonusItemMissingFromTheBonusListUnlocksNothing) {
  // Installing empty hooks is a way to get the current ones back. They are then changed in one
  // place and installed again, so the logging hooks stay active.
  CheatHooks hooks = SetCheatHooks({});
  hooks.find_bonus_unlock_bit = &NoBonusList;
  SetCheatHooks(hooks);
  EXPECT_TRUE(Apply("DOSSIERTWO"));
  EXPECT_TRUE(g_profile_calls.empty());  // never SetUnlockBit(-1), which would unlock everything
}

TEST_F(CheatCodeTest, WithoutHooksProfileCodesDoNothingAndTheGameIsNotNetworked) {
  // With no hooks set, the profile steps are skipped yet the code is still accepted, and the
  // missing game type counts as not networked.
  SetCheatHooks({});
  EXPECT_TRUE(Apply("FULLARCHIVE"));
  EXPECT_TRUE(Apply("IRONSKIN"));
  EXPECT_TRUE(manager_.IsCheatActive(kCheatHumans));
}

TEST_F(CheatCodeTest, AFullUnterminatedEntryIsReadSafely) {
  char16_t* entry = manager_.GetEntryText();
  // Fills the last position too, so the text has no terminator when ApplyCode reads it.
  for (int i = 0; i < kCheatEntryCapacity; ++i) entry[i] = u'A';
  EXPECT_FALSE(manager_.ApplyCode());
  // One less than the capacity: the last position now holds the terminator.
  EXPECT_EQ(WideLength(entry), size_t(kCheatEntryCapacity - 1));
}

TEST_F(CheatCodeTest, NewManagerHasAClearedEntryAndItsClassName) {
  EXPECT_EQ(manager_.GetEntryText()[0], u'\0');
  EXPECT_STREQ(manager_.ClassName(), "CCheatCodeManager");
  EXPECT_EQ(&CCheatCodeManager::Get(), &CCheatCodeManager::Get());
}

struct Registered {
  std::map<std::string, char16_t*> texts;
  std::map<std::string, int> capacities;
  std::map<std::string, void (*)()> updates;
  std::map<std::string, bool (*)()> actions;
} g_registered;

TEST_F(CheatCodeTest, FrontEndRegistrationsReachTheProgramsManager) {
  // Clears the global record so that the checks below see just this test's registrations.
  g_registered = {};
  CheatUiRegistry registry;
  registry.register_text_variable = [](const char* name, char16_t* text, int capacity) {
    g_registered.texts[name] = text;
    g_registered.capacities[name] = capacity;
  };
  registry.register_update_callback = [](const char* name, void (*f)()) { g_registered.updates[name] = f; };
  registry.register_text_entry_action = [](const char* name, bool (*f)()) { g_registered.actions[name] = f; };
  RegisterCheatCodeUi(registry);

  // The registered callbacks work on this shared object and not on the fixture's manager_, so its
  // entry text is the one to check.
  CCheatCodeManager& manager = CCheatCodeManager::Get();
  ASSERT_EQ(g_registered.texts["CurrentCheat"], manager.GetEntryText());
  EXPECT_EQ(g_registered.capacities["CurrentCheat"], kCheatEntryCapacity);
  // Looking up a missing name in the map yields null, so this catches a registration that did not
  // happen before the pointer is called.
  ASSERT_NE(g_registered.updates["CheatCodeSelectorUpdate"], nullptr);
  ASSERT_NE(g_registered.actions["ApplyCheat"], nullptr);

  // The screen types a code into the variable and confirms it.
  NarrowToWide(g_registered.texts["CurrentCheat"], kCheatEntryCapacity, "DOSSIERFOUR");
  EXPECT_TRUE(g_registered.actions["ApplyCheat"]());
  EXPECT_EQ(g_profile_calls, std::vector<std::string>{"unlock 7"});
  // The update callback empties the entry text, so the code just applied is gone from the screen's
  // variable.
  g_registered.updates["CheatCodeSelectorUpdate"]();
  EXPECT_EQ(manager.GetEntryText()[0], u'\0');
}

}  // namespace
