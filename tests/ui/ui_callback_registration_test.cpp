/*
 * Checks how registrations reach the UI registry. A registration gives a kind, a token, a name
 * hash and a pointer; the kind picks the table, the hash finds the entry again, and the token
 * comes straight back. The first two tests file into registries of their own, while the last two
 * use the program-wide one and so see what other code has put there. The cheat screen is followed
 * from its registered names to the cheat manager whose entry buffer they share.
 */
#include "ui/ui_callback_registration.h"

#include <gtest/gtest.h>

#include "app/cheat_codes.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "ui/ui_registry.h"

namespace {

// Stands for the caller's token; the tests compare its address and leave its value alone.
unsigned char g_token;
int32_t g_variable = 0;
void UpdateNothing(uint32_t, CUIWidget*, bool, uint32_t) {}

// Summing over the tables also catches an entry filed under the wrong kind.
uint32_t TotalCount(const CUIRegistry& registry) {
  uint32_t total = 0;
  for (uint32_t t = 0; t < CUIRegistry::kTableCount; ++t) total += registry.Count(t);
  return total;
}

TEST(UICallbackRegistrationTest, EachKindFilesIntoItsTableAndReturnsTheToken) {
  // kind -> table; -1: ignored.
  const int expected[] = {0, 1, 2, 4, 3, -1, 6, 7, 8, 9, -1, -1};
  // Kinds 3 and 4 cross over: kind 3 lands in table 4 and kind 4 in table 3.
  const uint32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xFFFFFFFFu};
  for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
    // A fresh registry for each kind lets a total of 1 prove that one table and no other was
    // filled.
    CUIRegistry registry;
    EXPECT_EQ(RegisterUICallbackIn(registry, kinds[i], &g_token, 42, &g_variable), &g_token) << kinds[i];
    EXPECT_EQ(UIRegistryTableForKind(kinds[i]), expected[i]) << kinds[i];
    if (expected[i] < 0) {
      EXPECT_EQ(TotalCount(registry), 0u) << kinds[i];
      continue;
    }
    EXPECT_EQ(TotalCount(registry), 1u) << kinds[i];
    EXPECT_EQ(registry.Find(static_cast<uint32_t>(expected[i]), 42).Variable(), &g_variable) << kinds[i];
  }
}

TEST(UICallbackRegistrationTest, TextVariablesAreCountedAndAFullTableRefusesSilently) {
  CUIRegistry registry;
  RegisterUICallbackIn(registry, kUIKindTextVariable, &g_token, 1, &g_variable);
  RegisterUICallbackIn(registry, kUIKindTextVariable, &g_token, 2, &g_variable);
  RegisterUICallbackIn(registry, kUIKindNumberVariable, &g_token, 3, &g_variable);
  EXPECT_EQ(registry.TextVariableCount(), 2u);

  // 255 entries, hashes 100 to 354, fill the 256-slot table, since one slot must stay empty.
  for (uint32_t i = 0; i < 255; ++i) RegisterUICallbackIn(registry, kUIKindUpdate, &g_token, 100 + i, &UpdateNothing);
  // The token comes back even for a refused entry, so a caller can't detect the refusal from the
  // return value.
  EXPECT_EQ(RegisterUICallbackIn(registry, kUIKindUpdate, &g_token, 99, &UpdateNothing), &g_token);
  EXPECT_EQ(registry.FindUpdate(99), nullptr);
  EXPECT_EQ(registry.Count(CUIRegistry::kUpdateCallbacks), 255u);
}

TEST(UICallbackRegistrationTest, RegistrationReachesTheProgramsRegistryAndTheLatestWins) {
  const uint32_t hash = CrcString(0, "RegistrationTestVariable");
  int32_t first = 0;
  int32_t second = 0;
  EXPECT_EQ(RegisterUICallback(kUIKindNumberVariable, &g_token, hash, &first), &g_token);
  RegisterUICallback(kUIKindNumberVariable, &g_token, hash, &second);
  EXPECT_EQ(CUIRegistry::Get().FindNumber(hash), &second);
}

TEST(UICallbackRegistrationTest, TheCheatScreenIsBoundBeforeMain) {
  CUIRegistry& registry = CUIRegistry::Get();
  UIUpdateCallback update = registry.FindUpdate(CrcStringConst("CheatCodeSelectorUpdate"));
  UITextEntryAction apply = registry.FindTextEntryAction(CrcStringConst("ApplyCheat"));
  ASSERT_NE(update, nullptr);
  ASSERT_NE(apply, nullptr);

  // The text variables may have been cleared by a state entry since; the
  // front end binds the entry text again the same way.
  RegisterCheatScreenNames();
  CCheatCodeManager& manager = CCheatCodeManager::Get();
  char16_t* entry = registry.FindText(CrcStringConst("CurrentCheat"));
  ASSERT_EQ(entry, manager.GetEntryText());

  // Only the first update after the page is shown clears the entry.
  NarrowToWide(entry, kCheatEntryCapacity, "IRON");
  // The last argument decides: 3 leaves the text alone, 0 clears it.
  update(0, nullptr, true, 3);
  EXPECT_EQ(entry[0], u'I');
  update(0, nullptr, true, 0);
  EXPECT_EQ(entry[0], u'\0');

  // The action hands the entry to the cheat manager, which takes the code.
  NarrowToWide(entry, kCheatEntryCapacity, "NOSUCHCODE");
  apply();
  EXPECT_TRUE(manager.Tried());
  EXPECT_FALSE(manager.Accepted());
}

}  // namespace
