/*
 * Runs the profile manager's campaign saves, carry-over files and replays against real files in
 * the container of a profile named Player, checking both the files on disk and the lists kept in
 * the profile record. The first test pins the signed stream beneath them: the payload in whole
 * bytes, then a 20-byte signature, handed back only when both size and signature fit. The fixture
 * makes the profile and selects a campaign before each test, because the campaign calls act on
 * whatever is selected. The later tests cover full lists, awkward names and the free-space check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/profile/profile_test_fixture.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/signed_stream.h"

namespace {

// As 4660 this id stays clear of the ids from 1 to kMaxSavedGames that the full-list test hands
// out, so the campaign added there at the end really is a new one.
constexpr uint32_t kSavedGamesCampaign = 0x1234;

class SavedGamesTest : public ProfileTest {
 protected:
  // The campaign must have its name before it is selected, and InitProfiles must come before
  // MakeProfile. A fatal failure here makes gtest skip the test body.
  void SetUp() override {
    ProfileTest::SetUp();
    host_.campaigns[kSavedGamesCampaign] = "Campaign1";
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Player");
    host_.SelectCampaign(kSavedGamesCampaign);  // creating a profile selects its last campaign
  }
  // Writes the seed's bits one at a time, lowest first, starting over after 32. Eight bits of seed
  // 1 are a one followed by seven zeros. Single bits let a payload end inside a byte.
  static void Fill(CBitBuffer& stream, uint32_t bits, uint32_t seed) {
    for (uint32_t i = 0; i < bits; ++i) stream.WriteBits((seed >> (i % 32)) & 1, 1);
  }
  std::string FileBytes(const std::string& file) {
    std::ifstream in(ContainerFile(u"Player", file), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Replaces the whole file, so a shorter damaged version keeps no tail of the longer one before
  // it.
  void PutFileBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(ContainerFile(u"Player", file), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace

TEST_F(SavedGamesTest, SignedStreamsRoundTripAndRefuseDamage) {
  const ProfileRecord& record = *manager_->GetCurrentRecord();
  for (uint32_t bits : {8u, 13u, 800u}) {  // 13: a payload that does not end on a byte
    CBitBuffer out(256);
    Fill(out, bits, 0xA5C3F00Fu + bits);
    ASSERT_TRUE(WriteSignedStream(manager_, "data", record, &out)) << bits;
    // The payload is rounded up to whole bytes: 13 bits make 2 + 20 = 22 bytes, 800 bits make 100
    // + 20 = 120.
    EXPECT_EQ(FileBytes("data").size(), (bits + 7) / 8 + 20) << bits;
    CBitBuffer in(256);
    uint32_t payload = 0;
    ASSERT_TRUE(ReadSignedStream(record, "data", &in, &payload)) << bits;
    EXPECT_EQ(payload, (bits + 7) / 8);
    // The position is left at the start, so a caller can parse the payload straight away.
    EXPECT_EQ(in.GetPosition(), 0u);
    EXPECT_EQ(std::memcmp(in.Data(), out.Data(), payload), 0);
  }
  // The last round left the 800-bit file of 120 bytes, so byte 3 lies in the payload and the final
  // byte in the signature.
  const std::string good = FileBytes("data");
  std::string flipped = good;
  flipped[3] ^= 0x40;
  std::string badSignature = good;
  badSignature.back() ^= 0x01;
  // Twenty bytes could hold a signature but no payload, and the empty file not even that.
  for (const std::string& bytes : {flipped, badSignature, good.substr(0, 20), std::string()}) {
    PutFileBytes("data", bytes);
    CBitBuffer in(256);
    EXPECT_FALSE(ReadSignedStream(record, "data", &in));
  }
  // The intact file goes back first, so the refusal below can come only from the buffer: 120 bytes
  // do not fit into 50.
  PutFileBytes("data", good);
  CBitBuffer small(50);  // shorter than the file: only its size is read
  EXPECT_FALSE(ReadSignedStream(record, "data", &small));
  // One payload byte and the signature need 21 bytes, one more than there is. The refused write
  // must leave no file behind.
  CBitBuffer full(20);  // no room for the signature
  Fill(full, 8, 1);
  EXPECT_FALSE(WriteSignedStream(manager_, "full", record, &full));
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Player", "full")));
}

TEST_F(SavedGamesTest, CampaignSaveAndCarryOverRoundTrip) {
  CBitBuffer save(128);
  Fill(save, 500, 0x13579BDFu);
  EXPECT_FALSE(manager_->HasCampaignSave());
  ASSERT_TRUE(manager_->SaveCampaignGame(&save));
  EXPECT_TRUE(manager_->IsSaveDone());
  EXPECT_TRUE(manager_->IsSaveOk());
  EXPECT_TRUE(manager_->HasCampaignSave());
  EXPECT_FALSE(manager_->IsCampaignSaveFromNetwork());
  CBitBuffer carry(64);
  Fill(carry, 40, 7);
  ASSERT_TRUE(manager_->SaveCampaignCarryOver(&carry));
  EXPECT_STREQ(manager_->GetCurrentRecord()->GetCarryOverName(0), "Campaign1_R");

  CBitBuffer in(128);
  ASSERT_TRUE(manager_->ReadCampaignSave(&in));
  // 500 bits fill 62 bytes and half of another, so 63 are compared; the 40 bits of carry-over make
  // exactly 5.
  EXPECT_EQ(std::memcmp(in.Data(), save.Data(), 63), 0);
  CBitBuffer inCarry(64);
  ASSERT_TRUE(manager_->ReadCampaignCarryOver(&inCarry));
  EXPECT_EQ(std::memcmp(inCarry.Data(), carry.Data(), 5), 0);

  // Saving under game type 6 marks the save as coming from the network. Saving again under type 1
  // clears the mark, so it follows the latest save.
  host_.game_type = 6;
  CBitBuffer again(128);
  Fill(again, 16, 3);
  ASSERT_TRUE(manager_->SaveCampaignGame(&again));
  EXPECT_TRUE(manager_->IsCampaignSaveFromNetwork());
  host_.game_type = 1;
  ASSERT_TRUE(manager_->SaveCampaignGame(&again));
  EXPECT_FALSE(manager_->IsCampaignSaveFromNetwork());

  ASSERT_TRUE(manager_->DeleteCampaignSave());
  EXPECT_FALSE(manager_->HasCampaignSave());
  EXPECT_EQ(manager_->GetCurrentRecord()->SavedGameCount(), 0u);
  // A second delete finds nothing and reports false, unlike DeleteReplay, which returns true in
  // that case.
  EXPECT_FALSE(manager_->DeleteCampaignSave());
}

// A full list must not cost the player the save: the calls succeed and the files are written, only
// the name goes unlisted. Each round uses a campaign of its own, so the lists fill with distinct
// names, and C11 from the last round must still be the last entry.
TEST_F(SavedGamesTest, FullListsStillWriteTheFile) {
  for (uint32_t i = 0; i < kMaxSavedGames; ++i) {
    host_.campaigns[i + 1] = "C" + std::to_string(i);
    host_.SelectCampaign(i + 1);
    CBitBuffer s(64);
    Fill(s, 8, i);
    ASSERT_TRUE(manager_->SaveCampaignGame(&s));
    ASSERT_TRUE(manager_->SaveCampaignCarryOver(&s));
  }
  host_.SelectCampaign(kSavedGamesCampaign);
  CBitBuffer s(64);
  Fill(s, 8, 1);
  EXPECT_TRUE(manager_->SaveCampaignGame(&s));
  EXPECT_TRUE(manager_->IsSaveDone());
  EXPECT_TRUE(manager_->IsSaveOk());
  EXPECT_TRUE(manager_->SaveCampaignCarryOver(&s));
  EXPECT_TRUE(manager_->IsSaveOk());
  // The files are looked up in lower case although the campaign is named Campaign1.
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "campaign1")));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "campaign1_r")));
  // The lists take no new name.
  EXPECT_EQ(manager_->GetCurrentRecord()->SavedGameCount(), kMaxSavedGames);
  EXPECT_EQ(manager_->GetCurrentRecord()->CarryOverCount(), kMaxCarryOverFiles);
  EXPECT_STREQ(manager_->GetCurrentRecord()->GetSavedGameName(kMaxSavedGames - 1), "C11");
}

// Each backslash becomes %5C and the leading dot %2E, so no separator is left for the dots to act
// on and the result is a single file name. Letters are lowered as well.
TEST_F(SavedGamesTest, PathCharactersInNamesStayInsideTheContainer) {
  host_.campaigns[kSavedGamesCampaign] = "..\\..\\Default\\Profile";
  CBitBuffer save(64);
  Fill(save, 16, 9);
  ASSERT_TRUE(manager_->SaveCampaignGame(&save));
  CBitBuffer in(64);
  EXPECT_TRUE(manager_->ReadCampaignSave(&in));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "%2E.%5C..%5Cdefault%5Cprofile")));
  ProfileRecord stored;
  EXPECT_TRUE(manager_->Load(u"Default", &stored, nullptr));  // untouched
  EXPECT_TRUE(manager_->Load(u"Player", &stored, nullptr));
}

TEST_F(SavedGamesTest, ReplaysSaveOverwriteReadAndDelete) {
  // Level and difficulty come from the host at the moment of saving. Changing them before the
  // second save shows that overwriting a replay renews them too.
  host_.SetSetupLevel(41);
  host_.SetSideDifficulty(1);
  // The start snapshot is taken from this file. Its 1000 bytes end up in a Night_S of 320000
  // bytes, where index 999 is the last byte that came from here.
  WriteHost('Z', "TEMPREPLAY", std::string(1000, 'S'));
  CBitBuffer replay(64);
  Fill(replay, 100, 0xFEEDu);
  ASSERT_TRUE(manager_->SaveReplay(&replay, u"Night"));
  EXPECT_EQ(FileBytes("Night_S").size(), 320000u);
  host_.SetSetupLevel(42);
  host_.SetSideDifficulty(2);
  CBitBuffer replay2(64);
  Fill(replay2, 100, 0xBEEFu);
  ASSERT_TRUE(manager_->SaveReplay(&replay2, u"Night"));
  EXPECT_EQ(manager_->GetReplayCount(), 1u);
  EXPECT_EQ(manager_->GetReplayLevel(u"Night"), 42u);
  EXPECT_EQ(manager_->GetReplayDifficulty(u"Night"), 2u);
  CBitBuffer in(64);
  ASSERT_TRUE(manager_->ReadReplayByIndex(&in, 0));
  // 100 bits take 13 bytes.
  EXPECT_EQ(std::memcmp(in.Data(), replay2.Data(), 13), 0);
  CBitBuffer snapshot(320000);
  ASSERT_TRUE(manager_->ReadReplaySnapshot(&snapshot, u"Night"));
  EXPECT_EQ(snapshot.Data()[999], 'S');

  // A replay without its start snapshot still verifies.
  std::filesystem::remove(ContainerFile(u"Player", "Night_S"));
  ProfileRecord stored;
  EXPECT_TRUE(manager_->Load(u"Player", &stored, nullptr));

  ASSERT_TRUE(manager_->SaveReplay(&replay, u"Dawn"));
  EXPECT_TRUE(manager_->DeleteReplay(u"Dawn"));
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Player", "Dawn")));
  EXPECT_TRUE(std::filesystem::exists(ContainerFile(u"Player", "Dawn_S")));  // the snapshot stays
  EXPECT_FALSE(manager_->ReplayExists(u"Dawn"));
  EXPECT_TRUE(manager_->DeleteReplay(u"Dawn"));  // nothing left to delete: still true
  EXPECT_EQ(manager_->GetReplayCount(), 1u);
  EXPECT_TRUE(manager_->DeleteReplayByIndex(0));
  EXPECT_EQ(manager_->GetReplayCount(), 0u);
  EXPECT_TRUE(manager_->DeleteReplayByIndex(0));

  // The profile stops listing the replay before its file goes, so a replay
  // whose file is gone already leaves the list all the same.
  CBitBuffer dusk(64);
  Fill(dusk, 100, 0xD05Cu);
  ASSERT_TRUE(manager_->SaveReplay(&dusk, u"Dusk"));
  std::filesystem::remove(ContainerFile(u"Player", "Dusk"));
  EXPECT_TRUE(manager_->DeleteReplay(u"Dusk"));
  EXPECT_FALSE(manager_->ReplayExists(u"Dusk"));
}

// The limit is on names, not on saves: a ninth name is refused before a file is written, while R3,
// already listed, can still be overwritten.
TEST_F(SavedGamesTest, EightReplaysRefuseANewNameAtOnce) {
  for (int i = 0; i < 8; ++i) {
    const std::u16string name = u"R" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    CBitBuffer replay(64);
    Fill(replay, 8, 1);
    ASSERT_TRUE(manager_->SaveReplay(&replay, name.c_str()));
  }
  CBitBuffer replay(64);
  Fill(replay, 8, 1);
  ReplayUiState* state = GetReplayUiState();
  ASSERT_NE(state, nullptr);
  SetReplayNameText(u"Ninth");
  EXPECT_FALSE(manager_->ReplayNameTextExists());
  EXPECT_FALSE(SaveRecordingAsReplay(state, &replay));
  // A refused save still counts as finished, so done alone does not mean success; IsSaveOk has to
  // be asked as well.
  EXPECT_TRUE(manager_->IsSaveDone());
  EXPECT_FALSE(manager_->IsSaveOk());
  EXPECT_EQ(state->countdown, 5000);
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Player", "Ninth")));
  EXPECT_FALSE(manager_->SaveReplay(&replay, u"Ninth"));
  EXPECT_FALSE(std::filesystem::exists(ContainerFile(u"Player", "Ninth")));
  SetReplayNameText(u"R3");
  CBitBuffer again(64);
  Fill(again, 8, 1);
  EXPECT_TRUE(SaveRecordingAsReplay(state, &again));
  // Tick subtracts its argument and keeps the result between 0 and 5000: 5000 - 1200 = 3800, then
  // 3800 + 5000 = 8800 is cut to 5000, then 5000 - 9000 is cut to 0, where the state is idle.
  EXPECT_EQ(state->Tick(1200), 3800);
  EXPECT_EQ(state->Tick(-5000), 5000);
  EXPECT_EQ(state->Tick(9000), 0);
  EXPECT_TRUE(state->IsIdle());
}

TEST_F(SavedGamesTest, WideNamesThatDifferOnlyOutsideLatin1KeepTheirOwnFiles) {
  CBitBuffer a(64);
  Fill(a, 16, 0x1111);
  CBitBuffer b(64);
  Fill(b, 16, 0x2222);
  ASSERT_TRUE(manager_->SaveReplay(&a, u"\u4E00"));
  ASSERT_TRUE(manager_->SaveReplay(&b, u"\u4E01"));
  CBitBuffer in(64);
  // The first name is read after the second was written, so a shared file would show up here as
  // the bytes of the second replay.
  ASSERT_TRUE(manager_->ReadReplay(&in, u"\u4E00"));
  EXPECT_EQ(std::memcmp(in.Data(), a.Data(), 2), 0);
}

TEST_F(SavedGamesTest, FreeBlocksReportTheShortfallCapped) {
  // This is 1,838,400 bytes, about 112 units of 16384. The shortfall for 389 blocks is only
  // bounded below, because the space the profiles take is not fixed here.
  platform::Drives().SetQuota('U', 16384ull * 100 + 200000);  // the profiles use a little
  // Starting from 7 shows that success writes a zero instead of leaving the variable alone.
  uint32_t missing = 7;
  EXPECT_TRUE(CheckFreeBlocks(20, &missing));
  EXPECT_EQ(missing, 0u);
  EXPECT_FALSE(CheckFreeBlocks(389, &missing));
  EXPECT_GT(missing, 0u);
  EXPECT_LT(missing, 389u);
  // Close to 100000 blocks are missing, so the cap of 50000 comes back.
  EXPECT_FALSE(CheckFreeBlocks(100100, &missing));
  EXPECT_EQ(missing, 50000u);
}
