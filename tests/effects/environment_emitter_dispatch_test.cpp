// The environment-emitter records handed to the effects: each type makes its
// effect (paper and leaves only with a model to draw), a record too short or with an unsound box makes nothing and says
// so naming the level file and the record, and an unknown type makes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/ambient/insects.h"
#include "effects/ambient_animals_test_support.h"
#include "effects/effects_services.h"
#include "foundation/level/package_format.h"

namespace {

// Builds a zeroed record of full length and fills in only what these tests vary, plus an unrotated
// placement at x = -40 and a half height of 1. The text at byte 88 and the flag at byte 368 stay 0
// unless a test writes them itself.
std::vector<uint8_t> Record(const char* type, float hx, float hz, int32_t count = 0, float interval = 0.0f) {
  std::vector<uint8_t> r(EnvironmentEmitterRecord::kBytes, 0);
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -40, 0, 0, 1};
  for (int i = 0; i < 16; ++i) StoreLEF32(r.data() + 4 * i, matrix[i]);
  // The type travels as the hash of its name, so an unknown name still gives a well-formed record.
  StoreLE32(r.data() + 68, CrcString(0, type));
  StoreLEF32(r.data() + 72, hx);
  StoreLEF32(r.data() + 76, 1.0f);
  StoreLEF32(r.data() + 80, hz);
  StoreLE32(r.data() + 344, static_cast<uint32_t>(count));
  StoreLEF32(r.data() + 348, interval);
  return r;
}

class EnvironmentEmitterDispatchTest : public AmbientAnimalsTest {
 protected:
  void SetUp() override {
    AmbientAnimalsTest::SetUp();
    // The sink captures this fixture and keeps warnings only, so other log levels cannot upset the
    // counts the tests compare.
    SetLogSink([this](LogLevel level, const char*, const std::string& text) {
      if (level == LogLevel::Warning) warnings_.push_back(text);
    });
  }
  void TearDown() override {
    // The sink has to go before the fixture does, because it holds a pointer to it and a later
    // warning would write into a destroyed vector.
    SetLogSink(nullptr);
    CEffectsManager::Get().FreeAll();
    AmbientAnimalsTest::TearDown();
  }
  void Dispatch(const std::vector<uint8_t>& record, uint32_t length) {
    // The offset 0x240 is 576 in decimal, the number the expected warnings quote.
    CEffectsManager::Get().CreateEnvironmentEmitter(record.data(), length, "outpost.lvl", 0x240);
  }
  std::vector<std::string> warnings_;
};

