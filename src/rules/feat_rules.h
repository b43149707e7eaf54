#pragma once
// The rules that award feats: built, run over the score target of every
// roster player and deleted again each time the score keeper awards the
// feats (CScoreKeeper::AwardFeats). A rule adds 1 to the target's count of
// its feat for every occurrence it finds in the score-action log and the
// level's end state.
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/feats.h"

class CScoreKeeper;
class CScoreTarget;

class CFeatRule {
 public:
  explicit CFeatRule(int32_t feat = kNoFeat) : feat_(feat) {}
  virtual ~CFeatRule() = default;
  // The base tests nothing.
  virtual void Evaluate(CScoreTarget* target) { (void)target; }
  int32_t Feat() const { return feat_; }
  // One more of the rule's feat (8-bit, wrapping); nothing without a target.
  void Award(CScoreTarget* target) const;

 private:
  int32_t feat_;
};

class CKillStreakRule : public CFeatRule {
 public:
  CKillStreakRule(int32_t feat, float shortest, float bound, float gap)
      : CFeatRule(feat), shortest_(shortest), bound_(bound), gap_(gap) {}
  void Evaluate(CScoreTarget* target) override;

 private:
  float shortest_ = 2.0f, bound_ = 7.0f, gap_ = 30.0f;
};

class CMultiKillRule : public CFeatRule {
 public:
  CMultiKillRule(int32_t feat, int32_t fewest, int32_t most) : CFeatRule(feat), fewest_(fewest), most_(most) {}
  void Evaluate(CScoreTarget* target) override;

 private:
  int32_t fewest_ = 4, most_ = 7;
};

// The kinds of kill a burst counts: grenades, rockets and tank shots.
bool IsKillEventKind(int32_t weapon);

// The burst-kill counter: every burst of 4 to 7 kills by such weapons within
// 0.2 seconds of the burst's first kill adds one to its feat.
class CBurstKillCounter final : public CMultiKillRule {
 public:
  explicit CBurstKillCounter(int32_t feat = kNoFeat) : CMultiKillRule(feat, 4, 7) {}
};
// The counter of the same feat that counts nothing.
using CInertScoreCounter = CFeatRule;
// One more of the counter's feat for the record (8-bit, wrapping past 255);
// nothing without a record.
inline void IncrementScoreStat(const CFeatRule& counter, CScoreTarget* record) { counter.Award(record); }

class CVehicleKillRule : public CFeatRule {
 public:
  CVehicleKillRule(int32_t feat, int32_t weapon) : CFeatRule(feat), weapon_(weapon) {}
  void Evaluate(CScoreTarget* target) override;

 private:
  int32_t weapon_ = 2;
};

#define FEAT_RULE(Name)                  \
  class Name : public CFeatRule {        \
   public:                               \
    Name();                              \
    void Evaluate(CScoreTarget* target) override; \
  };
FEAT_RULE(CTeamKillRule)
FEAT_RULE(CCivilianOverkillRule)
FEAT_RULE(CLostWithoutKillsRule)
FEAT_RULE(CHalfNeverFiredRule)
FEAT_RULE(CMultiplayerOwnageRule)
FEAT_RULE(CSingleSurvivorRule)
FEAT_RULE(CNoCivilianDeathsRule)
FEAT_RULE(CCrushKillRule)
#undef FEAT_RULE

// "level_won_authentic_no_losses" (difficulty 2) and "finish_sgtmajor"
// (difficulty 1).
class CNoLossesRule : public CFeatRule {
 public:
  CNoLossesRule(int32_t feat, int32_t difficulty) : CFeatRule(feat), difficulty_(difficulty) {}
  void Evaluate(CScoreTarget* target) override;

 private:
  int32_t difficulty_;
};

// The 21 rules of an evaluation, in the order they run.
std::vector<std::unique_ptr<CFeatRule>> BuildFeatRules();
