/*
 * Tests how downloaded campaigns on the T: drive are verified: the signature of one file, the
 * remembered verdict on a campaign file, the list built from campaigns that pass, and the check of
 * all files behind a level. Tests write files to temporary drives, sign them, then change or
 * re-sign them to learn whether an answer comes from memory or from a new reading. Verdicts, list,
 * log sink and call trace are global, so the fixture resets them around each test. Progress is
 * watched through log lines, and sound updates through the call trace.
 */
#include "app/level/downloaded_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/level/campaign_content.h"
#include "app/level/loading_screen.h"
#include "app/profile/campaign_list.h"
#include "app/profile/campaign_test_files.h"
#include "audio/sound_system.h"
#include "content/campaign_writer.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/package_manager.h"
#include "core/locale/language.h"
#include "core/locale/locale_test_support.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/signature/content_signature_set.h"
#include "platform/signature/scoped_signature_service.h"
#include "platform/signature/signature_service.h"

using namespace campaign_test;

namespace {

// What verification showed: the loading screen's log lines ("loading N%"),
// the sound system's updates (call trace) and the package manager's pause.
struct VerificationLog {
  std::vector<int> percents;
  // Counts from the live call trace, not from anything stored here, so replacing g_log does not
  // reset it; ClearCallTrace does.
  int SoundWork() const {
    int n = 0;
    for (const std::string& call : CallTrace()) n += call == "CSoundSystem::Update" ? 1 : 0;
    return n;
  }
};
// Global because the log sink lambda in SetUp captures nothing.
VerificationLog g_log;

// Byte i is seed + 31 * i cut to eight bits, so seed 7 gives 7, 38, 69 and so on. The same
// arguments give the same file, and another seed gives different contents.
std::string Blob(size_t size, uint8_t seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31);
  return bytes;
}

class DownloadedContentTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    ResetDownloadedContentResults();
    ResetLevelContentStatus();
    SetCorruptNamesRequested(false);
    g_log = VerificationLog{};
    // The progress lines have to pass the log level to reach the sink, so the level is set to Info
    // here and the old one is kept for TearDown.
    log_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Info);
    CSoundSystem::Create();
    CloseLoadingScreen();
    SetLogSink([](LogLevel, const char*, const std::string& text) {
      int percent = 0;
      if (std::sscanf(text.c_str(), "loading %d%%", &percent) == 1) g_log.percents.push_back(percent);
    });
    // Cleared after the setup calls, so that the trace holds what the test itself causes.
    ClearCallTrace();
    SetCallTraceEnabled(true);
  }
  // Tracing and the sink stop first, so the cleanup below is not recorded. The drives go last,
  // mirroring SetUp, where they come first.
  void TearDown() override {
    SetCallTraceEnabled(false);
    ClearCallTrace();
    SetLogSink(nullptr);
    SetLogLevel(log_level_);
    CloseLoadingScreen();
    DestroyCampaignList();
    ResetDownloadedContentResults();
    ResetLevelContentStatus();
    SetLanguage(language_);
    TempDriveTest::TearDown();
  }

  std::vector<uint8_t> Sign(const std::string& bytes) {
    auto computation = platform::SignatureService().Begin(platform::kSignatureKindContent);
    EXPECT_NE(computation, nullptr);
    computation->Update(bytes.data(), bytes.size());
    std::vector<uint8_t> signature(platform::kContentSignatureSize);
    EXPECT_TRUE(computation->End(signature.data(), signature.size()));
    return signature;
  }
  // Stores the signatures of the named files of T:\<dir> as they are now.
  void SignDirectory(const std::string& dir, const std::vector<std::string>& names) {
    std::vector<platform::ContentSignatureEntry> entries;
    for (const auto& name : names) entries.push_back({name, Sign(ReadHost('T', dir + "/" + name))});
    std::string error;
    ASSERT_TRUE(platform::WriteContentSignatureSet(Host('T', dir), entries, &error)) << error;
  }
  // A downloaded campaign with its campaign file only, signed.
  void WriteSignedCampaign(const std::string& dir, const CampaignFileSpec& layout) {
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
    ASSERT_FALSE(bytes.empty());
    WriteHost('T', dir + "/campaign.cam", std::string(bytes.begin(), bytes.end()));
    SignDirectory(dir, {"campaign.cam"});
  }
  // Flips one bit in the middle byte and keeps the length, so the signature is what gives the
  // change away. The file must not be empty, and a second call on the same file would undo the
  // first.
  void Tamper(char drive, const std::string& relative) {
    std::string bytes = ReadHost(drive, relative);
    bytes[bytes.size() / 2] ^= 0x01;
    WriteHost(drive, relative, bytes);
  }

  ScopedSignatureService service_;
  uint32_t language_ = 0;
  LogLevel log_level_ = LogLevel::Info;
};

}  // namespace

