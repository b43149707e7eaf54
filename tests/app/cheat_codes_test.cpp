/*
 * Writes codes into a cheat manager's entry buffer, applies them and checks the result in the
 * manager's flags and marks, in the current profile's masks and in the profile read back from
 * storage. The manager's answers also hang on three things shared by the whole process: the clock,
 * the network session's mode and the bonus movie list. The fixture therefore sets all three before
 * each test and puts them back or empties them afterwards. A code must be in the buffer before it
 * is applied, and flags pile up within one manager, so the table tests make a new manager for each
 * row.
 */
#include "app/cheat_codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/profile/profile_test_fixture.h"
#include "core/locale/locale_test_support.h"
#include "core/text/wide_text.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"
#include "shell/bonus_movie_list.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_registry.h"

namespace {

// The bonus list: "chapter1bio" to "chapter4bio" are bonus movies 4 to 7.
std::string BonusFile() {
  // Three lines per movie, and the order of the names sets the index: "chapter1bio" is the fifth
  // entry, so index 4, which is why DOSSIERONE is expected to give 1u << 4.
  std::string text;
  for (const char* movie :
       {"intro", "outro", "trailer", "making", "chapter1bio", "chapter2bio", "chapter3bio", "chapter4bio"})
    text += std::string("name.") + movie + "\ndescription." + movie + "\n" + movie + "\n";
  return text;
}

// A profile manager over temporary drives with the current profile "Joe",
// the bonus list read, a manual clock and the network session not networked.
class CheatCodeTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // The global clock now points into this fixture, which is destroyed after the test, so the
    // clock that was set before is kept for TearDown.
    previous_clock_ = platform::SetClock(&clock_);
    clock_.SetToday({2006, 1, 15});
    CNetSession::Get().mode = 0;
    MakeProfile(u"Joe");
    // The package must exist before Load reads bonus.dat from it.
    bonus_ = std::make_unique<TestPackage>(
        std::initializer_list<std::pair<std::string, std::string>>{{"bonus.dat", BonusFile()}});
    CBonusMovieList::Get().Load("bonus.dat");
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the list is emptied before the package it was read
    // from goes.
    CBonusMovieList::Get().Clear();
    bonus_.reset();
    CNetSession::Get().mode = 0;
    platform::SetClock(previous_clock_);
    ProfileTest::TearDown();
  }

  // Goes through the manager's own entry buffer, the way the screen does, and returns ApplyCode's
  // verdict.
  bool Apply(const char* code) {
    NarrowToWide(manager_cheats_.GetEntryText(), kCheatEntryCapacity, code);
    return manager_cheats_.ApplyCode();
  }
  // Asks for the record afresh at each call and doesn't check for null, so a current profile must
  // exist; SetUp makes "Joe".
  const ProfileRecord& Record() { return *manager_->GetCurrentRecord(); }

  CCheatCodeManager manager_cheats_;
  platform::ManualClock clock_{1000};
  platform::IClock* previous_clock_ = nullptr;
  std::unique_ptr<TestPackage> bonus_;
};

// After the two codes the flags hold Restart and Humans. Damage|Restart shares one bit with them
// and counts as active; Damage|Cover shares none and stays inactive in every mode, networked or
// not.
TEST_F(CheatCodeTest, NetworkedGameTypesNeverCountAndAnySharedBitDoes) {
  ASSERT_TRUE(Apply("IRONSKIN"));
  ASSERT_TRUE(Apply("OPENALLDOORS"));
  EXPECT_EQ(manager_cheats_.Flags(), uint32_t{kCheatRestart | kCheatHumans});
  for (uint32_t type = 0; type < 8; ++type) {
    CNetSession::Get().mode = type;
    const bool networked = type == 3 || type == 4 || type == 6;
    EXPECT_EQ(manager_cheats_.IsCheatActive(kCheatHumans), !networked) << type;
    EXPECT_EQ(manager_cheats_.IsCheatActive(kCheatDamage | kCheatRestart), !networked) << type;
    EXPECT_FALSE(manager_cheats_.IsCheatActive(kCheatDamage | kCheatCover)) << type;
  }
}

// Year and month must both fit: March 2005 fails although the year is early enough, and January
// 2007 fails on the year alone.
TEST_F(CheatCodeTest, DateLimitedCodeOnlyWorksInAJanuaryUpTo2006) {
  const struct {
    platform::LocalDate date;
    bool accepted;
  } cases[] = {{{2006, 1, 15}, true}, {{1999, 1, 1}, true},  {{2006, 2, 1}, false},
               {{2005, 3, 10}, false}, {{2007, 1, 15}, false}, {{2025, 1, 31}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month);
    // A manager used twice would keep Tried and the flags of an earlier row.
    CCheatCodeManager manager;
    clock_.SetToday(c.date);
    NarrowToWide(manager.GetEntryText(), kCheatEntryCapacity, "OLDSCHOOL");
    EXPECT_EQ(manager.ApplyCode(), c.accepted);
    EXPECT_EQ(manager.Accepted(), c.accepted);
    EXPECT_TRUE(manager.Tried());
    EXPECT_EQ(manager.Flags(), c.accepted ? uint32_t{kCheatRestart} : 0u);
  }
}

TEST_F(CheatCodeTest, EmptyEntryFailsWithoutCountingAsAnAttempt) {
  EXPECT_FALSE(Apply(""));
  EXPECT_FALSE(manager_cheats_.Tried());
  EXPECT_FALSE(manager_cheats_.Checked());
  ASSERT_TRUE(Apply("IRONSKIN"));
  EXPECT_TRUE(manager_cheats_.Checked());
  manager_cheats_.ClearChecked();
  EXPECT_FALSE(Apply(""));
  // Tried still stands from IRONSKIN: neither ClearChecked nor the empty entry takes it back.
  EXPECT_TRUE(manager_cheats_.Tried());
  EXPECT_FALSE(manager_cheats_.Checked());
  EXPECT_FALSE(manager_cheats_.Accepted());
}

