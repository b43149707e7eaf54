#include "app/world_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/time/game_random.h"
#include "foundation/class_table.h"
#include "foundation/play_object_stand_in.h"
#include "rules/rules_services.h"
#include "script/actions/behaviour_state.h"
#include "world/mounted_weapon.h"
#include "world/world_services.h"

namespace {

// Two classes of play-created objects with the shared stand-in state (a
// link and a value), in a class table of the test's own beside the
// program's mounted weapon: the snapshot's own workings, whatever the
// game's classes save.
class SnapshotLevelObject : public CPlayObjectStandIn {
 public:
  static CSerializable* Create() { return CreateClassTableObject<SnapshotLevelObject>(); }
  const char* GetClassName() const override { return "SnapshotLevelObject"; }
  int GetClassIndex() const override { return 0; }
};
class SnapshotPlayObject : public CPlayObjectStandIn {
 public:
  static CSerializable* Create() { return CreateClassTableObject<SnapshotPlayObject>(); }
  const char* GetClassName() const override { return "SnapshotPlayObject"; }
  int GetClassIndex() const override { return 1; }
};

// Class indices of the test's table.
constexpr int kCivilianScript = 0;
constexpr int kPlayObject = 1;
constexpr int kMountedWeapon = 2;
constexpr int kMedic = 1;

CClassTable& Table() {
  static CClassTable table;
  static const bool built = [] {
    table.Register("SnapshotLevelObject", &SnapshotLevelObject::Create);
    table.Register("SnapshotPlayObject", &SnapshotPlayObject::Create);
    table.Register("CMountedWeapon", CClassTable::Get().EntryAt(kMountedWeapon)->factory);
    return true;
  }();
  (void)built;
  return table;
}

constexpr uint32_t kBufferBytes = 8192;

// A play object whose class the table does not know.
class WorldSnapshotUnregisteredObject : public CPlayObjectStandIn {
 public:
  const char* GetClassName() const override { return "UnregisteredObject"; }
};

// A class of a table of the test's own that notes whether its values are
// read while the snapshot is loading.
class LoadingProbe : public CPlayObjectStandIn {
 public:
  static CSerializable* Create() { return CreateClassTableObject<LoadingProbe>(); }
  const char* GetClassName() const override { return "LoadingProbe"; }
  int GetClassIndex() const override { return index; }
  void Serialize(CBitStream& stream, int pass) override {
    if (pass == 5) read_while_loading = IsWorldSnapshotLoading();
    CPlayObjectStandIn::Serialize(stream, pass);
  }
  static inline int index = -1;
  static inline bool read_while_loading = false;
};

// What a test compares of a world: the live list in order, each object's
// class, flag, value and the list position of its link (-1 null, -2 an
// object outside the list).
struct ObjectView {
  std::string class_name;
  bool flagged;
  uint32_t value;
  int link;
  bool operator==(const ObjectView&) const = default;
};

std::vector<CSerializable*> LiveList() {
  std::vector<CSerializable*> out;
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) out.push_back(o);
  return out;
}

std::vector<uint32_t> LiveIds() {
  std::vector<uint32_t> out;
  for (CSerializable* o : LiveList()) out.push_back(CSerializable::GetId(o));
  return out;
}

std::vector<ObjectView> DescribeWorld() {
  const std::vector<CSerializable*> list = LiveList();
  std::vector<ObjectView> out;
  for (CSerializable* o : list) {
    auto* object = dynamic_cast<CPlayObjectStandIn*>(o);
    int link = -1;
    if (object->link != nullptr) {
      const auto it = std::find(list.begin(), list.end(), object->link);
      link = it == list.end() ? -2 : static_cast<int>(it - list.begin());
    }
    out.push_back({o->GetClassName(), CSerializable::GetFlag(o), object->value, link});
  }
  return out;
}

CPlayObjectStandIn* AsStandIn(CSerializable* object) { return dynamic_cast<CPlayObjectStandIn*>(object); }

class WorldSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSerializable::ResetIds();
    CSerializable::SetIdsOn(true);
    ResetSubsystems();
    Table().ClearSnapshotUsed();
    SetLogSink([](LogLevel, const char*, const std::string&) {});
  }

  void TearDown() override {
    std::set<CSerializable*> all(owned_.begin(), owned_.end());
    for (CSerializable* o : LiveList()) all.insert(o);
    for (CSerializable* o : all) DestroyClassTableObject(o);
    CSerializable::ResetIds();
    Table().ClearSnapshotUsed();
    // The difficulty and the other values a snapshot restores stay with the
    // process: the tests after these start from the defaults.
    ResetSubsystems();
    SetLogSink(nullptr);
  }

  static void ResetSubsystems() {
    CSideRelations::Get().difficulty = 0;
    ProjectileEffectCounter = 0;
    BehaviourFlags = 0;
    CGameRandom::Get().SetSnapshotWords({0, 0, 0, 0, 0});
  }

  CSerializable* Create(int class_index) {
    CSerializable* object = Table().Create(class_index);
    owned_.push_back(object);
    return object;
  }

  void Destroy(CSerializable* object) {
    owned_.erase(std::find(owned_.begin(), owned_.end(), object));
    DestroyClassTableObject(object);
  }

  // The level as its package builds it: the same objects with the same ids
  // on every load, each linked to the one before, then flagged.
  std::vector<CSerializable*> LoadLevel(const std::vector<int>& classes) {
    std::vector<CSerializable*> level;
    for (size_t i = 0; i < classes.size(); ++i) {
      CSerializable* object = Create(classes[i]);
      AsStandIn(object)->value = 100 + static_cast<uint32_t>(i);
      AsStandIn(object)->link = level.empty() ? nullptr : level.back();
      level.push_back(object);
    }
    CSerializable::MarkAllObjects();
    return level;
  }

  // A change of application state: the list is emptied, the old level's
  // objects stay in memory (their heap would be thrown away). The test keeps
  // them to free them at its end.
  void ChangeState() {
    for (CSerializable* o : LiveList()) {
      if (std::find(owned_.begin(), owned_.end(), o) == owned_.end()) owned_.push_back(o);
    }
    CSerializable::ResetIds();
  }

  // Bits that SerializeWorldState writes in pass 0.
  static uint32_t WorldStatePass0Bits() {
    CBitBuffer scratch(4096);
    SerializeWorldState(scratch, 0);
    return scratch.GetPosition();
  }

  std::vector<CSerializable*> owned_;
};

const std::vector<int> kLevelClasses = {kMedic, kCivilianScript, kCivilianScript, kCivilianScript, kMedic, kCivilianScript};

