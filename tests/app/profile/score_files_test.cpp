/*
 * Checks what a profile keeps in its Score and Priority files: level scores with averages and
 * awards, the totals and summaries drawn from them, and the slot order of each faction. Results
 * and faction lists are planted in host_, the manager turns them into records, and Save writes
 * them to signed files that the tests load again. Tests switch the level or the profile before
 * reading back, so that values come from disk. The last test signs malformed content on purpose,
 * to reach the checks behind the signature.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/profile/profile_test_fixture.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/score_records.h"
#include "foundation/profile/signed_stream.h"

namespace {

class ScoreFilesTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Scorer");
  }
  // The level's score must be current before RecordLevelScore adds the host's result to it, and
  // Save stores it before another level takes its place. Resetting next_result keeps awards of an
  // earlier call out. A fatal assertion here leaves only this helper; the calling test goes on.
  void Finish(uint32_t level, int32_t rating, std::initializer_list<uint32_t> awards = {}) {
    manager_->GetLevelScoreFrom(level);
    host_.next_result = LevelResult{};
    host_.next_result.rating = rating;
    host_.next_result.featCounts[2] = 200;
    size_t i = 0;
    for (uint32_t a : awards) host_.next_result.awards[i++] = a;
    ASSERT_TRUE(manager_->RecordLevelScore());
    ASSERT_TRUE(manager_->Save());
  }
  uintmax_t FileSize(const std::string& file) {
    return std::filesystem::file_size(ContainerFile(u"Scorer", file));
  }
};

}  // namespace

// The ratings average to (60 + 80 + 100) / 3 = 80. Awards gather in order of arrival without zeros
// or repeats: 11 and 12, then 13, then 14 to 18, which makes eight, so 19 is dropped.
TEST_F(ScoreFilesTest, FinishesAverageAndKeepDistinctAwards) {
  host_.level_campaign[7] = 0xC0;
  Finish(7, 60, {11, 12});
  Finish(7, 80, {12, 0, 13});
  Finish(7, 100, {14, 15, 16, 17, 18, 19});
  const ScoreRecord* score = manager_->GetLevelScoreFrom(7);
  EXPECT_EQ(score->finishes, 3u);
  EXPECT_EQ(score->averageRating, 80.0f);
  EXPECT_EQ(score->awardCount, 8u);
  EXPECT_EQ(score->awards[1], 12u);
  EXPECT_EQ(score->awards[2], 13u);
  EXPECT_EQ(score->awards[7], 18u);  // a ninth is not kept
  // Three finishes at 200 each; the sum is above 255, so a counter one byte wide would fail.
  EXPECT_EQ(score->featCounts[2], static_cast<uint16_t>(600));
  EXPECT_NE(score->time.day, 0);

  // Loaded back from "Score" with the campaign totals.
  manager_->LoadScoreForLevel(99);
  // Moving to level 99 first replaced the score in memory, so level 7 has to be read again.
  manager_->LoadScoreForLevel(7);
  EXPECT_EQ(manager_->GetLevelScoreFrom(7)->finishes, 3u);
  EXPECT_EQ(score->campaignId, 0xC0u);
  // The totals count the level once, although its record holds three finishes.
  EXPECT_EQ(manager_->GetScoreTotals()->finishes, 1u);
  EXPECT_EQ(manager_->GetScoreTotals()->averageRating, 80.0f);
  EXPECT_EQ(manager_->GetScoreTotals()->awardCount, 8u);
}

// The average decides whether a record counts at all: at 0, its four finishes and two awards are
// left out too.
TEST_F(ScoreFilesTest, ZeroAverageAddsNothingToTheTotals) {
  ScoreRecord r;
  r.finishes = 4;
  r.awardCount = 2;
  manager_->AccumulateScore(r);
  EXPECT_EQ(manager_->GetScoreTotals()->finishes, 0u);
  EXPECT_EQ(manager_->GetScoreTotals()->awardCount, 0u);
}

TEST_F(ScoreFilesTest, FirstSaveWritesOneRecordAndSummariesCutTowardZero) {
  // A count word, one record of 136 bytes and the signature make 160 bytes. Making the profile has
  // already saved them, before a level is finished.
  EXPECT_EQ(FileSize("Score"), 4u + 136u + 20u);
  manager_->LevelScore()->averageRating = 79.9f;
  manager_->LevelScore()->difficulty = 2;
  ASSERT_TRUE(manager_->Save());
  // Summaries are built from the file, so the changed score must be saved before the list is
  // loaded.
  manager_->LoadScoreList();
  ASSERT_EQ(manager_->ScoreSummaryCount(), 1u);
  const ScoreSummary* summary = manager_->FindScoreSummary(manager_->LevelScore()->levelId);
  ASSERT_NE(summary, nullptr);
  // Rounding would give 80 here.
  EXPECT_EQ(summary->averageRating, 79);
  EXPECT_EQ(summary->difficulty, 2u);
  EXPECT_EQ(manager_->FindScoreSummary(12345), nullptr);
}

// Each level is rated with its own number, so level 50 must come back with 50 and a mixed-up
// record would show. The file grows to 4 + 13736 + 20 = 13760 bytes.
TEST_F(ScoreFilesTest, ProfileStaysLoadableAfterAHundredScoredLevels) {
  for (uint32_t level = 1; level <= 100; ++level) Finish(level, static_cast<int32_t>(level));
  EXPECT_EQ(FileSize("Score"), 4u + 101u * 136u + 20u);  // the profile's first level score too
  ProfileRecord stored;
  ASSERT_TRUE(manager_->Load(u"Scorer", &stored, nullptr));
  manager_->LoadScoreForLevel(50);
  EXPECT_EQ(manager_->LevelScore()->averageRating, 50.0f);
  manager_->LoadScoreList();
  EXPECT_EQ(manager_->ScoreSummaryCount(), 101u);
}

// A slot is open when the second value of its pair is 0: red keeps 1 and 3, blue has five open and
// keeps the first four. Asking for an entry builds the record of the setup level, which both
// factions share, so the count is 1.
TEST_F(ScoreFilesTest, OpenSlotsFormThePriorityEntryAndRoundTrip) {
  host_.SetSetupLevel(500);
  LevelFactionInfo red{0xAAA, {{1, 0}, {2, 1}, {3, 0}}};
  LevelFactionInfo blue{0xBBB, {{4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}};
  host_.factions = {red, blue};
  const PriorityEntry* entry = manager_->GetPriorityEntry(0xAAA);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->slotCount, 2u);
  EXPECT_EQ(entry->slots[0], 1u);
  EXPECT_EQ(entry->slots[1], 3u);
  EXPECT_EQ(manager_->GetPriorityEntry(0xBBB)->slotCount, 4u);  // at most 4 slots
  EXPECT_EQ(manager_->PriorityCount(), 1u);

  PriorityEntry changed = *entry;
  changed.slots[0] = 3;
  changed.slots[1] = 1;
  manager_->SetPriorityEntry(changed);
  ASSERT_TRUE(manager_->Save());
  // Switching to another profile and back makes the manager take the record from the file.
  manager_->SelectProfileByName(u"Default");
  manager_->SelectProfileByName(u"Scorer");
  ASSERT_EQ(manager_->PriorityCount(), 1u);
  EXPECT_EQ(manager_->GetPriorityRecord(0)->entries[0].slots[0], 3u);
  EXPECT_EQ(manager_->GetPriorityRecord(0)->entries[1].factionHash, 0xBBBu);
}

// More levels are added than the table holds, and the surplus is left out. Each record carries
// eight factions with four slots, the most the reader accepts, so this is the largest case the
// file must hold.
TEST_F(ScoreFilesTest, FullPriorityTableStillFitsItsFile) {
  LevelFactionInfo faction{1, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}};
  host_.factions.assign(8, faction);
  for (uint32_t level = 1; level <= 45; ++level) {
    host_.SetSetupLevel(level);
    manager_->AddPriorityRecordForLevel();
  }
  EXPECT_EQ(manager_->PriorityCount(), kMaxPriorityRecords);
  ASSERT_TRUE(manager_->Save());
  ProfileRecord stored;
  EXPECT_TRUE(manager_->Load(u"Scorer", &stored, nullptr));
  EXPECT_TRUE(manager_->LoadPriorityFile());
  EXPECT_EQ(manager_->PriorityCount(), kMaxPriorityRecords);
}

TEST_F(ScoreFilesTest, SignedFilesWithBadCountsAreRefused) {
  const ProfileRecord& record = *manager_->GetCurrentRecord();
  struct Case {
    const char* file;
    std::vector<uint32_t> words;
    const char* why = "";  // what the score file's reader says
  };
  // One stored record of level 7 whose award count (word 30) is `awards`.
  auto one_record = [](uint32_t awards) {
    ScoreRecord record;
    record.levelId = 7;
    record.awardCount = awards;
    uint8_t bytes[ScoreRecord::kSize];
    record.Write(bytes);
    // The leading 1 is the record count. The record's bytes follow, packed lowest first, the order
    // in which the loop below writes them out again.
    std::vector<uint32_t> words{1};
    for (size_t i = 0; i < sizeof bytes; i += 4)
      words.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24);
    return words;
  };
  // A Priority file holds a record count, then a level and an entry count for each record, then a
  // faction and a slot count for each entry. In {1, 7, 1, 0xAAA, 5} the counts are fine up to the
  // 5 slots.
  const Case cases[] = {
      {"Score", {0xFFFFFFFFu}, "names 4294967295 level records (at most 2048)"},  // count that wraps n + 1
      {"Score", {2}, "names 2 level records but holds 0"},                      // none stored
      {"Score", one_record(9), "has a record (number 1) with 9 awards (at most 8)"},
      {"Priority", {41}},                 // more records than the table
      {"Priority", {1, 7, 9}},            // 9 entries
      {"Priority", {1, 7, 1, 0xAAA, 5}},  // 5 slots
      {"Priority", {2, 7, 0}},            // second record missing
  };
  for (const Case& c : cases) {
    CBitBuffer stream(512);
    for (uint32_t w : c.words) {
      for (int i = 0; i < 4; ++i) stream.WriteByte(static_cast<uint8_t>(w >> (8 * i)));
    }
    // The signature is genuine, so the read below succeeds and a refusal can come only from the
    // content checks.
    ASSERT_TRUE(WriteSignedStream(manager_, c.file, record, &stream));
    CBitBuffer in(kScoreFileCapacity);
    uint32_t payload = 0;
    ASSERT_TRUE(ReadSignedStream(record, c.file, &in, &payload));
    if (std::string(c.file) == "Score") {
      std::vector<ScoreRecord> records;
      std::string why;
      EXPECT_FALSE(ReadScoreRecords(in, payload, &records, &why)) << c.words.size();
      EXPECT_EQ(why, c.why);
      EXPECT_TRUE(records.empty());
      // The profile's reader names the file, the profile and the reason.
      std::string said;
      // The sink holds a reference to a local string, so it must be removed before that string
      // goes out of scope.
      SetLogSink([&said](LogLevel, const char*, const std::string& text) { said += text + "\n"; });
      manager_->LoadScoreList();
      SetLogSink(nullptr);
      EXPECT_NE(said.find(std::string("the score file 'Score' of the profile 'Scorer' is not used: it ") + c.why),
                std::string::npos)
          << said;
      EXPECT_EQ(manager_->ScoreSummaryCount(), 0u);
    } else {
      // A refused file must leave the number of records in memory as it was.
      const uint32_t before = manager_->PriorityCount();
      EXPECT_FALSE(manager_->LoadPriorityFile()) << c.words.size();
      EXPECT_EQ(manager_->PriorityCount(), before);
    }
  }
  // A damaged "Score" counts as empty: the next save writes the level score alone.
  ASSERT_TRUE(manager_->Save());
  EXPECT_EQ(FileSize("Score"), 4u + 136u + 20u);
}
