// The menu layer: opening and closing menus of each kind, the latches the
// menu context feeds, the beeps and the menu cues, the keyboard handler and
// a second start of the menus.
#include <gtest/gtest.h>

#include "app/game_state.h"
#include "audio/sound_system.h"
#include "cinematics/camera_menu_drift.h"
#include "core/debug/console_input.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/controller_rumble.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "shell/bonus_movie_list.h"
#include "shell/menu_flow.h"
#include "shell/score_summary.h"
#include "shell/shell_overlay.h"
#include "ui/button_latches.h"
#include "ui/ui_manager.h"

namespace {

// Drives the menu object through opening, closing, beeping and typing, and checks what that does
// to shared state: the game's pause, the camera drift, the input context stack, the button latches
// and the list of cues played. SetUp starts the menus anew with empty latches, a running game and
// no drift, and TearDown ends them and sets the session mode back to idle. A button travels in two
// steps: RecordPress raises it, LatchButtonPress takes it, and PlayMenuBeeps sounds only for those
// taken. Sound checks note CueCount first and then compare what CuesAfter finds past that index.
class MenuSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clearing matters because CueCount serves as an index: with a full list of 64 a new cue
    // would not raise the size, and CuesAfter(64) would come back empty.
    CSoundSystem::Create()->ClearCuesPlayed();  // the list keeps only the newest 64
    menu_ = CMenuSounds::StartMenus();
    ASSERT_NE(menu_, nullptr);
    CButtonLatches::Create()->Reset();
    CGameState::Get().SetPaused(false);
    SetCameraMenuDrift(false);
  }
  void TearDown() override {
    CMenuSounds::ShutdownMenus();
    CGameState::Get().SetPaused(false);
    CNetSession::Get().mode = CNetSession::kModeIdle;
    SetCameraMenuDrift(false);
    CControllerRumble::Get().SetRumbleAllowed(true);
    CButtonLatches::Get()->Reset();
  }
  // The start is clamped to the list's size, so a count noted before the list shrank gives an
  // empty result instead of a range starting past the end.
  std::vector<uint32_t> CuesAfter(size_t before) const {
    const std::vector<uint32_t>& cues = CSoundSystem::Get()->CuesPlayed();
    return std::vector<uint32_t>(cues.begin() + static_cast<std::ptrdiff_t>(std::min(before, cues.size())),
                                 cues.end());
  }
  size_t CueCount() const { return CSoundSystem::Get()->CuesPlayed().size(); }

  CMenuSounds* menu_ = nullptr;
};

TEST_F(MenuSoundsTest, OpeningPausesByKindAndMultiplayerGame) {
  // The columns are independent of each other. Kind 9 pauses without setting paused_by_menu, and
  // kind 14 sets it without the drift. The last two columns hold in both modes, so kind 1 in a
  // session sets paused_by_menu although the game runs on.
  const struct {
    uint32_t kind;
    bool single_player_pauses;
    bool multiplayer_pauses;
    bool drift;
    bool paused_by_menu;
  } cases[] = {
      {1, true, false, true, true},    {2, false, false, false, false}, {3, false, false, false, false},
      {4, true, true, true, true},     {6, false, false, false, false}, {7, true, false, false, false},
      {8, true, false, false, false},  {9, true, true, false, false},   {10, false, false, false, false},
      {13, true, false, true, true},   {14, true, false, false, true},  {5, false, false, false, false},
      {0, false, false, false, false},
  };
  for (const auto& c : cases) {
    for (const bool multiplayer : {false, true}) {
      CNetSession::Get().mode = multiplayer ? CNetSession::kModeInSession : CNetSession::kModeIdle;
      // No menu is closed between rounds, so pause, drift and paused_by_menu are put back by hand;
      // otherwise a kind that changes nothing would show the previous round's values.
      CGameState::Get().SetPaused(false);
      SetCameraMenuDrift(false);
      menu_->paused_by_menu = 0;
      // Set in the inner loop because opening can change it: kind 8 becomes 0, and the multiplayer
      // round would then test the wrong kind.
      menu_->kind = c.kind;
      ShowMenu(true, menu_, true);
      EXPECT_EQ(CGameState::Get().IsPaused(), multiplayer ? c.multiplayer_pauses : c.single_player_pauses)
          << "kind " << c.kind << (multiplayer ? " multiplayer" : "");
      EXPECT_EQ(CameraSystemMenuState().on, c.drift) << "kind " << c.kind;
      EXPECT_EQ(menu_->paused_by_menu != 0, c.paused_by_menu) << "kind " << c.kind;
      EXPECT_EQ(menu_->open, 1);
    }
  }
  // Kind 8 is done with once opened.
  menu_->kind = 8;
  ShowMenu(true, menu_, true);
  EXPECT_EQ(menu_->kind, 0u);
}