TEST_F(DownloadedContentTest, FileSignatureCoversTheWholeFileInChunks) {
  // The 307,200 bytes make two chunks of 131,072 and a rest of 45,056, so both full and partial
  // chunks are read.
  const std::string bytes = Blob(150 * 2048, 7);  // more than two 128 KB chunks
  WriteHost('T', "pack/campaign.tex", bytes);
  uint8_t signature[kContentFileSignatureSize] = {};
  OpenLoadingScreen(true);
  ASSERT_TRUE(ComputeContentFileSignature("T:\\pack\\campaign.tex", signature, 20, 60, true));
  // Sign hashes the bytes in a single update, so equality shows that the split into chunks does
  // not affect the result.
  EXPECT_EQ(std::vector<uint8_t>(signature, signature + 20), Sign(bytes));
  ASSERT_FALSE(g_log.percents.empty());
  EXPECT_EQ(g_log.percents.front(), 20);
  EXPECT_EQ(g_log.percents.back(), 60);
  EXPECT_TRUE(std::is_sorted(g_log.percents.begin(), g_log.percents.end()));
  EXPECT_EQ(GetLoadingScreenStatus().overallPercent, 60.0f);
  EXPECT_GT(g_log.SoundWork(), 0);

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Sizes must be a non-zero multiple of 2048: zero bytes is refused, and so is 2049, one byte
  // over a sector.
  for (const Case& c : {Case{"empty", ""}, Case{"not whole sectors", Blob(2049, 1)}}) {
    WriteHost('T', "pack/bad.bin", c.bytes);
    EXPECT_FALSE(ComputeContentFileSignature("T:\\pack\\bad.bin", signature, -1, 0, false)) << c.name;
  }
  EXPECT_FALSE(ComputeContentFileSignature("T:\\pack\\missing.bin", signature, -1, 0, false));
}

TEST_F(DownloadedContentTest, CampaignFileResultsAreRemembered) {
  WriteSignedCampaign("good", MakeCampaign("Good", {{"g1"}}));
  WriteSignedCampaign("bad", MakeCampaign("Bad", {{"b1"}}));
  Tamper('T', "bad/campaign.cam");
  WriteHost('T', "empty/campaign.cam", "");
  SignDirectory("empty", {"campaign.cam"});
  // A byte-for-byte copy of the good campaign, but with no signature stored in its folder.
  WriteHost('T', "unsigned/campaign.cam", ReadHost('T', "good/campaign.cam"));

  EXPECT_TRUE(VerifyCampaignFile("T:\\good"));
  EXPECT_FALSE(VerifyCampaignFile("T:\\bad"));
  EXPECT_FALSE(VerifyCampaignFile("T:\\empty"));  // a stored signature does not save an empty file
  EXPECT_FALSE(VerifyCampaignFile("T:\\unsigned"));
  EXPECT_FALSE(VerifyCampaignFile(nullptr));
  // Checked after the failures above, so a refused campaign must not leave the package manager
  // paused.
  EXPECT_FALSE(CPackageManager::Get().IsPaused());

  // Results stand for the run: neither change below is seen.
  Tamper('T', "good/campaign.cam");
  SignDirectory("bad", {"campaign.cam"});
  EXPECT_TRUE(VerifyCampaignFile("T:\\good"));
  EXPECT_FALSE(VerifyCampaignFile("T:\\bad"));
}

