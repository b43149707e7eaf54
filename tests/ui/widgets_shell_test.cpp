// The content widgets on the program's own path: the "Shell" state on the
// sample data, driven by a scripted pad through the real input path. The
// profiles page's list moves its focus; on the cheat page the keyboard types
// "AB" into the cheat text the program publishes and its accept key runs
// the cheat action. Crossing Shell, Game, Shell with images on both sides
// leaves no UI material behind in the reset heap.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/cheat_codes.h"
#include "app/level/sample_level_log_test.h"
#include "content/menu_layout_source.h"
#include "core/debug/console.h"
#include "game_test_paths.h"
#include "platform/controller/controller_script.h"
#include "shell/menu_flow.h"
#include "ui/menu_pages.h"
#include "ui/ui_manager.h"
#include "ui/ui_text_variable.h"
#include "ui/ui_texture_materials.h"
#include "ui/ui_widget_kinds.h"

namespace {

constexpr uint32_t kWidgetsShellProfilesScreen = 9;
constexpr uint32_t kWidgetsShellCheatsScreen = 36;

class WidgetsShellTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    platform::ControllerScript script;
    std::vector<std::string> messages;
    platform::ParseControllerScript(script_text_, "widgets.txt", &script, &messages);
    ASSERT_TRUE(messages.empty());
    pads_ = std::make_unique<platform::ScriptedControllerDevices>(std::move(script));
    previous_ = platform::SetControllerDevices(pads_.get());
  }
  void TearDown() override {
    if (CShellState::Get().IsActive()) Quit();
    SampleLevelLogTest::TearDown();
    platform::SetControllerDevices(previous_);
  }
  // Frames until no more than `left` scripted events are to come, then two.
  void RunUntilEventsLeft(size_t left) {
    for (int i = 0; i < 400 && pads_->EventsLeft() > left; ++i) Frame();
    Frame();
    Frame();
  }
  static CUIWidget* CurrentPage() {
    CMenuPages* pages = CMenuPages::Get();
    return pages != nullptr ? pages->GetCurrentPage() : nullptr;
  }

  // A pad in port 0 presses START on the start screen and DOWN on the
  // profiles; on the cheat page it presses A on the key "A", moves right to
  // "B" and presses A, then goes up to the space key and right twice to the
  // accept key and presses A.
  static constexpr const char* kScript =
      "1 0 insert\n"
      "30 0 down START\n32 0 up START\n"
      "60 0 down DOWN\n62 0 up DOWN\n"
      "100 0 down ACTION\n102 0 up ACTION\n"
      "106 0 down RIGHT\n108 0 up RIGHT\n"
      "112 0 down ACTION\n114 0 up ACTION\n"
      "118 0 down UP\n120 0 up UP\n"
      "124 0 down RIGHT\n126 0 up RIGHT\n"
      "130 0 down RIGHT\n132 0 up RIGHT\n"
      "136 0 down ACTION\n138 0 up ACTION\n";
  static constexpr size_t kTypingEvents = 14;

  // The pad script this fixture plays (a derived fixture may set another).
  const char* script_text_ = kScript;
  std::unique_ptr<platform::ScriptedControllerDevices> pads_;
  platform::IControllerDevices* previous_ = nullptr;
};

// On the options page the pad moves down the column list and back up.
class WidgetsShellListTest : public WidgetsShellTest {
 protected:
  WidgetsShellListTest() { script_text_ = kListScript; }
  static constexpr const char* kListScript =
      "1 0 insert\n"
      "30 0 down START\n32 0 up START\n"
      "100 0 down DOWN\n102 0 up DOWN\n"
      "110 0 down DOWN\n112 0 up DOWN\n"
      "120 0 down DOWN\n122 0 up DOWN\n"
      "130 0 down UP\n132 0 up UP\n";
};

