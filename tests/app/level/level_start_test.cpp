/*
 * Builds level object files in memory, starts a level from them and checks what each record became
 * in the managers for spawns, rendering, groups, factions and scripts. Those managers are shared
 * by the whole process, so the fixture tears the level down before and after each of its tests.
 * Several tests mix good records with bad ones, to show that a bad record is skipped alone while a
 * file with a broken structure creates nothing. The last tests need no level: they cover the stack
 * of time scales, a small value record and the lookup of a level file by its name hash.
 */
#include "app/level/level_start.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/subsystem_lifecycle.h"
#include "content/level_object_file_writer.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "effects/effects_services.h"
#include "foundation/level/level_object_file.h"
#include "hud/hud_services.h"
#include "render/level_render.h"
#include "render/render_camera.h"
#include "render/renderer.h"
#include "rules/rules_services.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class LevelStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetRenderer hands back the renderer that was set before, and TearDown needs it to restore
    // the old state.
    previous_ = SetRenderer(&renderer_);
    // A renderer without a device has no screen yet: the camera is made
    // over the display's.
    renderer_.SetMainCamera(VornNew<CRenderCamera>(640u, 480u, 1.0f, 1.0f, 1000.0f, 1.0f));
    TeardownLevel();
  }
  void TearDown() override {
    // The level goes first, while renderer_ is still the current renderer; only then is the
    // earlier one put back, before renderer_ itself is destroyed with the fixture.
    TeardownLevel();
    SetRenderer(previous_);
  }
  bool Start(const LevelObjectFileWriter& writer) {
    // The bytes are kept in the fixture and not in a local, so they outlive the call and a test
    // can look at them again after the start.
    file_ = writer.Build();
    return StartLevel(file_.data(), static_cast<uint32_t>(file_.size()));
  }

  CConsoleRenderer renderer_;
  CRenderer* previous_ = nullptr;
  VornCamera& camera() { return *renderer_.MainCamera(); }
  std::vector<uint8_t> file_;
};

// Turns a bit pattern into the float it encodes. The copy through memcpy avoids reading an integer
// through a float pointer, which the language does not allow.
float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST_F(LevelStartTest, AFileWithoutChunksStartsAnEmptyLevelWithTheCameraSetUp) {
  // The viewport is worked out from centre and half size: left is 320.5 - 300 = 20.5, top 240 -
  // 200 = 40, right 620.5 and bottom 440. The odd half shows that the edges are truncated and not
  // rounded up.
  camera().view_centre[0] = 320.5f;
  camera().view_centre[1] = 240.0f;
  camera().view_half_size[0] = 300.0f;
  camera().view_half_size[1] = 200.0f;
  LevelObjectFileWriter writer;
  writer.AddName("empty");
  ASSERT_TRUE(Start(writer));
  // The pattern is about 0.0273. It is given as bits so that the comparison is exact.
  EXPECT_EQ(camera().near_plane, FloatOf(0x3CDFF258u));
  EXPECT_EQ(camera().far_plane, 500.0f);
  EXPECT_EQ(camera().field_of_view, 1.0f);
  EXPECT_EQ(camera().zoom, 1.0f);
  EXPECT_EQ(camera().viewport[0], 20);  // 20.5 truncated
  EXPECT_EQ(camera().viewport[1], 40);
  EXPECT_EQ(camera().viewport[2], 620);
  EXPECT_EQ(camera().viewport[3], 440);
  EXPECT_EQ(GetLevelWorldObject(), nullptr);
  EXPECT_TRUE(CSpawnManager::Get().level_cores.empty());
}