TEST_F(DownloadedContentTest, SeventeenthGoodCampaignIsVerifiedAgainEachTime) {
  for (int i = 0; i < 17; ++i) {
    const std::string dir = "c" + std::to_string(i);
    WriteSignedCampaign(dir, MakeCampaign(dir, {{dir + "_l"}}));
    ASSERT_TRUE(VerifyCampaignFile(("T:\\" + dir).c_str())) << dir;
  }
  // Every file is now bad on the drive. The first sixteen still pass because their good verdicts
  // are remembered, while c16 came after the memory was full and is read again.
  for (int i = 0; i < 17; ++i) Tamper('T', "c" + std::to_string(i) + "/campaign.cam");
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(VerifyCampaignFile(("T:\\c" + std::to_string(i)).c_str())) << i;
  EXPECT_FALSE(VerifyCampaignFile("T:\\c16"));  // not remembered, so checked again
}

TEST_F(DownloadedContentTest, ListTakesSignedCampaignsAndNamesCorruptOnes) {
  WriteSignedCampaign("alpha", MakeCampaign("Alpha", {{"a1", "a2"}, {"a3"}}, 1));
  WriteSignedCampaign("bravo", MakeCampaign("Bravo", {{"b1"}}));
  Tamper('T', "bravo/campaign.cam");
  // The message uses the title from this file without its line ending. The charlie folder has no
  // such file, so its folder name is shown instead.
  WriteHost('T', "bravo/title.txt", "Bravo Pack\r\n");
  WriteHost('T', "charlie/campaign.cam", Blob(2048, 3));  // no signatures at all
  SetCorruptNamesRequested(true);
  // The message's template comes from the active text-key table.
  LocalizedTextTable texts;
  const std::string section = TableSection({CrcStringConst("UI.Shell.ConsoleDownloaderMsg.CamCorrupted")});
  ASSERT_TRUE(ReadLocalizedTextTable(reinterpret_cast<const uint8_t*>(section.data()),
                                     static_cast<uint32_t>(section.size()), &texts));
  // %1 takes the names, one to a line, and %% becomes a single percent sign, which gives the text
  // expected below.
  TestPackage english({{"English.ui", Utf16Texts({u"Damaged: %1(100%%)"})}});
  LoadLocalizedText(&texts);

  BuildCampaignList(0);
  CCampaignList* list = &CCampaignList::Get();
  // Both entries come from alpha, whose second chapter is listed as a campaign of its own. The two
  // corrupt folders add none.
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetEntry(0)->CampaignId(), CrcString(0, "Alpha"));
  EXPECT_STREQ(list->GetEntry(0)->ContentName(), "T:\\alpha");
  EXPECT_STREQ(list->GetEntry(1)->ContentName(), "T:\\alpha");
  const char16_t* message = list->GetCorruptCampaignsMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(std::u16string(message), u"Damaged: Bravo Pack\ncharlie\n(100%)");
  EXPECT_EQ(std::u16string(list->GetCorruptCampaignsMessage()), std::u16string(message));  // formatted once

  // Only the first reading after start-up gathers names; a key skips the rest
  // without calling them corrupt.
  BuildCampaignList(CrcString(0, "T:\\alpha\\campaign.cam"));
  list = &CCampaignList::Get();
  EXPECT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetCorruptCampaignsMessage(), nullptr);
  FreeLocalizedTextTable(&texts);
}

