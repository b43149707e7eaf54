/*
 * Checks the table that turns callback names into typed functions, and the helpers that work out
 * what a radial menu entry shows. The registry is process-wide and filled by
 * RegisterRadialCallbacks; lookups go by name hash, and an entry's kind decides which menu key may
 * take it. The later tests call the callbacks directly with no controlled unit, then check the
 * buddy team split and the label formatting at their limits.
 */
#include "input/radial_callbacks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"

namespace {

TEST(RadialCallbacks, TheRegistryHoldsTheSeventyTwoInTheirOrderAndKindRuns) {
  RegisterRadialCallbacks();  // a later run adds nothing
  const CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  ASSERT_EQ(registry.Count(), static_cast<size_t>(kRadialCallbackCount));
  // Two names with the same hash would make this set smaller than the registry, and a lookup could
  // then reach only one of them.
  std::set<uint32_t> hashes;
  std::string runs;
  for (const RadialCallbackEntry& entry : registry.Entries()) {
    hashes.insert(entry.name_hash);
    // The kind's number picks its letter, and a letter is added only when the kind changes. Seven
    // letters for seven kinds therefore prove that each kind lies in one unbroken run.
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
  // The lower-case spelling finds the mixed-case name, so the hash ignores case.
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
  // Default, visible and enter callbacks share one function type, so the compiler cannot catch a
  // mix-up and only the kind check refuses it. The words true and false are resolved by key: true
  // gives EnabledDefaultCallback under a default key but DefaultVisibleCallback under a visible
  // one.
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

TEST(RadialCallbacks, FindAnswersTheKindOrNullAndBuddyTeamsSplitByTheMemberCount) {
  const CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  const RadialCallbackEntry* visible = registry.Find(CrcStringConst("DefaultVisibleCallback"));
  ASSERT_NE(visible, nullptr);
  EXPECT_EQ(visible->kind, kRadialKindVisible);
  // The fixed word false belongs to the resolver and has no registry entry.
  EXPECT_EQ(registry.Find(CrcStringConst("false")), nullptr);
  struct Case {
    int members, first, second;
  };
  // Teams exist from three members up. The first takes half rounded down and the second the rest,
  // so 5 splits into 2 and 3, while 2 gives no teams at all.
  const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 2}, {4, 2, 2}, {5, 2, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(RadialBuddyTeamSize(c.members, 0), c.first) << c.members;
    EXPECT_EQ(RadialBuddyTeamSize(c.members, 1), c.second) << c.members;
  }
}

TEST(RadialCallbacks, WithoutAControlledUnitTheSoldierEntriesAreFalseAndCancelIsPreselected) {
  RadialMenu menu;
  const RadialTestCallback need_soldier[] = {
      &HotMoveVisibleCallback,   &FaceVisibleCallback,     &ReloadVisibleCallback,
      &CoverVisibleCallback,     &FallbackVisibleCallback, &SetFallbackVisibleCallback,
      &FragVisibleCallback,      &SmokeVisibleCallback,    &FireSectorSuppressionVisibleCallback,
      &PickFireOrderVisibleCallback, &PickFireTeamMoveAlphaDefaultCallback, &TakeCoverDefaultCallback,
  };
  for (RadialTestCallback callback : need_soldier) EXPECT_FALSE(callback(menu));
  EXPECT_TRUE(CancelDefaultCallback(menu));
  EXPECT_FALSE(NoMoveEnterCallback(menu));
  // With no soldier to count for, the answer is -1 rather than 0; the label test below shows that
  // -1 adds no suffix while 0 shows as (0).
  EXPECT_EQ(RadialGrenadeCount(4), -1);
}

TEST(RadialCallbacks, AGrenadeLabelShowsItsCountAtTwentyAndBelow) {
  struct Case {
    int count;
    std::u16string suffix;
  };
  // The lookup may give null, in which case the label is expected to start from an empty text, so
  // the test holds with or without the localized string.
  const char16_t* text = GetLocalizedTextByName("code.radial.targeting.smoke");
  const std::u16string base = text != nullptr ? text : u"";
  const Case cases[] = {{21, u""}, {20, u" (20)"}, {3, u" (3)"}, {0, u" (0)"}, {-1, u""}};
  for (const Case& c : cases) {
    char16_t buffer[kRadialTextChars];
    FormatRadialGrenadeLabel("code.radial.targeting.smoke", c.count, buffer);
    // The expected text is cut in the same way as the label, with one character of the buffer kept
    // for the terminator.
    EXPECT_EQ(std::u16string(buffer), (base + c.suffix).substr(0, kRadialTextChars - 1)) << c.count;
  }
}

TEST(RadialCallbacks, ACountedLabelStaysWithinSixtyThreeCharacters) {
  char16_t buffer[kRadialTextChars];
  FormatRadialCountLabel(u"Frag", 20, buffer);
  EXPECT_EQ(std::u16string(buffer), u"Frag (20)");
  // 62 characters and the five of " (20)" make 67. Only 63 fit, so the suffix is cut after its
  // space.
  std::u16string long_label(62, u'x');
  FormatRadialCountLabel(long_label.c_str(), 20, buffer);
  EXPECT_EQ(std::u16string(buffer).size(), 63u);
  EXPECT_EQ(std::u16string(buffer), long_label + u" ");
  // A label that already overflows is cut to 63 characters and loses its count entirely.
  std::u16string longer(100, u'y');
  FormatRadialCountLabel(longer.c_str(), 5, buffer);
  EXPECT_EQ(std::u16string(buffer), std::u16string(63, u'y'));
}

}  // namespace