TEST_F(LevelStartTest, ASoldierTakesItsOverrideWordsOnlyWhenTheyAreSet) {
  // The words at 0x60 to 0x6C are the first four ammunition counts of the
  // soldier's record.
  LevelObjectFileWriter writer;
  // The words at 0x68 and 0x6C stay zero here, so the soldier keeps the counts 1 and 2.
  writer.AddChunk(level_chunk::kSoldier,
                  LevelChunkPayload().PutU32(0x40, 1).PutU32(0x60, 1).PutU32(0x64, 2).PadTo(0xA2));
  writer.AddChunk(level_chunk::kSoldier,
                  LevelChunkPayload().PutU32(0x40, 2).PutU32(0x60, 1).PutU32(0x64, 2).PutU32(0x68, 7).PutU32(0x6C, 8).PadTo(0xA2));
  ASSERT_TRUE(Start(writer));
  const auto& cores = CSpawnManager::Get().level_cores;
  ASSERT_EQ(cores.size(), 2u);
  const int32_t* first = static_cast<const CSoldierCore*>(cores[0])->GetLoadout();
  const int32_t* second = static_cast<const CSoldierCore*>(cores[1])->GetLoadout();
  EXPECT_EQ(first[0], 1);
  EXPECT_EQ(first[1], 2);
  // The words at 0x68 and 0x6C replace the first two counts, so 7 and 8 take the place of 1 and 2.
  // They are also the third and fourth counts of the record, and these are zero afterwards, so the
  // ammunition is not handed out twice.
  EXPECT_EQ(second[0], 7);
  EXPECT_EQ(second[1], 8);
  EXPECT_EQ(second[2], 0);
  EXPECT_EQ(second[3], 0);
  // The file itself is not changed.
  EXPECT_EQ(PayloadU32(file_.data() + 12 + 8 + 0xA2 + 8, 0x68), 7u);
}

TEST_F(LevelStartTest, OccluderBoxesHalveTheirHeightAndTheFixedTypeGetsAUnitWidth) {
  auto box = [](uint32_t type) {
    LevelChunkPayload p;
    // Indexes 0, 5, 10 and 15 are the diagonal, so this writes an identity matrix. Element 13, set
    // next, is its vertical position.
    for (int i = 0; i < 16; ++i) p.F32(i % 5 == 0 ? 1.0f : 0.0f);
    p.PutF32(4 * 13, 6.0f).PutF32(0x44, 5.0f).PutF32(0x48, 4.0f).PutU32(0x4C, type);
    return p;
  };
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kOccluderBox, box(0));
  writer.AddChunk(level_chunk::kOccluderBox, box(level_chunk_field::kOccluderTypeFixed));
  ASSERT_TRUE(Start(writer));
  const auto& occluders = CLevelRender::Get().occluders;
  ASSERT_EQ(occluders.size(), 2u);
  // The 6 at element 13 gives both the new vertical position and the half height, 6 / 2 = 3. The
  // radius reaches to a corner: 5 * 5 + 3 * 3 + 4 * 4 = 50 under the root.
  EXPECT_EQ(occluders[0].matrix[13], 3.0f);
  EXPECT_EQ(occluders[0].half_extents[0], 5.0f);
  EXPECT_EQ(occluders[0].half_extents[1], 3.0f);
  EXPECT_EQ(occluders[0].half_extents[2], 4.0f);
  EXPECT_EQ(occluders[0].radius, std::sqrt(50.0f));
  // The fixed type ignores the 5 in the record and takes 1 as its half width, so the radius
  // becomes the root of 1 + 9 + 16 = 26.
  EXPECT_EQ(occluders[1].half_extents[0], 1.0f);
  EXPECT_EQ(occluders[1].radius, std::sqrt(26.0f));
}

// A record whose placement is not finite numbers within the world's reach
// is named and skipped; the level starts without it.
TEST_F(LevelStartTest, PlacementsOutOfRangeAreNamedAndSkipped) {
  std::vector<std::string> warnings;
  // The sink writes into a local vector, so it must not stay set once the test is over.
  SetLogSink([&](LogLevel level, const char*, const std::string& text) {
    if (level == LogLevel::Warning) warnings.push_back(text);
  });
  // Makes a valid box and then overwrites the one float at the given offset, so each record has a
  // single reason to be refused.
  auto box = [](float value, uint32_t at) {
    LevelChunkPayload p;
    for (int i = 0; i < 16; ++i) p.F32(i % 5 == 0 ? 1.0f : 0.0f);
    p.PutF32(4 * 13, 6.0f).PutF32(0x44, 5.0f).PutF32(0x48, 4.0f).PutU32(0x4C, 0);
    p.PutF32(at, value);
    return p;
  };
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kOccluderBox, box(std::numeric_limits<float>::quiet_NaN(), 4 * 12));
  writer.AddChunk(level_chunk::kOccluderBox, box(std::numeric_limits<float>::infinity(), 0x48));
  // This value is finite but too large, so a check for NaN and infinity alone would let it
  // through. The record after it gets an ordinary 2 and is the one box that survives.
  writer.AddChunk(level_chunk::kOccluderBox, box(2.0e6f, 0));
  writer.AddChunk(level_chunk::kOccluderBox, box(2.0f, 0x44));
  LevelChunkPayload prop;
  // Element 14 is part of the position, so the prop is refused for its placement just like the
  // boxes.
  for (int i = 0; i < 16; ++i) prop.F32(i == 14 ? std::numeric_limits<float>::quiet_NaN() : 0.0f);
  prop.PadTo(120);
  writer.AddChunk(level_chunk::kProp, prop);
  ASSERT_TRUE(Start(writer));
  SetLogSink(nullptr);
  EXPECT_EQ(CLevelRender::Get().occluders.size(), 1u);
  int refused = 0;
  for (const std::string& line : warnings) {
    refused += line.find("'SOCC' record at offset ") != std::string::npos &&
               line.find(" refused: its box is not finite numbers in range") != std::string::npos;
    refused += line.find("'PROP' record at offset ") != std::string::npos &&
               line.find(" refused: its placement is not finite numbers in range") != std::string::npos;
  }
  // Three boxes and one prop. A line can match only one of the two tags, so no refusal is counted
  // twice.
  EXPECT_EQ(refused, 4);
}

