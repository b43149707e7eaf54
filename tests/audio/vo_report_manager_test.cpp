// The voice-over report state: the table read from "VOReports.csv", the
// current report and hint with the indicator, the team's default report,
// and the state's snapshot share.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/vo_report_manager.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"

namespace {

// Exercises the report manager from table text to snapshot. Loading turns the text into records of
// hashed names with their variants; SetReport looks a name up, makes it the current report or hint
// and may light the HUD indicator; Serialize then carries both names and the indicator's remaining
// time. The manager and the HUD controller are shared singletons, so the fixture resets them
// around each test.
constexpr char kTable[] =
    "REPORT,gate_clear\n"
    "gate_clear_1\n"
    "gate_clear_2\n"
    "\n"
    "hint,Watch_The_Road\n"
    "watch_road_1\n"
    "REMINDER,regroup\n"
    "regroup_1\n"
    "REPORT,no_lines\n"
    "Report,default\n"
    "default_1\n";

class VOReportManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports_.ClearTable();
    reports_.ClearPending();
    CHUDController::Get().SwitchOffReportRecords();
  }
  void TearDown() override { SetUp(); }
  // Record 0 stands for the indicator in these tests.
  const HUDReportRecord& Lamp() const { return CHUDController::Get().report_records[0]; }
  CVOReportManager& reports_ = CVOReportManager::Get();
};

TEST_F(VOReportManagerTest, TheTableKeepsRecordsWithVariantsAndDefaultFirst) {
  ASSERT_TRUE(reports_.LoadFromText(kTable));
  const auto& table = reports_.Table();
  ASSERT_EQ(table.size(), 4u);  // "no_lines" has no variant
  // The default record comes last in the text but is moved to the front, so the others follow from
  // index 1 in their text order.
  EXPECT_EQ(table[0].name, CrcStringConst("default"));
  EXPECT_EQ(table[1].name, CrcStringConst("gate_clear"));
  EXPECT_EQ(table[1].variant_count, 2u);
  EXPECT_EQ(table[2].kind, CVOReport::kHint);
  // The table spells this name in mixed case, yet it is found under the hash of the lower-case
  // spelling.
  EXPECT_EQ(table[2].name, CrcStringConst("watch_the_road"));
  EXPECT_EQ(reports_.Find(CrcStringConst("no_lines")), nullptr);
}

TEST_F(VOReportManagerTest, ABadLineStopsTheReading) {
  EXPECT_FALSE(reports_.LoadFromText("REPORT\nline\n"));
  EXPECT_FALSE(reports_.LoadFromText("REPORT,a\na_1\n,,,\n"));
  std::string many = "REPORT,many\n";
  for (int i = 0; i < 30; ++i) many += "v" + std::to_string(i) + "\n";
  // Surplus variants do not fail the load: of the 30 lines given, only the first kMaxVariants are
  // counted.
  ASSERT_TRUE(reports_.LoadFromText(many));
  EXPECT_EQ(reports_.Table()[0].variant_count, CVOReport::kMaxVariants);
}

TEST_F(VOReportManagerTest, ReportsAndHintsLightTheIndicatorRemindersNever) {
  ASSERT_TRUE(reports_.LoadFromText(kTable));
  const struct {
    const char* name;
    bool light, lit;
    // A reminder has no slot of its own: it is expected as the current hint, but without the
    // light.
    uint32_t report, hint;
  } cases[] = {
      {"gate_clear", true, true, CrcStringConst("gate_clear"), 0},
      {"gate_clear", false, false, CrcStringConst("gate_clear"), 0},
      {"watch_the_road", true, true, 0, CrcStringConst("watch_the_road")},
      {"regroup", true, false, 0, CrcStringConst("regroup")},
      {"unknown", true, false, 0, 0},
  };
  for (const auto& c : cases) {
    // A report and a hint can be current together, so without this the hint case would still see
    // gate_clear as its report.
    reports_.ClearCurrent();
    reports_.SetReport(CrcString(0, c.name), c.light);
    EXPECT_EQ(Lamp().active != 0, c.lit) << c.name;
    EXPECT_EQ(Lamp().remaining, c.lit ? 30.0f : 0.0f) << c.name;
    EXPECT_EQ(reports_.CurrentReportName(), c.report) << c.name;
    EXPECT_EQ(reports_.CurrentHintName(), c.hint) << c.name;
  }
  // An unknown name clears what was current.
  reports_.SetReport(CrcStringConst("gate_clear"), true);
  reports_.SetReport(CrcStringConst("watch_the_road"), true);
  reports_.SetReport(CrcStringConst("nothing"), false);
  EXPECT_EQ(reports_.CurrentReportName(), 0u);
  EXPECT_EQ(reports_.CurrentHintName(), 0u);
  EXPECT_EQ(Lamp().active, 0);
}

