#pragma once
// The sight triggers. CSeeTrigger asks whether seers (a core or a script
// group) see targets (a core or a group): by default through the seers'
// threat lists, else by its own sight test (range, view, world line of
// sight); a horizontal range may limit it. CLDRTrigger asks the rules'
// line-of-sight test between units, at most every 0.33 seconds, and keeps
// its last answer in between. The units found by the last evaluation are
// read by scripts through the unit and unit-list queries.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CAIActor;
class CCore;

// The see trigger's test of one seer and one target.
bool SeeTriggerSees(CAIActor& seer, CAIActor& target, bool use_threat_list, float range);

class CSeeTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CSeeTrigger)
  // A range of -1.0 sees at any distance.
  static CTrigger Create(const CCore* seer, const CCore* target, float range, bool use_threat_list);
  static CTrigger CreateGroupToCore(uint32_t seer_group, const CCore* target, float range, bool use_threat_list);
  static CTrigger CreateCoreToGroup(const CCore* seer, uint32_t target_group, float range, bool use_threat_list);
  static CTrigger CreateGroupToGroup(uint32_t seer_group, uint32_t target_group, float range, bool use_threat_list);
  // The kind forms keep the kind but name no seer or target: never true.
  static CTrigger CreateKindToCore(uint32_t seer_kind, const CCore* target, float range);
  static CTrigger CreateCoreToKind(const CCore* seer, uint32_t target_kind, float range);
  bool Evaluate(float step_seconds) override;
  // Pass 2: seer core, target core, seer group, target group; pass 4: the
  // two kinds (8 bits each), use threat list (1), range (32).
  void Serialize(CBitStream& stream, int pass) override;
  // The two kinds (the results are not saved and stay out of it).
  uint32_t GetChecksum() const override { return CExpression::GetChecksum() ^ seer_kind_ ^ target_kind_; }
  void Reset() override;
  CCore* GetUnit() const override { return results_.FirstCore(); }
  CList<CCore*>* GetUnitList() override { return results_.Cores(); }
  const CUnitResultList& Results() const { return results_; }

 private:
  CSeeTrigger(uint32_t seer, uint32_t seer_group, uint32_t target, uint32_t target_group, float range, bool threat)
      : CExpression(true), seer_core_(seer), seer_group_(seer_group), target_core_(target),
        target_group_(target_group), range_(range), use_threat_list_(threat ? 1 : 0) {}
  uint32_t seer_core_;
  uint32_t seer_group_;
  uint32_t seer_kind_ = 0;
  uint32_t target_core_;
  uint32_t target_group_;
  uint32_t target_kind_ = 0;
  float range_;
  uint8_t use_threat_list_;
  CUnitResultList results_;
};

class CLDRTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CLDRTrigger)
  static constexpr float kPeriod = 0.33f;
  static constexpr uint32_t kSkipFriendly = 1;
  static constexpr uint32_t kSkipHostile = 2;
  static CTrigger Create(const CCore* first, const CCore* second);
  static CTrigger CreateCoreToGroup(const CCore* first, uint32_t second_group);
  static CTrigger CreateGroupToGroup(uint32_t first_group, uint32_t second_group);
  // The first core against every spawned unit, filtered by hostility.
  static CTrigger CreateAny(const CCore* first, uint32_t filter);
  bool Evaluate(float step_seconds) override;
  // Pass 2: second core, first core, second group, first group; pass 4:
  // the filter (8 bits) and the countdown (32), so a loaded run tests on
  // the same steps as the saved one.
  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetChecksum() const override { return CExpression::GetChecksum() ^ first_core_ ^ second_core_ ^ filter_; }
  void Reset() override;
  CCore* GetUnit() const override { return results_.FirstCore(); }
  CList<CCore*>* GetUnitList() override { return results_.Cores(); }
  const CUnitResultList& Results() const { return results_; }
  float Countdown() const { return countdown_; }

 private:
  CLDRTrigger(uint32_t first, uint32_t first_group, uint32_t second, uint32_t second_group, uint32_t filter)
      : CExpression(true), first_core_(first), first_group_(first_group), second_core_(second),
        second_group_(second_group), filter_(filter) {}
  void Test();
  uint32_t first_core_;
  uint32_t first_group_;
  CUnitResultList results_;
  uint32_t second_core_;
  uint32_t second_group_;
  uint32_t filter_;
  float countdown_ = kPeriod;
};
