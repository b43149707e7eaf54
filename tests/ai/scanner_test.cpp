// The soldier's scanner on soldiers standing on plain units: the pause and
// sweep cycle, the sweep's ends for a lone soldier, beside team-mates and at
// a tall wall, the gun scan's frequency, suspending, and its saved share.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_scanner.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kStep = 0.0333f;

class ScannerTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    CAITuning& tuning = CAITuning::Get();
    tuning.SetDefaults();
    tuning.PostProcess();
    // No variation, so the phases last exactly their times.
    tuning.SetFloat(kAITuningScanningIdleTimeVariation, 0.0f);
    tuning.SetFloat(kAITuningScanningScanTimeVariation, 0.0f);
    CGameRandom::Get().Generator(CGameRandom::kAI).SetState(12345u);
  }
  void TearDown() override {
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    AITest::TearDown();
  }
  static float MaxAngle() { return CAITuning::Get().Float(kAITuningScanningMaxScanAngle); }
  static float IdleTime() { return CAITuning::Get().Float(kAITuningScanningIdleTime); }
  CAISoldier& Lone(const Vector3& at) {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->SetPosition(at);
    soldier.InitSoldier(0, 4);
    // A pose the gun-scan veto does not hold.
    soldier.recorded_pose = 1;
    return soldier;
  }
  // Steps the scanner until its next sweep starts; the number of the frame
  // it started in (or -1 within the limit).
  static int UntilSweep(CAIScanner& scanner, int limit = 400) {
    for (int frame = 0; frame < limit; ++frame) {
      const bool was = (scanner.flags & CAIScanner::kSweeping) != 0;
      scanner.Update(kStep);
      if (!was && (scanner.flags & CAIScanner::kSweeping) != 0) return frame;
    }
    return -1;
  }
  static float SweepYaw(const CAISoldier& soldier) {
    const Vector3& d = soldier.scanner.scan_direction;
    return AIScanAngle(soldier.GetFacing(), Vector3{d.x, 0.0f, d.z});
  }
};

TEST_F(ScannerTest, ANewScannerEndsItsEmptySweepAtOnceAndPauses) {
  CAISoldier& soldier = Lone(Vector3{0.0f, 0.0f, 0.0f});
  CAIScanner& scanner = soldier.scanner;
  EXPECT_EQ(scanner.flags, CAIScanner::kSweeping);
  EXPECT_EQ(scanner.scan_time_left, 0.0f);
  EXPECT_EQ(scanner.GetFovDistance(), CAITuning::Get().Float(kAITuningScanningFovDistance));
  EXPECT_EQ(soldier.GetScannerValue(), scanner.GetFovDistance());
  const uint32_t before = CGameRandom::Get().Generator(CGameRandom::kAI).GetState();
  scanner.Update(kStep);
  EXPECT_EQ(scanner.flags & CAIScanner::kSweeping, 0u);
  EXPECT_FLOAT_EQ(scanner.idle_time_left, IdleTime());
  // One draw for the pause.
  CRandom probe;
  probe.SetState(before);
  probe.NextU32();
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kAI).GetState(), probe.GetState());
  // The pause lasts its time, then a sweep starts.
  const int frame = UntilSweep(scanner);
  EXPECT_EQ(frame, static_cast<int>(std::ceil(IdleTime() / kStep)) - 1);
}

TEST_F(ScannerTest, ALoneSoldierSweepsToEitherSideByTheLargestAngleInTurn) {
  CAISoldier& soldier = Lone(Vector3{0.0f, 0.0f, 0.0f});
  soldier.scanner.Update(kStep);
  std::vector<float> yaws;
  for (int sweep = 0; sweep < 4; ++sweep) {
    ASSERT_GE(UntilSweep(soldier.scanner), 0);
    yaws.push_back(SweepYaw(soldier));
  }
  // First to the right (-max, as 2 pi - max), then left, in turn.
  EXPECT_NEAR(yaws[0], kTwoPi - MaxAngle(), 1e-4f);
  EXPECT_NEAR(yaws[1], MaxAngle(), 1e-4f);
  EXPECT_NEAR(yaws[2], kTwoPi - MaxAngle(), 1e-4f);
  EXPECT_NEAR(yaws[3], MaxAngle(), 1e-4f);
  EXPECT_EQ(soldier.scanner.sweeps, 4u);
}

