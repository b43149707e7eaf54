/*
 * Writes small campaign files and their Campaigns.ini to a temporary D drive, has the process-wide
 * campaign list built from them, and checks what the list answers. A campaign file gives one entry
 * for its main chapters and one more for each separate chapter, so most expected counts follow
 * from the chapter layout passed to MakeCampaign. Ids of campaigns and levels are CRCs of their
 * names, which lets a test work out an expected id from plain text. The list outlives a single
 * test, so the fixture empties it and restores the language and the disk error handler after each
 * one.
 */
#include "app/profile/campaign_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/level/downloaded_content.h"
#include "app/profile/campaign_test_files.h"
#include "content/campaign_writer.h"
#include "core/files/disk_error.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"

using namespace campaign_test;

namespace {

// The handler is a plain function without a context argument, so its count has to live in a
// global; SetUp sets it back to 0 for each test.
int g_diskErrors = 0;
void CountDiskError() { ++g_diskErrors; }

class CampaignListTest : public TempDriveTest {
 protected:
  // English is forced because every sample level has a German text too, with a "DE:" prefix, and
  // the text look-ups expect the plain name. The previous language and handler are kept so that
  // TearDown can put them back.
  void SetUp() override {
    TempDriveTest::SetUp();
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    SetCorruptNamesRequested(false);
    g_diskErrors = 0;
    previousHandler_ = SetDiskErrorHandler(&CountDiskError);
  }
  // Undoes SetUp in reverse: the list goes first, while the drive and the counting handler are
  // still in place, and the base class goes last.
  void TearDown() override {
    DestroyCampaignList();
    SetDiskErrorHandler(previousHandler_);
    SetLanguage(language_);
    TempDriveTest::TearDown();
  }

  // The assertion is fatal to this helper alone: when a layout can't be built, the file isn't
  // written but the calling test still runs on.
  void WriteCampaign(const std::string& name, const CampaignFileSpec& layout) {
    std::string error;
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    WriteHost('D', "Campaigns/" + name, std::string(bytes.begin(), bytes.end()));
  }
  void WriteIni(const std::string& text) { WriteHost('D', "Campaigns/Campaigns.ini", text); }

  // Seed 0 is part of the id; another seed would give values that match nothing in the list.
  static uint32_t Id(const char* text) { return CrcString(0, text); }

  uint32_t language_ = 0;
  DiskErrorHandler previousHandler_ = nullptr;
};

}  // namespace

