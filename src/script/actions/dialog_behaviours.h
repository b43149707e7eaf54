#pragma once
// Behaviours through which the mission script has units speak:
//   CActivateTalkBubble     ("[CActivateTalkBubbleDescriptor]") offers a
//     "talk" action on a unit under the command cursor once its trigger
//     holds; when a fire team uses it the action is withdrawn and a manual
//     trigger set;
//   COngoingDialogBehavior  ("[COngoingDialogBehaviorDescriptor]") starts a
//     dialogue of cinematic clips spoken round a fire team's leader, which
//     the cinematic manager plays as one of its ongoing dialogues, stops it
//     on its kill trigger and sets its end trigger once the manager no
//     longer holds it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/list.h"
#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"

class CActivateTalkBubble final : public CScript {
 public:
  static const uint32_t kOnActivateCallback;
  static constexpr const char* kTalkText = "talk";

  // An action still offered leaves the cursor.
  ~CActivateTalkBubble() override;
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled: the trigger list (or a trigger already true) is held
  // and the offer waits on it.
  void Activate(bool on) override;
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }
  // The script part, then one bit: the action is offered (passes 4 and 5).
  void Serialize(CBitStream& stream, int pass) override;
  // An action offered at the save goes back on the cursor.
  void OnAfterLoad() override;
  // Offers "talk" on the unit "UnitName" names. False (not kept).
  bool OnActivate();
  // A fire team used the action `text_hash` on the unit (its AI actor's
  // object id): when it is this bubble's, it leaves the cursor and the
  // trigger "TriggerToSet" is set.
  void OnUnitAction(uint32_t text_hash, uint32_t team_name, uint32_t unit_id);
  std::string DescribeState() const;

  bool Offered() const { return offered_unit_ != 0; }
  uint32_t UnitName() const { return unit_name_; }
  uint32_t TriggerToSet() const { return trigger_to_set_; }
  const std::vector<std::pair<std::string, uint32_t>>& OfferedActions() const { return offered_; }

 private:
  void Withdraw();

  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  uint32_t unit_name_ = 0;
  uint32_t trigger_to_set_ = 0;
  // Read and kept; a talk plays no cinematic.
  uint8_t cinematic_flag_ = 0;
  uint32_t cinematic_ = 0;
  uint8_t bravo_cinematic_ = 0;
  uint32_t bravo_cinematic_name_ = 0;
  uint8_t cinematic_mode_ = 0;
  CTrigger condition_;
  // The offered actions: {text, unit name}.
  std::vector<std::pair<std::string, uint32_t>> offered_;
  // The AI actor the cursor lists, by its object id (0: nothing offered).
  uint32_t offered_unit_ = 0;
};

class COngoingDialogBehavior final : public CBehavior {
 public:
  static const uint32_t kOnKillCallback;
  static const uint32_t kOnEndCallback;

  ~COngoingDialogBehavior() override;
  const char* GetClassName() const override { return "CStatic"; }
  void ReadParam(const char* key, const char* value) override;
  // Takes the next dialogue id and, when the fire team has a soldier leader,
  // hands the dialogue to the cinematic manager and watches its end and its
  // kill trigger.
  void Activate(bool on) override;
  // The base's bits, then the dialogue id in 32 bits (passes 4 and 5).
  void Serialize(CBitStream& stream, int pass) override;
  bool OnKill();
  bool OnEnd();
  std::string DescribeState() const override;

  int32_t DialogueId() const { return dialogue_id_; }
  const CList<uint32_t>& Clips() const { return clips_; }
  uint32_t FireTeam() const { return fire_team_; }

 private:
  CList<uint32_t> clips_;
  uint32_t fire_team_ = 0;
  uint32_t end_trigger_ = 0;
  uint32_t kill_trigger_ = 0;
  float min_state_time_ = 0.0f;
  float min_delay_ = 0.0f;
  int32_t dialogue_id_ = -1;
};
