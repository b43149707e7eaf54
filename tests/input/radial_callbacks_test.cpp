#include "input/radial_callbacks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/text/crc_string.h"

namespace {

TEST(RadialCallbacks, TheRegistryHoldsTheSeventyTwoInTheirOrderAndKindRuns) {
  RegisterRadialCallbacks();  // a later run adds nothing
  const CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  ASSERT_EQ(registry.Count(), static_cast<size_t>(kRadialCallbackCount));
  std::set<uint32_t> hashes;
  std::string runs;
  for (const RadialCallbackEntry& entry : registry.Entries()) {
    hashes.insert(entry.name_hash);
    const char letter = "svnxdct"[entry.kind];
    if (runs.empty() || runs.back() != letter) runs += letter;
  }
  EXPECT_EQ(hashes.size(), 72u);
  // 29 visible, 3 enter, 4 exit, 21 default, 2 cancel, 6 setup, 7 text.
  EXPECT_EQ(runs, "vnxdcst");
  int counts[7] = {};
  for (const RadialCallbackEntry& entry : registry.Entries()) ++counts[entry.kind];
  EXPECT_EQ(counts[kRadialKindVisible], 29);
  EXPECT_EQ(counts[kRadialKindEnter], 3);
  EXPECT_EQ(counts[kRadialKindExit], 4);
  EXPECT_EQ(counts[kRadialKindDefault], 21);
  EXPECT_EQ(counts[kRadialKindCancel], 2);
  EXPECT_EQ(counts[kRadialKindSetup], 6);
  EXPECT_EQ(counts[kRadialKindText], 7);
  EXPECT_EQ(registry.Entries().front().name_hash, CrcStringConst("DefaultVisibleCallback"));
  EXPECT_EQ(registry.Entries().back().name_hash, CrcStringConst("OpforTextDCallback"));
  const RadialCallbackEntry* found = registry.Find(CrcStringConst("pickmovehotcallback"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->kind, kRadialKindSetup);
  EXPECT_EQ(found->callback.setup, &PickMoveHotCallback);
}

TEST(RadialCallbacks, AKeyTakesOnlyACallbackOfItsKindOrItsFixedWords) {
  struct Case {
    RadialCallbackKind key;
    const char* word;
    bool taken;
    RadialTestCallback test;
  };
  const Case cases[] = {
      {kRadialKindDefault, "true", true, &EnabledDefaultCallback},
      {kRadialKindDefault, "FALSE", true, &DisabledDefaultCallback},
      {kRadialKindVisible, "true", true, &DefaultVisibleCallback},
      {kRadialKindDefault, "DefaultVisibleCallback", false, nullptr},
      {kRadialKindVisible, "EnabledDefaultCallback", false, nullptr},
      {kRadialKindVisible, "hotmovevisiblecallback", true, &HotMoveVisibleCallback},
      {kRadialKindEnter, "NoMoveEnterCallback", true, &NoMoveEnterCallback},
      {kRadialKindEnter, "NoSuchCallback", false, nullptr},
  };
  for (const Case& c : cases) {
    RadialCallback callback;
    callback.test = &DisabledDefaultCallback;
    EXPECT_EQ(ResolveRadialCallback(c.key, c.word, &callback), c.taken) << c.word;
    // A refused word leaves the field untouched.
    EXPECT_EQ(callback.test, c.taken ? c.test : &DisabledDefaultCallback) << c.word;
  }
}

bool Yes(RadialMenu&) { return true; }

TEST(RadialCallbacks, TheEnterRunsSetupAndDefaultOfEachDirectionAndTheHighestDefaultWins) {
  RadialMenu menu;
  EXPECT_TRUE(menu.enter(menu));
  EXPECT_EQ(menu.open, 1);
  EXPECT_EQ(menu.default_selection, kRadialNoDirection);
  // Without a label a direction stays unset, whatever its other keys.
  for (const RadialDirection& direction : menu.directions) EXPECT_EQ(direction.set_up, 0);

  RadialMenu two;
  two.directions[1].default_test = &Yes;
  two.directions[2].default_test = &Yes;
  std::snprintf(two.directions[2].label_key, kRadialTextChars, "%s", "code.radial.move.tight");
  // An empty field (left by a refused name) is skipped, never called.
  two.directions[3].setup = nullptr;
  two.directions[3].default_test = nullptr;
  EXPECT_TRUE(OpenRadialMenuRecord(two));
  EXPECT_EQ(two.default_selection, 2);
  EXPECT_EQ(two.directions[2].set_up, 1);
  EXPECT_EQ(two.directions[2].enabled, 1);
}

TEST(RadialCallbacks, ACountedLabelStaysWithinSixtyThreeCharacters) {
  char16_t buffer[kRadialTextChars];
  FormatRadialCountLabel(u"Frag", 20, buffer);
  EXPECT_EQ(std::u16string(buffer), u"Frag (20)");
  std::u16string long_label(62, u'x');
  FormatRadialCountLabel(long_label.c_str(), 20, buffer);
  EXPECT_EQ(std::u16string(buffer).size(), 63u);
  EXPECT_EQ(std::u16string(buffer), long_label + u" ");
  std::u16string longer(100, u'y');
  FormatRadialCountLabel(longer.c_str(), 5, buffer);
  EXPECT_EQ(std::u16string(buffer), std::u16string(63, u'y'));
}

}  // namespace