TEST_F(WidgetsShellTest, TheProfilesListMovesAndTheCheatKeyboardTypesAndAccepts) {
  StartUp();
  // START on the start screen leads to the profiles; with no profile in
  // the save storage only the new-profile row shows, so DOWN stays on it.
  for (int i = 0; i < 400 && CUIManager::Get().CurrentScreen() != kWidgetsShellProfilesScreen; ++i) Frame();
  ASSERT_EQ(CUIManager::Get().CurrentScreen(), kWidgetsShellProfilesScreen) << LogText();
  CUIWidget* profiles = CurrentPage();
  ASSERT_NE(profiles, nullptr);
  const CUIList* list = CUIWidget::FindListChild(profiles);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetSelection(), 0);
  RunUntilEventsLeft(kTypingEvents);
  EXPECT_EQ(CurrentPage(), profiles);
  EXPECT_EQ(list->GetSelection(), 0) << LogText();
  EXPECT_EQ(FocusedMenuItem(profiles), 0);
  // The images drew with cached materials; the texts in the game's font.
  EXPECT_GT(UITextureMaterialCount(), 0);

  // The cheat page: the keyboard bound to the cheat text and action.
  CUIManager::Get().SetScreen(kWidgetsShellCheatsScreen, 0);
  Frame();
  CUIWidget* cheats = CurrentPage();
  ASSERT_NE(cheats, nullptr);
  ASSERT_EQ(cheats->Id(), CrcString(0, "CheatsUI"));
  RunUntilEventsLeft(0);
  EXPECT_TRUE(CCheatCodeManager::Get().Tried());
  EXPECT_EQ(Logged("keyboard accepted \"AB\" (action " +
                   [] {
                     char hash[9];
                     std::snprintf(hash, sizeof hash, "%08X", CrcString(0, "ApplyCheat"));
                     return std::string(hash);
                   }() +
                   ")"),
            1u)
      << LogText();
  // The checked code moves the page on (to its answer), the entry emptied
  // for the next code and the checked flag cleared.
  Frame();
  EXPECT_EQ(Logged("cheat checked: refused"), 1u) << LogText();
  EXPECT_NE(CurrentPage(), cheats);
  EXPECT_EQ(CCheatCodeManager::Get().GetEntryText()[0], u'\0');
  EXPECT_FALSE(CCheatCodeManager::Get().Checked());

  // The manifest the data build checks the layout's editors against holds
  // the capacities the program publishes.
  std::ifstream in(GAME_TEST_SOURCE_DIR "/data/shell/text_variables.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::map<uint32_t, uint32_t> variables;
  std::string error;
  ASSERT_TRUE(ReadTextVariableManifest(std::string(std::istreambuf_iterator<char>(in), {}),
                                       "text_variables.txt", &variables, &error))
      << error;
  EXPECT_EQ(variables.size(), 5u);
  // The widget gallery publishes its typed text when it is shown.
  ASSERT_TRUE(CConsole::Get().Execute("UI.Gallery"));
  EXPECT_EQ(Logged("UI.Gallery: the widget gallery is shown"), 1u) << LogText();
  for (const auto& [hash, capacity] : variables) {
    const UITextVariable published = FindUITextVariable(hash);
    EXPECT_TRUE(published.Editable()) << std::hex << hash;
    EXPECT_EQ(published.capacity, capacity) << std::hex << hash;
  }
}

TEST_F(WidgetsShellTest, ImagesOnBothSidesOfAGameLeaveNoMaterialBehind) {
  StartUp();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_GT(UITextureMaterialCount(), 0);
  const int32_t in_shell = UITextureMaterialCount();
  EnterGame("outpost");
  for (int i = 0; i < 3; ++i) Frame();
  // The front end's teardown emptied the cache before its heap went: the
  // game's pages (the level's own menu layout) start the cache again from
  // one, with none of the front end's materials in it.
  const std::string log = LogText();
  const size_t released = log.rfind(std::to_string(in_shell) + " UI texture materials released");
  ASSERT_NE(released, std::string::npos) << log;
  EXPECT_NE(log.find("made (1 cached)", released), std::string::npos) << log;
  EXPECT_GT(UITextureMaterialCount(), 0);
  ReturnToShell();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(UITextureMaterialCount(), in_shell);
  Quit();
  EXPECT_EQ(UITextureMaterialCount(), 0);
}

TEST_F(WidgetsShellListTest, ThePadMovesTheFocusDownTheOptionsListAndStopsAtItsEnd) {
  constexpr uint32_t kOptionsScreen = 20;
  StartUp();
  for (int i = 0; i < 400 && CUIManager::Get().CurrentScreen() != kWidgetsShellProfilesScreen; ++i) Frame();
  ASSERT_EQ(CUIManager::Get().CurrentScreen(), kWidgetsShellProfilesScreen) << LogText();
  CUIManager::Get().SetScreen(kOptionsScreen, 0);
  Frame();
  CUIWidget* options = CurrentPage();
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->Id(), CrcString(0, "OptionsUI"));
  const CUIList* list = CUIWidget::FindListChild(options);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetSelection(), 0);
  RunUntilEventsLeft(6);  // the first DOWN
  EXPECT_EQ(list->GetSelection(), 1) << LogText();
  EXPECT_EQ(FocusedMenuItem(options), 1);
  RunUntilEventsLeft(2);  // two more: the third entry is the last, the focus stays there
  EXPECT_EQ(list->GetSelection(), 2);
  RunUntilEventsLeft(0);  // UP
  EXPECT_EQ(list->GetSelection(), 1);
  EXPECT_EQ(FocusedMenuItem(options), 1);
  EXPECT_EQ(CurrentPage(), options);
}

}  // namespace
