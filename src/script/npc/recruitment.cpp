#include "script/npc/recruitment.h"

#include "core/debug/stand_in.h"

// The recruitment behaviours of the mission scripts are not among the
// level's behaviours yet, so no unit is ever recruited.
bool CRecruitment::IsUnitRecruited(const CGameObject*) {
  NoteStandIn("CRecruitment::IsUnitRecruited");
  return false;
}
