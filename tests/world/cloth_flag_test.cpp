// Cloth flags: the "FLAG" record, the kinds' particles, pins and springs, the
// wind and its gusts, the force emitters' share, mirroring a master, and the
// strip the flag is drawn as.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "world/cloth_flag.h"
#include "world/cloth_flag_manager.h"

namespace {

std::vector<uint8_t> FlagRecordBytes(int8_t kind, uint32_t name, uint32_t master, uint8_t options = 0) {
  std::vector<uint8_t> bytes(FlagRecord::kBytes, 0);
  const float direction[3] = {1.0f, 0.0f, 0.0f};
  const float origin[3] = {27.0f, 4.5f, -16.0f};
  std::memcpy(bytes.data(), direction, 12);
  std::memcpy(bytes.data() + 48, origin, 12);
  const uint32_t words[3] = {name, CrcStringConst("outpost_flag"), master};
  std::memcpy(bytes.data() + 64, words, 12);
  bytes[76] = static_cast<uint8_t>(kind);
  bytes[77] = options;
  return bytes;
}

class ClothFlagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFlagManager::Get().ReleaseLevel();
    CFlagManager::Get().InitLevel();
  }
  void TearDown() override {
    CFlagManager::Get().ReleaseLevel();
    CParticleEffectManager::Get().ReleaseForces();
  }
  CClothFlag* Make(int8_t kind, uint32_t name, uint32_t master = 0) {
    const std::vector<uint8_t> bytes = FlagRecordBytes(kind, name, master);
    return CreateFlagFromRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), CFlagManager::Get());
  }
};

TEST_F(ClothFlagTest, TheRecordIsReadFieldByFieldAndBadRecordsAreRefusedByName) {
  const std::vector<uint8_t> bytes = FlagRecordBytes(3, 0x11223344u, 0x55667788u, 1);
  FlagRecord record;
  std::string why;
  ASSERT_TRUE(ReadFlagRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), &record, &why)) << why;
  EXPECT_EQ(record.direction.x, 1.0f);
  EXPECT_EQ(record.origin.x, 27.0f);
  EXPECT_EQ(record.origin.y, 4.5f);
  EXPECT_EQ(record.origin.z, -16.0f);
  EXPECT_EQ(record.name_hash, 0x11223344u);
  EXPECT_EQ(record.texture_hash, CrcStringConst("outpost_flag"));
  EXPECT_EQ(record.master_hash, 0x55667788u);
  EXPECT_EQ(record.kind, 3);
  EXPECT_EQ(record.options, 1);
  // A kind outside 0-5 (a signed byte), a cut record, a position not a
  // number: refused, nothing made.
  struct Case {
    int8_t kind;
    uint32_t length;
    bool nan_origin;
    const char* reason;
  } const cases[] = {{6, 78, false, "kind 6"}, {-1, 78, false, "kind -1"}, {0, 77, false, "77 bytes"},
                     {0, 78, true, "not a finite number"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = FlagRecordBytes(c.kind, 0x11223344u, 0);
    if (c.nan_origin) {
      const float nan = std::nanf("");
      std::memcpy(bad.data() + 52, &nan, 4);
    }
    EXPECT_FALSE(ReadFlagRecord(bad.data(), c.length, &record, &why)) << c.reason;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(CreateFlagFromRecord(bad.data(), c.length, CFlagManager::Get()), nullptr);
  }
  EXPECT_TRUE(CFlagManager::Get().Flags().empty());
}