TEST_F(WorldSnapshotTest, RoundTripIntoTheFreshLevelRestoresObjectsReferencesAndState) {
  std::vector<CSerializable*> level = LoadLevel(kLevelClasses);  // ids 2..7
  // Play: a level object is destroyed, objects appear, state moves on.
  AsStandIn(level[3])->link = nullptr;
  Destroy(level[2]);  // id 4
  CSerializable* soldier = Create(kCivilianScript);
  CSerializable* projectile = Create(kPlayObject);
  CSerializable* member = Create(kCivilianScript);
  AsStandIn(soldier)->value = 7001;
  AsStandIn(soldier)->link = level[0];
  AsStandIn(projectile)->value = 7002;
  AsStandIn(projectile)->link = member;
  AsStandIn(member)->value = 7003;
  AsStandIn(member)->link = soldier;
  AsStandIn(level[5])->link = projectile;
  AsStandIn(level[1])->value = 555;
  CSideRelations::Get().difficulty = 2;
  ProjectileEffectCounter = -3;
  BehaviourFlags = 0x5A5A0001u;
  const CGameRandom::SnapshotWords random = {0x1234, 11, 22, 33, 44};
  CGameRandom::Get().SetSnapshotWords(random);

  const std::vector<ObjectView> saved_world = DescribeWorld();
  const std::vector<uint32_t> writer_ids = LiveIds();
  const uint32_t writer_highest = CSerializable::HighestId();

  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, Table()));
  const uint32_t written_bits = buffer.GetPosition();
  EXPECT_EQ(written_bits % 8, 0u);
  EXPECT_TRUE(Table().SnapshotUsed());
  // Writing changed nothing of the writer's own world.
  EXPECT_EQ(LiveIds(), writer_ids);
  EXPECT_EQ(DescribeWorld(), saved_world);
  EXPECT_EQ(CSerializable::HighestId(), writer_highest);
  EXPECT_EQ(CSerializable::IdWidth(), 32u);

  ChangeState();
  ResetSubsystems();
  Table().ClearSnapshotUsed();
  std::vector<CSerializable*> fresh = LoadLevel(kLevelClasses);
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, Table()));

  // The reader consumed exactly what the writer wrote.
  EXPECT_EQ(buffer.GetPosition(), written_bits);
  EXPECT_EQ(DescribeWorld(), saved_world);
  // Level objects keep their ids; the three new ones are packed behind them.
  EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(CSerializable::HighestId(), 10u);
  // The destroyed level object of the fresh level is out of the scheme.
  EXPECT_EQ(CSerializable::GetIdWord(fresh[2]), CSerializable::kNoIdWord);
  EXPECT_EQ(CSerializable::FindById(4), nullptr);
  EXPECT_EQ(CSerializable::FindById(2), fresh[0]);
  EXPECT_STREQ(CSerializable::FindById(8)->GetClassName(), "SnapshotLevelObject");
  EXPECT_EQ(CSerializable::FindById(8)->GetClassIndex(), kCivilianScript);

  EXPECT_EQ(CSideRelations::Get().difficulty, 2u);
  EXPECT_EQ(ProjectileEffectCounter, -3);
  EXPECT_EQ(BehaviourFlags, 0x5A5A0001u);
  EXPECT_EQ(CGameRandom::Get().GetSnapshotWords(), random);
  EXPECT_TRUE(Table().SnapshotUsed());
  EXPECT_FALSE(IsWorldSnapshotLoading());
  EXPECT_EQ(CSerializable::IdTableSize(), 0u);
  EXPECT_EQ(CSerializable::IdWidth(), 32u);

  // A second save of the restored world reads back to the same world again.
  CBitBuffer again(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(again, Table()));
  ChangeState();
  LoadLevel(kLevelClasses);
  ASSERT_TRUE(again.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(again, Table()));
  EXPECT_EQ(DescribeWorld(), saved_world);
}

TEST_F(WorldSnapshotTest, RenumbersPlayObjectsBehindTheLevelObjects) {
  // Level objects 2, 3, 5 (4 was destroyed while loading); play objects 9
  // and 12 survive of 6 to 12.
  std::vector<CSerializable*> made;
  for (int i = 0; i < 4; ++i) made.push_back(Create(kMedic));
  Destroy(made[2]);
  CSerializable::MarkAllObjects();
  std::vector<CSerializable*> play;
  for (int i = 0; i < 7; ++i) play.push_back(Create(kPlayObject));  // 6..12
  ASSERT_EQ(CSerializable::GetId(play.back()), 12u);
  for (int i : {0, 1, 2, 4, 5}) Destroy(play[i]);
  ASSERT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 5, 9, 12}));

  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, Table()));
  const uint32_t written = buffer.GetPosition();
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(32), kWorldSnapshotStartTag);
  // The body's length: up to the end tag, before the alignment to a byte.
  EXPECT_LE(written - kWorldSnapshotSealBits - buffer.ReadBits(32), 7u);
  buffer.ReadBits(32);                // its checksum
  EXPECT_EQ(buffer.ReadBits(8), 0u);  // difficulty
  EXPECT_EQ(buffer.ReadBits(8), 3u);  // id width
  EXPECT_EQ(buffer.ReadBits(32), 5u);
  EXPECT_EQ(buffer.ReadBits(32), 7u);
  ASSERT_TRUE(buffer.SetPosition(buffer.GetPosition() + WorldStatePass0Bits()));
  struct Entry {
    uint32_t id;
    bool flagged;
  };
  for (const Entry& expected : {Entry{2, true}, Entry{3, true}, Entry{5, true}, Entry{6, false}, Entry{7, false}}) {
    SCOPED_TRACE(expected.id);
    EXPECT_EQ(buffer.ReadBits(3), expected.id);
    EXPECT_EQ(buffer.ReadBool(), expected.flagged);
    if (!expected.flagged) {
      EXPECT_EQ(buffer.ReadBits(32), static_cast<uint32_t>(kPlayObject));
    }
  }
  // The writer keeps its own ids.
  EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 5, 9, 12}));
}

