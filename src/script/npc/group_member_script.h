#pragma once
// The script of a member of a script group, least until the groups are
// built: an NPC script whose own AI runs from the start (control mode 1).
#include "script/npc/npc_script.h"

class CGroupMemberScript : public CNPCScript {
 public:
  CGroupMemberScript() { SetInitialControlMode(kControlOwnAI); }
  const char* GetClassName() const override { return "CGroupMemberScript"; }
  int GetClassIndex() const override;
};
