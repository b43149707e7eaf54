// Debug-console command of the recruitment behaviours:
//   Posse.List   every recruitment behaviour: each recruiter, its recruits
//                in the order they joined, and the posse's destination
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "script/npc/recruitment.h"
#include "world/core.h"

namespace {

// Counts one recruiter per record over the behaviours, so a unit holding records in two behaviours
// counts twice in the last line. A null recruiter or recruit is still listed, with the id
// 0x00000000.
void ListPosses(CConsole& console, uint32_t) {
  size_t recruiters = 0;
  for (const CRecruitment* behaviour : CRecruitment::All()) {
    console.Print("recruitment 0x%08X: %s", behaviour->NameHash(), behaviour->DescribeState().c_str());
    for (const CRecruiterRecord& record : behaviour->Records()) {
      ++recruiters;
      std::string recruits;
      for (const CCore* recruit : record.recruits) {
        char id[16];
        // Each id brings its own leading space, which is why the formats below write "posse%s"
        // without one. The text takes 11 characters and the terminator, so it fits the 16 bytes.
        std::snprintf(id, sizeof id, " 0x%08X", recruit != nullptr ? recruit->entity_id : 0u);
        recruits += id;
      }
      if (record.has_destination != 0) {
        console.Print("  recruiter 0x%08X posse%s to (%.1f, %.1f, %.1f)",
                      record.recruiter != nullptr ? record.recruiter->entity_id : 0u,
                      recruits.empty() ? " empty" : recruits.c_str(), static_cast<double>(record.destination.x),
                      static_cast<double>(record.destination.y), static_cast<double>(record.destination.z));
      } else {
        console.Print("  recruiter 0x%08X posse%s", record.recruiter != nullptr ? record.recruiter->entity_id : 0u,
                      recruits.empty() ? " empty" : recruits.c_str());
      }
    }
  }
  console.Print("%zu recruitment behaviours, %zu recruiters", CRecruitment::All().size(), recruiters);
}

// The constant exists only so that its initialiser runs the registration during static
// initialisation; the value itself carries nothing. CConsole::Get() comes first because the
// command is registered with that console.
const bool g_posse_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Posse.List", "lists the recruiters of the recruitment behaviours and their posses",
                            console, ListPosses);
  return true;
}();

}  // namespace
