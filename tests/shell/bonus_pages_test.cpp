// The bonus pages' input handlers: the concept art and the list choice of
// the bonus menu, the movie and drill lists, the movie screens, the end of
// the credits, the cheat entry.
#include "shell/bonus_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "app/cheat_codes.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "input/input_map_table.h"
#include "screen_handler_fixture.h"
#include "shell/bonus_movie_list.h"
#include "shell/credits_scroll.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

// Runs the shell pages' input handlers one screen at a time with chosen presses and checks what
// they leave behind: the result and choice in flow_, the movie asked for in ShellMovie().request,
// and the cheat entry. The drill list, movie state, cheat manager and credits scroll are reached
// as shared objects, so what one run leaves is still there for the next. Cases therefore reset the
// state they depend on before calling RunOn, and TearDown empties most of the rest.
class BonusPagesTest : public ScreenHandlerTest {
 protected:
  void SetUp() override {
    ScreenHandlerTest::SetUp();
    ShellMovie().request.clear();
  }
  // Unmounting comes first because the mounted directory points at this fixture's own members,
  // which die with the test.
  void TearDown() override {
    if (mounted_) UnmountPackage(&directory_);
    CBattleDrillList::Get().Clear();
    ShellMovie().request.clear();
    ShellMovie().done = true;
    CCheatCodeManager::Get().ClearEntryText();
    CCheatCodeManager::Get().ClearChecked();
    ScreenHandlerTest::TearDown();
  }
  // The entry points into file_'s buffer, so file_ is set before data() is taken and must stay
  // unchanged while mounted. Call this once per test: it does not unmount an earlier directory.
  void LoadDrills(const std::string& text) {
    file_ = text;
    entry_ = PackageEntry{CrcStringConst("drills.dat"), static_cast<uint32_t>(file_.size()),
                          reinterpret_cast<uint8_t*>(file_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    mounted_ = true;
    CBattleDrillList::Get().Load("drills.dat");
  }
  // Pass 0 items for a page without a list; the focus is then ignored.
  void RunOn(uint32_t screen, int items, int focus, std::initializer_list<uint32_t> presses) {
    if (items > 0) ListPage(items, focus);
    CUIManager::Get().current_screen = screen;
    Run(screen, presses);
  }
  std::string file_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
  bool mounted_ = false;
};

TEST_F(BonusPagesTest, TheBonusMenuShowsTheConceptArtOnItsSecondItemAndElseChoosesByTheFocus) {
  struct Case {
    int focus;
    uint32_t press;
    uint32_t result;
    uint32_t choice;
    bool concept_art;
  } cases[] = {{1, kMenuAction, kShellResultProceed, 1, true},
               {1, kMenuStart, kShellResultProceed, 1, true},
               {2, kMenuAction, kShellResultProceed, 2, false},
               {4, kMenuStart, kShellResultProceed, 4, false},
               {1, kMenuBack, kShellResultBack, 0, false}};
  for (const Case& c : cases) {
    // The first two cases ask for ConceptArt.vid, so a request left standing would make the third
    // case, which expects none, fail.
    ShellMovie().request.clear();
    RunOn(32, 6, c.focus, {c.press});
    EXPECT_EQ(flow_.result, c.result) << c.focus;
    EXPECT_EQ(flow_.choice, c.choice) << c.focus;
    EXPECT_EQ(ShellMovie().request.find("ConceptArt.vid") != std::string::npos, c.concept_art) << c.focus;
  }
}

TEST_F(BonusPagesTest, WithoutUnlockedMoviesTheMovieListOnlyGoesBackAndShowsLegendFourteen) {
  RunOn(40, 3, 0, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  EXPECT_TRUE(ShellMovie().request.empty());
  EXPECT_EQ(flow_.LegendKindOf(40), 14);
  RunOn(40, 3, 0, {kMenuBButton});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(BonusPagesTest, ADrillIndexPastTheCountPlaysTheFirstDrill) {
  LoadDrills("name0\ntext0\nbattledrill_01\nname1\ntext1\nbattledrill_02\n");
  ASSERT_EQ(CBattleDrillList::Get().Count(), 2u);
  // Focus 5 is past the two loaded drills, so the choice falls back to drill 0, battledrill_01;
  // focus 1 below is in range and gives battledrill_02.
  RunOn(38, 6, 5, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_NE(ShellMovie().request.find("battledrill_01.vid"), std::string::npos) << ShellMovie().request;
  RunOn(38, 6, 1, {kMenuStart});
  EXPECT_NE(ShellMovie().request.find("battledrill_02.vid"), std::string::npos) << ShellMovie().request;
  RunOn(38, 6, 1, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(BonusPagesTest, AMoviePathThatDoesNotFitIsRefusedAndNothingIsAsked) {
  EXPECT_FALSE(RequestBonusMovie(std::string(70, 'a').c_str()));
  // Length is not the ground here: these 9 characters are refused while the 10 of "ConceptArt"
  // pass.
  EXPECT_FALSE(RequestBonusMovie("../secret"));
  EXPECT_TRUE(ShellMovie().request.empty());
  EXPECT_TRUE(RequestBonusMovie("ConceptArt"));
}

TEST_F(BonusPagesTest, TheMovieScreensReturnWhenTheMovieEndsOrIsSkipped) {
  for (uint32_t screen : {33u, 39u, 41u}) {
    // The previous screen's pass leaves done true, which alone would end the movie at once.
    ShellMovie().done = false;
    RunOn(screen, 0, 0, {});
    EXPECT_EQ(flow_.result, kShellResultNothing) << screen;
    RunOn(screen, 0, 0, {kMenuBButton});
    EXPECT_EQ(flow_.result, kShellResultProceed) << screen;
    EXPECT_TRUE(ShellMovie().done);
    // No press this time: done, still true from the skip, is enough to proceed.
    RunOn(screen, 0, 0, {});
    EXPECT_EQ(flow_.result, kShellResultProceed) << screen;
  }
}

TEST_F(BonusPagesTest, TheCreditsEndOnBackOrPastTheirLastLineButNotWithoutFonts) {
  CCreditsScroll& scroll = CCreditsScroll::Get();
  EXPECT_FALSE(CreditsHaveEnded(scroll, 0));
  // Without the fonts nothing ends, whatever the scroll.
  scroll.scroll = 1.0e6f;
  RunOn(34, 0, 0, {});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  // BACK ends them: outside the front end the front end's package is asked for.
  RunOn(34, 0, 0, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_TRUE(setup_->FrontEndRequested());
  // Leaving puts the scroll back to one window height above zero, replacing the 1.0e6 set earlier.
  EXPECT_FLOAT_EQ(scroll.scroll, -static_cast<float>(scroll.window_height));
}

TEST_F(BonusPagesTest, TheCheatPageMovesOnOnceACodeWasCheckedAndEmptiesTheEntry) {
  // `typed` is the entry text when the text entry's accept tries it (null:
  // nothing was accepted this time); only a non-empty entry is checked.
  struct Case {
    const char* typed;
    std::initializer_list<uint32_t> presses;
    uint32_t result;
    const char16_t* entry_after;
  } cases[] = {{"ZZTOP", {}, kShellResultProceed, u""},
               {"ZZTOP", {kMenuBButton}, kShellResultProceed, u""},
               {"", {}, kShellResultNothing, u""},
               {nullptr, {kMenuBack}, kShellResultBack, u"AB"},
               {nullptr, {kMenuBButton}, kShellResultBack, u"AB"},
               {nullptr, {kMenuAction}, kShellResultNothing, u"AB"},
               {nullptr, {}, kShellResultNothing, u"AB"}};
  CCheatCodeManager& cheats = CCheatCodeManager::Get();
  // A finished check outranks the buttons: "ZZTOP" with B gives proceed, not back. Without an
  // accepted entry, B and BACK leave the page and "AB" stays in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed != nullptr ? c.typed : "(not accepted)");
    cheats.ClearChecked();
    // Filling the buffer with Q first makes characters behind the terminator visible, so clearing
    // only the first one would fail the loop below.
    for (int i = 0; i < kCheatEntryCapacity; ++i) cheats.GetEntryText()[i] = u'Q';
    NarrowToWide(cheats.GetEntryText(), kCheatEntryCapacity, c.typed != nullptr ? c.typed : "AB");
    if (c.typed != nullptr) {
      // The code is refused, yet the page still proceeds for "ZZTOP": what counts is that a check
      // took place, not that it succeeded.
      EXPECT_FALSE(cheats.ApplyCode());
    }
    RunOn(36, 0, 0, c.presses);
    EXPECT_EQ(flow_.result, c.result);
    EXPECT_EQ(std::u16string(cheats.GetEntryText()), c.entry_after);
    if (c.result == kShellResultProceed) {  // emptied through, not only its first character
      for (int i = 0; i < kCheatEntryCapacity; ++i) EXPECT_EQ(cheats.GetEntryText()[i], u'\0') << i;
    }
    EXPECT_FALSE(cheats.Checked());
    // One check moves the page once: the next frame waits again.
    RunOn(36, 0, 0, {});
    EXPECT_EQ(flow_.result, kShellResultNothing);
  }
}

}  // namespace