TEST_F(CampaignListTest, FileYieldsMainAndSeparateCampaigns) {
  // The trailing 2 makes the last two of the five chapters separate. The main campaign keeps m1 to
  // m4 in three chapters, then come s1 and t1, and other.cam adds the fourth entry.
  WriteCampaign("main.cam", MakeCampaign("Main", {{"m1", "m2"}, {"m3"}, {"m4"}, {"s1", "s2"}, {"t1"}}, 2));
  WriteCampaign("other.cam", MakeCampaign("Other", {{"o1"}}));
  WriteIni("main.cam\r\n\r\nother.cam");  // CRLF, a blank line, no final line feed
  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsCampaignListBuilt());
  ASSERT_EQ(list->GetCount(), 4u);

  const CampaignEntry* main = list->GetEntry(0);
  EXPECT_EQ(main->CampaignId(), Id("Main"));
  EXPECT_FALSE(main->IsSeparate());
  EXPECT_EQ(main->ChapterCount(), 3u);
  EXPECT_EQ(main->LevelCount(), 4u);
  EXPECT_STREQ(main->Level(3)->name, "m4");
  // An index past the end gives null here, while the chapter look-up by an unknown level id below
  // falls back to the first chapter.
  EXPECT_EQ(main->Level(4), nullptr);
  EXPECT_EQ(main->FindChapterOfLevel(Id("m3")), main->Chapter(1));
  EXPECT_EQ(main->FindChapterOfLevel(Id("nowhere")), main->Chapter(0));

  const CampaignEntry* s = list->GetEntry(1);
  EXPECT_TRUE(s->IsSeparate());
  EXPECT_EQ(s->CampaignId(), Id("s1"));  // its chapter's first level
  EXPECT_EQ(s->LevelCount(), 2u);
  EXPECT_STREQ(s->Level(1)->name, "s2");
  EXPECT_EQ(list->GetEntry(2)->CampaignId(), Id("t1"));
  EXPECT_EQ(list->GetEntry(3)->CampaignId(), Id("Other"));
  // Entries of one file share its data.
  EXPECT_EQ(main->Data(), s->Data());
  // One reference for each entry made from main.cam: the main one, s1 and t1. Other has a file of
  // its own.
  EXPECT_EQ(main->Data()->ReferenceCount(), 3u);

  // Flagged means separate here. Positions count from 0 among the flagged entries, s1 being 0 and
  // t1 being 1, so asking for number 2 runs past the end and yields the list's first entry.
  EXPECT_EQ(list->CountFlagged(), 2u);
  EXPECT_EQ(list->CountUnflagged(), 2u);
  EXPECT_EQ(list->GetNthFlaggedCampaign(1)->CampaignId(), Id("t1"));
  EXPECT_EQ(list->GetNthFlaggedCampaign(2), list->GetEntry(0));
  EXPECT_EQ(list->GetNthUnflaggedCampaign(1)->CampaignId(), Id("Other"));
  const FlaggedIndex t1 = list->GetFlaggedIndex(Id("t1"));
  EXPECT_EQ(t1.flaggedPosition, 1u);
  EXPECT_EQ(t1.listPosition, 2u);
  // A miss gives flagged position 0, which is also the position of s1; the list position tells
  // them apart, since on a miss it equals the entry count, 4.
  const FlaggedIndex none = list->GetFlaggedIndex(Id("Other"));
  EXPECT_EQ(none.flaggedPosition, 0u);
  EXPECT_EQ(none.listPosition, 4u);
  EXPECT_TRUE(list->IsCampaignFlagged(Id("s1")));
  EXPECT_FALSE(list->IsCampaignFlagged(Id("unknown")));  // the first entry's flag
  EXPECT_EQ(main->FirstLevelId(), Id("m1"));
}

TEST_F(CampaignListTest, LookUpsAndTheirFallbacks) {
  CampaignFileSpec layout = MakeCampaign("Look", {{"Alpha", "Bravo"}, {"Charlie"}}, 1);
  layout.chapters[0].levels[0].contentIndex = 5;
  layout.chapters[0].extras = {{1, 7}, {-1, 9}};
  WriteCampaign("look.cam", layout);
  WriteIni("look.cam\n");
  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  ASSERT_EQ(list->GetCount(), 2u);

  EXPECT_EQ(list->GetEntry(7), list->GetEntry(0));
  EXPECT_EQ(list->FindCampaign(Id("unknown")), list->GetEntry(0));
  // Charlie is the first level of the separate chapter, so its id also names a campaign. Bravo is
  // a level within Look and no campaign.
  EXPECT_TRUE(list->ContainsCampaign(Id("Charlie")));
  EXPECT_FALSE(list->ContainsCampaign(Id("Bravo")));
  EXPECT_TRUE(list->ContainsLevel(Id("Bravo")));
  EXPECT_EQ(list->FindCampaignOfLevel(Id("Charlie")), Id("Charlie"));
  EXPECT_EQ(list->FindCampaignOfLevel(Id("Bravo")), Id("Look"));
  EXPECT_EQ(list->FindCampaignOfLevel(1234u), 1234u);  // unknown: the level id itself

  uint32_t levelId = 99;
  uint32_t campaignId = 99;
  EXPECT_TRUE(list->FindLevelByName("bRAVO", &levelId, &campaignId));
  EXPECT_EQ(levelId, Id("Bravo"));
  EXPECT_EQ(campaignId, Id("Look"));
  // A miss overwrites both outputs with 0, so the values of the earlier hit don't linger.
  EXPECT_FALSE(list->FindLevelByName("Bravo2", &levelId, &campaignId));
  EXPECT_EQ(levelId, 0u);
  EXPECT_EQ(campaignId, 0u);

  const CampaignEntry* main = list->FindCampaign(Id("Look"));
  ASSERT_EQ(main->choices.size(), 2u);
  EXPECT_EQ(main->choices[1].kind, -1);
  EXPECT_EQ(main->choices[1].value, 9u);
  EXPECT_STREQ(CCampaignList::FindLevel(main, Id("Bravo"))->name, "Bravo");
  // A miss gives the entry's first level, and index 0 below, so a caller can't tell it from a real
  // hit on that level.
  EXPECT_STREQ(CCampaignList::FindLevel(main, Id("Charlie"))->name, "Alpha");  // not in this entry
  EXPECT_EQ(CCampaignList::GetLevelIndex(main, Id("Bravo")), 1u);
  EXPECT_EQ(CCampaignList::GetLevelIndex(main, Id("Charlie")), 0u);
  // The 5 was set on Alpha, the campaign's first level, and not on Bravo, whose id is passed.
  EXPECT_EQ(list->GetFirstLevelContentIndex(Id("Bravo")), 5u);
  EXPECT_EQ(std::u16string(CCampaignList::GetLocalizedText(main->Data(), Id("Charlie"))), u"Charlie");
  // An unknown key and null data both give an empty string rather than null, so the result can be
  // used without a check.
  EXPECT_EQ(std::u16string(CCampaignList::GetLocalizedText(main->Data(), 77)), u"");
  EXPECT_EQ(std::u16string(CCampaignList::GetLocalizedText(nullptr, 77)), u"");
}