TEST_F(LevelStartTest, LightRecordsBecomeLightsWithColoursInRedGreenBlueAlphaOrder) {
  LevelObjectFileWriter writer;
  // Kind 0: a static light at (1, 2, 3) of radius 4.
  writer.AddChunk(level_chunk::kLight, LevelChunkPayload()
                                           .PutF32(0x00, 1.0f)
                                           .PutF32(0x04, 2.0f)
                                           .PutF32(0x08, 3.0f)
                                           .PutU32(0x0C, 0xFF804020u)
                                           .PutF32(0x10, 4.0f)
                                           .PadTo(0x20));
  // Kind 3: a flickering level light between two colours; owner 9 is no
  // prop of this level, so it stays at its place.
  writer.AddChunk(level_chunk::kLight, LevelChunkPayload()
                                           .PutF32(0x00, -5.0f)
                                           .PutU32(0x0C, 0x00000000u)
                                           .PutF32(0x10, 5.0f)
                                           .PutU32(0x14, 3)
                                           .PutU32(0x18, 0x80FF0000u)
                                           .PutU32(0x1C, 9));
  // A radius that is no number, and a position out of reach: refused.
  writer.AddChunk(level_chunk::kLight,
                  LevelChunkPayload().PutU32(0x10, 0x7FC00000u).PutU32(0x14, 2).PadTo(0x20));
  // The position is finite here but far outside the world, so this record is refused as well,
  // which leaves two lights from four records.
  writer.AddChunk(level_chunk::kLight, LevelChunkPayload().PutF32(0x04, 1.0e9f).PutF32(0x10, 1.0f).PadTo(0x20));
  std::vector<std::string> warnings;
  SetLogSink([&warnings](LogLevel level, const char*, const std::string& text) {
    if (level == LogLevel::Warning) warnings.emplace_back(text);
  });
  ASSERT_TRUE(Start(writer));
  SetLogSink(nullptr);
  const auto& lights = CLevelRender::Get().DynamicLights();
  ASSERT_EQ(lights.size(), 2u);
  const DynamicLight& steady = *lights[0];
  EXPECT_EQ(steady.kind, DynamicLight::kSteady);
  EXPECT_EQ(steady.flags, 0x00140001u);
  // The file packs a colour as alpha, red, green, blue from the highest byte down: 0xFF804020 is
  // alpha 255, red 128, green 64 and blue 32. The light holds them as fractions of 255 with alpha
  // last.
  EXPECT_EQ(steady.record.colour[0], 128.0f / 255.0f);
  EXPECT_EQ(steady.record.colour[1], 64.0f / 255.0f);
  EXPECT_EQ(steady.record.colour[2], 32.0f / 255.0f);
  EXPECT_EQ(steady.record.colour[3], 1.0f);
  EXPECT_EQ(steady.record.position[0], 1.0f);
  EXPECT_EQ(steady.record.position[2], 3.0f);
  EXPECT_EQ(steady.Radius(), 4.0f);
  const DynamicLight& flicker = *lights[1];
  EXPECT_EQ(flicker.kind, DynamicLight::kFlicker);
  EXPECT_EQ(flicker.owner, nullptr);
  EXPECT_EQ(flicker.lifetime, -1.0f);
  // The flags differ from those of the steady light by the bit 0x00080000.
  EXPECT_EQ(flicker.flags, 0x001C0001u);
  EXPECT_EQ(flicker.alternate_colour[0], 1.0f);
  // The alternate colour is unpacked in the same way: 0x80FF0000 has full red and an alpha of 128.
  EXPECT_EQ(flicker.alternate_colour[3], 128.0f / 255.0f);
  EXPECT_EQ(flicker.record.position[0], -5.0f);
  int refused = 0;
  for (const std::string& line : warnings)
    refused += line.find("'LGHT' record at offset ") != std::string::npos &&
               line.find(" refused: its position or radius is not a finite number in range") != std::string::npos;
  EXPECT_EQ(refused, 2);
}

