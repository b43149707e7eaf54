#pragma once
// The script of a unit the AI drives: a human script that also knows the
// behaviour driving its unit now. A behaviour that takes the unit over
// registers here, and the script's own AI stays suspended until the unit is
// handed back; the next behaviour (or the script itself) first makes the
// previous one let go.
#include "script/npc/human_script.h"

class CBehavior;

class CNPCScript : public CHumanScript {
 public:
  const char* GetClassName() const override { return "CNPCScript"; }
  int GetClassIndex() const override;
  // CHumanScript's; after the values are read, OnActivated runs.
  void Serialize(CBitStream& stream, int pass) override;

  bool IsNPCScript() const override { return true; }
  CBehavior* GetBehavior() const override { return behavior_; }
  // Records the driving behaviour, nothing else.
  void SetBehavior(CBehavior* behavior) override { behavior_ = behavior; }
  // An actor outside any AI team is marked as on its own (flag 0x10000 set,
  // 0x20000 clear); a script without an actor leaves that step out. Then
  // OnActivated. The flag is not read.
  void Activate(bool on) override;
  // The previous driving behaviour lets go first; a new one learns the
  // unit's core and the script's AI is suspended; null resumes it. The new
  // behaviour is not stored here (SetBehavior).
  virtual void AttachBehavior(CBehavior* behavior);
  virtual bool OnActivated() { return true; }

 private:
  CBehavior* behavior_ = nullptr;
};

// Actor flag words the NPC script writes on an actor without a team.
inline constexpr uint32_t kActorOnItsOwn = 0x10000u;
inline constexpr uint32_t kActorFlag17 = 0x20000u;
