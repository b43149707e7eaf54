#pragma once
// CCreateAITrigger ("[CCreateAITriggerDescriptor]"): writes a named manual
// trigger true while a unit does what its "AIAction" names, or was ordered
// to within the last frames (the recorded player orders), and false when it
// no longer does. A matching order counts for 30 evaluations.
#include <cstdint>
#include <vector>

#include "script/actions/trigger_making_behaviours.h"

class CAISoldier;
class CAITeam;
struct RecordedOrder;

class CCreateAITrigger final : public CDetectorTrigger {
 public:
  static const uint32_t kOnDetectStateTrueCallback;
  static const uint32_t kOnDetectStateFalseCallback;
  static constexpr int32_t kLatchEvaluations = 30;

  // Orders are recorded from the first AI trigger of the level on.
  CCreateAITrigger();
  ~CCreateAITrigger() override;
  const char* GetClassName() const override { return "CCreateAITrigger"; }
  void ReadParam(const char* key, const char* value) override;
  // "AIAction" names that stand for the activities known by hash alone
  // ("Firing", "PrecisionAim", "PrecisionShoot", "IsBuddyTeam",
  // "IsBeingCarried", "IsSelected") to those hashes; any other as it is.
  static uint32_t ActionKeywordHash(uint32_t token_hash);
  // The unit by name; the behaviour joins the list RefreshAll walks.
  bool OnActivate() override;

  // The detection: the order latch, then the activity test.
  bool DetectAction();
  // Whether a recorded order names the unit for the action.
  bool MatchesRecordedOrder(const RecordedOrder& order) const;
  // Group slots changed: every listed AI trigger looks its unit up again.
  static void RefreshAll();
  // The level's end: the list emptied (the recorded orders too).
  static void ResetLevel();

  uint32_t Action() const { return action_; }
  CCore* Unit() const { return unit_; }
  int32_t Latch() const { return latch_; }

 protected:
  bool ReachesState(bool wanted) override;
  uint32_t TrueCallback() const override { return kOnDetectStateTrueCallback; }
  uint32_t FalseCallback() const override { return kOnDetectStateFalseCallback; }
  const char* KindLabel() const override { return "AI trigger"; }

 private:
  void RefreshUnit(bool always_special);
  bool ActivityHolds(CAISoldier* soldier, bool& keeps_latch) const;
  bool TeamRule(CAITeam* team, int32_t selector) const;

  uint32_t action_ = 0;
  uint32_t character_ = 0;
  CCore* unit_ = nullptr;
  int32_t latch_ = 0;
};