TEST_F(LevelStartTest, RecordsReachTheirOwnersWithTheFieldsReadHere) {
  LevelObjectFileWriter writer;
  // The payload is the name, the fire-team byte, the number of members and the members. The next
  // chunk repeats the name, so its member 12 joins this group and no second one is made.
  writer.AddChunk(level_chunk::kGroup, LevelChunkPayload().U32(CrcStringConst("Squad")).Count8(3).U32(2).U32(10).U32(11));
  writer.AddChunk(level_chunk::kGroup, LevelChunkPayload().U32(CrcStringConst("Squad")).Count8(4).U32(1).U32(12));
  writer.AddChunk(level_chunk::kControlZones,
                  LevelChunkPayload().Count8(1).U32(77).Count8(2).Count8(1).U32(5).Count8(2).U32(6).U32(7));
  // A zone without points is still a valid zone and is kept with its path name.
  writer.AddChunk(level_chunk::kControlZones, LevelChunkPayload().Count8(1).U32(78).Count8(0));
  // Name 1, display key 2, Alpha 7, squad interface on, one slot name (9).
  writer.AddChunk(level_chunk::kFaction,
                  LevelChunkPayload().U32(1).U32(2).PutU32(0x10, 7).PutU32(0x34, 1).PutU8(0x38, 1).PutU32(0x3C, 9));
  // Three slot names announced in a 61-byte payload: refused.
  writer.AddChunk(level_chunk::kFaction, LevelChunkPayload().U32(5).PutU32(0x34, 3).PutU8(0x3C, 5));
  // 0xFFFFFFF9 is -7 as a signed number, and the slot reports -1 for it: a negative ticket count
  // is brought to that one value.
  writer.AddChunk(level_chunk::kSlot, LevelChunkPayload().U32(9).PutU32(0x14, 0xFFFFFFF9u).PutU8(0x1C, 0).PadTo(0x20));
  writer.AddChunk(level_chunk::kSlot, LevelChunkPayload().U32(10).PutU8(0x1C, 1).PadTo(0x22));
  writer.AddChunk(level_chunk::kSpawnPoint, LevelChunkPayload().PutU32(0x40, 0xABCD).PutU32(0x44, 1));
  writer.AddChunk(LevelChunkTag("NOPE"), LevelChunkPayload().U32(1));
  writer.AddChunk(level_chunk::kOccluderSetting, LevelChunkPayload().U32(3));
  ASSERT_TRUE(Start(writer));
  const auto& groups = CGroupManager::Get().groups;
  ASSERT_EQ(groups.size(), 1u);
  // Any fire-team byte but 0 makes a fire team.
  EXPECT_EQ(groups[0].byte, 1);
  EXPECT_EQ(groups[0].members, (std::vector<uint32_t>{10, 11, 12}));
  const auto& zones = CGroupManager::Get().zones.zoneList;
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0]->pathName, 77u);
  ASSERT_EQ(zones[0]->points.size(), 2u);
  EXPECT_EQ(zones[0]->points[1]->regions, (std::vector<uint32_t>{6, 7}));
  EXPECT_EQ(zones[1]->pathName, 78u);
  const CFactionManager& factions = CFactionManager::Get();
  ASSERT_EQ(factions.FactionCount(), 1);
  const CFaction* faction = factions.FindFaction(1);
  ASSERT_NE(faction, nullptr);
  EXPECT_EQ(faction->display_key, 2u);
  EXPECT_EQ(faction->Alpha(), 7u);
  EXPECT_EQ(faction->squad_interface, 1);
  EXPECT_EQ(faction->hot_move_default, 1);
  ASSERT_EQ(faction->slot_names.Count(), 1);
  EXPECT_EQ(faction->slot_names.Head()->value, 9u);
  // Slot names start at 0x3C, so three of them would end at byte 72 of a payload that has 61. The
  // faction is dropped as a whole and not kept with fewer names.
  EXPECT_EQ(factions.FindFaction(5), nullptr);
  ASSERT_EQ(factions.SlotCount(), 2);
  // The byte at 0x1C has the opposite sense of the field: 0 makes the slot required and 1 makes it
  // optional.
  EXPECT_EQ(factions.FindSlot(9)->required, 1);
  EXPECT_EQ(factions.FindSlot(9)->GetTickets(), -1);
  EXPECT_EQ(factions.FindSlot(10)->required, 0);
  // A slot belongs to the faction that lists its name. Slot 9 is listed above; slot 10 is in no
  // list, so it has no faction.
  EXPECT_EQ(factions.FindFactionOfSlot(factions.FindSlot(9)), faction);
  EXPECT_EQ(factions.FindFactionOfSlot(factions.FindSlot(10)), nullptr);
  ASSERT_EQ(CScriptManager::Get().NamedPoints().size(), 1u);
  EXPECT_EQ(CScriptManager::Get().NamedPoints()[0].name_hash, 0xABCDu);
  // The unknown tag was skipped by its length: the chunk after it still arrived.
  EXPECT_EQ(CLevelRender::Get().occluder_setting, 3u);
}

