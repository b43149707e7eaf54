// The text entry: typed characters and backspaces from the latches into a
// published text variable, within its maximum and capacity, and accept.
#include "ui/ui_text_entry.h"

#include <string>

#include "input/input_map_table.h"
#include "ui/ui_widget_test_support.h"

namespace {

int g_ui_text_entry_accepted = 0;
void UiTextEntryCountAccept() { ++g_ui_text_entry_accepted; }

class UITextEntryTest : public UIWidgetTest {
 protected:
  void SetUp() override {
    UIWidgetTest::SetUp();
    g_ui_text_entry_accepted = 0;
    entry_.variable_hash = text_.Hash();
    entry_.action = &UiTextEntryCountAccept;
    entry_.SetFocus(true, 0, 0);
    std::u16string prepared = u"OLD";
    std::copy(prepared.begin(), prepared.end(), buffer_);
  }
  void TypeCharacter(char16_t c) {
    latches_->Reset();
    latches_->RecordPress(kMenuTypedCharacter);
    latches_->SetTypedCharacter(c);
    entry_.Tick(0);
  }
  std::u16string Text() const { return buffer_; }

  char16_t buffer_[32] = {};
  ScopedUIVariable text_{CUIRegistry::kTextVariables, "Test.EntryText", CUIValue(buffer_, 32)};
  CUITextEntry entry_;
};

TEST_F(UITextEntryTest, TheFirstCharacterReplacesThenLaterOnesAppend) {
  entry_.SetFocus(false, 0, 0);
  TypeCharacter(u'Q');
  EXPECT_EQ(Text(), u"OLD");  // unfocused: nothing
  entry_.SetFocus(true, 0, 0);
  TypeCharacter(u'a');
  EXPECT_EQ(Text(), u"a");
  TypeCharacter(u'b');
  EXPECT_EQ(Text(), u"ab");
  // The press is taken and the latches reset: nothing else sees input.
  latches_->Reset();
  latches_->RecordPress(kMenuTypedCharacter);
  latches_->RecordPress(kMenuDown);
  latches_->SetTypedCharacter(u'c');
  entry_.Tick(0);
  EXPECT_FALSE(latches_->HasRawPress(kMenuDown));
  EXPECT_EQ(Text(), u"abc");
}

TEST_F(UITextEntryTest, AFullTextDropsTheCharacterButTakesThePress) {
  for (char16_t c : std::u16string(u"0123456789abcdefXYZ")) TypeCharacter(c);
  EXPECT_EQ(Text(), u"0123456789abcdef");
  EXPECT_FALSE(latches_->HasRawPress(kMenuTypedCharacter));
  // A maximum above the capacity stops at the capacity less one.
  entry_.max_length = 100;
  for (int i = 0; i < 40; ++i) TypeCharacter(u'z');
  EXPECT_EQ(Text().size(), 31u);
  EXPECT_EQ(buffer_[31], 0);
}

TEST_F(UITextEntryTest, BackspaceRemovesTheLastCharacterAndResetsTheLatches) {
  latches_->Reset();
  latches_->RecordPress(kMenuBackspace);
  entry_.Tick(0);
  EXPECT_EQ(Text(), u"OL");
  buffer_[0] = 0;
  latches_->Reset();
  latches_->RecordPress(kMenuBackspace);
  latches_->RecordPress(kMenuUp);
  entry_.Tick(0);
  EXPECT_EQ(Text(), u"");
  EXPECT_FALSE(latches_->HasRawPress(kMenuUp));
}

TEST_F(UITextEntryTest, AcceptRunsTheActionEvenWithAnEmptyTextAndLeavesThePress) {
  buffer_[0] = 0;
  Press(entry_, kMenuAction);
  EXPECT_EQ(g_ui_text_entry_accepted, 1);
  EXPECT_FALSE(latches_->IsTaken(kMenuAction));
  // An unregistered variable takes no characters but still accepts.
  entry_.variable_hash = CrcString(0, "Test.NotRegistered");
  TypeCharacter(u'x');
  EXPECT_EQ(Text(), u"");
  Press(entry_, kMenuAction);
  EXPECT_EQ(g_ui_text_entry_accepted, 2);
}

}  // namespace
