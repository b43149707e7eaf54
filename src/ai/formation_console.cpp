// The debug console's view of formations: "AI.Formation TEAM X Y Z" prints
// the formation the team would take at the point (kind, anchor and each
// slot's point and facing) without queuing anything or touching a plan;
// "AI.Formation TEAM X Y Z 9" the room formation there.
#include <string>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/formation_placement.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "core/text/whole_number.h"

namespace {

// A missing argument stops the test before any parsing, and text that is not wholly a number fails
// as well.
bool ArgFloat(CConsole& console, int index, float& out) {
  std::string text;
  return console.GetArgString(index, text) && ParseWholeFloat(text, out);
}

void PrintFormation(CConsole& console, uint32_t) {
  std::string name;
  Vector3 point;
  // Argument 1 is the team and 2 to 4 are the coordinates; the first one missing or malformed ends
  // the check and prints the usage.
  if (!console.GetArgString(1, name) || !ArgFloat(console, 2, point.x) || !ArgFloat(console, 3, point.y) ||
      !ArgFloat(console, 4, point.z)) {
    console.Print("usage: AI.Formation TEAM X Y Z [9]");
    return;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(CrcString(0, name.c_str()));
  if (team == nullptr) {
    console.Print("AI.Formation: no team %s", name.c_str());
    return;
  }
  // The record is local to this call, and the members' own slots are not written here.
  CAIFormation formation;
  std::string kind;
  // The kind is compared as text, so "09" or "9.0" gets the ordinary formation.
  if (console.GetArgString(5, kind) && kind == "9") {
    const Vector3 ahead{0.0f, 0.0f, 1.0f};
    // Has to precede the placement, because it resets the anchor, offsets and flags. The room
    // kind's default offsets are all zero, so every slot starts on the anchor.
    formation.Setup(false, false, CActorHandle::FromActor(team), kFormationRoom, ahead, ahead);
    AIFormationPlaceKind9(formation, point);
  } else {
    AIComputeFormationAtPoint(formation, CActorHandle::FromActor(team), point, nullptr, nullptr, nullptr, false);
  }
  console.Print("AI.Formation: team %08X kind %d anchor (%.2f, %.2f, %.2f)", team->name_hash, formation.kind,
                static_cast<double>(formation.anchor.x), static_cast<double>(formation.anchor.y),
                static_cast<double>(formation.anchor.z));
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    // Inactive slots are skipped but the numbering is kept, so the printed numbers may jump.
    // Assignment is shown separately, since a slot can be active with nobody in it.
    if (formation.active[slot] == 0) continue;
    const Vector3 at = formation.SlotPoint(slot);
    console.Print("  slot %d at (%.2f, %.2f, %.2f) facing (%.2f, %.2f, %.2f)%s", slot, static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z), static_cast<double>(formation.facings[slot].x),
                  static_cast<double>(formation.facings[slot].y), static_cast<double>(formation.facings[slot].z),
                  formation.assigned[slot] != 0 ? ", assigned" : "");
  }
}

// Registers the command as a side effect of static initialisation, before any console input can
// name it.
const bool g_formation_registered = [] {
  CConsole::RegisterCommand("AI.Formation", "prints the formation a team would take at a point: AI.Formation TEAM X Y Z",
                            CConsole::Get(), &PrintFormation);
  return true;
}();

}  // namespace