TEST_F(WorldSnapshotTest, PlayObjectsTakeIdsAboveTheLevelsEvenWhenItsLastObjectIsGone) {
  std::vector<CSerializable*> level = LoadLevel({kMedic, kCivilianScript, kMedic});  // ids 2..4
  Destroy(level[2]);
  CSerializable* play = Create(kPlayObject);  // id 4 again in the running level
  ASSERT_EQ(CSerializable::GetId(play), 4u);
  AsStandIn(play)->value = 9;
  AsStandIn(level[0])->link = play;
  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, Table()));
  // The writer keeps its own ids.
  EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 4}));

  ChangeState();
  std::vector<CSerializable*> fresh = LoadLevel({kMedic, kCivilianScript, kMedic});
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, Table()));
  // The fresh level's object 4 (destroyed before the save) is out; the play
  // object came back behind the level's highest id.
  EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 5}));
  EXPECT_EQ(CSerializable::GetIdWord(fresh[2]), CSerializable::kNoIdWord);
  CSerializable* restored = CSerializable::FindById(5);
  ASSERT_NE(restored, nullptr);
  EXPECT_STREQ(restored->GetClassName(), "SnapshotPlayObject");
  EXPECT_EQ(AsStandIn(restored)->value, 9u);
  EXPECT_EQ(AsStandIn(fresh[0])->link, restored);
}

TEST_F(WorldSnapshotTest, AMountedWeaponIsCreatedAgainWithItsState) {
  std::vector<CSerializable*> level = LoadLevel({kMedic, kCivilianScript});  // ids 2..3
  auto* weapon = dynamic_cast<CMountedWeapon*>(Create(kMountedWeapon));
  ASSERT_NE(weapon, nullptr);
  weapon->magazineCount = 17;
  weapon->fireMode = 2;
  weapon->spread = 0.25f;
  // A gunner reference to an object that is not a core is never held.
  weapon->SetGunner(level[1]);
  EXPECT_EQ(weapon->gunnerCoreId, 0u);
  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, Table()));

  ChangeState();
  LoadLevel({kMedic, kCivilianScript});
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, Table()));
  auto* restored = dynamic_cast<CMountedWeapon*>(CSerializable::FindById(4));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->magazineCount, 17);
  EXPECT_EQ(restored->fireMode, 2);
  EXPECT_EQ(restored->spread, 0.25f);
  EXPECT_EQ(restored->Gunner(), nullptr);
}

TEST_F(WorldSnapshotTest, LevelWithoutPlayObjectsWritesNoClassIndexAndCreatesNothing) {
  LoadLevel({kMedic, kCivilianScript, kCivilianScript});
  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, Table()));
  ASSERT_TRUE(buffer.SetPosition(kWorldSnapshotSealBits + 80 + WorldStatePass0Bits()));
  for (uint32_t id : {2u, 3u, 4u}) {
    EXPECT_EQ(buffer.ReadBits(3), id);
    EXPECT_TRUE(buffer.ReadBool());
  }

  ChangeState();
  const std::vector<CSerializable*> fresh = LoadLevel({kMedic, kCivilianScript, kCivilianScript});
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, Table()));
  EXPECT_EQ(LiveList(), fresh);
}

TEST_F(WorldSnapshotTest, ThreeHundredIdsTravelInNineBits) {
  std::vector<int> classes(299, kMedic);  // ids 2..300
  LoadLevel(classes);
  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, Table()));
  ASSERT_TRUE(buffer.SetPosition(kWorldSnapshotSealBits + 8));
  EXPECT_EQ(buffer.ReadBits(8), 9u);
  EXPECT_EQ(buffer.ReadBits(32), 299u);
  EXPECT_EQ(buffer.ReadBits(32), 300u);

  ChangeState();
  LoadLevel(classes);
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, Table()));
  EXPECT_EQ(CSerializable::HighestId(), 300u);
}