TEST_F(CampaignListTest, EmptyListLookUpsAnswerNull) {
  BuildCampaignList(0);  // no Campaigns.ini at all
  CCampaignList* list = &CCampaignList::Get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 0u);
  // The usual fallback to the first entry has nothing to return in an empty list, so callers must
  // be ready for null.
  EXPECT_EQ(list->GetEntry(0), nullptr);
  EXPECT_EQ(list->FindCampaign(1), nullptr);
  EXPECT_EQ(list->GetNthFlaggedCampaign(0), nullptr);
  EXPECT_EQ(CCampaignList::FindLevel(list->FindCampaign(1), 1), nullptr);
  EXPECT_FALSE(list->IsCurrentCampaignFlagged());
  EXPECT_EQ(list->GetFirstLevelContentIndex(1), 0u);
  EXPECT_EQ(list->GetCorruptCampaignsMessage(), nullptr);
}

TEST_F(CampaignListTest, KeySelectsTheChosenCampaignFile) {
  WriteCampaign("a.cam", MakeCampaign("A", {{"a1"}}));
  WriteCampaign("b.cam", MakeCampaign("B", {{"b1"}, {"b2"}}, 1));
  WriteIni("a.cam\nb.cam\n");
  // The key is the CRC of the file's full path on the D drive, not of the name in the ini or of
  // the campaign. It picks the file, and both entries of b.cam come with it.
  BuildCampaignList(CrcString(0, "D:\\Campaigns\\b.cam"));
  CCampaignList* list = &CCampaignList::Get();
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetEntry(0)->CampaignId(), Id("B"));
  EXPECT_EQ(list->GetEntry(1)->CampaignId(), Id("b2"));
}

TEST_F(CampaignListTest, FullListTakesOnlyTheMainCampaign) {
  std::string ini;
  for (int i = 0; i < 15; ++i) {
    const std::string name = "c" + std::to_string(i);
    WriteCampaign(name + ".cam", MakeCampaign(name, {{name + "_level"}}));
    ini += name + ".cam\n";
  }
  // Fifteen files of one entry each leave one of the 16 places. This file would need three, so its
  // main campaign takes the last place and l2 and l3 are dropped.
  WriteCampaign("last.cam", MakeCampaign("Last", {{"l1"}, {"l2"}, {"l3"}}, 2));
  WriteIni(ini + "last.cam\n");
  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  ASSERT_EQ(list->GetCount(), 16u);
  EXPECT_EQ(list->GetEntry(15)->CampaignId(), Id("Last"));
  EXPECT_FALSE(list->GetEntry(15)->IsSeparate());
  EXPECT_FALSE(list->ContainsCampaign(Id("l2")));
  EXPECT_FALSE(list->AddSingleLevelCampaign("extra"));
  EXPECT_EQ(list->GetCount(), 16u);
}

