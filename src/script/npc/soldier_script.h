#pragma once
// The script of a soldier that the level or a spawn attaches by the type
// name "SoldierScript". Its orders and reactions come with the NPC scripts;
// until then it is an entity script that keeps its owner.
#include "script/npc/entity_script.h"

class CAIActor;

class CSoldierScript : public CEntityScript {
 public:
  const char* GetClassName() const override { return "CSoldierScript"; }
  // Keeps the owner of the creation record, then the script base's Init.
  void Init(const CScriptCreationRecord& record) override;
  CAIActor* Owner() const { return owner_; }

 private:
  CAIActor* owner_ = nullptr;
};