TEST_F(LevelStartTest, TriggersOfKnownKindsAndBoxTriggersBecomeLevelTriggerRecords) {
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kEventTrigger,
                  LevelChunkPayload().U32(CrcStringConst("Manual")).U32(1).PutU8(40, 1).PadTo(44));
  writer.AddChunk(level_chunk::kEventTrigger, LevelChunkPayload().U32(CrcStringConst("Timer")).U32(2).PadTo(36));
  // Refused: shorter than its kind's fields, and a kind nobody knows.
  writer.AddChunk(level_chunk::kEventTrigger, LevelChunkPayload().U32(CrcStringConst("Timer")).U32(3));
  // The padding makes this record long enough for its length not to matter, so the unknown kind is
  // the reason it is refused.
  writer.AddChunk(level_chunk::kEventTrigger, LevelChunkPayload().U32(CrcStringConst("NoSuchKind")).PadTo(64));
  // The map box, with the two half sizes a frame needs.
  writer.AddChunk(level_chunk::kBoxTrigger, LevelChunkPayload()
                                                .PutF32(72, 40.0f)
                                                .PutF32(76, 30.0f)
                                                .PutU32(0x50, level_chunk_field::kBoxTriggerGpsValue)
                                                .PutU8(0x58, 1));
  writer.AddChunk(level_chunk::kBoxTrigger, LevelChunkPayload().PutU8(0x58, 0));
  // The map's count is compared with its value before the start, so the check does not depend on
  // what was in the map already.
  const uint32_t gps_before = CGPSMap::Get().entries[1];
  ASSERT_TRUE(Start(writer));
  const auto& triggers = CScriptManager::Get().Triggers();
  // Two event triggers and two box triggers remain, in the order of the file; the two refused
  // records leave no gaps.
  ASSERT_EQ(triggers.size(), 4u);
  EXPECT_EQ(triggers[0]->Kind(), CrcStringConst("Manual"));
  EXPECT_EQ(triggers[0]->GetName(), 1u);
  EXPECT_TRUE(triggers[0]->KeepExpression());  // a manual trigger keeps its value for the level
  // The record keeps its full payload of 44 bytes, not just the fields read while loading.
  EXPECT_EQ(triggers[0]->Record().size(), 44u);
  // A manual record builds its trigger as it loads, with its initial value.
  ASSERT_NE(CManualTrigger::FindByName(1), nullptr);
  // The record points at the very trigger that was built, so later use needs no search by name.
  // The timer below has nothing built for it yet.
  EXPECT_EQ(triggers[0]->cached, CManualTrigger::FindByName(1));
  EXPECT_TRUE(CManualTrigger::FindByName(1)->GetValue());
  EXPECT_EQ(triggers[1]->Kind(), CrcStringConst("Timer"));
  EXPECT_EQ(triggers[1]->cached, nullptr);
  EXPECT_FALSE(triggers[1]->KeepExpression());
  EXPECT_TRUE(triggers[2]->KeepExpression());  // the box record's latch byte
  EXPECT_FALSE(triggers[3]->KeepExpression());
  EXPECT_EQ(CGPSMap::Get().entries[1], gps_before + 1);  // only the marked box went to the map
}

TEST_F(LevelStartTest, ADamagedFileCreatesNothing) {
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kSoldier, LevelChunkPayload().PadTo(0x70));
  // The chunk announces 1000 bytes but only 8 follow. The soldier before it fits its own length,
  // and still no core may be left: damage anywhere in the file counts against all of it.
  writer.AddRawChunk(level_chunk::kVehicle, 1000, std::vector<uint8_t>(8));
  EXPECT_FALSE(Start(writer));
  EXPECT_TRUE(CSpawnManager::Get().level_cores.empty());
}