TEST_F(VOReportManagerTest, TheDefaultReportFollowsTheTeamsSizeAndLosses) {
  // The choice is not simply the number still standing. Three soldiers with one down keep the
  // report for three, though two soldiers with none down get the small-team one. A second loss
  // drops three to the small-team report, while four keep theirs even with all down.
  const struct {
    int32_t soldiers, down;
    uint32_t report;
  } cases[] = {{0, 0, 0x5F59D941u}, {2, 0, 0x5F59D941u}, {3, 0, 0x582D55C8u}, {3, 1, 0x582D55C8u},
               {3, 2, 0x5F59D941u}, {4, 0, 0x457AE2A3u}, {4, 4, 0x457AE2A3u}};
  for (const auto& c : cases)
    EXPECT_EQ(CVOReportManager::DefaultReportFor(c.soldiers, c.down), c.report) << c.soldiers << " " << c.down;
}

TEST_F(VOReportManagerTest, ARequestWithoutATeamDoesNothing) {
  reports_.SetPending();
  EXPECT_FALSE(reports_.OpenReport(nullptr));
  // The failed attempt must not use up the request, so it is still pending afterwards.
  EXPECT_TRUE(reports_.HasPending());
}

TEST_F(VOReportManagerTest, TheSnapshotCarriesTheNamesAndTheIndicatorTime) {
  CHUDController::Get().LightReportRecords(30.0f);
  CBitBuffer stream(64);
  reports_.Serialize(stream, 4);
  EXPECT_EQ(stream.GetPosition(), 96u);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadBits(32), 0u);
  EXPECT_EQ(stream.ReadBits(32), 0u);
  // The third word is the time as raw float bits: 0x41F00000 is 1.875 * 2^4 = 30.0f. With the two
  // 32-bit names before it, that makes the 96 bits.
  EXPECT_EQ(stream.ReadBits(32), 0x41F00000u);
  // Both names 0: nothing current, the indicator lit with the saved time.
  CHUDController::Get().SwitchOffReportRecords();
  stream.SetPosition(0);
  reports_.Serialize(stream, 5);
  EXPECT_EQ(reports_.CurrentReportName(), 0u);
  EXPECT_EQ(Lamp().active, 1);
  EXPECT_EQ(Lamp().remaining, 30.0f);
  // Names round-trip through the table; other passes carry nothing.
  ASSERT_TRUE(reports_.LoadFromText(kTable));
  reports_.SetReport(CrcStringConst("watch_the_road"), false);
  reports_.SetReport(CrcStringConst("gate_clear"), true);
  CBitBuffer saved(64);
  // Of the even passes 0, 2 and 4 only the last writes, so the position is still 96. The odd
  // passes below read, and only pass 5 takes data.
  for (int pass = 0; pass <= 4; pass += 2) reports_.Serialize(saved, pass);
  EXPECT_EQ(saved.GetPosition(), 96u);
  // Cleared first, so that the names checked below can come only from the stream.
  reports_.ClearCurrent();
  saved.SetPosition(0);
  for (int pass = 1; pass <= 5; pass += 2) reports_.Serialize(saved, pass);
  EXPECT_EQ(reports_.CurrentHintName(), CrcStringConst("watch_the_road"));
  EXPECT_EQ(reports_.CurrentReportName(), CrcStringConst("gate_clear"));
  EXPECT_EQ(Lamp().remaining, 30.0f);
}

TEST_F(VOReportManagerTest, ATimeThatIsNotANumberReadsAsZero) {
  CBitBuffer stream(12);
  stream.WriteBits(0, 32);
  stream.WriteBits(0, 32);
  // 0x7FC00000 is a quiet NaN. The indicator is lit at 30 beforehand, so the 0 expected below must
  // come from the read.
  stream.WriteBits(0x7FC00000u, 32);
  stream.SetPosition(0);
  CHUDController::Get().LightReportRecords(30.0f);
  reports_.Serialize(stream, 5);
  EXPECT_EQ(Lamp().remaining, 0.0f);
  // A stream that runs short reads zeros.
  CBitBuffer empty(0);
  reports_.Serialize(empty, 5);
  EXPECT_EQ(Lamp().remaining, 0.0f);
}

}  // namespace