TEST_F(CampaignListTest, FileOfOnlySeparateChaptersHasNoMainCampaign) {
  // Both chapters are separate, so nothing is left for a main entry and the id of "Sep" is unknown
  // to the list.
  WriteCampaign("sep.cam", MakeCampaign("Sep", {{"x1"}, {"y1", "y2"}}, 2));
  WriteIni("sep.cam\n");
  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_FALSE(list->ContainsCampaign(Id("Sep")));
  EXPECT_EQ(list->CountFlagged(), 2u);
}

TEST_F(CampaignListTest, DefaultFactionIsTheOnlyOneInTheMainCampaign) {
  CampaignFileSpec layout = MakeCampaign("Fac", {{"f1", "f2"}, {"f3"}}, 1);
  layout.chapters[0].levels[1].defaultFaction = 0xDEAD;  // not one of its factions
  WriteCampaign("fac.cam", layout);
  WriteIni("fac.cam\n");
  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  const LevelRecord* main = list->GetEntry(0)->Level(0);
  ASSERT_EQ(main->factionCount, 1u);
  EXPECT_EQ(main->Faction(0)->hash, kAxis);  // the default one, not the first
  EXPECT_EQ(main->GetDefaultFaction()->hash, kAxis);
  // Both slots of Axis count, the closed one included.
  EXPECT_EQ(main->CountSlots(), 2u);
  EXPECT_EQ(list->GetEntry(0)->Level(1)->factionCount, 2u);  // no default among them
  EXPECT_EQ(list->GetEntry(1)->Level(0)->factionCount, 2u);  // separate campaign keeps all
}

TEST_F(CampaignListTest, DamagedOrMissingFilesYieldNoEntry) {
  WriteCampaign("good.cam", MakeCampaign("Good", {{"g1"}}));
  std::vector<uint8_t> bytes = BuildCampaignFile(MakeCampaign("Broken", {{"x1"}}));
  // Flips one bit just behind the header without resealing, so the body no longer matches its
  // stored CRC.
  bytes[kCampaignHeaderSize + 3] ^= 0x40;
  WriteHost('D', "Campaigns/broken.cam", std::string(bytes.begin(), bytes.end()));
  // The two bad files stand before the good one, which shows that the build goes on after a
  // failure.
  WriteIni("missing.cam\nbroken.cam\ngood.cam\n");
  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  EXPECT_EQ(g_diskErrors, 1);  // the missing file on the disc
  ASSERT_EQ(list->GetCount(), 1u);
  EXPECT_EQ(list->GetEntry(0)->CampaignId(), Id("Good"));
}

TEST_F(CampaignListTest, OneLevelCampaignSurvivesARebuildOfTheList) {
  WriteCampaign("a.cam", MakeCampaign("A", {{"a1"}}));
  WriteIni("a.cam\n");
  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  uint32_t levelId = 0;
  uint32_t campaignId = 0;
  ASSERT_FALSE(list->FindLevelByName("Loose", &levelId, &campaignId));
  ASSERT_TRUE(list->AddSingleLevelCampaign("Loose"));
  const uint32_t loose = Id("Loose");
  ASSERT_TRUE(list->FindLevelByName("loose", &levelId, &campaignId));
  EXPECT_EQ(levelId, loose);
  EXPECT_EQ(campaignId, loose);
  const CampaignEntry* entry = list->FindCampaign(loose);
  EXPECT_EQ(entry->LevelCount(), 1u);
  EXPECT_FALSE(entry->IsSeparate());
  EXPECT_EQ(entry->ContentName(), nullptr);

  // The game state rebuilds the list for the chosen campaign only; the
  // one-level campaign has no file and comes back through the restore.
  BuildCampaignList(loose);
  list = &CCampaignList::Get();
  EXPECT_EQ(list->GetCount(), 0u);
  // The name must hash to the given id; "Other" doesn't, so nothing is added.
  EXPECT_FALSE(list->RestoreSingleLevelCampaign(loose, "Other"));
  EXPECT_TRUE(list->RestoreSingleLevelCampaign(loose, "Loose"));
  ASSERT_EQ(list->GetCount(), 1u);
  EXPECT_STREQ(CCampaignList::FindLevel(list->FindCampaign(loose), loose)->name, "Loose");
  EXPECT_TRUE(list->RestoreSingleLevelCampaign(loose, "Loose"));  // already there: nothing added
  EXPECT_EQ(list->GetCount(), 1u);
}

