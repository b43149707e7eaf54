// The program's own run to a level of a downloaded campaign: a campaign
// "Pack" signed on the content drive, chosen for a new profile; the play
// menu's play sends its unverified level to the verification page, whose
// check of the campaign's files decides the way on.
#include <string>
#include <vector>

#include "app/profile/campaign_test_files.h"
#include "content/campaign_writer.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/signature/content_signature_set.h"
#include "platform/signature/scoped_signature_service.h"
#include "platform/signature/signature_service.h"
#include "program_run_support.h"

namespace {

// The pad on port 1: START, a new profile "KVL", the third campaign (the
// downloaded one, after the disc's two), the main menu's play and the play
// menu's play.
constexpr const char* kPlayPackScript =
    "1 1 insert\n"
    "20 1 down START\n22 1 up START\n"
    "40 1 down UP\n42 1 up UP\n44 1 down ACTION\n46 1 up ACTION\n"
    "60 1 down ACTION\n62 1 up ACTION\n"
    "80 1 down DOWN\n82 1 up DOWN\n84 1 down DOWN\n86 1 up DOWN\n88 1 down ACTION\n90 1 up ACTION\n"
    "100 1 down ACTION\n102 1 up ACTION\n"
    "120 1 down ACTION\n122 1 up ACTION\n";

class DownloadedLevelProgramRun : public TempDriveTest {
 protected:
  static constexpr const char* kKeyHex = "3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c";

  // "Pack" with its level "p1" and every file signed with the run's key.
  void WritePack() {
    CampaignFileSpec layout = campaign_test::MakeCampaign("Pack", {{"p1"}});
    layout.chapters[0].levels[0].contentIndex = 5;
    const std::vector<uint8_t> cam = BuildCampaignFile(layout);
    ASSERT_FALSE(cam.empty());
    WriteHost('T', "pack/campaign.cam", std::string(cam.begin(), cam.end()));
    const std::vector<std::string> names = {"campaign.cam", "campaign.tex", "campaign.xwb", "p1.pak", "p1.cin"};
    char seed = 'a';
    for (size_t i = 1; i < names.size(); ++i) WriteHost('T', "pack/" + names[i], std::string(4096, seed++));
    std::vector<platform::ContentSignatureEntry> entries;
    for (const auto& name : names) {
      const std::string bytes = ReadHost('T', "pack/" + name);
      auto computation = platform::SignatureService().Begin(platform::kSignatureKindContent);
      ASSERT_NE(computation, nullptr);
      computation->Update(bytes.data(), bytes.size());
      std::vector<uint8_t> signature(platform::kContentSignatureSize);
      ASSERT_TRUE(computation->End(signature.data(), signature.size()));
      entries.push_back({name, signature});
    }
    std::string error;
    ASSERT_TRUE(platform::WriteContentSignatureSet(Host('T', "pack"), entries, &error)) << error;
  }
  ProgramRun RunPack(int frames) {
    ProgramRunSetup setup;
    setup.script = kPlayPackScript;
    setup.frames = frames;
    setup.home = base_ / "run";
    setup.signature_key = kKeyHex;
    setup.arguments = "--content '" + Host('T', "").string() + "'";
    return RunGame("downloaded_level", setup);
  }

  ScopedSignatureService signatures_;
};

TEST_F(DownloadedLevelProgramRun, ThePlayMenuVerifiesTheDownloadedLevelBeforeItLoads) {
  WritePack();
  const ProgramRun run = RunPack(200);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 18 CampaignSelectionUI", "screen 42 PlayMenuUI",
                               "flow result 2, choice 6 on screen 42", "screen 184 DownloadedLevelVerifyingUI",
                               "downloaded level", "verified", "screen 45"});
  EXPECT_EQ(CountInLog(run.log, "failed its verification"), 0u) << run.log;
  // The verification's result reaches the screen as the UI manager's
  // system event 2.
  EXPECT_EQ(CountInLog(run.log, "stand-in: CUIManager::SystemEvent"), 0u) << run.log;
}

TEST_F(DownloadedLevelProgramRun, ALevelWhoseFilesChangedGoesToTheCorruptMessage) {
  WritePack();
  std::string bytes = ReadHost('T', "pack/p1.pak");
  bytes[100] ^= 0x01;
  WriteHost('T', "pack/p1.pak", bytes);
  const ProgramRun run = RunPack(200);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 184 DownloadedLevelVerifyingUI", "failed its verification", "screen 182"});
  EXPECT_EQ(CountInLog(run.log, "screen 58 LevelLoadingUI"), 0u) << run.log;
}

}  // namespace
