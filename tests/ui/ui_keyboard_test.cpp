// The on-screen keyboard: its key layout, moving the selection, typing
// into a published text variable within its capacity, and accepting.
#include "ui/ui_keyboard.h"

#include <string>

#include "content/menu_layout_source.h"
#include "input/input_map_table.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/ui_widget_test_support.h"

namespace {

// The keyboard's action is a plain function without arguments, so its calls are counted in a
// global, which SetUp sets back to zero.
int g_accepted = 0;
void CountAccept() { ++g_accepted; }

// Binds a keyboard to an eight-unit buffer through the registry: the keyboard knows just the
// variable's hash and looks up the buffer and its capacity by it. Press comes from the base
// fixture.
class UIKeyboardTest : public UIWidgetTest {
 protected:
  void SetUp() override {
    UIWidgetTest::SetUp();
    g_accepted = 0;
    keyboard_.SetWidth(350.0f);
    keyboard_.SetHeight(300.0f);
    keyboard_.variable_hash = text_.Hash();
    keyboard_.action = &CountAccept;
    keyboard_.SetFocus(true, 0, 0);
    // The keyboards' shared pointer position starts where the latches' is.
    keyboard_.Tick(0);
  }
  // Writes the field directly, so no direction code is needed to reach a key.
  void Select(int32_t key) { keyboard_.selected_key = key; }
  void Type(int32_t key) {
    Select(key);
    Press(keyboard_, kMenuAction);
  }
  std::u16string Text() const { return buffer_; }

