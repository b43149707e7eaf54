// The radial menu file's reader: menus, their callbacks bound by kind, the
// select and direction actions, texts, modes and the lines it refuses.
#include "input/radial_menu_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/crc_string.h"

namespace {

// Keeps the reader's return value beside the list it filled, so a test can check that the two
// agree.
struct Parsed {
  std::vector<RadialMenu> menus;
  std::vector<std::string> messages;
  size_t read = 0;
};

// The reader works on the text alone. The file name is passed only so that messages can name their
// source, and no file is opened.
Parsed Parse(const std::string& text) {
  Parsed p;
  p.read = ParseRadialMenus(text, "console_radials.ini", &p.menus, &p.messages);
  return p;
}

TEST(RadialMenuFile, KeywordsInAnyCaseMakeAMenuAndLinesBeforeTheFirstAreIgnored) {
  // The first Name line stands before any section and has no menu to go to. The blank line ends
  // nothing: only the next [radial] starts a second menu. Both menus may carry the same name,
  // because the reader keeps duplicates and leaves the choice to the registry.
  const Parsed p = Parse(
      "Name = Early\n"
      "[RADIAL]\n"
      "NAME = PickTeam\n"
      "SELECT = Action, SWITCH_MOVE_TEAM, Selected\n"
      "\n"
      "[radial]\n"
      "name = PickTeam\n");
  ASSERT_EQ(p.read, 2u);
  ASSERT_EQ(p.menus.size(), 2u);
  EXPECT_EQ(p.menus[0].name_hash, CrcStringConst("PickTeam"));
  EXPECT_EQ(p.menus[0].select_actions[0][0].action, CrcStringConst("SWITCH_MOVE_TEAM"));
  EXPECT_EQ(p.menus[0].select_actions[0][0].parameter, CrcStringConst("Selected"));
  // Defaults of a menu the file says nothing more of.
  const RadialMenu& second = p.menus[1];
  EXPECT_EQ(second.enter, &DefaultEnterCallback);
  EXPECT_EQ(second.exit, &DefaultExitCallback);
  EXPECT_EQ(second.cancel, &DefaultCancelCallback);
  EXPECT_EQ(second.mode, RadialMenu::kModeHold);
  EXPECT_EQ(second.toggle_hash, 0u);
  EXPECT_EQ(second.lock_flags, 0);
  // The early Name line is dropped silently; it does not count as an error worth a message.
  EXPECT_TRUE(p.messages.empty());
}

TEST(RadialMenuFile, ModeTakesHoldOrToggleAndKeepsItsValueForAnyOtherWord) {
  struct Case {
    const char* lines;
    uint32_t mode;
  };
  // The third row tells keeping from resetting: after toggle, an unknown word leaves toggle in
  // place, where a reset would give hold. The last row has no value at all and is treated like an
  // unknown word.
  const Case cases[] = {
      {"Mode = Hold\n", RadialMenu::kModeHold},
      {"Mode = Toggle\n", RadialMenu::kModeToggle},
      {"Mode = toggle\nMode = Sometimes\n", RadialMenu::kModeToggle},
      {"Mode = Sometimes\n", RadialMenu::kModeHold},
      {"Mode\n", RadialMenu::kModeHold},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(std::string("[radial]\n") + c.lines);
    ASSERT_EQ(p.menus.size(), 1u) << c.lines;
    EXPECT_EQ(p.menus[0].mode, c.mode) << c.lines;
  }
}

TEST(RadialMenuFile, MenuCallbacksAreBoundOnlyUnderTheirOwnKind) {
  struct Case {
    const char* line;
    RadialTestCallback enter;
    RadialActionCallback exit;
    RadialActionCallback cancel;
  };
  // A refused or missing name does not fall back to the built-in callback but leaves null, so a
  // misspelt name costs the menu its default as well. Each row also checks that the two callbacks
  // it does not name keep their defaults.
  const Case cases[] = {
      {"Enter = NoMoveEnterCallback", &NoMoveEnterCallback, &DefaultExitCallback, &DefaultCancelCallback},
      // An exit callback is no enter callback: the menu is left without one.
      {"Enter = DefaultExitCallback", nullptr, &DefaultExitCallback, &DefaultCancelCallback},
      {"Enter = NoSuchCallback", nullptr, &DefaultExitCallback, &DefaultCancelCallback},
      {"Enter", nullptr, &DefaultExitCallback, &DefaultCancelCallback},
      {"Exit = KeepStateExitCallback", &DefaultEnterCallback, &KeepStateExitCallback, &DefaultCancelCallback},
      {"Cancel = PickMoveCancelCallback", &DefaultEnterCallback, &DefaultExitCallback, &PickMoveCancelCallback},
      {"Cancel = DefaultEnterCallback", &DefaultEnterCallback, &DefaultExitCallback, nullptr},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(std::string("[radial]\n") + c.line + "\n");
    ASSERT_EQ(p.menus.size(), 1u) << c.line;
    EXPECT_EQ(p.menus[0].enter, c.enter) << c.line;
    EXPECT_EQ(p.menus[0].exit, c.exit) << c.line;
    EXPECT_EQ(p.menus[0].cancel, c.cancel) << c.line;
  }
}

TEST(RadialMenuFile, EachSelectSetTakesEightActionsOneALine) {
  std::string text = "[radial]\nToggle = TeamPickMoveFireteams\n";
  // Nine lines for eight slots: TAG0 to TAG7 are kept and TAG8 has nowhere to go.
  for (int i = 0; i < 9; ++i) text += "Select = Action, TAG" + std::to_string(i) + ", P" + std::to_string(i) + "\n";
  // Select, SelectAlt1 and SelectAlt2 fill sets 0, 1 and 2, each counting its own slots, so a full
  // first set does not stop the others.
  text += "SelectAlt1 = Action, MOVE_ORDER, hot\n";
  text += "SelectAlt2 = Action, MOVE_ORDER\n";
  text += "SelectAlt2 = Nothing, MOVE_ORDER, tight\n";
  const Parsed p = Parse(text);
  ASSERT_EQ(p.menus.size(), 1u);
  const RadialMenu& menu = p.menus[0];
  EXPECT_EQ(menu.toggle_hash, CrcStringConst("TeamPickMoveFireteams"));
  for (int i = 0; i < kRadialActionPairs; ++i) {
    EXPECT_EQ(menu.select_actions[0][i].action, CrcString(0, ("TAG" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(menu.select_actions[0][i].parameter, CrcString(0, ("P" + std::to_string(i)).c_str())) << i;
  }
  // The ninth line added nothing anywhere.
  EXPECT_EQ(menu.select_actions[1][0].action, CrcStringConst("MOVE_ORDER"));
  // The sets lie one after another, so a ninth action written without a bounds check could land in
  // this slot. Finding hot here shows that it did not.
  EXPECT_EQ(menu.select_actions[1][0].parameter, CrcStringConst("hot"));
  EXPECT_EQ(menu.select_actions[1][1].action, 0u);
  // A slot without its parameter word keeps parameter 0; a line whose second
  // word is not "Action" is ignored.
  EXPECT_EQ(menu.select_actions[2][0].action, CrcStringConst("MOVE_ORDER"));
  EXPECT_EQ(menu.select_actions[2][0].parameter, 0u);
  // Slot 1 is still free, so the line starting with Nothing took no slot and did not overwrite the
  // one before it.
  EXPECT_EQ(menu.select_actions[2][1].action, 0u);
}

TEST(RadialMenuFile, DirectionItemsFillActionsTextsAndCallbacks) {
  // A direction line is a run of items, each a keyword followed by its values: Action takes two
  // words, the other keywords one. Action may be repeated, and each one fills the next free slot.
  const Parsed p = Parse(
      "[radial]\n"
      "up = Action, MOVE_ORDER, tight, Action, MOVE_ORDER, hot, Text, code.radial.move.tight, "
      "Vis, HotMoveVisibleCallback, Default, MoveTightDefaultCallback, Setup, PickMoveTightCallback\n"
      "down = Text, true, Vis, true, Default, true\n"
      "left = Text, FragTextCallback, Vis, SmokeTextCallback, Default, false, Setup, NoSuchCallback\n"
      "right = Bogus, Action, FIRE_ORDER, suppress, Text\n");
  ASSERT_EQ(p.menus.size(), 1u);
  const RadialMenu& menu = p.menus[0];
  const RadialDirection& up = menu.directions[0];
  EXPECT_EQ(up.actions[0].action, CrcStringConst("MOVE_ORDER"));
  EXPECT_EQ(up.actions[0].parameter, CrcStringConst("tight"));
  EXPECT_EQ(up.actions[1].parameter, CrcStringConst("hot"));
  // Counts action pairs, not words, and so also gives the next free slot.
  EXPECT_EQ(up.action_count, 2);
  EXPECT_STREQ(up.label_key, "code.radial.move.tight");
  // The label is a plain text key rather than a callback's name, so the built-in text callback
  // stays.
  EXPECT_EQ(up.text, &DefaultTextCallback);
  EXPECT_EQ(up.visible, &HotMoveVisibleCallback);
  EXPECT_EQ(up.default_test, &MoveTightDefaultCallback);
  EXPECT_EQ(up.setup, &PickMoveTightCallback);

  // "true" leaves the text empty, keeps the visible callback and binds the
  // enabled default.
  const RadialDirection& down = menu.directions[1];
  EXPECT_STREQ(down.label_key, "");
  EXPECT_EQ(down.visible, &DefaultVisibleCallback);
  EXPECT_EQ(down.default_test, &EnabledDefaultCallback);

  // A text callback's name is both the text and the callback; a callback of
  // another kind leaves the direction without a visible callback (always
  // visible); an unknown setup name leaves it without one.
  const RadialDirection& left = menu.directions[2];
  EXPECT_STREQ(left.label_key, "FragTextCallback");
  EXPECT_EQ(left.text, &FragTextCallback);
  EXPECT_EQ(left.visible, nullptr);
  EXPECT_EQ(left.default_test, &DisabledDefaultCallback);
  EXPECT_EQ(left.setup, nullptr);

  // An unknown word is skipped; an item without its value ends the line.
  const RadialDirection& right = menu.directions[3];
  EXPECT_EQ(right.actions[0].action, CrcStringConst("FIRE_ORDER"));
  EXPECT_EQ(right.actions[0].parameter, CrcStringConst("suppress"));
  // The line ends right after Text, so there is no value to store and the label stays empty.
  EXPECT_STREQ(right.label_key, "");
}

TEST(RadialMenuFile, ANinthDirectionActionIsDroppedAndItsNextWordReadAsAnItem) {
  // Built with spaces and no commas, which shows that either one separates the words.
  std::string line = "up";
  for (int i = 0; i < 8; ++i) line += " Action T" + std::to_string(i) + " P";
  line += " Action Text Ninth\n";
  const Parsed p = Parse("[radial]\n" + line);
  ASSERT_EQ(p.menus.size(), 1u);
  const RadialDirection& up = p.menus[0].directions[0];
  EXPECT_EQ(up.action_count, 8);
  EXPECT_EQ(up.actions[7].action, CrcStringConst("T7"));
  // The dropped Action consumes neither of its two words, so Text is read next as a keyword and
  // takes Ninth as its value. Had the pair been skipped whole, the label would be empty.
  EXPECT_STREQ(up.label_key, "Ninth");
}

TEST(RadialMenuFile, LongTextsAreCutAndLongLinesReported) {
  const std::string long_word(100, 'k');
  const std::string long_line = "up = Text, " + std::string(300, 'x');
  // The second line has 111 characters and is read normally; the third has 311 and is refused. The
  // Name line after it shows that reading goes on.
  const Parsed p = Parse("[radial]\nup = Text, " + long_word + "\n" + long_line + "\nName = Kept\n");
  ASSERT_EQ(p.menus.size(), 1u);
  // The label keeps 63 characters and a terminator. It still holds the k of the second line, so
  // the refused third line was not used even in part.
  EXPECT_EQ(std::string(p.menus[0].directions[0].label_key), std::string(63, 'k'));
  EXPECT_EQ(p.menus[0].name_hash, CrcStringConst("Kept"));
  ASSERT_EQ(p.messages.size(), 1u);
  // Searching backwards from position 0 can only match at the start, which makes this a test for
  // the prefix. It fixes the file name and the line number, counted from 1, and leaves the wording
  // of the message open.
  EXPECT_EQ(p.messages[0].rfind("console_radials.ini:3: ", 0), 0u) << p.messages[0];
}

// The reader's edge cases, one row each: the menu text read and what the
// first menu of the same name (or the first menu) then holds.
TEST(RadialMenuFile, TheEdgeCasesReadAsTheirRowsSay) {
  std::string nine_selects = "[radial]\nName = Nine\n";
  for (int i = 0; i < 9; ++i) nine_selects += "Select = Action, TAG" + std::to_string(i) + ", P\n";
  // The check is a plain function pointer, so the lambdas in the rows may not capture anything and
  // see only the menu they are given.
  struct Edge {
    const char* what;
    std::string text;
    bool (*holds)(const RadialMenu& first);
  };
  const Edge edges[] = {
      {"a ninth select action adds nothing", nine_selects,
       [](const RadialMenu& m) {
         // TAG7 in the last slot shows that the set was filled, and the empty first slots of the
         // other two sets show that TAG8 did not spill into them.
         return m.select_actions[0][7].action == CrcStringConst("TAG7") &&
                m.select_actions[1][0].action == 0 && m.select_actions[2][0].action == 0;
       }},
      {"two actions on one direction fill slots 0 and 1",
       "[radial]\nup = Action, MOVE_ORDER, tight, Action, MOVE_ORDER, hot\n",
       [](const RadialMenu& m) {
         const RadialDirection& up = m.directions[0];
         return up.action_count == 2 && up.actions[0].parameter == CrcStringConst("tight") &&
                up.actions[1].parameter == CrcStringConst("hot") && up.actions[2].action == 0;
       }},
      {"a text callback's word after Vis binds no visible callback", "[radial]\nup = Text, t, Vis, SmokeTextCallback\n",
       [](const RadialMenu& m) { return m.directions[0].visible == nullptr; }},
      {"Vis true keeps the built-in visible callback", "[radial]\nup = Text, t, Vis, true\n",
       [](const RadialMenu& m) { return m.directions[0].visible == &DefaultVisibleCallback; }},
      {"an exit callback's word after Enter binds no enter callback", "[radial]\nEnter = DefaultExitCallback\n",
       [](const RadialMenu& m) { return m.enter == nullptr && m.exit == &DefaultExitCallback; }},
      {"Enter binds an enter callback", "[radial]\nEnter = NoMoveEnterCallback\n",
       [](const RadialMenu& m) { return m.enter == &NoMoveEnterCallback; }},
      {"Text true leaves the text empty", "[radial]\nup = Text, true\n",
       [](const RadialMenu& m) { return m.directions[0].label_key[0] == 0 && m.directions[0].text == &DefaultTextCallback; }},
      {"a text callback's name is stored and bound", "[radial]\nup = Text, FragTextCallback\n",
       [](const RadialMenu& m) {
         // The label is a character array, so it is wrapped in a string to compare its text rather
         // than its address.
         return std::string(m.directions[0].label_key) == "FragTextCallback" && m.directions[0].text == &FragTextCallback;
       }},
      {"Default true and false bind the fixed answers", "[radial]\nup = Default, true\ndown = Default, false\n",
       [](const RadialMenu& m) {
         return m.directions[0].default_test == &EnabledDefaultCallback &&
                m.directions[1].default_test == &DisabledDefaultCallback;
       }},
      {"the first of two menus of one name is found",
       "[radial]\nName = Twice\nMode = Toggle\n[radial]\nName = Twice\nMode = Hold\n",
       [](const RadialMenu& m) { return m.mode == RadialMenu::kModeToggle; }},
      {"a Name line before the first menu is ignored", "Name = Early\n[radial]\n",
       [](const RadialMenu& m) { return m.name_hash == 0; }},
      {"a Mode word other than Hold or Toggle keeps the mode", "[radial]\nMode = Toggle\nMode = Sideways\n",
       [](const RadialMenu& m) { return m.mode == RadialMenu::kModeToggle; }},
  };
  for (const Edge& edge : edges) {
    const Parsed p = Parse(edge.text);
    ASSERT_FALSE(p.menus.empty()) << edge.what;
    CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
    // Cleared before and after each row, so a menu of the same name from elsewhere cannot be found
    // in place of this row's.
    registry.ClearMenus();
    for (const RadialMenu& menu : p.menus) registry.AddMenu(menu);
    // A named menu is looked up through the registry, so that the row with two menus called Twice
    // tests which one is found. A menu without a name has hash 0 and is taken straight from the
    // parsed list.
    const RadialMenu* first = p.menus[0].name_hash != 0 ? registry.FindMenu(p.menus[0].name_hash) : &p.menus[0];
    ASSERT_NE(first, nullptr) << edge.what;
    // Has to run before the registry is cleared below, because the pointer may lead to a menu the
    // registry owns.
    EXPECT_TRUE(edge.holds(*first)) << edge.what;
    registry.ClearMenus();
  }
}

TEST(RadialMenuFile, OfTwoMenusOfOneNameTheFirstIsFoundAndReadingAgainReplacesTheList) {
  CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  registry.ClearMenus();
  const Parsed p = Parse("[radial]\nName = Twice\nMode = Toggle\n[radial]\nName = Twice\n");
  for (const RadialMenu& menu : p.menus) registry.AddMenu(menu);
  // Looked up in lower case although the file says Twice, since menu names are hashed without
  // regard to case.
  RadialMenu* found = registry.FindMenu(CrcStringConst("twice"));
  ASSERT_NE(found, nullptr);
  // The second menu never sets a mode and so holds the default, hold. Toggle therefore identifies
  // the first.
  EXPECT_EQ(found->mode, RadialMenu::kModeToggle);
  // A file that cannot be opened leaves no menus.
  LoadRadialMenus("no_such_radials.ini");
  // Loading drops the old menus even when there is nothing to put in their place. A pointer from
  // an earlier lookup, such as the one above, must not be used after a load.
  EXPECT_EQ(registry.MenuCount(), 0u);
  EXPECT_EQ(registry.FindMenu(CrcStringConst("Twice")), nullptr);
}

}  // namespace