TEST_F(WorldSnapshotTest, ObjectsThatCannotBeCreatedAgainAreLeftOutAndReadBackAsNull) {
  std::vector<CSerializable*> level = LoadLevel({kMedic, kCivilianScript});
  // An unflagged object of an unregistered class, and one built with ids off.
  auto unregistered = std::make_unique<WorldSnapshotUnregisteredObject>();
  std::unique_ptr<WorldSnapshotUnregisteredObject> outside;
  {
    CSerializableIdsOff ids_off;
    outside = std::make_unique<WorldSnapshotUnregisteredObject>();
  }
  CSerializable* projectile = Create(kPlayObject);
  AsStandIn(level[0])->link = unregistered.get();
  AsStandIn(level[1])->link = outside.get();
  AsStandIn(projectile)->link = level[1];

  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, Table()));
  EXPECT_EQ(CSerializable::GetId(unregistered.get()), 4u);
  ASSERT_TRUE(buffer.SetPosition(kWorldSnapshotSealBits + 16));
  EXPECT_EQ(buffer.ReadBits(32), 3u);  // the unregistered object is not counted
  unregistered.reset();

  ChangeState();
  LoadLevel({kMedic, kCivilianScript});
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, Table()));
  EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 4}));
  const std::vector<ObjectView> expected = {
      {"SnapshotPlayObject", true, 100, -1}, {"SnapshotLevelObject", true, 101, -1}, {"SnapshotPlayObject", false, 0, 1}};
  EXPECT_EQ(DescribeWorld(), expected);
}

TEST_F(WorldSnapshotTest, ObjectsAreCreatedFromTheGivenTableWhileTheLoadingFlagIsSet) {
  CClassTable table;
  LoadingProbe::index = table.Register("LoadingProbe", &LoadingProbe::Create);
  ASSERT_EQ(LoadingProbe::index, 0);
  LoadLevel({kMedic});
  CSerializable* probe = LoadingProbe::Create();
  owned_.push_back(probe);
  AsStandIn(probe)->value = 42;
  CBitBuffer buffer(kBufferBytes);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, table));
  EXPECT_TRUE(table.SnapshotUsed());

  ChangeState();
  LoadLevel({kMedic});
  LoadingProbe::read_while_loading = false;
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, table));
  const std::vector<ObjectView> expected = {{"SnapshotPlayObject", true, 100, -1}, {"LoadingProbe", false, 42, -1}};
  EXPECT_EQ(DescribeWorld(), expected);
  EXPECT_TRUE(LoadingProbe::read_while_loading);
  EXPECT_FALSE(IsWorldSnapshotLoading());
  LoadingProbe::index = -1;
}

TEST_F(WorldSnapshotTest, WriterReportsAStreamTooSmallAndKeepsItsIds) {
  LoadLevel({kMedic, kCivilianScript});
  Create(kPlayObject);
  const std::vector<uint32_t> ids = LiveIds();
  CBitBuffer buffer(16);
  EXPECT_FALSE(SaveWorldSnapshot(buffer, Table()));
  EXPECT_EQ(LiveIds(), ids);
  EXPECT_EQ(CSerializable::IdWidth(), 32u);
}

TEST_F(WorldSnapshotTest, SubsystemsSerialiseInTheirFixedOrder) {
  const std::vector<std::string> walk = {
      "CPlayerManager::Serialize",   "CScoreKeeper::Serialize",      "CScriptManager::Serialize",
      "CAIManager::Serialize",       "CNavWorld::Serialize",         "CSpawnManager::Serialize",
      "CGroupManager::Serialize",    "CSavePointManager::Serialize", "CCasevacManager::Serialize",
      "CObjectiveManager::Serialize", "CHUDController::Serialize",   "CContactTracker::Serialize",
      "CProjectileManager::Serialize", "CCameraSystem::Serialize",   "CCinematicManager::Serialize",
      "CFactionManager::Serialize",  "CVOReportManager::Serialize",  "CParticleEffectManager::Serialize",
      "CReportList::Serialize",      "CAirstrike::Serialize",
  };
  CBitBuffer buffer(1024);
  SetCallTraceEnabled(true);
  ClearCallTrace();
  SerializeWorldState(buffer, 4);
  EXPECT_EQ(CallTrace(), walk);
  ClearCallTrace();
  ASSERT_TRUE(buffer.SetPosition(0));
  SerializeWorldState(buffer, 5);
  std::vector<std::string> read_walk = walk;
  // The cinematic values bring the HUD's cinematic mode in line.
  read_walk.insert(std::find(read_walk.begin(), read_walk.end(), "CCinematicManager::Serialize") + 1,
                   "HideHUDForCinematic");
  read_walk.push_back("FixUpBehavioursAfterLoad");
  EXPECT_EQ(CallTrace(), read_walk);
  SetCallTraceEnabled(false);
  ClearCallTrace();
}

