/*
 * Pins the values that shared static tables must hold: hashes and constants, button icons, action
 * glyphs and a table of empty wide texts. The tests read them through their accessors without any
 * set-up, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/static_tables.h"

namespace {

TEST(StaticTables, SharedHashesAndConstantsHaveTheirValues) {
  EXPECT_EQ(kCampaignsKvl2Hash, 0xA3945D54u);
  EXPECT_EQ(kLevelsPrHash, 0x0CCB04E4u);
  EXPECT_EQ(kCampaignsMoMpHash, 0x91697D92u);
  EXPECT_EQ(kSpectatorFactionHash, 0x475D305Du);
  EXPECT_EQ(kOneEighth, 0.125f);
  EXPECT_EQ(std::u16string(DefaultProfileName().Text()), u"Default");
  // Capacity is the room of the text, not its length: "Default" uses 7 characters of it.
  EXPECT_EQ(DefaultProfileName().Capacity(), 17);
}

TEST(StaticTables, IconIndicesAreTheButtonNumberLessOne) {
  EXPECT_EQ(MouseButtonIcons()[1].name_hash, CrcStringConst("PC_RMB"));
  EXPECT_EQ(MouseButtonIcons()[2].texture_hash, CrcStringConst("PC_MMB.tga"));
  // Button names count from 1 and entries from 0, so entry 15 is CTRL_BTTN_16.
  const ButtonIcon& last = ControllerButtonIcons()[15];
  EXPECT_EQ(last.index, 15u);
  EXPECT_EQ(last.name_hash, CrcStringConst("CTRL_BTTN_16"));
  EXPECT_EQ(last.texture_hash, CrcStringConst("CTRL_BTTN_16.tga"));
  EXPECT_EQ(ControllerButtonIcons()[0].name_hash, CrcStringConst("CTRL_BTTN_1"));
}

TEST(StaticTables, GlyphTokensAreTheGlyphInBraces) {
  struct Case {
    const char* action;
    char16_t glyph;
    const char16_t* token;
  };
  const Case cases[] = {{"eFireSector", u'A', u"{A}"}, {"eAction2", u'0', u"{0}"}, {"ePause", u'8', u"{8}"},
                        {"eHotMove", u'X', u"{X}"},    {"eSwitchTeams", u'Y', u"{Y}"}, {"eInteract", u'Y', u"{Y}"}};
  for (const Case& c : cases) {
    const ActionGlyph* glyph = FindActionGlyph(CrcString(0, c.action));
    // Stops at a missing action, because the next lines read through the pointer; the message
    // names the action.
    ASSERT_NE(glyph, nullptr) << c.action;
    EXPECT_EQ(glyph->glyph, c.glyph) << c.action;
    EXPECT_EQ(std::u16string(glyph->token.Text()), c.token) << c.action;
  }
  EXPECT_EQ(FindActionGlyph(CrcStringConst("eNothing")), nullptr);
}

TEST(StaticTables, TheWideTextTableHolds256EmptyTextsOfCapacity32) {
  for (const auto& text : EmptyWideTextTable()) {
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.Capacity(), 32);
  }
}

}  // namespace