TEST_F(MenuSoundsTest, ClosingResumesOnlyOutsideMultiplayerOrOnTheLevelsMovieScreens) {
  CNetSession::Get().mode = CNetSession::kModeIdle;
  CGameState::Get().SetPaused(true);
  ShowMenu(false, menu_, true);
  EXPECT_FALSE(CGameState::Get().IsPaused());
  EXPECT_EQ(CControllerRumble::Get().rumble_allowed, 1);
  EXPECT_EQ(ShellOverlay().visible, 0);

  CNetSession::Get().mode = CNetSession::kModeInSession;
  CGameState::Get().SetPaused(true);
  // In a session the screen decides: on screen 19 closing leaves the game paused, on screen 60 it
  // resumes it.
  CUIManager::Get().current_screen = 19;
  ShowMenu(false, menu_, true);
  EXPECT_TRUE(CGameState::Get().IsPaused());
  // The game is still paused from the call before, so the resume seen below comes from this second
  // close.
  CUIManager::Get().current_screen = 60;
  ShowMenu(false, menu_, true);
  EXPECT_FALSE(CGameState::Get().IsPaused());
  CUIManager::Get().current_screen = 0;
}

// The last argument of ShowMenu says whether the menu takes the input. The second call finds the
// menu already open, takes its context off the stack and leaves the menu open.
TEST_F(MenuSoundsTest, OpeningWithoutGrabbingInputReleasesTheController) {
  CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  menu_->kind = 2;
  ShowMenu(true, menu_, true);
  EXPECT_EQ(stack.Top(), &menu_->menu_context);
  EXPECT_EQ(menu_->input_grabbed, 1);
  ShowMenu(true, menu_, false);
  EXPECT_EQ(menu_->open, 1);
  EXPECT_EQ(menu_->input_grabbed, 0);
  EXPECT_FALSE(stack.Contains(&menu_->menu_context));
}

TEST_F(MenuSoundsTest, LockedLatchesTakeOnlyNavigationAndTyping) {
  CButtonLatches* latches = CButtonLatches::Get();
  latches->SetLocked(true);
  // All codes are sent before any latch is read, so a latch raised by another code's event is seen
  // as well.
  for (uint32_t code = 0; code < kLatchCodes; ++code) {
    InputDigitalEvent event{};
    event.flags = kInputEventPress;
    event.tag = static_cast<uint16_t>(code);
    MenuTagHandler(&menu_->menu_context, event);
  }
  for (uint32_t code = 0; code < kLatchCodes; ++code) {
    // The pointer's click also raises the pointer move, locked or not.
    const bool expected = (code >= 1 && code <= 4) || code == 20 || code == 22 || code == 23;
    EXPECT_EQ(latches->HasRawPress(code), expected) << code;
  }
  // The latches are one shared object, so the lock is taken off again before the test ends.
  latches->SetLocked(false);
}

// Up is pressed and taken before Action, yet the confirm beep is expected first: the order played
// does not follow the order pressed.
TEST_F(MenuSoundsTest, BeepsPlayInTagOrderAndAPendingCueOnce) {
  CButtonLatches* latches = CButtonLatches::Get();
  latches->RecordPress(kMenuUp);
  latches->RecordPress(kMenuAction);
  latches->RecordPress(kMenuDown);  // pressed but never taken: no beep
  ASSERT_TRUE(LatchButtonPress(kMenuUp));
  ASSERT_TRUE(LatchButtonPress(kMenuAction));
  size_t before = CueCount();
  menu_->PlayMenuBeeps();
  EXPECT_EQ(CuesAfter(before), (std::vector<uint32_t>{0x520454E7u, 0xA5CFEADEu}));
  EXPECT_EQ(CrcStringConst("menu::poc_confirmbeep"), 0x520454E7u);

  // A pending cue replaces the next beep once.
  latches->Reset();
  // Pending cue 5 takes the place of the first request for cue 2 and is used up by it, so the
  // second request plays cue 2 itself.
  menu_->pending_cue = 5;
  before = CueCount();
  EXPECT_TRUE(menu_->PlayMenuCue(2));
  EXPECT_TRUE(menu_->PlayMenuCue(2));
  EXPECT_EQ(CuesAfter(before),
            (std::vector<uint32_t>{CrcStringConst("menu::poc_selectbeep_music"), 0xA5CFEADEu}));
  // One outside the table plays nothing and is dropped; cue 0 plays nothing.
  menu_->pending_cue = 8;
  before = CueCount();
  // The pending 8 makes this call fail although cue 1 was asked for. The next call returns true
  // without a sound, so the result does not tell whether anything was played.
  EXPECT_FALSE(menu_->PlayMenuCue(1));
  EXPECT_TRUE(menu_->PlayMenuCue(0));
  EXPECT_EQ(menu_->pending_cue, 0u);
  EXPECT_TRUE(CuesAfter(before).empty());
}

