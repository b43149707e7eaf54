// The airstrike's fixed tables and its rules outside a level: the firing
// windows, the pacing of the kills, the gun's damage, the refusals and
// reports of requests and grants, and its saved share.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/cheat_codes.h"
#include "app/level/level_start.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "world/world_services.h"

namespace {

class AirstrikeTest : public ::testing::Test {
 protected:
  void SetUp() override { strike_.Reset(); }
  void TearDown() override {
    strike_.Reset();
    SetUnlimitedAmmo(false);
    CCheatCodeManager::Get().SetFlags(kCheatUnlimitedAmmo, false);
  }
  CAirstrike& strike_ = CAirstrike::Get();
  const uint32_t allies_ = CrcStringConst("Allies");
};

TEST(AirstrikeTables, TheFiveWindowsSumTo8Point5333SecondsAndAreFoundByTheirEnds) {
  EXPECT_NEAR(CAirstrike::Get().windowTotal, 8.5333f, 1e-3f);
  // The windows are frames of a 30-a-second track.
  const int frames[5][2] = {{70, 133}, {251, 309}, {426, 482}, {582, 615}, {766, 812}};
  for (int i = 0; i < CAirstrike::kWindowCount; ++i) {
    EXPECT_NEAR(CAirstrike::kWindows[i].start, frames[i][0] / 30.0f, 1e-3f) << i;
    EXPECT_NEAR(CAirstrike::kWindows[i].end, frames[i][1] / 30.0f, 1e-3f) << i;
  }
  struct Case {
    float time;
    int window;
  };
  const Case cases[] = {{0.0f, 0},   {2.3333f, 0}, {4.4f, 0},  {4.4333f, 1}, {9.0f, 1},
                        {20.49f, 3}, {20.5f, 4},   {27.0f, 4}, {27.0667f, -1}, {28.0f, -1}};
  for (const Case& c : cases) EXPECT_EQ(CAirstrike::FindWindow(c.time), c.window) << c.time;
}

TEST(AirstrikeTables, TheGunDamageIs20InFloat) {
  EXPECT_EQ(CAirstrike::kGunDamage, 20);
  // In double the product falls just short of 20.
  EXPECT_EQ(static_cast<int>(static_cast<double>(0.02f) * 1000.0), 19);
}

// One loop: kill k of `total` is due once the seconds fired pass
// k / total of the windows' length (only the fraction of the expected count
// matters), and nothing is due once all are killed.
TEST(AirstrikeTables, KillsComeAsTheSecondsFiredPassTheExpectedShareOfTheWindows) {
  const float w = CAirstrike::Get().windowTotal;
  struct Case {
    int32_t total;
    int32_t killed;
    float fired;
    bool due;
  };
  const Case cases[] = {
      {2, 0, 0.0f, false},          {2, 0, 0.01f, true},          {2, 1, 0.5f * w - 0.01f, false},
      {2, 1, 0.5f * w + 0.01f, true}, {2, 2, 100.0f, false},       {6, 1, w / 6.0f - 0.01f, false},
      {6, 1, w / 6.0f + 0.01f, true}, {6, 3, 0.5f * w + 0.01f, true}, {6, 5, 5.0f * w / 6.0f - 0.01f, false},
      {6, 5, 5.0f * w / 6.0f + 0.01f, true}, {6, 6, 100.0f, false}, {0, 0, 1.0f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CAirstrike::KillDue(1, 1, c.killed, c.total, c.fired, w), c.due)
        << c.killed << "/" << c.total << " at " << c.fired;
  // Over two loops the second half of the kills waits for the second loop.
  EXPECT_TRUE(CAirstrike::KillDue(0, 2, 2, 6, 0.7f * w, w));
  EXPECT_FALSE(CAirstrike::KillDue(0, 2, 3, 6, 100.0f, w));
  EXPECT_TRUE(CAirstrike::KillDue(1, 2, 3, 6, 0.01f, w));
}

// A level without an aircraft refuses every request with the unavailable
// report, the cheat too, and nothing starts.
TEST_F(AirstrikeTest, WithoutAnAircraftEveryRequestIsRefusedAndNothingFlies) {
  strike_.AddAllowance(allies_, 3, false);
  CCheatCodeManager::Get().SetFlags(kCheatUnlimitedAmmo, true);
  const uint32_t reports = strike_.reports;
  EXPECT_FALSE(strike_.Request(Vector3{1.0f, 0.0f, 2.0f}, nullptr));
  EXPECT_EQ(strike_.last_report, CAirstrike::kUnavailableReport);
  EXPECT_EQ(strike_.reports, reports + 1);
  EXPECT_EQ(strike_.state, CAirstrike::kIdle);
  EXPECT_FALSE(strike_.Update(0.033f));
  CCheatCodeManager::Get().SetFlags(kCheatUnlimitedAmmo, false);
  EXPECT_EQ(strike_.GetAllowance(allies_), 3);
}

// A grant to a listed key at 0 reports the strike ready; a grant on top of
// strikes left is silent; counts stop at 255 so that a save keeps them.
TEST_F(AirstrikeTest, AGrantFromZeroReportsReadyAndCountsStopAt255) {
  strike_.AddAllowance(allies_, 0, false);  // listed silently
  uint32_t reports = strike_.reports;
  strike_.AddAllowance(allies_, 2, false);
  EXPECT_EQ(strike_.reports, reports + 1);
  EXPECT_EQ(strike_.last_report, CAirstrike::kStrikeReadyReport);
  reports = strike_.reports;
  strike_.AddAllowance(allies_, 1, false);
  EXPECT_EQ(strike_.reports, reports);
  strike_.AddAllowance(allies_, 1000, false);
  EXPECT_EQ(strike_.GetAllowance(allies_), CAirstrike::kMaxAllowance);
  strike_.AddAllowance(allies_, 300, true);
  EXPECT_EQ(strike_.GetAllowance(allies_), CAirstrike::kMaxAllowance);
  const uint32_t other = CrcStringConst("Axis");
  strike_.AddAllowance(other, 900, false);
  EXPECT_EQ(strike_.GetAllowance(other), CAirstrike::kMaxAllowance);
}

uint32_t Write(CBitBuffer& buffer) {
  CAirstrike::Get().Serialize(buffer, 4);
  return buffer.GetPosition();
}

// The share carries the allowances and the strike's fields; one cut short
// or with a state outside 0-5 is refused whole and the strike keeps what it
// had.
TEST_F(AirstrikeTest, TheSavedShareComesBackAndADamagedOneChangesNothing) {
  strike_.AddAllowance(allies_, 4, false);
  strike_.AddAllowance(CrcStringConst("Axis"), 255, false);
  strike_.firingTime = 1.25f;
  strike_.rotorAngle = 2.5f;
  std::vector<uint8_t> bytes(4096);
  CBitBuffer buffer(bytes.data(), bytes.size(), false);
  const uint32_t bits = Write(buffer);
  strike_.Reset();
  CBitBuffer whole(bytes.data(), (bits + 7) / 8, false);
  strike_.Serialize(whole, 5);
  EXPECT_EQ(strike_.GetAllowance(allies_), 4);
  EXPECT_EQ(strike_.GetAllowance(CrcStringConst("Axis")), 255);
  EXPECT_EQ(strike_.firingTime, 1.25f);
  EXPECT_EQ(strike_.rotorAngle, 2.5f);

  // Cut short at every byte: refused, the allowances kept.
  for (uint32_t cut = 0; cut * 8 < bits; ++cut) {
    CBitBuffer shorter(bytes.data(), cut, false);
    strike_.Serialize(shorter, 5);
    EXPECT_EQ(strike_.GetAllowance(allies_), 4) << cut;
    EXPECT_EQ(strike_.allowances.size(), 2u) << cut;
  }
  // A state of 6: refused.
  std::vector<uint8_t> bad = bytes;
  CBitBuffer patched(bad.data(), (bits + 7) / 8, false);
  ASSERT_TRUE(patched.SetPosition(8 + 2 * 40));
  patched.WriteBits(6, 8);
  ASSERT_TRUE(patched.SetPosition(0));
  strike_.allowances.clear();
  strike_.Serialize(patched, 5);
  EXPECT_TRUE(strike_.allowances.empty());
  EXPECT_EQ(strike_.state, CAirstrike::kIdle);
}

}  // namespace