TEST_F(CheatCodeTest, UnknownCodeChangesNothingButCountsAsTried) {
  EXPECT_FALSE(Apply("NOTACODE"));
  EXPECT_TRUE(manager_cheats_.Tried());
  EXPECT_TRUE(manager_cheats_.Checked());
  EXPECT_EQ(manager_cheats_.Flags(), 0u);
  EXPECT_EQ(Record().LevelMask(), 0u);
  EXPECT_EQ(Record().UnlockMask(), 0u);
}

// Each code's effect on the flags and on the current profile, which is
// saved: the profile read back from its container shows it.
TEST_F(CheatCodeTest, EachCodeHasItsEffect) {
  const struct {
    const char* code;
    uint32_t flags;
    uint32_t levels;
    uint32_t unlocks;
  } cases[] = {
      {"OPENALLDOORS", kCheatRestart, 0xFFFFFFFFu, 0},
      {"ironskin", kCheatHumans, 0, 0},  // the hash ignores case
      {"FULLARCHIVE", 0, 0, 0xFFFFFFFFu},
      {"DOSSIERONE", 0, 0, 1u << 4},
      {"DOSSIERTWO", 0, 0, 1u << 5},
      {"DossierThree", 0, 0, 1u << 6},
      {"DOSSIERFOUR", 0, 0, 1u << 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    CCheatCodeManager manager;
    // A new profile for each row, "Pa" for index 0 up to "Pg" for index 6, so that masks unlocked
    // by one code don't show up in the next.
    MakeProfile((u"P" + std::u16string(1, static_cast<char16_t>(u'a' + (&c - cases)))).c_str());
    NarrowToWide(manager.GetEntryText(), kCheatEntryCapacity, c.code);
    EXPECT_TRUE(manager.ApplyCode());
    EXPECT_EQ(manager.Flags(), c.flags);
    EXPECT_EQ(Record().LevelMask(), c.levels);
    EXPECT_EQ(Record().UnlockMask(), c.unlocks);
    const ProfileName name = manager_->GetCurrentName();
    ProfileRecord stored;
    bool changed = false;
    // Reads into a separate record, so the comparison is with what was stored and not with the
    // record in memory.
    ASSERT_TRUE(manager_->Load(name.Text(), &stored, &changed));
    EXPECT_EQ(stored.LevelMask(), c.levels);
    EXPECT_EQ(stored.UnlockMask(), c.unlocks);
  }
}

TEST_F(CheatCodeTest, FlagsOnlyGrow) {
  ASSERT_TRUE(Apply("IRONSKIN"));
  EXPECT_FALSE(Apply("NOTACODE"));
  // Puts OLDSCHOOL out of its dates; accepted, it would add kCheatRestart to the flags.
  clock_.SetToday({2010, 6, 1});
  EXPECT_FALSE(Apply("OLDSCHOOL"));
  EXPECT_EQ(manager_cheats_.Flags(), uint32_t{kCheatHumans});
}

TEST_F(CheatCodeTest, BonusItemMissingFromTheBonusListUnlocksNothing) {
  CBonusMovieList::Get().Clear();
  // The code itself still counts as accepted; only its unlock is left out.
  EXPECT_TRUE(Apply("DOSSIERTWO"));
  EXPECT_EQ(Record().UnlockMask(), 0u);  // never SetUnlockBit(-1), which would unlock everything
}

TEST_F(CheatCodeTest, AFullUnterminatedEntryIsReadSafely) {
  char16_t* entry = manager_cheats_.GetEntryText();
  // Fills every place, the last one included, so no terminator is left. ApplyCode has to put one
  // in the last place, which makes the length the capacity less one.
  for (int i = 0; i < kCheatEntryCapacity; ++i) entry[i] = u'A';
  EXPECT_FALSE(manager_cheats_.ApplyCode());
  EXPECT_EQ(WideLength(entry), size_t(kCheatEntryCapacity - 1));
}

TEST_F(CheatCodeTest, NewManagerHasAClearedEntryAndItsClassName) {
  EXPECT_EQ(manager_cheats_.GetEntryText()[0], u'\0');
  EXPECT_STREQ(manager_cheats_.ClassName(), "CCheatCodeManager");
  EXPECT_EQ(&CCheatCodeManager::Get(), &CCheatCodeManager::Get());
}

// The cheat screen types into "CurrentCheat" and confirms with "ApplyCheat";
// both reach the program's manager, and the code takes effect in the profile.
TEST_F(CheatCodeTest, FrontEndRegistrationsReachTheProgramsManager) {
  // The names must be registered before the lookups below can find them.
  RegisterCheatScreenNames();
  CUIRegistry& registry = CUIRegistry::Get();
  CCheatCodeManager& manager = CCheatCodeManager::Get();
  UITextEntryAction apply = registry.FindTextEntryAction(CrcStringConst("ApplyCheat"));
  UIUpdateCallback update = registry.FindUpdate(CrcStringConst("CheatCodeSelectorUpdate"));
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(update, nullptr);
  NarrowToWide(manager.GetEntryText(), kCheatEntryCapacity, "DOSSIERFOUR");
  // The action hands back no result here, so acceptance is read from the manager.
  apply();
  EXPECT_TRUE(manager.Accepted());
  EXPECT_EQ(Record().UnlockMask(), 1u << 7);
  // This update call empties the entry, which matters because the program's manager outlives the
  // test.
  update(0, nullptr, true, 0);
  EXPECT_EQ(manager.GetEntryText()[0], u'\0');
}

}  // namespace
