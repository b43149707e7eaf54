// The game-mode registry's objects in the snapshot: objects made while the
// level runs are made again from their type id and read back with their
// names; objects made while loading are the level start's and only take
// their values; a share that names another object type, counts other
// objects or runs short is refused.
#include "script/npc/game_mode_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/score_keeper.h"
#include "world/capturable_spawn_node.h"
#include "world/explosives.h"
#include "world/mode_object.h"

namespace {

// A capturable node's share: the object's words and bits, its position and
// captured trigger; its references the holder, node, group and area.
constexpr uint32_t kNodeValueBits = 3 * 32 + 2 + 3 * 32 + 32;
constexpr uint32_t kNodeReferenceBits = 4 * 32;

void Write(CGameModeRegistry& registry, CBitBuffer& values, CBitBuffer& references) {
  ASSERT_TRUE(registry.Serialize(values, 2));
  ASSERT_TRUE(registry.Serialize(references, 4));
  // Modules, the one object made in play with its type id, the object
  // count and both objects' values; then the count and the references.
  EXPECT_EQ(values.GetPosition(), 4u * 32u + 2u * kNodeValueBits);
  EXPECT_EQ(references.GetPosition(), 32u + 2u * kNodeReferenceBits);
  ASSERT_TRUE(values.SetPosition(0));
  ASSERT_TRUE(references.SetPosition(0));
}

TEST(GameModeRegistryTest, ObjectsMadeInPlayAreMadeAgainWithTheirNames) {
  CGameModeRegistry saved;
  saved.AddCaptureZone(CrcStringConst("loaded_zone"))->Setup(1, 2, 3, 4);
  saved.loading = 0;
  saved.AddCaptureZone(CrcStringConst("hill_node"))
      ->Setup(CrcStringConst("gate"), CrcStringConst("hill"), CrcStringConst("cappers"), CrcStringConst("taken"));
  EXPECT_EQ(saved.FindById(0)->placed, 1);
  EXPECT_EQ(saved.FindById(1)->id, 1);
  CBitBuffer values(128), references(64);
  Write(saved, values, references);

  // The loaded level made its own object again while loading.
  CGameModeRegistry loaded;
  loaded.AddCaptureZone(0);
  loaded.loading = 0;
  ASSERT_TRUE(loaded.Serialize(values, 3));
  ASSERT_TRUE(loaded.Serialize(references, 5));
  ASSERT_EQ(loaded.ObjectCount(), 2u);
  const auto* zone = static_cast<const CCapturableSpawnNode*>(loaded.FindById(1));
  ASSERT_EQ(zone->type_id, kModeCapturableNode);
  EXPECT_EQ(zone->name_hash, CrcStringConst("hill_node"));
  EXPECT_EQ(zone->node, CrcStringConst("gate"));
  EXPECT_EQ(zone->area, CrcStringConst("hill"));
  EXPECT_EQ(zone->group, CrcStringConst("cappers"));
  EXPECT_EQ(zone->captured_trigger, CrcStringConst("taken"));
  EXPECT_EQ(zone->placed, 0);
  EXPECT_EQ(loaded.FindById(0)->name_hash, CrcStringConst("loaded_zone"));
  EXPECT_EQ(loaded.FindCaptureZone(CrcStringConst("hill_node")), zone);
  EXPECT_EQ(loaded.FindByName(CrcStringConst("hill_node")), zone);
  EXPECT_EQ(loaded.FindObjectById(1), zone);
  EXPECT_EQ(loaded.FindObjectById(-1), nullptr);
  EXPECT_EQ(loaded.FindObjectById(2), nullptr);

  // After a reset the first object takes id 0 again.
  loaded.Reset();
  EXPECT_EQ(loaded.ObjectCount(), 0u);
  EXPECT_EQ(loaded.AddCaptureZone(7)->id, 0);
}

TEST(GameModeRegistryTest, SharesTheRegistryCannotReadAreRefused) {
  struct Case {
    const char* what;
    int pass;
    std::vector<uint32_t> words;
    int zones_before;  // objects the reading registry holds
  };
  const Case cases[] = {
      {"a rule module", 3, {1, 0, 0}, 0},
      {"an object type it cannot make", 3, {0, 1, 18, 1}, 0},
      {"a module type it cannot make", 3, {1, 3, 0, 0}, 0},
      {"the never-made item type", 3, {0, 1, 7, 1}, 0},
      {"type ids cut short", 3, {0, 3, 11}, 0},
      {"counts cut short", 3, {0}, 0},
      {"more objects than it holds", 3, {0, 0, 2}, 1},
      {"values cut short", 3, {0, 0, 1, 0x100u, 0}, 1},
      {"an object of another id", 3, {0, 0, 1, 0x100u, 5, kModeCapturableNode, 0, 0, 0, 0, 0}, 1},
      {"references cut short", 5, {1, 0xFFFFFFFFu, 2}, 1},
  };
  for (const Case& c : cases) {
    CBitBuffer buffer(c.words.size() * 4);
    for (uint32_t word : c.words) buffer.WriteBits(word, 32);
    ASSERT_TRUE(buffer.SetPosition(0));
    CGameModeRegistry registry;
    registry.loading = 0;
    for (int i = 0; i < c.zones_before; ++i) registry.AddCaptureZone(0x100u + static_cast<uint32_t>(i));
    EXPECT_FALSE(registry.Serialize(buffer, c.pass)) << c.what;
    EXPECT_EQ(registry.ObjectCount(), static_cast<uint32_t>(c.zones_before)) << c.what;
  }
}

}  // namespace

namespace {

TEST(GameModeRegistryTest, TheGameCommandsOfKind31) {
  CGameModeRegistry registry;
  // Ids are list positions: -1 finds nothing, and after a reset the first
  // object made has id 0 again.
  registry.AddCaptureZone(CrcStringConst("a"));
  EXPECT_EQ(registry.FindObjectById(-1), nullptr);
  EXPECT_NE(registry.FindObjectById(0), nullptr);
  registry.Reset();
  EXPECT_EQ(registry.AddCaptureZone(CrcStringConst("b"))->id, 0);
  EXPECT_EQ(registry.loading, 1);
  struct Case {
    uint32_t value;
    const char* effect;
  };
  for (const Case& c : {Case{0, "modules started"}, Case{1, "nothing"}, Case{5, "nothing"}, Case{3, "armed explosive dropped"},
                        Case{0xFFFFFFFFu, "nothing"}})
    EXPECT_STREQ(registry.ApplyCommand(c.value), c.effect) << c.value;
  // 3 dropped an armed explosive with a 10 s fuse at its point.
  ASSERT_EQ(registry.ObjectCount(), 2u);
  const auto* explosive = dynamic_cast<const CExplosiveItem*>(registry.FindById(1));
  ASSERT_NE(explosive, nullptr);
  EXPECT_EQ(explosive->armed, 1);
  EXPECT_EQ(explosive->fuse, 10.0f);
  EXPECT_EQ(explosive->position.x, -50.0f);
  // 6 marks the match aborted for the end screens.
  CScoreKeeper& score = CScoreKeeper::Get();
  const uint8_t saved[2] = {score.aborted[0], score.aborted[1]};
  EXPECT_STREQ(registry.ApplyCommand(6), "match aborted");
  EXPECT_TRUE(score.Aborted());
  score.aborted[0] = saved[0];
  score.aborted[1] = saved[1];
}

}  // namespace