  // Room for seven characters and the terminator. It must stay declared before text_, which is
  // built with its address and, as members are destroyed in reverse order, goes first.
  char16_t buffer_[8] = {};
  ScopedUIVariable text_{CUIRegistry::kTextVariables, "Test.KeyboardText", CUIValue(buffer_, 8)};
  CUIKeyboard keyboard_;
};

// The key numbers used throughout: 0 to 25 are the letters A to Z, 27 is the digit 1, 36 the
// space, 37 delete and 38 accept.
TEST(UIKeyboardLabels, KeyNamesContinueThePrefixHash) {
  EXPECT_EQ(KeyboardKeyLabel(0), 0xAC94E7BBu);
  EXPECT_EQ(KeyboardKeyLabel(36), 0x8DC0EACCu);
  EXPECT_EQ(KeyboardKeyLabel(0), CrcString(0, "ui.globals.chars.A"));
  EXPECT_EQ(KeyboardKeyLabel(27), CrcString(0, "ui.globals.chars.1"));
  EXPECT_EQ(KeyboardKeyLabel(37), CrcString(0, "ui.globals.chars.Del"));
  EXPECT_EQ(KeyboardKeyLabel(38), CrcString(0, "ui.globals.chars.Acc"));
}

// At 350 by 300 a plain key is 350 / 7 = 50 wide and each of the six rows 300 / 6 = 50 high. The
// second row is spread over 400, so it starts at -25 and sticks out by 25 on both sides. The last
// row shares 350 among four keys of 87.5, which puts key 38 at 3 * 87.5 = 262.5.
TEST_F(UIKeyboardTest, SevenColumnsLayTheKeysOutInSixRows) {
  struct Case {
    int32_t key;
    float x, y, width;
  } cases[] = {
      {0, 0.0f, 0.0f, 50.0f},          {6, 300.0f, 0.0f, 50.0f},          {7, -25.0f, 50.0f, 400.0f / 7.0f},
      {13, 6.0f * 400.0f / 7.0f - 25.0f, 50.0f, 400.0f / 7.0f},           {34, 300.0f, 200.0f, 50.0f},
      {35, 0.0f, 250.0f, 87.5f},       {38, 262.5f, 250.0f, 87.5f},
  };
  for (const Case& c : cases) {
    CUIKeyboardKey* key = keyboard_.Key(c.key);
    EXPECT_FLOAT_EQ(key->LocalTransform().Row(3)[0], c.x) << c.key;
    EXPECT_FLOAT_EQ(key->LocalTransform().Row(3)[1], c.y) << c.key;
    EXPECT_FLOAT_EQ(key->GetWidth(), c.width) << c.key;
    EXPECT_FLOAT_EQ(key->GetHeight(), 50.0f) << c.key;
  }
}

// Left and right wrap within a row, the four-key last row included: 38 goes right to 35. Up and
// down wrap between the first and last rows, but the column is not kept there and the way back may
// differ: 36 goes down to 3, yet 3 goes up to 38.
TEST_F(UIKeyboardTest, DirectionsMoveTheSelection) {
  struct Case {
    int32_t from;
    uint32_t code;
    int32_t to;
  } cases[] = {
      {6, kMenuRight, 0},  {0, kMenuLeft, 6},   {38, kMenuRight, 35}, {35, kMenuLeft, 38}, {36, kMenuDown, 3},
      {34, kMenuDown, 38}, {3, kMenuUp, 38},    {7, kMenuUp, 0},      {0, kMenuDown, 7},   {37, kMenuUp, 32},
  };
  for (const Case& c : cases) {
    Select(c.from);
    Press(keyboard_, c.code);
    EXPECT_EQ(keyboard_.selected_key, c.to) << c.from << " " << c.code;
    EXPECT_TRUE(keyboard_.Key(c.to)->IsFocused());
    if (c.from != c.to) {
      EXPECT_FALSE(keyboard_.Key(c.from)->IsFocused());
    }
  }
}

TEST_F(UIKeyboardTest, KeysTypeWithinTheMaximumAndTheCapacity) {
  // The limit counts characters, the space included: "A 1" is full at three.
  keyboard_.max_length = 3;
  Type(36);  // a space into an empty text is ignored
  EXPECT_EQ(Text(), u"");
  Type(0);
  Type(36);
  Type(27);
  EXPECT_EQ(Text(), u"A 1");
  Type(1);  // a fourth character is refused
  EXPECT_EQ(Text(), u"A 1");
  Type(37);
  EXPECT_EQ(Text(), u"A ");
  // Delete (code 7) works whatever key is selected.
  Select(38);
  Press(keyboard_, kMenuDelete);
  EXPECT_EQ(Text(), u"A");
  // A maximum above the buffer stops at its capacity less one.
  keyboard_.max_length = 16;
  // Six of the ten presses land: "A" and six Zs make seven characters, and the eighth unit stays
  // the terminator.
  for (int i = 0; i < 10; ++i) Type(25);
  EXPECT_EQ(Text(), u"AZZZZZZ");
  EXPECT_EQ(buffer_[7], 0);
  // The second accept (START) presses a key too.
  Type(37);
  // Deleting one Z has made room for exactly one more character, the B.
  Select(1);
  Press(keyboard_, kMenuStart);
  EXPECT_EQ(Text(), u"AZZZZZB");
}

TEST_F(UIKeyboardTest, AcceptRunsTheActionOnlyWithAText) {
  // The text is still empty here, so the accept key must not run the action.
  Type(38);
  EXPECT_EQ(g_accepted, 0);
  Type(7);
  Type(38);
  EXPECT_EQ(g_accepted, 1);
  // Accepting leaves the text in the buffer.
  EXPECT_EQ(Text(), u"H");
  // An unregistered variable takes nothing and accepts nothing.
  keyboard_.variable_hash = CrcString(0, "Test.NotRegistered");
  Type(2);
  Type(38);
  EXPECT_EQ(g_accepted, 1);
  // Unfocused, the keyboard ignores its keys.
  keyboard_.variable_hash = text_.Hash();
  keyboard_.SetFocus(false, 0, 0);
  Type(2);
  EXPECT_EQ(Text(), u"H");
}

TEST_F(UIKeyboardTest, TheFirstKeyReplacesAPreparedText) {
  Type(23);
  Type(24);
  // Passing true also arms a one-time clear: the next typed character replaces the whole text
  // instead of being added to it.
  keyboard_.SelectAcceptKey(true);
  EXPECT_EQ(keyboard_.selected_key, 38);
  EXPECT_TRUE(keyboard_.Key(38)->IsFocused());
  // Accept on the accept key keeps the text.
  Type(38);
  EXPECT_EQ(Text(), u"XY");
  EXPECT_EQ(g_accepted, 1);
  keyboard_.SelectAcceptKey(true);
  Type(0);
  EXPECT_EQ(Text(), u"A");
  // The first character has used up the clear, so the B below is appended.
  EXPECT_FALSE(keyboard_.ClearOnFirstKey());
  Type(1);
  EXPECT_EQ(Text(), u"AB");
}

// Column counts 0, -3 and 3 are read as 7, while 5, 8 and 10 are kept. A selection must lie in 0
// to 38; 39 and -1 fall back to key 0. The compiler lets the bad values through, so it is the
// reader that corrects them.
TEST(UIKeyboardRead, BadColumnsAndSelectionsReadAsTheDefaults) {
  struct Case {
    const char* fields;
    int32_t columns, selected;
  } cases[] = {
      {"columns=0 selected=2", 7, 2},      {"columns=-3 selected=0", 7, 0}, {"columns=3 selected=0", 7, 0},
      {"columns=8 selected=39", 8, 0},     {"columns=5 selected=-1", 5, 0}, {"columns=10 selected=38", 10, 38},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileMenuLayoutSource(std::string("page id=P\n  keyboard width=350 height=300 max_length=9 ") +
                                            c.fields + "\n  end\nend\n",
                                        "test.txt", &bytes, &error))
        << error;
    // The pages are a single program-wide object, made before the read and destroyed at the end of
    // the round, so that each case starts with empty ones.
    CMenuPages* pages = CMenuPages::Create();
    ASSERT_TRUE(ReadMenuLayoutBytes(bytes.data(), bytes.size(), pages, "menu.ui"));
    const auto* keyboard = dynamic_cast<const CUIKeyboard*>(CUIWidget::GetChild(pages->Page(0), 0));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->columns, c.columns) << c.fields;
    EXPECT_EQ(keyboard->selected_key, c.selected) << c.fields;
    EXPECT_EQ(keyboard->max_length, 9);
    EXPECT_TRUE(keyboard->ClearOnFirstKey());
    // The keys follow the record's size.
    EXPECT_FLOAT_EQ(keyboard->Key(0)->CUIWidget::GetWidth(), 350.0f / static_cast<float>(c.columns));
    CMenuPages::Destroy();
  }
}

}  // namespace