TEST_F(CampaignListTest, DestroyEmptiesTheListAndClearsItsFlag) {
  WriteCampaign("a.cam", MakeCampaign("A", {{"a1"}}));
  WriteIni("a.cam\n");
  BuildCampaignList(0);
  EXPECT_EQ(CCampaignList::Get().GetCount(), 1u);
  DestroyCampaignList();
  // Get still returns a usable, empty list after the destroy; the built flag is what tells the two
  // states apart.
  EXPECT_EQ(CCampaignList::Get().GetCount(), 0u);
  EXPECT_FALSE(IsCampaignListBuilt());
}

TEST_F(CampaignListTest, GameStateBuildReadsTheChosenCampaign) {
  WriteCampaign("a.cam", MakeCampaign("A", {{"a1"}}));
  WriteCampaign("b.cam", MakeCampaign("B", {{"b1"}}));
  WriteIni("a.cam\nb.cam\n");
  SetChosenCampaignKey(0);
  BuildCampaignList();  // no choice stored: every campaign
  EXPECT_EQ(CCampaignList::Get().GetCount(), 2u);
  SetChosenCampaignKey(CrcString(0, "D:\\Campaigns\\b.cam"));
  BuildCampaignList();
  // The key is cleared before the fatal assertion, which would otherwise leave the choice set for
  // later tests; the fixture doesn't reset it.
  SetChosenCampaignKey(0);
  ASSERT_EQ(CCampaignList::Get().GetCount(), 1u);
  EXPECT_EQ(CCampaignList::Get().GetEntry(0)->CampaignId(), Id("B"));
}

TEST_F(CampaignListTest, AppendedCopiesShareTheParsedFile) {
  WriteCampaign("a.cam", MakeCampaign("A", {{"a1", "a2"}}));
  WriteIni("a.cam\n");
  BuildCampaignList(0);
  CCampaignList& list = CCampaignList::Get();
  // A copy by value holds its own reference: list entry and copy make 2, the appended entry makes
  // 3. Clear releases the list's two, and the copy alone keeps the parsed file alive.
  const CampaignEntry copy = *list.GetEntry(0);
  EXPECT_EQ(copy.Data()->ReferenceCount(), 2u);
  ASSERT_NE(list.Append(copy), nullptr);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_STREQ(list.GetEntry(1)->Level(1)->name, "a2");
  EXPECT_EQ(copy.Data()->ReferenceCount(), 3u);
  list.Clear();
  EXPECT_EQ(copy.Data()->ReferenceCount(), 1u);
}

TEST(CampaignListTexts, LevelPathTextsAreCappedAndConstantsMatch) {
  SetCurrentLevelName(std::string(100, 'n').c_str());
  // 100 characters go in and 63 are kept.
  EXPECT_EQ(std::string(GetCurrentLevelName()).size(), 63u);
  SetCurrentContentDir("T:\\pack");
  EXPECT_STREQ(GetCurrentContentDir(), "T:\\pack");
  SetCurrentContentDir(nullptr);
  EXPECT_STREQ(GetCurrentContentDir(), "");
  SetCurrentLevelName(nullptr);
  EXPECT_EQ(GetShellSlotHash(), 0x1EBF181Du);
  // Keys compare as unsigned: read as signed, 0xFFFFFFFF would be -1 and sort before 1, and a
  // plain subtraction would wrap around.
  EXPECT_EQ(CompareKeys(1, 0xFFFFFFFFu), -1);
  EXPECT_EQ(CompareKeys(0xFFFFFFFFu, 1), 1);
  EXPECT_EQ(CompareKeys(5, 5), 0);
}