TEST_F(DownloadedContentTest, CampaignContentVerifiesEveryFileOnce) {
  CampaignFileSpec layout = MakeCampaign("Pack", {{"p1", "p2"}, {"p3"}}, 1);
  layout.chapters[0].levels[0].contentIndex = 1;
  layout.chapters[0].levels[1].contentIndex = 2;
  layout.chapters[1].levels[0].contentIndex = 3;
  const std::vector<uint8_t> cam = BuildCampaignFile(layout);
  WriteHost('T', "pack/campaign.cam", std::string(cam.begin(), cam.end()));
  std::vector<std::string> names = {"campaign.cam", "campaign.tex", "campaign.xwb"};
  uint8_t seed = 1;
  for (const char* level : {"p1", "p2", "p3"}) {
    for (const char* ext : {".pak", ".cin"}) {
      names.push_back(std::string(level) + ext);
      WriteHost('T', "pack/" + names.back(), Blob(2048 * 3, seed++));
    }
  }
  // Seventy sectors are 143,360 bytes, more than one 128 KB chunk, so a file read in parts is
  // among those verified.
  WriteHost('T', "pack/campaign.tex", Blob(2048 * 70, 90));
  WriteHost('T', "pack/campaign.xwb", Blob(2048, 91));
  // Signing comes after the last write, since it reads the files back. The set holds nine names:
  // three for the campaign and two for each of the three levels.
  SignDirectory("pack", names);
  BuildCampaignList(0);

  const uint32_t p1 = CrcString(0, "p1");
  const uint32_t p2 = CrcString(0, "p2");
  const uint32_t p3 = CrcString(0, "p3");
  // A listed level starts at 0, meaning not yet verified, and later becomes 1 or -1. A level found
  // in no campaign gives -1 straight away.
  EXPECT_EQ(GetLevelContentStatus(p1), 0);
  EXPECT_EQ(GetLevelContentStatus(CrcString(0, "nowhere")), -1);
  EXPECT_FALSE(VerifyCampaignContent(CrcString(0, "nowhere")));

  // Asking about p2 settles p1 as well, because both belong to the same campaign entry.
  ASSERT_TRUE(VerifyCampaignContent(p2));
  EXPECT_FALSE(GetLoadingScreenStatus().active);  // opened and closed again
  ASSERT_FALSE(g_log.percents.empty());
  EXPECT_EQ(g_log.percents.front(), 0);
  EXPECT_EQ(g_log.percents.back(), 100);
  EXPECT_EQ(GetLevelContentStatus(p1), 1);
  EXPECT_EQ(GetLevelContentStatus(p2), 1);
  EXPECT_EQ(GetLevelContentStatus(p3), 0);  // a separate campaign of its own

  // A status of 1 answers at once, even after a file changed.
  Tamper('T', "pack/p1.cin");
  g_log.percents.clear();
  EXPECT_TRUE(VerifyCampaignContent(p1));
  EXPECT_TRUE(g_log.percents.empty());  // no loading screen this time

  // The separate campaign checks its own level's files; one changed file
  // fails them all.
  Tamper('T', "pack/p3.pak");
  EXPECT_FALSE(VerifyCampaignContent(p3));
  EXPECT_EQ(GetLevelContentStatus(p3), -1);
  // The new signatures match the changed files, so a fresh check would pass. The answer stays
  // false because the stored -1 is used.
  SignDirectory("pack", names);
  EXPECT_FALSE(VerifyCampaignContent(p3));  // remembered as bad
  EXPECT_FALSE(CPackageManager::Get().IsPaused());
}

TEST_F(DownloadedContentTest, CampaignFromTheDiscHasNoContentToVerify) {
  WriteHost('D', "Campaigns/Campaigns.ini", "disc.cam\n");
  const std::vector<uint8_t> cam = BuildCampaignFile(MakeCampaign("Disc", {{"d1"}}));
  WriteHost('D', "Campaigns/disc.cam", std::string(cam.begin(), cam.end()));
  BuildCampaignList(0);
  ASSERT_EQ(CCampaignList::Get().GetCount(), 1u);
  // The refusal leaves the status at 0, unlike a downloaded campaign that fails its check and is
  // marked -1.
  EXPECT_FALSE(VerifyCampaignContent(CrcString(0, "d1")));
  EXPECT_EQ(GetLevelContentStatus(CrcString(0, "d1")), 0);  // nothing recorded
  EXPECT_TRUE(g_log.percents.empty());                      // no loading screen
}

TEST(DownloadedContentProgress, EachFileOwnsAnEqualShareOfTheBar) {
  struct Case {
    uint32_t k, total;
    int from, to;
  };
  // The bounds are 100 * k / total and 100 * (k + 1) / total with the fraction dropped: file 1 of
  // 6 runs from 16.7 to 33.3, so 16 to 33. One file's end is the next one's start, which keeps the
  // bar free of gaps, and the last ends at 100.
  for (const Case& c : {Case{0, 6, 0, 16}, Case{1, 6, 16, 33}, Case{5, 6, 83, 100}, Case{0, 2, 0, 50}}) {
    int from = -1;
    int to = -1;
    ContentFileProgressRange(c.k, c.total, &from, &to);
    EXPECT_EQ(from, c.from) << c.k << "/" << c.total;
    EXPECT_EQ(to, c.to) << c.k << "/" << c.total;
  }
}