TEST_F(ScannerTest, TeamMatesNarrowTheSweepAndOneStandingOnTheSoldierStopsIt) {
  struct Case {
    const char* what;
    Vector3 mate;
    bool sweeps;
    float left;   // expected arc left (radians), when it sweeps
    float right;  // expected arc right
  };
  const float max_angle = MaxAngle();
  // A mate 2 m to the left (+x is yaw pi/2 from +z facing) at 90 degrees
  // lies beyond the left limit: nothing narrows. A mate 2 m ahead and 1 m
  // left narrows the left end to its angle less its half width.
  const float ahead_left = std::atan2(1.0f, 2.0f);
  const float half_left = std::atan(0.3f / std::sqrt(5.0f));
  const Case cases[] = {
      {"beyond the limit", Vector3{2.0f, 0.0f, 0.0f}, true, max_angle, -max_angle},
      {"ahead on the left", Vector3{1.0f, 0.0f, 2.0f}, true, ahead_left - half_left, -max_angle},
      {"on the soldier", Vector3{0.0f, 0.0f, 0.0f}, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAITeam* team = TeamAt({{4, Vector3{0.0f, 0.0f, 0.0f}}, {1, c.mate}});
    CAISoldier& soldier = *Member(4);
    soldier.InitSoldier(0, 4);
    // Where the navigation step last looked each up (the half widths' d).
    soldier.last_lookup = Vector3{0.0f, 0.0f, 0.0f};
    Member(1)->last_lookup = c.mate;
    float left = 0.0f, right = 0.0f;
    EXPECT_EQ(soldier.scanner.ComputeArc(&left, &right), c.sweeps);
    if (c.sweeps) {
      EXPECT_NEAR(left, c.left, 1e-4f);
      EXPECT_NEAR(right, c.right, 1e-4f);
    } else {
      // The pause is taken again for one time step.
      soldier.scanner.Update(kStep);
      soldier.scanner.idle_time_left = 0.0f;
      soldier.scanner.Update(kStep);
      EXPECT_EQ(soldier.scanner.flags & CAIScanner::kSweeping, 0u);
      EXPECT_FLOAT_EQ(soldier.scanner.idle_time_left, kStep);
    }
    team->members.Clear();
    TearDown();
    SetUp();
  }
}

TEST_F(ScannerTest, MatesOnBothSidesLeavingANarrowGapAllowNoSweep) {
  // Mates 1 m away at about +4 and -4 degrees: the gap between them is far
  // under the cosine 0.9 limit (about 26 degrees).
  TeamAt({{4, Vector3{0.0f, 0.0f, 0.0f}}, {1, Vector3{0.07f, 0.0f, 1.0f}}, {2, Vector3{-0.07f, 0.0f, 1.0f}}});
  CAISoldier& soldier = *Member(4);
  soldier.InitSoldier(0, 4);
  float left = 0.0f, right = 0.0f;
  EXPECT_FALSE(soldier.scanner.ComputeArc(&left, &right));
}

TEST_F(ScannerTest, ATallWallAtHandKeepsTheSweepOnItsOpenSide) {
  TeamAt({{4, Vector3{0.0f, 0.0f, 0.0f}}});
  CAISoldier& soldier = *Member(4);
  soldier.InitSoldier(0, 4);
  CNavRegion region;
  // A wall running along +z (the facing) on the soldier's left: its inward
  // normal (-u.z, 0, u.x) = (-1, 0, 0) points back to the soldier at x 0.
  for (const float height : {10.0f, 5.0f}) {
    SCOPED_TRACE(height);
    CNavCell wall(0, &region, nav_cell_flag::kLowWall, height);
    wall.SetEnds(Vector3{0.5f, 0.0f, -3.0f}, Vector3{0.5f, 0.0f, 3.0f});
    soldier.nav_cell = &wall;
    soldier.wall_distance = 0.5f;
    float left = 0.0f, right = 0.0f;
    ASSERT_TRUE(soldier.scanner.ComputeArc(&left, &right));
    if (height >= 10.0f) {
      // The wall's direction is the facing itself: nothing is swept to the
      // wall's side (left), the right end stays.
      EXPECT_EQ(left, 0.0f);
      EXPECT_NEAR(right, -MaxAngle(), 1e-4f);
    } else {
      EXPECT_NEAR(left, MaxAngle(), 1e-4f);
    }
    soldier.nav_cell = nullptr;
  }
}

TEST_F(ScannerTest, TheGunScanFollowsItsFrequencyUnlessVetoed) {
  struct Case {
    float frequency;
    int32_t pose;
    int expected;  // sweeps with the gun out of 20
  };
  const Case cases[] = {{0.0f, 1, 0}, {100.0f, 1, 20}, {100.0f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    CAITuning::Get().SetFloat(kAITuningScanningGunScanFrequency, c.frequency);
    CAISoldier& soldier = Lone(Vector3{0.0f, 0.0f, 0.0f});
    soldier.recorded_pose = c.pose;
    soldier.scanner.Update(kStep);
    int with_gun = 0;
    for (int sweep = 0; sweep < 20; ++sweep) {
      ASSERT_GE(UntilSweep(soldier.scanner), 0);
      if ((soldier.scanner.flags & CAIScanner::kGunScan) != 0) ++with_gun;
    }
    EXPECT_EQ(with_gun, c.expected);
  }
}

TEST_F(ScannerTest, ASuspendedScannerIgnoresUpdatesAndLooksForward) {
  CAISoldier& soldier = Lone(Vector3{0.0f, 0.0f, 0.0f});
  soldier.scanner.Update(kStep);
  ASSERT_GE(UntilSweep(soldier.scanner), 0);
  ASSERT_GT(std::fabs(soldier.scanner.scan_direction.x), 0.5f);
  soldier.scanner.Suspend();
  const Vector3 facing = soldier.GetFacing();
  EXPECT_EQ(soldier.scanner.scan_direction.x, facing.x);
  EXPECT_EQ(soldier.scanner.scan_direction.z, facing.z);
  EXPECT_EQ(soldier.scanner.scan_time_left, 0.0f);
  const uint32_t flags = soldier.scanner.flags;
  for (int i = 0; i < 200; ++i) soldier.scanner.Update(kStep);
  EXPECT_EQ(soldier.scanner.flags, flags);
  EXPECT_EQ(soldier.scanner.sweeps, 1u);
  soldier.scanner.Resume();
  EXPECT_GE(UntilSweep(soldier.scanner), 0);
  EXPECT_EQ(soldier.scanner.sweeps, 2u);
}

TEST_F(ScannerTest, TheSavedShareComesBackWithTheSameChecksumAndAShortOneIsRefused) {
  CAISoldier& soldier = Lone(Vector3{0.0f, 0.0f, 0.0f});
  soldier.scanner.Update(kStep);
  ASSERT_GE(UntilSweep(soldier.scanner), 0);
  soldier.scanner.LookAtNode(0xABCD1234u, CAIScanner::kNodeAlwaysTurn);
  soldier.scanner.spare = Vector3{1.0f, 2.0f, 3.0f};
  CBitBuffer stream(256);
  ASSERT_TRUE(soldier.scanner.Serialize(stream, 4));
  // No node: 642 bits; a node adds its 32-bit hash.
  EXPECT_EQ(stream.GetPosition(), 642u + 32u);
  CAISoldier& copy = Lone(Vector3{5.0f, 0.0f, 0.0f});
  stream.SetPosition(0);
  ASSERT_TRUE(copy.scanner.Serialize(stream, 5));
  EXPECT_EQ(copy.scanner.Checksum(), soldier.scanner.Checksum());
  EXPECT_EQ(copy.scanner.LookAtKind(), AIScanLookAt::kNode);
  EXPECT_EQ(copy.scanner.LookAtNodeHash(), 0xABCD1234u);
  // Cut short anywhere, the share is refused.
  for (uint32_t keep : {8u, 96u, 352u, 400u, 640u}) {
    CBitBuffer cut(keep / 8u);
    stream.SetPosition(0);
    for (uint32_t i = 0; i < keep; ++i) cut.WriteBits(stream.ReadBits(1), 1);
    cut.SetPosition(0);
    CAISoldier& other = Lone(Vector3{7.0f, 0.0f, 0.0f});
    EXPECT_FALSE(other.scanner.Serialize(cut, 5)) << keep;
  }
}

TEST_F(ScannerTest, ASavedShareHoldingABadValueIsRefusedAndLeavesTheScannerAsItWas) {
  CAISoldier& soldier = Lone(Vector3{0.0f, 0.0f, 0.0f});
  soldier.scanner.Update(kStep);
  ASSERT_GE(UntilSweep(soldier.scanner), 0);
  CBitBuffer stream(256);
  ASSERT_TRUE(soldier.scanner.Serialize(stream, 4));
  ASSERT_EQ(stream.GetPosition(), 642u);  // no look-at node
  const uint32_t written = stream.GetPosition();
  // The share with the 32 bits at `at` replaced.
  const auto patch = [&](CBitBuffer& out, uint32_t at, uint32_t bits) {
    stream.SetPosition(0);
    for (uint32_t i = 0; i < written;) {
      if (i == at) {
        out.WriteBits(bits, 32);
        (void)stream.ReadBits(32);
        i += 32;
      } else {
        out.WriteBits(stream.ReadBits(1), 1);
        ++i;
      }
    }
    out.SetPosition(0);
  };
  const uint32_t nan = std::bit_cast<uint32_t>(std::nanf(""));
  const uint32_t infinity = std::bit_cast<uint32_t>(INFINITY);
  struct Case {
    const char* what;
    uint32_t at;
    uint32_t bits;
    const char* logged;
  };
  // Bits: 9 direction floats, the two timers (288), the marker and node
  // bits (352, 353), the marker (354), the limits and arcs (450), the
  // sensing range (578), the flags (610).
  const Case cases[] = {
      {"scan direction x", 0, nan, "a direction is not a number"},
      {"applied direction z", 5 * 32, infinity, "a direction is not a number"},
      {"scan time", 288, nan, "a timer is not a number"},
      {"idle time", 320, infinity, "a timer is not a number"},
      {"marker y", 386, nan, "its marker is not a number"},
      {"left limit", 450, nan, "a limit, arc or range is not a number"},
      {"sensing range", 578, std::bit_cast<uint32_t>(-1.0f), "a negative sensing range"},
      {"flags", 610, 0x80u | CAIScanner::kSweeping, "unknown flag bits"},
  };
  // Every saved field, bit for bit.
  const auto fields = [](const CAIScanner& scanner) {
    std::vector<uint32_t> out;
    for (const Vector3* v : {&scanner.scan_direction, &scanner.applied_direction, &scanner.spare,
                             &scanner.MarkerPosition()})
      for (float f : {v->x, v->y, v->z}) out.push_back(std::bit_cast<uint32_t>(f));
    for (float f : {scanner.scan_time_left, scanner.idle_time_left, scanner.left_limit, scanner.right_limit,
                    scanner.arc_left, scanner.arc_right, scanner.fov_distance})
      out.push_back(std::bit_cast<uint32_t>(f));
    out.push_back(scanner.flags);
    out.push_back(static_cast<uint32_t>(scanner.LookAtKind()));
    out.push_back(scanner.LookAtNodeHash());
    return out;
  };
  for (const Case& c : cases) {
    CAISoldier& other = Lone(Vector3{7.0f, 0.0f, 0.0f});
    other.scanner.Init();
    other.scanner.LookAtPoint(Vector3{1.0f, 2.0f, 3.0f}, CAIScanner::kNodeWithGun);
    const std::vector<uint32_t> before = fields(other.scanner);
    CBitBuffer bad(256);
    patch(bad, c.at, c.bits);
    std::vector<std::string> warnings;
    SetLogSink([&](LogLevel, const char*, const std::string& text) { warnings.push_back(text); });
    EXPECT_FALSE(other.scanner.Serialize(bad, 5)) << c.what;
    SetLogSink(nullptr);
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_NE(warnings[0].find("saved scanner of soldier"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << c.what << ": " << warnings[0];
    EXPECT_EQ(fields(other.scanner), before) << c.what << ": the refused share changed the scanner";
  }
  // Unpatched, the same share is taken.
  CAISoldier& copy = Lone(Vector3{9.0f, 0.0f, 0.0f});
  CBitBuffer good(256);
  patch(good, written, 0);
  EXPECT_TRUE(copy.scanner.Serialize(good, 5));
  EXPECT_EQ(fields(copy.scanner), fields(soldier.scanner));
}

TEST_F(ScannerTest, ALookAtANodeThatIsGoneIsDropped) {
  CAISoldier& soldier = Lone(Vector3{0.0f, 0.0f, 0.0f});
  soldier.scanner.LookAtNode(0x5EED5EEDu, 0);
  soldier.scanner.Update(kStep);
  EXPECT_EQ(soldier.scanner.LookAtKind(), AIScanLookAt::kNone);
  // The marker looks at its point: the body turns to it.
  soldier.scanner.LookAtPoint(Vector3{10.0f, 1.9f, 0.0f}, CAIScanner::kNodeAlwaysTurn);
  soldier.scanner.Update(kStep);
  EXPECT_EQ(soldier.scanner.LookAtKind(), AIScanLookAt::kMarker);
  EXPECT_NEAR(soldier.GetFacing().x, 1.0f, 1e-5f);
}

}  // namespace
