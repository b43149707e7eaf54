// Texts and bound texts: measuring in layout units, the font flags and
// colour they draw with, and the values bound texts show.
#include "ui/ui_text.h"

#include <string>

#include "ui/ui_widget_test_support.h"

namespace {

// Checks the text widgets by setting their public fields directly and comparing what they measure,
// draw or format with hand-worked values. Two stub text sources ignore the key they are given, so
// a test knows its string without any text table. Most of the tests run on the shared widget
// fixture, whose fixed-advance font turns character counts straight into widths. The bound-text
// tests publish addresses of local variables in the UI registry, bind a widget to the name's hash
// and read the result back through one helper. Such locals must outlive their registry entries.
const char16_t* EightLetters(uint32_t) { return u"ABCDEFGH"; }
const char16_t* TwentyPixels(uint32_t) { return u"AB"; }

using UITextTest = UIWidgetTest;

// Formats into a local buffer and returns an owning string, so the result stays valid after that
// buffer is gone.
std::u16string Shown(CUIBoundText& text) {
  CUIBoundText::ShownText shown;
  text.FormatValue(&shown);
  return shown.Text();
}

TEST(UILayoutUnits, PixelsBecomeUnitsOfTheLayout) {
  // The layout is 640 units wide, so 200 * 640 / 1280 = 100; the 201 below gives 100.5 and loses
  // its fraction.
  EXPECT_EQ(UILayoutWidth(200, 1280.0f), 100);
  EXPECT_EQ(UILayoutWidth(201, 1280.0f), 100);  // truncated
  EXPECT_EQ(UILayoutWidth(200, 640.0f), 200);
  // Heights scale against 480 units: 24 * 480 / 720 = 16.
  EXPECT_EQ(UILayoutHeight(24, 720.0f), 16.0f);
  // A back buffer of zero width yields 0 instead of a division by zero.
  EXPECT_EQ(UILayoutWidth(200, 0.0f), 0);
}

TEST_F(UITextTest, MeasuresInLayoutUnits) {
  CUIText none;
  none.font_hash = FixedFont();
  none.text_source = &EightLetters;
  // The source would return eight letters for any key, so the zero comes from the key alone.
  EXPECT_EQ(none.GetWidth(), 0.0f);  // key "none"
  EXPECT_EQ(none.GetHeight(), 0.0f);

  CUIText text;
  text.font_hash = FixedFont();
  text.text_key = CrcString(0, "Some.Key");
  text.text_source = &EightLetters;
  EXPECT_EQ(text.GetWidth(), 80.0f);
  EXPECT_EQ(text.GetHeight(), 20.0f);
  // Wrapped at 50 units: 50 wide, one line high.
  text.text_flags = CUIText::kTextWrap;
  text.wrap_width = 50;
  // The unwrapped text is 80 wide, yet a wrapped one reports its wrap width.
  EXPECT_EQ(text.GetWidth(), 50.0f);
  EXPECT_EQ(text.GetHeight(), 20.0f);
  // Without a source nothing measures; without a font neither.
  text.text_source = nullptr;
  EXPECT_EQ(text.GetWidth(), 0.0f);
  text.text_source = &EightLetters;
  text.font_hash = CrcString(0, "NoSuchFont");
  EXPECT_EQ(text.GetWidth(), 0.0f);
  EXPECT_EQ(text.GetHeight(), 0.0f);
}

// Rows vary the inputs to separate the bits: focus gives 0x9, text flag 0x4 takes the 0x1 out
// again, and text flag 0x1 sets that bit without focus. The two rows with text flag 0x2 share
// 0x400 and differ only by anchors, 0x140 for 0,0 against 0xA0 for 2,2.
TEST_F(UITextTest, FontFlagsFollowTheStateAndTheTextFlags) {
  struct Case {
    uint8_t text_flags;
    bool focused;
    uint32_t style;
    uint8_t h_anchor, v_anchor;
    uint32_t flags;
  } cases[] = {
      {0x0, true, 0, 1, 1, 0x9},     {0x4, true, 0, 1, 1, 0x8},     {0x2, false, 0, 0, 0, 0x540},
      {0x1, false, 0, 1, 1, 0x1},    {0x0, false, 7, 1, 1, 0x2},    {0x2, false, 0, 2, 2, 0x4A0},
      {0x5, false, 0, 1, 1, 0x0},    {0x0, false, 0, 1, 1, 0x0},
  };
  for (const Case& c : cases) {
    CUIText text;
    text.text_flags = c.text_flags;
    text.style = c.style;
    text.SetAnchors(c.h_anchor, c.v_anchor);
    text.SetFocus(c.focused, 0, 0);
    // The cast makes a failure print a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(text.FontFlags(), c.flags) << int(c.text_flags) << " " << c.focused;
  }
}

TEST_F(UITextTest, AFocusedTextIsOpaqueUnlessItKeepsItsAlpha) {
  CUIText text;
  text.SetColour(0x80FFFFFFu);
  EXPECT_EQ(text.DrawColour(), 0x80FFFFFFu);
  text.SetFocus(true, 0, 0);
  // Focus raises only the top byte, the alpha, from 0x80 to 0xFF; the colour bytes are already
  // full.
  EXPECT_EQ(text.DrawColour(), 0xFFFFFFFFu);
  text.focus_alpha = 1;
  EXPECT_EQ(text.DrawColour(), 0x80FFFFFFu);
}

TEST_F(UITextTest, DrawsThroughTheFontOnlyWithAContextAFontAndAText) {
  CUIText text;
  text.font_hash = FixedFont();
  text.text_key = CrcString(0, "Some.Key");
  text.text_source = &TwentyPixels;
  CUIDrawContext context;
  Matrix44 world = *Mat4Identity();
  world.m[12] = 10.4f;
  world.m[13] = 20.6f;
  fonts_.StartRecording();
  text.DrawSelf(&context, world);
  EXPECT_FALSE(fonts_.Draws().empty());
  // Recording starts afresh here, otherwise the draws of the first call would still be counted in
  // the final check.
  fonts_.StartRecording();
  text.DrawSelf(nullptr, world);
  text.text_key = UINoneHash();
  text.text_source = [](uint32_t) -> const char16_t* { return nullptr; };
  text.DrawSelf(&context, world);
  EXPECT_TRUE(fonts_.Draws().empty());
}

TEST_F(UITextTest, BoundTextsShowTheirVariables) {
  int32_t minus_five = -5;
  float pi = 3.14159f;
  char16_t letters[] = u"ABCDEFGH";
  char narrow[] = "narrow";
  // 3723000 ms is 3723 s, or 3600 + 2 * 60 + 3, shown as "1:2:3" without zero padding.
  int32_t time_ms = 3723000;
  const char16_t* null_text = nullptr;
  const char16_t* some_text = letters;
  // Longer than a shown text holds: cut to its room.
  std::u16string long_text(CUIBoundText::kShownCapacity + 40, u'x');
  // The cycling alphabet makes the position of a cut visible, which a run of equal letters would
  // not. It is filled before the pointers to it are published.
  for (size_t i = 0; i < long_text.size(); ++i) long_text[i] = static_cast<char16_t>(u'a' + i % 26);
  const char16_t* long_pointer = long_text.c_str();
  // One place of the capacity goes to the terminator.
  const std::u16string long_shown = long_text.substr(0, CUIBoundText::kShownCapacity - 1);
  ScopedUIVariable number(CUIRegistry::kNumberVariables, "Test.Number", CUIValue(&minus_five));
  ScopedUIVariable real(CUIRegistry::kBindingType1, "Test.Real", CUIValue(&pi));
  // The capacity of 9 counts the eight letters and their terminator.
  ScopedUIVariable wide(CUIRegistry::kTextVariables, "Test.Wide", CUIValue(letters, 9));
  ScopedUIVariable bytes(CUIRegistry::kBindingType4, "Test.Narrow", CUIValue(narrow));
  // Indirect entries hold the address of a pointer, so the text is reached in two steps and the
  // pointer itself may be null.
  ScopedUIVariable indirect_null(CUIRegistry::kIndirectVariables, "Test.NullText", CUIValue(&null_text));
  ScopedUIVariable indirect(CUIRegistry::kIndirectVariables, "Test.Text", CUIValue(&some_text));
  ScopedUIVariable time(CUIRegistry::kNumberVariables, "Test.Time", CUIValue(&time_ms));
  ScopedUIVariable long_wide(CUIRegistry::kTextVariables, "Test.LongWide",
                             CUIValue(long_text.data(), static_cast<uint32_t>(long_text.size() + 1)));
  ScopedUIVariable long_indirect(CUIRegistry::kIndirectVariables, "Test.LongText", CUIValue(&long_pointer));
  struct Case {
    uint32_t type;
    const char* name;
    // -1 means no limit, while 0 and other negative values such as -2 show nothing.
    int32_t max_characters;
    std::u16string shown;
  } cases[] = {
      {0, "Test.Number", -1, u"-5"},     {1, "Test.Real", -1, u"3.14"},       {2, "Test.Wide", -1, u"ABCDEFGH"},
      {2, "Test.Wide", 3, u"ABC"},       {2, "Test.Wide", 0, u""},            {2, "Test.Wide", -2, u""},
      {4, "Test.Narrow", -1, u"narrow"}, {4, "Test.Narrow", 2, u"na"},        {3, "Test.NullText", -1, u""},
      {3, "Test.Text", -1, u"ABCDEFGH"}, {5, "Test.Time", -1, u"1:2:3"},      {2, "Test.Missing", -1, u""},
      {6, "Test.Number", -1, u""},       {2, "Test.LongWide", -1, long_shown}, {3, "Test.LongText", -1, long_shown},
      {2, "Test.LongWide", 5, u"abcde"},
  };
  for (const Case& c : cases) {
    CUIBoundText text;
    text.font_hash = FixedFont();
    text.binding_type = c.type;
    text.max_characters = c.max_characters;
    text.SetBindingName(CrcString(0, c.name));
    EXPECT_EQ(Shown(text), c.shown) << c.type << " " << c.name << " " << c.max_characters;
    // An empty value measures nothing; a shown one a line of the font.
    EXPECT_EQ(text.GetHeight(), c.shown.empty() ? 0.0f : 20.0f) << c.name;
    EXPECT_EQ(text.GetWidth(), c.shown.empty() ? 0.0f : 10.0f * static_cast<float>(c.shown.size())) << c.name;
  }
}

TEST_F(UITextTest, ABindingPublishedLaterIsFoundAtTheNextUse) {
  CUIBoundText text;
  text.font_hash = FixedFont();
  text.binding_type = 0;
  text.SetBindingName(CrcString(0, "Test.Later"));
  // Looking the name up before it is published matters: it proves that a failed lookup is not
  // remembered.
  EXPECT_EQ(Shown(text), u"");
  int32_t value = 42;
  ScopedUIVariable later(CUIRegistry::kNumberVariables, "Test.Later", CUIValue(&value));
  EXPECT_EQ(Shown(text), u"42");
  // A copy takes the binding but not the maximum.
  text.max_characters = 1;
  CUIBoundText copy;
  text.CopyTo(&copy);
  EXPECT_EQ(copy.max_characters, -1);
  // The copy resolves to the same variable address, so both widgets show one shared value.
  EXPECT_EQ(copy.BoundVariable(), &value);
}

TEST_F(UITextTest, ACopyTakesTheTextFlagsButNotTheSnapping) {
  CUIText text;
  text.text_flags = 0x0F;
  text.wrap_width = 77;
  text.text_source = &EightLetters;
  CUIText copy;
  text.CopyTo(&copy);
  // 0x0F & 0x07 = 0x07: the 0x08 bit stays behind.
  EXPECT_EQ(copy.text_flags, 0x07);
  EXPECT_EQ(copy.wrap_width, 77);
  EXPECT_EQ(copy.text_source, &EightLetters);
}

}  // namespace
