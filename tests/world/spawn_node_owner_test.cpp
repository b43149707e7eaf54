// A spawn node's owner and its marker's colour: light grey for anybody,
// dark grey for nobody or a name that is no faction, else the faction's
// colour made opaque; a node without a marker only takes the owner.
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/list.h"
#include "core/text/crc_string.h"
#include "render/scene_node.h"
#include "rules/faction_manager.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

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

// Capture moves reserves: the old owner loses up to the capture loss to
// the node, the new owner takes up to the capture gain from it; unlimited
// counts stay unlimited and a capture by the owner changes nothing.
TEST(SpawnNodeOwnerTest, CaptureMovesReservesBetweenTheFactions) {
  CFactionManager& factions = CFactionManager::Get();
  const uint32_t none[kFireTeams] = {};
  constexpr uint32_t kA = CrcStringConst("FactionA");
  constexpr uint32_t kB = CrcStringConst("FactionB");
  struct Case {
    const char* what;
    int32_t a, b, node, loss, gain;
    uint32_t to;
    int32_t a_after, b_after, node_after;
  };
  const Case cases[] = {
      {"the node passes on what it took", 5, 2, 0, 3, 10, kB, 2, 5, 0},
      {"an unlimited node", 5, 2, -1, 3, 10, kB, 2, 12, -1},
      {"an unlimited loser", -1, 2, 0, 3, 10, kB, -1, 5, 0},
      {"the owner itself", 5, 2, 0, 3, 10, kA, 5, 2, 0},
      {"an unknown new owner", 5, 2, 0, 3, 10, CrcStringConst("Nobody"), 2, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    factions.Reset();
    factions.CreateFaction(kA, CList<uint32_t>{}, 0u, none, 0, 0, 0, false)->SetReserves(c.a);
    factions.CreateFaction(kB, CList<uint32_t>{}, 0u, none, 0, 0, 0, false)->SetReserves(c.b);
    CSpawnNode node;
    node.owner_faction = kA;
    node.reserves = c.node;
    node.capture_loss = c.loss;
    node.capture_gain = c.gain;
    node.Capture(c.to);
    EXPECT_EQ(node.owner_faction, c.to);
    EXPECT_EQ(factions.FindFaction(kA)->GetReserves(), c.a_after);
    EXPECT_EQ(factions.FindFaction(kB)->GetReserves(), c.b_after);
    EXPECT_EQ(node.reserves, c.node_after);
  }
  factions.Reset();
}

// The rubble of a destroyed node goes to the nearest anchor within 5.0 of
// the region's centre.
TEST(SpawnNodeOwnerTest, TheNearestRubbleAnchorWithinFiveIsChosen) {
  struct Case {
    const char* what;
    std::vector<float> distances;
    int chosen;  // index into distances, -1 for none
  };
  const Case cases[] = {
      {"the nearer of two", {4.0f, 3.0f}, 1},
      {"only one beyond the reach", {5.5f}, -1},
      {"one at the reach itself", {5.0f}, 0},
      {"a tie keeps the first", {2.0f, 2.0f}, 0},
  };
  CSpawnManager& spawns = CSpawnManager::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<VornObject*> anchors;
    for (float d : c.distances) {
      auto* anchor = new VornObject(CrcStringConst("rubble_anchor"));
      anchor->world.m[12] = 10.0f + d;
      anchor->world.m[14] = -4.0f;
      anchors.push_back(anchor);
      spawns.AddRubbleAnchor(anchor);
    }
    const VornObject* found = spawns.FindRubbleAnchor(Vector3{10.0f, 0.0f, -4.0f});
    EXPECT_EQ(found, c.chosen >= 0 ? anchors[static_cast<size_t>(c.chosen)] : nullptr);
    spawns.rubble_anchors.clear();
    for (VornObject* anchor : anchors) anchor->Release();
  }
}

}  // namespace