TEST_F(ClothFlagTest, EachKindBuildsItsGridPinsAndSprings) {
  struct Case {
    int8_t kind;
    int32_t particles, pinned, springs;
  } const cases[] = {
      // Kind 0: 7 springs in each of 6 rows, 8 between each of 5 pairs of rows.
      {0, 48, 6, 82},
      // Kind 1: both end columns pinned; the two middle columns linked twice.
      {1, 48, 12, 88},
      {2, 16, 2, 7 * 2 + 8},
      {3, 48, 6, 5 * 8 + 6 * 7},
      {4, 16, 2, 1 * 8 + 2 * 7},
      // Kind 5: its four corners; its two middle columns (of 10) linked twice too.
      {5, 100, 4, 10 * 10 + 10 * 9},
  };
  for (const Case& c : cases) {
    CClothFlag* flag = Make(c.kind, 0x100u + static_cast<uint32_t>(c.kind));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(static_cast<int32_t>(flag->Particles().size()), c.particles) << "kind " << int{c.kind};
    EXPECT_EQ(flag->PinCount(), c.pinned) << "kind " << int{c.kind};
    EXPECT_EQ(flag->SpringCount(), c.springs) << "kind " << int{c.kind};
  }
  // Kind 1 links its middle columns (3 and 4 of 8) twice in each row.
  CClothFlag* banner = CFlagManager::Get().FindFlag(0x101u);
  int middle = 0;
  for (const CClothSpring& spring : banner->Particle(0, 3).springs) middle += spring.other == &banner->Particle(0, 4);
  EXPECT_EQ(middle, 2);
  // Kind 5 starts every particle but its corners 4.0 higher.
  CClothFlag* tarpaulin = CFlagManager::Get().FindFlag(0x105u);
  EXPECT_EQ(tarpaulin->Particle(0, 0).position.y, 0.0f);
  EXPECT_NE(tarpaulin->Particle(0, 0).pin, nullptr);
  EXPECT_EQ(tarpaulin->Particle(0, 1).position.y, 4.0f);
  EXPECT_EQ(tarpaulin->Particle(0, 1).pin, nullptr);
  // Newest first in the manager's list.
  EXPECT_EQ(CFlagManager::Get().Flags().front()->NameHash(), 0x105u);
}

TEST_F(ClothFlagTest, TheWindDroopsEachKindAndItsGustsSwingOverEightyFrames) {
  CFlagManager& manager = CFlagManager::Get();
  EXPECT_EQ(manager.WindSpeed(), 4.0f);
  manager.Update(0.0f);
  const float f = std::fabs(1.0f / ((4.0f * 0.32f) * (4.0f * 0.32f)));
  EXPECT_FLOAT_EQ(manager.Kind(0).droop, f);
  EXPECT_NEAR(manager.Kind(0).droop, 0.6104f, 1e-4f);
  EXPECT_FLOAT_EQ(manager.Kind(3).droop, 8.0f * f);
  // Gusts from the level start: climbing for 20 frames (the 20th sum lies
  // just above the limit), falling for 40, climbing again.
  manager.InitLevel();
  std::vector<float> vertical, lateral;
  for (int i = 0; i < 81; ++i) {
    manager.Update(0.0f);
    vertical.push_back(manager.VerticalGust());
    lateral.push_back(manager.LateralGust());
  }
  EXPECT_GT(vertical[19], 0.25f);
  EXPECT_GT(lateral[19], 0.75f);
  EXPECT_LT(vertical[18], 0.25f);
  EXPECT_LT(vertical[20], vertical[19]);
  EXPECT_LT(vertical[59], -0.25f);
  EXPECT_GT(vertical[60], vertical[59]);
  EXPECT_NEAR(vertical[80], vertical[0], 1e-5f);
  // The two gusts keep in step: each is its limit's share of the swing.
  for (int i = 0; i < 81; ++i) EXPECT_NEAR(lateral[static_cast<size_t>(i)], 3.0f * vertical[static_cast<size_t>(i)], 1e-5f);
  // Without wind the droop is four times its base.
  manager.SetWindSpeed(0.0f);
  manager.Update(0.0f);
  EXPECT_EQ(manager.Kind(0).droop, 4.0f);
}

// A force emitter that pushes every probe by a fixed drift.
class FixedPush : public CWindSource {
 public:
  FixedPush(int32_t kind, Vector3 push) : CWindSource(kind), push_(push) {}
  void Apply(CParticle& particle, float scale) const override {
    particle.drift.x += push_.x * scale;
    particle.drift.y += push_.y * scale;
    particle.drift.z += push_.z * scale;
  }
  bool Update(float) override { return true; }

 private:
  Vector3 push_;
};