TEST_F(EnvironmentEmitterDispatchTest, EachTypeMakesItsEffect) {
  // Gnats and flies register as sources with their own kind and add nothing to the impact
  // manager's list, while a bird emitter counts both as an emitter and as an effect. Pigeons
  // stands for an unknown type: no effect, and no warning either.
  const struct {
    const char* type;
    int32_t emitters;
    uint8_t kind;
    int32_t gnat_sources, fly_sources, effects;
  } cases[] = {
      {"Buzzards", 1, 1, 0, 0, 1}, {"Ravens", 1, 2, 0, 0, 1}, {"Chickens", 1, 4, 0, 0, 1},
      {"Rats", 1, 8, 0, 0, 1},     {"Gnats", 0, 0, 1, 0, 0},  {"Flies", 0, 0, 0, 1, 0},
      {"Tumble Weed", 0, 0, 0, 0, 1}, {"Distant Birds", 0, 0, 0, 0, 1}, {"Pigeons", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> record = Record(c.type, 5.0f, 5.0f, 8, 1.0f);
    Dispatch(record, EnvironmentEmitterRecord::kBytes);
    EXPECT_EQ(CBirdEmitter::Emitters().Count(), c.emitters) << c.type;
    if (c.emitters > 0) {
      EXPECT_EQ(CBirdEmitter::Emitters().Head()->value->Kind(), c.kind) << c.type;
    }
    EXPECT_EQ(CGnat::Kind().cooling.Count(), c.gnat_sources) << c.type;
    EXPECT_EQ(CFly::Kind().cooling.Count(), c.fly_sources) << c.type;
    EXPECT_EQ(CImpactManager::Get().first_effects.Count(), c.effects) << c.type;
    EXPECT_TRUE(warnings_.empty()) << c.type;
    // The expected counts are absolute, not differences, so whatever one row made must be gone
    // before the next is dispatched. Buzzards and Ravens, for example, each expect exactly 1
    // emitter.
    CImpactManager::Get().Teardown();
  }
  // Every kind is real: none is noted as a stand-in.
  const std::vector<std::string>& noted = StandInsNoted();
  for (const char* name : {"CEffectsManager::CreateEnvironmentEmitter(Distant Birds)",
                           "CEffectsManager::CreateEnvironmentEmitter(Paper)",
                           "CEffectsManager::CreateEnvironmentEmitter(Leaf)"})
    EXPECT_EQ(std::find(noted.begin(), noted.end(), name), noted.end()) << name;
  // Paper and leaves whose names give no model (no package here) make
  // nothing in either list, and say so naming the record.
  for (const char* type : {"Paper", "Leaf"}) {
    std::vector<uint8_t> record = Record(type, 5.0f, 5.0f, 8, 1.0f);
    const char kName[] = "missing_sheet";
    // The size of the array includes its closing 0, so 14 bytes are copied and the name ends
    // inside the text field.
    std::copy(kName, kName + sizeof kName, record.begin() + 88);
    Dispatch(record, EnvironmentEmitterRecord::kBytes);
    EXPECT_EQ(CImpactManager::Get().first_effects.Count(), 0) << type;
    EXPECT_EQ(CImpactManager::Get().second_effects.Count(), 0) << type;
    ASSERT_EQ(warnings_.size(), 1u) << type;
    EXPECT_NE(warnings_[0].find("outpost.lvl: environment emitter record at offset 576 makes no"), std::string::npos)
        << warnings_[0];
    EXPECT_NE(warnings_[0].find("\"missing_sheet\""), std::string::npos) << warnings_[0];
    warnings_.clear();
  }
  // A flag on a bird record makes the hidden flock.
  std::vector<uint8_t> flock = Record("Ravens", 5.0f, 5.0f);
  // The flag acts as a switch: its value 7 does not show up in the kind, which is the 2 of Ravens
  // plus 16.
  flock[368] = 7;
  Dispatch(flock, EnvironmentEmitterRecord::kBytes);
  ASSERT_EQ(CBirdEmitter::Emitters().Count(), 1);
  EXPECT_EQ(CBirdEmitter::Emitters().Head()->value->Kind(), 2 + 16);
}

TEST_F(EnvironmentEmitterDispatchTest, AShortRecordOrAnUnsoundBoxMakesNothingAndSaysWhere) {
  const std::vector<uint8_t> chickens = Record("Chickens", 5.0f, 5.0f);
  // The buffer itself is complete; only the length passed is one byte short, so the refusal rests
  // on that length.
  Dispatch(chickens, EnvironmentEmitterRecord::kBytes - 1);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("outpost.lvl: environment emitter record at offset 576 refused: 368 bytes, 369 needed"),
            std::string::npos)
      << warnings_[0];
  EXPECT_EQ(CBirdEmitter::Emitters().Count(), 0);
  EXPECT_TRUE(CEffectsManager::Get().emitters.empty());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One box each with a NaN, a negative and an infinite half extent. Each adds one warning to the
  // one from the short record, giving 4.
  for (const auto& bad : {Record("Chickens", nan, 5.0f), Record("Gnats", 5.0f, -1.0f),
                          Record("Flies", std::numeric_limits<float>::infinity(), 1.0f)})
    Dispatch(bad, EnvironmentEmitterRecord::kBytes);
  EXPECT_EQ(warnings_.size(), 4u);
  EXPECT_EQ(CBirdEmitter::Emitters().Count(), 0);
  EXPECT_TRUE(CGnat::Kind().cooling.IsEmpty());
  EXPECT_TRUE(CFly::Kind().cooling.IsEmpty());
}

TEST_F(EnvironmentEmitterDispatchTest, InsectCountsAndIntervalsAreBounded) {
  // Unlike an unsound box, a bad count or interval does not refuse the record: the source is made
  // with bounded values. A count of 1 << 30 comes down to kMaxInsects and -4 up to 0, while the
  // intervals -5 and NaN both become 0. NaN needs its own care because every ordered comparison
  // with it is false.
  Dispatch(Record("Gnats", 3.0f, 3.0f, 1 << 30, -5.0f), EnvironmentEmitterRecord::kBytes);
  Dispatch(Record("Flies", 3.0f, 3.0f, -4, std::numeric_limits<float>::quiet_NaN()), EnvironmentEmitterRecord::kBytes);
  ASSERT_EQ(CGnat::Kind().cooling.Count(), 1);
  ASSERT_EQ(CFly::Kind().cooling.Count(), 1);
  EXPECT_EQ(CGnat::Kind().cooling.Head()->value->maximum, kMaxInsects);
  EXPECT_EQ(CGnat::Kind().cooling.Head()->value->interval, 0.0f);
  EXPECT_EQ(CFly::Kind().cooling.Head()->value->maximum, 0);
  EXPECT_EQ(CFly::Kind().cooling.Head()->value->interval, 0.0f);
}

}  // namespace