TEST_F(LevelStartTest, TheWorldChunkMakesTheWorldObjectUntilTheTeardownReleasesIt) {
  // The count is taken before the level starts, so the comparison at the end shows that the
  // teardown freed every object the start made.
  const int32_t live = VornObject::LiveCount();
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kWorld, LevelChunkPayload().U32(0).U32(0x1234).U32(CrcStringConst("Allies")));
  ASSERT_TRUE(Start(writer));
  CBuilding* world = GetLevelWorldObject();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(GetWorldTemplateKey(), 0x1234u);
  EXPECT_EQ(world->type_hash, 0x1234u);
  EXPECT_EQ(CLevelRender::Get().world_object, world);
  EXPECT_EQ(CFactionManager::Get().default_name, CrcStringConst("Allies"));
  // Two references are held while the level runs, and the teardown has to give up both or the live
  // count would stay too high.
  EXPECT_EQ(world->RefCount(), 2);
  TeardownLevel();
  EXPECT_EQ(GetLevelWorldObject(), nullptr);
  EXPECT_EQ(VornObject::LiveCount(), live);
}

TEST(TimeScaleTest, TheNinthPushOnlyCountsAndPopsRestoreDownToOne) {
  CClock& clock = CClock::GetGameClock();
  // The game clock and the depth are shared by the process, so the test starts from a known depth
  // of 0.
  ResetTimeScaleDepth();
  float scales[8];
  // The scales run from 0.5 to 1.375 in steps of an eighth, which floats hold exactly, so plain
  // equality is enough. The last one makes a rate of 1000 * 1.375 = 1375.
  for (int i = 0; i < 8; ++i) scales[i] = 0.5f + 0.125f * static_cast<float>(i);
  // A push returns the scale that was in force before it, here the normal speed of 1.
  EXPECT_EQ(PushTimeScale(scales[0]), 1.0f);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(PushTimeScale(scales[i]), scales[i - 1]);
  EXPECT_EQ(clock.GetRate(), 1375u);
  EXPECT_EQ(PushTimeScale(3.0f), scales[7]);  // the ninth: only the depth grows
  EXPECT_EQ(GetTimeScaleDepth(), 9);
  EXPECT_EQ(clock.GetScale(), scales[7]);
  // This pop undoes the ninth push: the depth goes from 9 to 8 and the scale stays, since that
  // push never changed it. Each push needs its own pop even when it had no effect.
  PopTimeScale();
  EXPECT_EQ(clock.GetScale(), scales[7]);
  for (int i = 6; i >= 0; --i) {
    PopTimeScale();
    EXPECT_EQ(clock.GetScale(), scales[i]);
  }
  PopTimeScale();
  EXPECT_EQ(clock.GetScale(), 1.0f);
  EXPECT_EQ(clock.GetRate(), 1000u);
  // More pops than pushes: the depth stays at 0 and the next push is the first.
  PopTimeScale();
  EXPECT_EQ(GetTimeScaleDepth(), 0);
  EXPECT_EQ(PushTimeScale(0.25f), 1.0f);
  EXPECT_EQ(GetTimeScaleDepth(), 1);
  // The push of 0.25 is still in force at this point. After these two calls the clock has to run
  // at normal speed again, with no pop made for it.
  ReleaseLevelState();
  ResetTimeScaleDepth();
  EXPECT_EQ(clock.GetScale(), 1.0f);
}

TEST(LevelStateParamRecordTest, HoldsAtMostFourValues) {
  LevelStateParamRecord record;
  for (uint32_t v = 1; v <= 4; ++v) EXPECT_TRUE(record.Append(v));
  // A fifth value is turned away with false and does not overwrite one of the four, so the count
  // stays at 4.
  EXPECT_FALSE(record.Append(5));
  EXPECT_EQ(record.count, 4);
  record.Clear();
  EXPECT_EQ(record.count, 0);
}

// The level file is looked up by name hash in the mounted packages. A hash that is not found, or a
// hash of 0, is an ordinary failure reported by the return value.
TEST(LoadLevelObjectsTest, WithoutTheFileInTheMountedPackagesTheLoadFails) {
  EXPECT_FALSE(LoadLevelObjects(CrcStringConst("no level")));
  EXPECT_FALSE(LoadLevelObjects(0));
}

}  // namespace