TEST_F(MenuSoundsTest, TheKeyboardHandlerFeedsTheTextBufferWhileItHasRoom) {
  CButtonLatches* latches = CButtonLatches::Get();
  latches->ClearText();
  // kLatchCodes stands for no latch at all: it equals neither code checked in the inner loop, so
  // both must stay down for the characters refused.
  const struct {
    uint8_t character;
    uint32_t code;
    bool handled;
  } cases[] = {{8, kMenuBackspace, true},
               {0x41, kMenuTypedCharacter, true},
               {0x07, kLatchCodes, false},
               {0xC4, kLatchCodes, false}};
  for (const auto& c : cases) {
    // Reset lowers the latches but keeps the typed text, which is why the A from the second case
    // is still there after the last two; ClearText empties the text.
    latches->Reset();
    InputEvent event;
    event.character = c.character;
    EXPECT_EQ(ShellKeyboardHandler(nullptr, event), c.handled) << int(c.character);
    for (uint32_t code : {kMenuBackspace, kMenuTypedCharacter})
      EXPECT_EQ(latches->HasRawPress(code), code == c.code) << int(c.character);
  }
  EXPECT_EQ(std::u16string(latches->Text()), u"A");
  // A full buffer drops the rest.
  for (int i = 0; i < 100; ++i) {
    // The buffer already holds the A, and the hundred characters more than fill it. The length
    // stops one short of the capacity.
    InputEvent event;
    event.character = 'x';
    ShellKeyboardHandler(nullptr, event);
  }
  EXPECT_EQ(latches->TextLength(), CButtonLatches::kTextCapacity - 1);
  latches->ClearText();
}

TEST_F(MenuSoundsTest, StartingTheMenusAgainTakesTheOldContextsOffTheStack) {
  CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  // Taking the focus puts the menu context on the stack and the attract context is pushed by hand,
  // so the restart has both to remove.
  menu_->SetMenuInputFocus(true, true);
  stack.Push(&menu_->attract_context);
  ASSERT_TRUE(stack.Contains(&menu_->menu_context));
  // The old addresses are kept only to look them up on the stack; they must not be dereferenced
  // after the restart.
  CInputContext* old_menu = &menu_->menu_context;
  CInputContext* old_attract = &menu_->attract_context;
  menu_ = CMenuSounds::StartMenus();
  ASSERT_NE(menu_, nullptr);
  // The old object's memory may be reused by the new one; its contexts are
  // not on the stack either way.
  EXPECT_FALSE(stack.Contains(old_menu));
  EXPECT_FALSE(stack.Contains(old_attract));
  EXPECT_EQ(menu_->open, 0);
  EXPECT_EQ(menu_->cues[0], 0xFFFFFFFFu);
}

TEST_F(MenuSoundsTest, TheMenusReadTheBattleDrillsAndTheirEndClearsThemAndTheScoreSummary) {
  // Six lines in two groups of three, each ending in a battledrill name, give the count of 2. The
  // package entry points into this string, so the string has to outlive the mount.
  std::string drills = "a\nb\nbattledrill_01\nc\nd\nbattledrill_02\n";
  PackageEntry entry{CrcStringConst("battledrills.dat"), static_cast<uint32_t>(drills.size()),
                     reinterpret_cast<uint8_t*>(drills.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  menu_ = CMenuSounds::StartMenus();
  // Unmounted before the count is read: the list is filled while the menus start and keeps its
  // entries afterwards.
  UnmountPackage(&directory);
  EXPECT_EQ(CBattleDrillList::Get().Count(), 2u);
  // Filled by hand with values other than zero, so that the shutdown's clearing can be seen in
  // each field.
  CScoreSummary& summary = CScoreSummary::Get();
  summary.faction_count = 2;
  summary.local_medals[1] = 3;
  summary.local_ribbons = 4;
  summary.local_name[0] = u'K';
  summary.has_local_record = true;
  CMenuSounds::ShutdownMenus();
  EXPECT_EQ(CBattleDrillList::Get().Count(), 0u);
  EXPECT_EQ(summary.faction_count, 0);
  EXPECT_EQ(summary.local_medals[1], 0);
  EXPECT_EQ(summary.local_ribbons, 0);
  EXPECT_EQ(summary.local_name[0], 0);
  EXPECT_FALSE(summary.has_local_record);
  menu_ = CMenuSounds::StartMenus();  // for the fixture's end
}

// The fixture leaves the drift off, so the first call really turns it on and draws once; the
// second finds it on and draws nothing.
TEST_F(MenuSoundsTest, TheMenuDriftDrawsASpeedOnlyWhenItTurnsOn) {
  CameraMenuDrift& drift = CameraSystemMenuState();
  const uint32_t draws = drift.draws;
  SetCameraMenuDrift(true);
  SetCameraMenuDrift(true);
  EXPECT_EQ(drift.draws, draws + 1);
  // Only the size of the speed is fixed, so the sign is dropped before comparing; both entries get
  // the same value.
  EXPECT_EQ(std::abs(drift.speeds[0]), drift.tuned_speed);
  EXPECT_EQ(drift.speeds[0], drift.speeds[1]);
  SetCameraMenuDrift(false);
  EXPECT_EQ(drift.speeds[0], 0.0f);
  EXPECT_EQ(drift.speeds[1], 0.0f);
}

}  // namespace
