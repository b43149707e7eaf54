// The world objects in the program's own path: the sample level "outpost"
// through the real package request applies its weapon chunks (and refuses
// its short one), the level after it starts from the built-in records, and
// the debug console reaches the records and the game objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/sample_level_driver.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "world/game_object.h"
#include "world/mounted_weapon.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

class WorldSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Debug);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> log_;
  LogLevel kept_level_ = LogLevel::Info;
};

CGameObject* LiveGameObject(const char* name) {
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    auto* object = dynamic_cast<CGameObject*>(o);
    if (object != nullptr && object->NameHash() == CrcString(0, name)) return object;
  }
  return nullptr;
}

bool Hidden(const VornBaseNode* node) {
  return node != nullptr && (static_cast<const VornObject*>(node)->flags & VornObject::kFlagHidden) != 0;
}

TEST_F(WorldSampleLevelTest, TheOutpostsWeaponChunksApplyAndTheNextLevelStartsFromTheBuiltInRecords) {
  StartUp();
  const int m4 = FindWeaponIdByName(CrcStringConst("M4"));
  ASSERT_EQ(m4, 1);
  EnterGame("outpost");
  const CWeaponRecord* record = GetWeaponRecord(m4);
  EXPECT_EQ(record->magazineSize, 40);
  EXPECT_EQ(record->burstMax, 6);
  EXPECT_FLOAT_EQ(record->shotInterval, 0.15f);
  EXPECT_FLOAT_EQ(record->damageRating, 1.5f);
  EXPECT_TRUE(Logged("overrides weapon 1 (magazine 40"));
  // The short chunk is refused with the file and chunk named; the saw keeps
  // its built-in magazine.
  EXPECT_TRUE(Logged("weapon chunk at offset"));
  EXPECT_TRUE(Logged("refused: 12 bytes, a weapon override needs 108"));
  EXPECT_EQ(GetWeaponRecord(8)->magazineSize, 200);

  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Record M4"));
  EXPECT_TRUE(Logged("weapon 1 M4: magazine 40"));
  ReturnToShell();

  EnterGame("range");
  EXPECT_EQ(GetWeaponRecord(m4)->magazineSize, 30);
  EXPECT_FLOAT_EQ(GetWeaponRecord(m4)->damageRating, 1.0f);
  ReturnToShell();
  Quit();
}

