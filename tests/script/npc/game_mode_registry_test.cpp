// The game-mode registry's capture zones in the snapshot: zones made while
// the level runs are made again from their type id and read back with their
// names; zones made while loading are the level start's and only take their
// values; a share that names another object type, counts other objects or
// runs short is refused.
#include "script/npc/game_mode_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/score_keeper.h"

namespace {

void Write(CGameModeRegistry& registry, CBitBuffer& references, CBitBuffer& values) {
  ASSERT_TRUE(registry.Serialize(references, 2));
  ASSERT_TRUE(registry.Serialize(values, 4));
  // Modules, the one zone made in play with its type id, the object count;
  // then the count and five words a zone.
  EXPECT_EQ(references.GetPosition(), 4u * 32u);
  EXPECT_EQ(values.GetPosition(), 32u + 2u * 5u * 32u);
  ASSERT_TRUE(references.SetPosition(0));
  ASSERT_TRUE(values.SetPosition(0));
}

TEST(GameModeRegistryTest, ZonesMadeInPlayAreMadeAgainWithTheirNames) {
  CGameModeRegistry saved;
  saved.AddCaptureZone(CrcStringConst("loaded_zone"))->Configure(1, 2, 3, 4);
  saved.loading = 0;
  saved.AddCaptureZone(CrcStringConst("hill_node"))
      ->Configure(CrcStringConst("gate"), CrcStringConst("hill"), CrcStringConst("cappers"),
                  CrcStringConst("taken"));
  EXPECT_EQ(saved.CaptureZones()[0].created_while_loading, 1);
  EXPECT_EQ(saved.CaptureZones()[1].id, 1);
  CBitBuffer references(64), values(64);
  Write(saved, references, values);

  // The loaded level made its own zone again while loading.
  CGameModeRegistry loaded;
  loaded.AddCaptureZone(0);
  loaded.loading = 0;
  ASSERT_TRUE(loaded.Serialize(references, 3));
  ASSERT_TRUE(loaded.Serialize(values, 5));
  ASSERT_EQ(loaded.ObjectCount(), 2u);
  const CCaptureZone& zone = loaded.CaptureZones()[1];
  EXPECT_EQ(zone.name, CrcStringConst("hill_node"));
  EXPECT_EQ(zone.node, CrcStringConst("gate"));
  EXPECT_EQ(zone.area, CrcStringConst("hill"));
  EXPECT_EQ(zone.group, CrcStringConst("cappers"));
  EXPECT_EQ(zone.captured_trigger, CrcStringConst("taken"));
  EXPECT_EQ(zone.id, 1);
  EXPECT_EQ(zone.created_while_loading, 0);
  EXPECT_EQ(loaded.CaptureZones()[0].name, CrcStringConst("loaded_zone"));
  EXPECT_EQ(loaded.FindCaptureZone(CrcStringConst("hill_node")), &zone);
  EXPECT_EQ(loaded.FindObjectById(1), &zone);
  EXPECT_EQ(loaded.FindObjectById(-1), nullptr);

  // After a reset the first zone takes id 0 again.
  loaded.Reset();
  EXPECT_EQ(loaded.ObjectCount(), 0u);
  EXPECT_EQ(loaded.AddCaptureZone(7)->id, 0);
}

TEST(GameModeRegistryTest, SharesTheRegistryCannotReadAreRefused) {
  struct Case {
    const char* what;
    int pass;
    std::vector<uint32_t> words;
    int zones_before;  // zones the reading registry holds
  };
  const Case cases[] = {
      {"a rule module", 3, {1, 0, 0}, 0},
      {"an object type it cannot make", 3, {0, 1, 8, 1}, 0},
      {"type ids cut short", 3, {0, 3, 11}, 0},
      {"counts cut short", 3, {0}, 0},
      {"more objects than it holds", 5, {2, 1, 2, 3, 4, 5}, 1},
      {"values cut short", 5, {1, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    CBitBuffer buffer(c.words.size() * 4);
    for (uint32_t word : c.words) buffer.WriteBits(word, 32);
    ASSERT_TRUE(buffer.SetPosition(0));
    CGameModeRegistry registry;
    registry.loading = 0;
    for (int i = 0; i < c.zones_before; ++i) registry.AddCaptureZone(0x100u + static_cast<uint32_t>(i));
    EXPECT_FALSE(registry.Serialize(buffer, c.pass)) << c.what;
    if (c.pass == 5) {
      EXPECT_EQ(registry.CaptureZones()[0].name, 0x100u) << c.what;
    }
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
  for (const Case& c : {Case{0, "modules started"}, Case{1, "nothing"}, Case{5, "nothing"}, Case{3, "no type-17 object made"},
                        Case{0xFFFFFFFFu, "nothing"}})
    EXPECT_STREQ(registry.ApplyCommand(c.value), c.effect) << c.value;
  EXPECT_EQ(registry.ObjectCount(), 1u);
  // 6 marks the match aborted for the end screens.
  CScoreKeeper& score = CScoreKeeper::Get();
  const uint8_t saved[2] = {score.aborted[0], score.aborted[1]};
  EXPECT_STREQ(registry.ApplyCommand(6), "match aborted");
  EXPECT_TRUE(score.Aborted());
  score.aborted[0] = saved[0];
  score.aborted[1] = saved[1];
}

}  // namespace