// Damaged snapshots: each is refused, and a refusal in the object table
// leaves the fresh level's list as it was.
class WorldSnapshotRefusalTest : public WorldSnapshotTest {
 protected:
  // A snapshot of the level with two play objects (ids 8 and 9), and the bit
  // position of its object table.
  void WriteSnapshot() {
    std::vector<CSerializable*> level = LoadLevel(kLevelClasses);
    AsStandIn(Create(kCivilianScript))->link = level[0];
    AsStandIn(Create(kCivilianScript))->link = level[5];
    buffer_ = std::make_unique<CBitBuffer>(kBufferBytes);
    ASSERT_TRUE(SaveWorldSnapshot(*buffer_, Table()));
    written_bits_ = buffer_->GetPosition();
    ASSERT_TRUE(buffer_->SetPosition(32));
    body_bits_ = buffer_->ReadBits(32);
    table_position_ = kWorldSnapshotSealBits + 80 + WorldStatePass0Bits();
    ChangeState();
    ResetSubsystems();
  }

  // Changes bits of the body and seals the snapshot again, so that the
  // checks behind the checksum see the change.
  void PatchBits(uint32_t position, uint32_t value, uint32_t bits) {
    ASSERT_TRUE(buffer_->SetPosition(position));
    buffer_->WriteBits(value, bits);
    ASSERT_TRUE(SealWorldSnapshot(*buffer_, 0, body_bits_));
  }

  // Loads into a fresh level; returns the result and checks the clean-up.
  bool Load(const std::vector<int>& fresh_classes, uint32_t size_bytes) {
    const std::vector<CSerializable*> fresh = LoadLevel(fresh_classes);
    CBitBuffer stream(buffer_->Data(), size_bytes, false);
    const bool loaded = LoadWorldSnapshot(stream, Table());
    EXPECT_FALSE(IsWorldSnapshotLoading());
    EXPECT_EQ(CSerializable::IdTableSize(), 0u);
    EXPECT_EQ(CSerializable::IdWidth(), 32u);
    return loaded;
  }

  std::unique_ptr<CBitBuffer> buffer_;
  uint32_t written_bits_ = 0;
  uint32_t body_bits_ = 0;
  uint32_t table_position_ = 0;
};

