/*
 * Maps the header of a behaviour record to the places where that kind does its work. Callers
 * either walk the table by position, with BehaviourSiteCount as the bound, or look a header up by
 * its hash. BehaviourSiteText turns the bits into words. The table is constant and lives as long
 * as the program, so the returned references and pointers stay valid.
 */
#include "script/actions/behaviour_sites.h"

#include <iterator>

#include "core/text/crc_string.h"

namespace {

// The sites are bits joined with |, so kSiteOnLoaded | kSiteActivate is 4 + 2 = 6. The brackets
// belong to the header text and are hashed with it.
constexpr BehaviourSiteEntry kSites[] = {
    // Spawn encounters.
    {"[CCreateSpawnEncounterDescriptor]", kSiteOnLoaded | kSiteActivate, false},
    {"[CActivateSpawnEncounterDescriptor]", kSiteOnLoaded | kSiteActivate, false},
    {"[CDeactivateSpawnEncounterDescriptor]", kSiteActivate, false},
    {"[CRequestSpawnDescriptor]", kSiteActivate, false},
    {"[CAlterSpawnPoolSizeDescriptor]", kSiteActivate, false},
    {"[CChangeMaxSpawnDescriptor]", kSiteActivate, false},
    {"[CSetSpawnCountLimitDescriptor]", kSiteOnActivate, false},
    {"[CSpawnCharactersDescriptor]", kSiteActivate, true},
    {"[CDespawnCharactersDescriptor]", kSiteOnActivate, false},
    {"[CSpawnPointBehaviorDescriptor]", kSiteActivate, false},
    // Spawn nodes.
    {"[CAddSpawnNodeDescriptor]", kSiteActivate, false},
    {"[CRemoveSpawnNodeDescriptor]", kSiteActivate, false},
    {"[CMultiAddSpawnNodeDescriptor]", kSiteActivate, false},
    {"[CMultiRemoveSpawnNodeDescriptor]", kSiteActivate, false},
    {"[CActivateSpawnNodeDescriptor]", kSiteActivate, false},
    {"[CDeactivateSpawnNodeDescriptor]", kSiteActivate, false},
    {"[CSetDestructableSpawnNodesDescriptor]", kSiteActivate, false},
    {"[CCreateCapturableSpawnNodeDescriptor]", kSiteOnLoaded | kSiteActivate, false},
    // Unit behaviours.
    {"[CDeadBehaviorDescriptor]", kSiteActivate, false},
    {"[CEnterExitBehaviorDescriptor]", kSiteActivate, false},
    {"[CSetDefaultMoveDescriptor]", kSiteActivate, true},
    {"[CDeactivateDescriptor]", kSiteActivate, false},
    {"[CActivateBehaviorsDescriptor]", kSiteActivate, false},
    {"[CChangeDescriptor]", kSiteActivate, false},
    // Group orders.
    {"[CActivateGroupAIDescriptor]", kSiteActivate, false},
    {"[CGroupOrderScriptDescriptor]", kSiteActivate, false},
    {"[COrderHoldStrictDescriptor]", kSiteOnActivate, false},
    {"[COrderDespawnDescriptor]", kSiteOnActivate, false},
    // Unit behaviours built later (kept last, so the positions above stay).
    {"[CPickupDescriptor]", kSiteActivate, false},
    {"[CCustomOrderDescriptor]", kSiteOnActivate, false},
};

}  // namespace

size_t BehaviourSiteCount() { return std::size(kSites); }

// An index out of range gives the first entry instead of failing. With the 30 rows here, index 30
// returns entry 0, so a loop must stop at the count.
const BehaviourSiteEntry& BehaviourSiteAt(size_t index) { return kSites[index < std::size(kSites) ? index : 0]; }

const BehaviourSiteEntry* FindBehaviourSite(uint32_t header_hash) {
  // The headers are hashed anew on each call, with start value 0; the caller's hash must be made
  // the same way.
  for (const BehaviourSiteEntry& entry : kSites)
    if (CrcString(0, entry.header) == header_hash) return &entry;
  return nullptr;
}

// Matches whole combinations, not single bits: 6 gives "OnLoaded+Activate", while 0 or an unlisted
// mix such as 3 gives "-".
const char* BehaviourSiteText(uint8_t sites) {
  switch (sites) {
    case kSiteOnActivate:
      return "OnActivate";
    case kSiteActivate:
      return "Activate";
    case kSiteOnLoaded:
      return "OnLoaded";
    case kSiteOnLoaded | kSiteActivate:
      return "OnLoaded+Activate";
    case kSiteOnLoaded | kSiteOnActivate:
      return "OnLoaded+OnActivate";
    default:
      return "-";
  }
}