TEST_F(ClothFlagTest, TheEmittersPushIsScaledAndShortenedToTwentyButTheAmbientWindIsLeftOut) {
  CClothFlag* flag = Make(0, 0x200u);
  CFlagManager& manager = CFlagManager::Get();
  manager.Update(0.0f);
  const Vector3 wind = manager.Wind();
  const float droop = manager.Kind(0).droop;
  struct Case {
    int32_t kind;
    float push;          // drift x before the scale of 150
    float expected_x;    // the external share in the result
  } const cases[] = {
      {wind_kind::kBlast, 30.0f / 150.0f, 20.0f},  // shortened to 20
      {wind_kind::kWake, 10.0f / 150.0f, 10.0f},   // left as it is
      {wind_kind::kAmbient, 1.0f, 0.0f},           // the ambient wind is not counted
  };
  for (const Case& c : cases) {
    CParticleEffectManager::Get().ReleaseForces();
    CParticleEffectManager::Get().AddForce(new FixedPush(c.kind, Vector3{c.push, 0.0f, 0.0f}));
    const Vector3 result = flag->ComputeWind();
    EXPECT_NEAR(result.x - wind.x, c.expected_x, 1e-4f) << "kind " << c.kind;
    EXPECT_FLOAT_EQ(result.y, wind.y - droop);
  }
}

TEST_F(ClothFlagTest, AMirrorReplaysItsMastersDrawnPositionsAndOnlyAnEqualSizedFlagIsMirrored) {
  CClothFlag* master = Make(0, 0x300u);
  CClothFlag* mirror = Make(1, 0x301u, 0x300u);       // 48 particles, like its master
  CClothFlag* unequal = Make(2, 0x302u, 0x300u);      // 16 particles: not mirrored
  CClothFlag* itself = Make(0, 0x303u, 0x303u);       // never its own mirror
  CClothFlag* missing = Make(0, 0x304u, 0xDEADu);     // no such master: simulates alone
  CFlagManager& manager = CFlagManager::Get();
  for (int i = 0; i < 40; ++i) manager.Update(1.0f / 30.0f);
  EXPECT_EQ(mirror->Master(), master);
  EXPECT_EQ(master->MirrorCount(), 1u);
  EXPECT_EQ(unequal->Master(), nullptr);
  EXPECT_EQ(itself->Master(), nullptr);
  EXPECT_EQ(missing->Master(), nullptr);
  EXPECT_EQ(itself->MirrorCount(), 0u);
  // Each mirrored particle shows the master particle's drawn position of
  // the step its own counter names in the master's history.
  for (size_t i = 0; i < mirror->Particles().size(); ++i) {
    const CClothParticle& p = mirror->Particles()[i];
    const CClothParticle& m = master->Particles()[i];
    const Vector3& expected = m.history[p.step_counter % CClothParticle::kHistory];
    EXPECT_EQ(p.drawn.x, expected.x);
    EXPECT_EQ(p.drawn.y, expected.y);
    EXPECT_EQ(p.drawn.z, expected.z);
  }
  // The master flies in the wind: its free corner has left its start.
  EXPECT_NE(master->Particle(0, 7).drawn.z, 0.0f);
  // A pinned particle stays on its pin.
  EXPECT_EQ(master->Particle(3, 0).drawn.y, 0.75f);
}

TEST_F(ClothFlagTest, TheStripZigZagsOverEachBandAndItsCoordinatesFollowTheKind) {
  std::vector<uint16_t> indices;
  CClothFlag::StripIndices(8, 6, &indices);
  EXPECT_EQ(indices.size(), static_cast<size_t>((6 - 1) * 8 * 2 + (6 - 2)));
  // Band 0: (0, 15), (1, 14), ... (7, 8); then 8 once more to start band 1.
  EXPECT_EQ(indices[0], 0);
  EXPECT_EQ(indices[1], 15);
  EXPECT_EQ(indices[14], 7);
  EXPECT_EQ(indices[15], 8);
  EXPECT_EQ(indices[16], 8);
  EXPECT_EQ(indices[17], 8);
  EXPECT_EQ(indices[18], 23);
  struct Case {
    int32_t kind, row, column;
    int16_t u, v;
  } const cases[] = {
      {0, 0, 0, 0, 2047}, {0, 5, 7, 2047, 0},  // v runs from 1 at row 0 to 0 at the last row
      {3, 0, 0, 0, 0},    {4, 7, 1, 2047, 2047},  // hanging kinds run the other way
  };
  for (const Case& c : cases) {
    int16_t u = -1, v = -1;
    const int32_t columns = c.kind == 4 ? 2 : c.kind == 3 ? 6 : 8;
    const int32_t rows = c.kind == 3 || c.kind == 4 ? 8 : 6;
    CClothFlag::TextureCoordinates(c.kind, columns, rows, c.row, c.column, &u, &v);
    EXPECT_EQ(u, c.u) << "kind " << c.kind;
    EXPECT_EQ(v, c.v) << "kind " << c.kind;
  }
}

}  // namespace
