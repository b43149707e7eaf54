#pragma once
// Shared pieces of the combat rules' tests: files mounted as a package under
// their names, and a fixture that leaves the side relations, the tuning, the
// cover segments and both caches as a fresh program has them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ai/ai_soldier.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "rules/combat_tuning.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_query_cache.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "world/game_object.h"

// A text mounted as a package's file, by its name, for as long as it lives.
class MountedFiles {
 public:
  MountedFiles(const char* name, std::string text) : text_(std::move(text)) {
    entry_ = PackageEntry{CrcString(0, name), static_cast<uint32_t>(text_.size()),
                          reinterpret_cast<uint8_t*>(text_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
  }
  ~MountedFiles() { UnmountPackage(&directory_); }
  MountedFiles(const MountedFiles&) = delete;
  MountedFiles& operator=(const MountedFiles&) = delete;

 private:
  std::string text_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
};

// Puts every piece of the combat rules back to the state of a fresh program.
inline void ResetCombatRules() {
  CSideRelations& rules = CSideRelations::Get();
  rules.DeleteOwned();
  rules.Reset();
  ClearCombatTuning(&rules.rules);
  rules.difficulty = CSideRelations::kEasy;
  rules.flags = 0;
  CCoverQueryCache::Get().Clear();
  CCoverQueryCache::Get().ResetStatistics();
  CCoverQueryCache::Get().exposures_enabled = true;
  CCoverQueryCache::Get().segment_lists_enabled = true;
  ResetPointRegionCaches();
  GetPointRegionCaches().enabled = true;
  GetCoverEvaluationSwitches() = CoverEvaluationSwitches{};
}

// The tuning of a "rules.ini" that holds only its section: every default.
inline void LoadDefaultTuning() {
  MountedFiles files("rules.ini", "[Rules]\n");
  ASSERT_TRUE(CSideRelations::Get().ReadRulesIni());
}

// An AI soldier of the side standing on its own soldier unit at the point.
struct RulesTestUnit {
  RulesTestUnit(uint32_t side, Vector3 at) {
    unit.SetPosition(at);
    unit.unit_kind = kUnitSoldier;
    soldier.SetUnit(&unit);
    soldier.Init(side);
  }
  ~RulesTestUnit() { soldier.SetUnit(nullptr); }
  CGameObject unit;
  CAISoldier soldier;
};

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCombatRules(); }
  void TearDown() override { ResetCombatRules(); }
  static CSideRelations& Rules() { return CSideRelations::Get(); }
};