TEST_F(WorldSnapshotRefusalTest, IntactSnapshotLoads) {
  WriteSnapshot();
  EXPECT_TRUE(Load(kLevelClasses, kBufferBytes));
  EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(WorldSnapshotRefusalTest, DamagedHeaderOrObjectTableIsRefusedBeforeAnyObjectStays) {
  // Entry k of the table: id (4 bits) and flag; the play objects are
  // entries 6 and 7 and carry a 32-bit class index.
  struct Patch {
    uint32_t position;  // from the start, or from the table when `in_table`
    bool in_table;
    uint32_t value;
    uint32_t bits;
  };
  struct Damage {
    const char* what;
    std::vector<Patch> patches;
  };
  const uint32_t entry6 = 6 * 5;
  const auto past_the_table = static_cast<uint32_t>(Table().Count());
  const Damage damages[] = {
      {"start tag", {{0, false, 0x5342504Fu, 32}}},
      {"difficulty 3", {{96, false, 3, 8}}},
      {"id width not that of the highest id", {{104, false, 5, 8}}},
      {"object count far too large", {{112, false, 0x00FFFFFFu, 32}}},
      {"more objects than ids", {{112, false, 9, 32}}},
      {"object count beyond the stream",
       {{104, false, 31, 8}, {112, false, 0x10000000u, 32}, {144, false, 0x7FFFFFFFu, 32}}},
      {"highest id beyond the loaded level", {{104, false, 8, 8}, {144, false, 200, 32}}},
      {"highest id that no object has", {{144, false, 12, 32}}},
      {"repeated id", {{5, true, 2, 4}}},
      {"id beyond the highest id", {{entry6 + 5 + 32, true, 15, 4}}},
      {"level object the fresh level lacks", {{0, true, 8, 4}}},
      {"class index past the table", {{entry6 + 5, true, past_the_table, 32}}},
      {"negative class index", {{entry6 + 5, true, 0xFFFFFFFFu, 32}}},
      {"play object flagged as a level object", {{entry6 + 4, true, 1, 1}}},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    WriteSnapshot();
    for (const Patch& patch : damage.patches) {
      PatchBits((patch.in_table ? table_position_ : 0) + patch.position, patch.value, patch.bits);
    }
    EXPECT_FALSE(Load(kLevelClasses, kBufferBytes));
    // No created object stays behind; the fresh level is untouched.
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(CSerializable::HighestId(), 7u);
    ChangeState();
  }
}

TEST_F(WorldSnapshotRefusalTest, AnotherVersionACutAndADamagedSnapshotAreRefusedBeforeTheLevelChanges) {
  struct Case {
    const char* what;
    uint32_t flip_at;  // a bit to flip (0: none)
    uint32_t tag;      // the start tag written (0: the writer's)
    uint32_t cut;      // bytes kept (0: the whole buffer)
  };
  const Case cases[] = {
      {"the version before the seal", 0, 0x53424F48u, 0},
      {"an older version", 0, 0x53424F41u, 0},
      {"cut short", 0, 0, 0},
      {"a flipped bit in the body", 1, 0, 0},
      {"a flipped bit in the last byte", 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSnapshot();
    uint32_t keep = kBufferBytes;
    if (c.tag != 0) {
      ASSERT_TRUE(buffer_->SetPosition(0));
      buffer_->WriteBits(c.tag, 32);
    } else if (c.flip_at != 0) {
      const uint32_t at = c.flip_at == 1 ? table_position_ + 3 : kWorldSnapshotSealBits + body_bits_ - 1;
      ASSERT_TRUE(buffer_->SetPosition(at));
      const bool bit = buffer_->ReadBool();
      ASSERT_TRUE(buffer_->SetPosition(at));
      buffer_->WriteBool(!bit);
    } else {
      keep = (kWorldSnapshotSealBits + body_bits_) / 8 - 1;
    }
    EXPECT_FALSE(Load(kLevelClasses, keep));
    EXPECT_FALSE(WorldSnapshotLoadChangedLevel());
    EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(CSerializable::HighestId(), 7u);
    ChangeState();
  }
}

TEST_F(WorldSnapshotRefusalTest, FreshLevelWithoutASavedLevelObjectIsRefused) {
  WriteSnapshot();
  EXPECT_FALSE(Load({kMedic, kCivilianScript, kCivilianScript}, kBufferBytes));
  EXPECT_EQ(LiveIds(), (std::vector<uint32_t>{2, 3, 4}));
}

TEST_F(WorldSnapshotRefusalTest, CutOrDamagedTailIsRefused) {
  WriteSnapshot();
  // Cut before its end.
  EXPECT_FALSE(Load(kLevelClasses, (written_bits_ / 8) - 12));
  ChangeState();
  // The end tag damaged: it lies in front of the alignment of 0 to 7 bits.
  uint32_t end_tag = written_bits_ - 32;
  while (true) {
    ASSERT_TRUE(buffer_->SetPosition(end_tag));
    if (buffer_->ReadBits(32) == kWorldSnapshotEndTag) break;
    ASSERT_GT(end_tag, written_bits_ - 40);
    --end_tag;
  }
  PatchBits(end_tag, 0x45424F54u, 32);
  EXPECT_FALSE(Load(kLevelClasses, kBufferBytes));
  ChangeState();
  // Too short even for the header.
  EXPECT_FALSE(Load(kLevelClasses, 8));
  ChangeState();
  EXPECT_FALSE(Load(kLevelClasses, 0));
}

}  // namespace
