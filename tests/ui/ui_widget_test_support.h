#pragma once
// What the content-widget tests share: a recording device and renderer with
// a fixed-advance font "Fixed" (10 pixels a character, 20 a line) on a
// 640 by 480 back buffer, so a character is 10 layout units wide; variables
// published in the program's UI registry for the length of a test; and the
// button latches.
#include <gtest/gtest.h>

#include <vector>

#include "render/font_test_support.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "ui/button_latches.h"
#include "ui/ui_registry.h"

// A registry entry that is emptied again when the test ends.
class ScopedUIVariable {
 public:
  ScopedUIVariable(uint32_t table, const char* name, CUIValue value) : table_(table), hash_(CrcString(0, name)) {
    CUIRegistry::Get().Add(table_, hash_, value);
  }
  ~ScopedUIVariable() { CUIRegistry::Get().Add(table_, hash_, CUIValue()); }
  uint32_t Hash() const { return hash_; }

 private:
  uint32_t table_;
  uint32_t hash_;
};

class UIWidgetTest : public ::testing::Test {
 protected:
  UIWidgetTest() : fonts_({{"Fixed.fnt", TestFontFile(TestFontCharacters(), 10, 20)}}) {}
  void SetUp() override {
    ASSERT_NE(CFontManager::FindOrLoad(CrcString(0, "Fixed")), nullptr);
    latches_ = CButtonLatches::Create();
    latches_->Reset();
    latches_->SetLocked(false);
    latches_->SetPosition(0, 0);
  }
  void TearDown() override { latches_->Reset(); }
  // One frame's press of a menu code, then the widget's tick.
  template <typename W>
  void Press(W& widget, uint32_t code) {
    latches_->Reset();
    latches_->RecordPress(code);
    widget.Tick(0);
  }
  static uint32_t FixedFont() { return CrcString(0, "Fixed"); }

  FontFixture fonts_;
  CButtonLatches* latches_ = nullptr;
};
