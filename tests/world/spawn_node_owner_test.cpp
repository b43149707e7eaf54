// A spawn node's owner and its marker's colour: light grey for anybody,
// dark grey for nobody or a name that is no faction, else the faction's
// colour made opaque; a node without a marker only takes the owner.
#include <gtest/gtest.h>

#include "core/containers/list.h"
#include "core/text/crc_string.h"
#include "rules/faction_manager.h"
#include "world/spawn_node.h"

namespace {

TEST(SpawnNodeOwnerTest, TheMarkerTakesTheOwnersColour) {
  CFactionManager& factions = CFactionManager::Get();
  factions.Reset();
  const uint32_t none[kFireTeams] = {};
  factions.CreateFaction(CrcStringConst("Allies"), CList<uint32_t>{}, 0x00FF8040u, none, 0, 0, 0, false);
  struct Case {
    uint32_t owner;
    uint32_t tint;
  };
  const Case cases[] = {
      {kAnyFaction, 0xFFE6E6E6u},
      {kNoFaction, 0xFF323232u},
      {CrcStringConst("Axis"), 0xFF323232u},  // no such faction
      {CrcStringConst("Allies"), 0xFFFF8040u},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkerTint(c.owner), c.tint) << std::hex << c.owner;
  CSpawnNode node;
  node.SetOwner(CrcStringConst("Allies"));
  EXPECT_EQ(node.owner_faction, CrcStringConst("Allies"));
  // A marker the world does not hold is left alone.
  node.prop = CrcStringConst("no_such_prop");
  node.SetOwner(kNoFaction);
  EXPECT_EQ(node.owner_faction, kNoFaction);
  factions.Reset();
}

}  // namespace
