// The feat table read from "feats.csv": fields cut as strtok cuts them,
// unknown names skipped, unknown kinds kept, colours by their low 8 bits;
// the look-ups by index and kind, and the ribbon count.
#include "rules/feats.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/crc_string.h"
#include "rules_test_support.h"

namespace {

FeatTable Parse(const std::string& text) {
  FeatTable table;
  ParseFeatsText(table, text.data(), text.size());
  return table;
}

TEST(FeatsFile, LinesFillTheirFeatsAsTheFieldsAreCut) {
  struct Case {
    const char* text;
    int feat;
    uint32_t name_key, image_key;
    int32_t kind;
    uint32_t colour;
  } cases[] = {
      {"MULTIKILL_2,Key.A,Img,MEDAL_B,1,2,3\n", 26, CrcString(0, "Key.A"), CrcString(0, "Img"), 1, 0xFF010203u},
      {"teamkill,Key.T,<NONE>\n", 29, CrcString(0, "Key.T"), CrcString(0, "<NONE>"), 0, 0xFFFFFFFFu},
      // The empty field between two commas is not seen.
      {"level_won,,Key.W\n", 23, CrcString(0, "Key.W"), 0, 0, 0xFFFFFFFFu},
      // The first field ends at a space.
      {"level_won Key.S,Img\n", 23, CrcString(0, "Key.S"), CrcString(0, "Img"), 0, 0xFFFFFFFFu},
      // A space after a comma belongs to the kind keyword, which then matches nothing.
      {"killstreak_2,K,I, MEDAL_C\n", 27, CrcString(0, "K"), CrcString(0, "I"), 0, 0xFFFFFFFFu},
      {"finish_sgt,K,I,REPRIMAND,256,300,-1", 15, CrcString(0, "K"), CrcString(0, "I"), 4, 0xFF002CFFu},
      // Numbers as atoi reads them; 99999999999 is 0x174876E7FF.
      {"finish_sgt,K,I,MEDAL_D, 7x,+8,99999999999\n", 15, CrcString(0, "K"), CrcString(0, "I"), 3, 0xFF0708FFu},
  };
  for (const Case& c : cases) {
    const FeatTable table = Parse(c.text);
    const FeatInfo& info = table.entries[c.feat];
    EXPECT_EQ(info.name_key, c.name_key) << c.text;
    EXPECT_EQ(info.image_key, c.image_key) << c.text;
    EXPECT_EQ(info.kind, c.kind) << c.text;
    EXPECT_EQ(info.colour, c.colour) << c.text;
  }
}

TEST(FeatsFile, CommentsUnknownNamesAndEmptyLinesAreSkippedAndTheLaterLineWins) {
  const FeatTable table = Parse(
      "# level_won,Comment\n"
      "not_a_feat,Key\n"
      "\n , ,,\n"
      "level_won,First,Img,MEDAL_B\n"
      "level_won,Second,Img,unknown\n");
  const FeatInfo& won = table.entries[23];
  EXPECT_EQ(won.name_key, CrcString(0, "Second"));
  EXPECT_EQ(won.kind, 1);  // the unknown keyword keeps the earlier kind
  for (int i = 0; i < kFeatTableSize; ++i) {
    if (i != 23) {
      EXPECT_EQ(table.entries[i].name_key, 0u) << i;
    }
  }
  EXPECT_EQ(table.entries[kNoFeat].colour, 0xFFFFFFFFu);
}

TEST(FeatsFile, ALineLongerThanTheBufferGoesOnAsTheNextLine) {
  const std::string text = "level_won," + std::string(kFeatLineBytes - 11, 'x') + "teamkill,Tail\n";
  const FeatTable table = Parse(text);
  EXPECT_EQ(table.entries[29].name_key, CrcString(0, "Tail"));
}

TEST(FeatsFile, TheFileEndsAtALineWithoutALineFeedAndEmptyLinesAreSkipped) {
  FeatTable table;
  {
    MountedFiles file("feats_cut.csv", "\n , ,\nteamkill,name,<NONE>,REPRIMAND\nlevel_won,cut");
    ASSERT_TRUE(LoadFeatTable(table, "feats_cut.csv"));
  }
  EXPECT_EQ(table.entries[29].name_key, CrcString(0, "name"));
  EXPECT_EQ(table.entries[29].kind, 4);
  // The last line has no line feed: it is not read.
  EXPECT_EQ(table.entries[23].name_key, 0u);
  EXPECT_FALSE(LoadFeatTable(table, "feats_missing.csv"));
  EXPECT_EQ(table.entries[29].name_key, 0u);
}

TEST(FeatsFile, LookUpsByIndexAndKindAndTheRibbonCount) {
  FeatTable table = Parse("level_won,K,I,MEDAL_A\nteamkill,K,I,REPRIMAND\nmultikill_2,K,I,MEDAL_A\n");
  EXPECT_EQ(FindFeatIndex("Level_Won"), 23);
  EXPECT_EQ(FindFeatIndex("level_won_x"), kNoFeat);
  FeatInfo& shared = const_cast<FeatInfo&>(GetFeatInfo(40, table));
  shared.name_key = 5;
  shared.kind = 3;
  EXPECT_EQ(GetFeatInfo(40, table).name_key, 0u);
  EXPECT_EQ(GetFeatInfo(40, table).kind, 0);
  EXPECT_EQ(GetFeatInfo(40, table).colour, 0xFFFFFFFFu);
  EXPECT_EQ(GetFeatKindNameHash(table.entries[29]), CrcStringConst("SHL_Reprimand"));
  FeatInfo odd;
  odd.kind = 7;
  EXPECT_EQ(GetFeatKindNameHash(odd), 0u);

  uint8_t counts[kFeatTableSize] = {};
  counts[23] = 3;
  counts[26] = 2;
  counts[29] = 1;
  // Every other entry has kind 0 (medal A) with a count of 0.
  EXPECT_EQ(CountFeatsOfKind(counts, table, 0), 5);
  EXPECT_EQ(CountFeatsOfKind(counts, table, 4), 1);
  EXPECT_EQ(CountFeatsOfKind(counts, table, 2), 0);
  const uint32_t ribbons[kRibbonSlots] = {7, 0, 0, 0, 0, 9, 0, 0};
  EXPECT_EQ(CountRibbonSlotsSet(ribbons), 2);
}

}  // namespace
