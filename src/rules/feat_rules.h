#pragma once
// The rules that award feats at the end of a mission: each rule tests the
// score record of one player and adds to the record's count of its feat.
// They exist only while the score keeper awards the feats.
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/feats.h"

struct PlayerScoreRecord;

// The record a rule tests and the faction of its player.
struct FeatTarget {
  PlayerScoreRecord* record = nullptr;
  uint32_t faction = 0;
};

class CFeatRule {
 public:
  explicit CFeatRule(int32_t feat = kNoFeat) : feat_(feat) {}
  virtual ~CFeatRule() = default;
  // The base tests nothing.
  virtual void Evaluate(const FeatTarget& target) const { (void)target; }
  int32_t Feat() const { return feat_; }

 protected:
  // One more of the rule's feat (8-bit, wrapping); nothing without a record.
  void Award(const FeatTarget& target) const;

 private:
  int32_t feat_;
};

// "level_won_single_survivor": the player's faction won the ended mission
// and exactly one of the AI soldiers the player commands is not out of
// action.
class CSingleSurvivorRule : public CFeatRule {
 public:
  CSingleSurvivorRule();
  void Evaluate(const FeatTarget& target) const override;
};

// A rule over three times in seconds (its tests are the score keeper's).
class CFeatTimeRule : public CFeatRule {
 public:
  explicit CFeatTimeRule(int32_t feat = kNoFeat) : CFeatRule(feat) {}
  float times[3] = {2.0f, 7.0f, 30.0f};
};

// A rule over a run of counts from `lowest` to `highest`.
class CFeatStreakRule : public CFeatRule {
 public:
  explicit CFeatStreakRule(int32_t feat = kNoFeat) : CFeatRule(feat) {}
  int32_t lowest = 4;
  int32_t highest = 7;
};

// The rules of an evaluation, in the order they run.
std::vector<std::unique_ptr<CFeatRule>> BuildFeatRules();