TEST_F(WorldSampleLevelTest, TheConsoleListsAndDamagesGameObjectsByName) {
  StartUp();
  EnterGame("outpost");
  // A game object of the running level, in its memory.
  auto* crate = new CGameObject;
  crate->SetName("console_crate");
  crate->SetHitPoints(60, 100, 7);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Object.List"));
  EXPECT_TRUE(Logged("CGameObject id"));
  EXPECT_TRUE(Logged("hit points 60 of 100, vulnerability -1"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage console_crate 25"));
  EXPECT_TRUE(Logged("damage 25 taken; hit points 35, damage level 34"));
  EXPECT_EQ(crate->HitPoints(), 35);
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage console_crate 100"));
  EXPECT_TRUE(Logged("hit points 0, damage level 0, sub-model 0x00000000, destroyed"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage nothing_here 5"));
  EXPECT_TRUE(Logged("no game object named nothing_here"));
  crate->Release();
  ReturnToShell();
  Quit();
}

TEST_F(WorldSampleLevelTest, TheOutpostsCrateIsBuiltFromItsImageAndBreaksIntoItsExplodedModel) {
  StartUp();
  EnterGame("outpost");
  CGameObject* crate = LiveGameObject("supply_crate");
  CGameObject* model = LiveGameObject("supply_crate_model");
  CGameObject* lid = LiveGameObject("crate_lid");
  CGameObject* plank = LiveGameObject("crate_plank");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(lid, nullptr);
  ASSERT_NE(plank, nullptr);
  // The image's fields: name, place, model, the flag word's upper bits and
  // the node flags and damage-state levels; the set-up's hit points.
  EXPECT_STREQ(crate->GetClassName(), "CGameObject");
  EXPECT_EQ(crate->ModelHash(), CrcStringConst("crate_supply"));
  EXPECT_EQ(crate->FlagWord(), 0x0011);
  EXPECT_EQ(crate->WorldPosition().x, -8.0f);
  EXPECT_EQ(crate->WorldPosition().z, 4.0f);
  EXPECT_EQ(crate->HitPoints(), -1);
  EXPECT_EQ(crate->MaxHitPoints(), 100);
  EXPECT_NE(model->flags & CGameObject::kNodeHasDamageStates, 0u);
  EXPECT_EQ(lid->WorldPosition().y, 0.6f);
  EXPECT_EQ(NodeDamageStateLevel(lid), 90);
  // Every game object has an id of its own.
  std::vector<uint32_t> ids;
  for (CGameObject* object : {crate, model, lid, plank}) ids.push_back(CSerializable::GetId(object));
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    for (size_t k = 0; k < i; ++k) EXPECT_NE(ids[i], ids[k]);
  }
  VornBaseNode* whole = model->FindChildByNameHash(CrcStringConst("crate_whole"));
  VornBaseNode* damaged = model->FindChildByNameHash(CrcStringConst("crate_damaged"));
  VornBaseNode* wrecked = model->FindChildByNameHash(CrcStringConst("crate_wrecked"));
  VornBaseNode* exploded = crate->FindChildByNameHash(kExplodedNodeName);
  ASSERT_NE(exploded, nullptr);
  ASSERT_NE(exploded->FindChildByNameHash(kInactivePiecesNodeName), nullptr);
  ASSERT_NE(crate->FindChildByNameHash(kEffectLocatorGroupName), nullptr);
  EXPECT_EQ(NodeDamageStateLevel(static_cast<VornObject*>(damaged)), 60);
  EXPECT_EQ(NodeDamageStateLevel(static_cast<VornObject*>(wrecked)), 30);

  // Given hit points, the crate shows its states by damage level, then
  // breaks: the model hides and "p_exploded" shows.
  ASSERT_TRUE(ExecuteConsoleCommand("Object.HitPoints supply_crate 100"));
  EXPECT_TRUE(Hidden(exploded));
  EXPECT_FALSE(Hidden(whole));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage supply_crate 50"));
  EXPECT_EQ(model->HitPoints(), 50);
  EXPECT_FALSE(Hidden(damaged));
  EXPECT_TRUE(Hidden(whole));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage supply_crate 30"));
  EXPECT_FALSE(Hidden(wrecked));
  EXPECT_TRUE(Hidden(damaged));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage supply_crate 20"));
  EXPECT_EQ(crate->HitPoints(), 0);
  EXPECT_FALSE(Hidden(exploded));
  EXPECT_TRUE(Hidden(model));
  ReturnToShell();
  Quit();
}

TEST_F(WorldSampleLevelTest, WeaponsTakeTheirModelsFromTheOutpostsTemplates) {
  StartUp();
  EnterGame("outpost");
  // The rifle: muzzle and shell found, its grenade launcher hidden.
  CWeapon* rifle = CWeapon::Create(FindWeaponIdByName(CrcStringConst("M4")));
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(rifle->muzzleNode, nullptr);
  ASSERT_NE(rifle->shellNode, nullptr);
  EXPECT_EQ(rifle->muzzleNode->world.m[14], 0.6f);
  EXPECT_TRUE(Hidden(FindNodeInTree(rifle, CrcStringConst("grenade"))));
  // The sniper rifle's open bipod is hidden.
  CWeapon* sniper = CWeapon::Create(CWeapon::kM82A1);
  ASSERT_NE(sniper, nullptr);
  EXPECT_NE(sniper->muzzleNode, nullptr);
  EXPECT_TRUE(Hidden(FindNodeInTree(sniper, CrcStringConst("bipod_open"))));
  // The emplaced machine gun: its gun, muzzle and gunner's place.
  CMountedWeapon* mounted = CMountedWeapon::Create(CrcStringConst("CREWSERVE"));
  ASSERT_NE(mounted, nullptr);
  EXPECT_NE(mounted->gunNode, nullptr);
  EXPECT_NE(mounted->gunnerPositionNode, nullptr);
  EXPECT_NE(mounted->muzzleNode, nullptr);
  // The package's masters stay as they are: the copies are the weapons' own.
  EXPECT_NE(rifle->muzzleNode, FindNodeInTree(sniper, CrcStringConst("muzzle")));
  rifle->Release();
  sniper->Release();
  mounted->Release();
  ReturnToShell();
  Quit();
}

}  // namespace
