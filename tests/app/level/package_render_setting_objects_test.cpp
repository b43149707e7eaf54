// The package's render-setting objects: each one built as a game object
// that cannot be damaged, and the first 32 taking a settings slot each.
#include <gtest/gtest.h>

#include <vector>

#include "app/level/level_package.h"
#include "app/level/package_contents.h"
#include "effects/settings_slot_table.h"
#include "level_package_fixture.h"
#include "render/font.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "world/game_object.h"
#include "world/render_setting_object.h"

namespace {

using namespace package_section;

class PackageRenderSettingObjectsTest : public LevelPackageTest {
 protected:
  void SetUp() override {
    LevelPackageTest::SetUp();
    previous_ = SetRenderer(&renderer_);
    CLevelRender::Get().Unload();
    CSettingsSlotTable::Get().Clear();
  }
  void TearDown() override {
    ShutdownLevelPackage();
    CSettingsSlotTable::Get().Clear();
    CFontManager::Shutdown();
    CLevelRender::Get().Unload();
    SetRenderer(previous_);
    LevelPackageTest::TearDown();
  }
  // A package of `count` render-setting objects named 1 .. count, each
  // stored with 50 hit points; their record offsets.
  std::vector<uint32_t> Write(int count) {
    LevelPackageWriter w;
    const uint32_t first = w.AddSection(kRenderSettingObjects, count);
    std::vector<uint32_t> records;
    for (int i = 0; i < count; ++i) {
      const uint32_t r = first + PackageSectionRecordSize(kRenderSettingObjects) * static_cast<uint32_t>(i);
      w.PutU32(r + 8, 1);
      w.PutU32(r + 12, static_cast<uint32_t>(i + 1));
      for (uint32_t k = 0; k < 4; ++k) w.PutF32(r + 32 + 20 * k, 1.0f);
      w.PutU16(r + 0xE0, 50);
      w.PutU16(r + 0xE6, 0x0006);
      records.push_back(r);
    }
    WritePackage("settings.pak", w.Build(false));
    return records;
  }
  CConsoleRenderer renderer_;
  CRenderer* previous_ = nullptr;
};

TEST_F(PackageRenderSettingObjectsTest, ThirtyThreeObjectsAreBuiltAndTheFirstThirtyTwoTakeASlot) {
  const std::vector<uint32_t> records = Write(33);
  ASSERT_TRUE(LoadLevelPackage("D:\\settings.pak"));
  FixupPackageObjects();
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  ASSERT_EQ(table.Count(), 32u);
  EXPECT_EQ(RenderSettingObjectCount(), 32u);
  for (uint32_t i = 0; i < 33; ++i) {
    CGameObject* object = CGameObject::FromNode(PackageNodeAt(records[i]));
    ASSERT_NE(dynamic_cast<CRenderSettingObject*>(object), nullptr) << i;
    // A plain game object to every type test, immune whatever it stored.
    EXPECT_EQ(object->GetType(), kTypeCGameObject);
    EXPECT_EQ(object->HitPoints(), -1) << i;
    EXPECT_EQ(object->MaxHitPoints(), 100) << i;
    EXPECT_FALSE(object->DamageAt(1, 10, Vector3{0, 0, 0}, 0, nullptr)) << i;
    EXPECT_EQ(object->HitPoints(), -1) << i;
    if (i < 32) {
      EXPECT_EQ(table.Slot(i).key, i + 1);
      EXPECT_EQ(table.Slot(i).settings, static_cast<VornUnknown*>(object));
    }
  }
  EXPECT_EQ(table.Find(33), nullptr) << "the 33rd exists but has no slot";

  // The level's apply makes each slot current in turn: the last one stays.
  table.Select(0);
  table.ApplyAll();
  EXPECT_EQ(table.CurrentIndex(), 31u);

  // The package's objects go first: their slots let go of them.
  DestroyPackageObjects();
  EXPECT_EQ(RenderSettingObjectCount(), 0u);
  for (uint32_t i = 0; i < table.Count(); ++i) EXPECT_EQ(table.Slot(i).settings, nullptr);
}

TEST_F(PackageRenderSettingObjectsTest, ASlotTakenBeforeLeavesRoomForOneLess) {
  CSettingsSlotTable& table = CSettingsSlotTable::Get();
  for (uint32_t k = 0; k < 30; ++k) table.Add(0x1000 + k);
  const std::vector<uint32_t> records = Write(3);
  ASSERT_TRUE(LoadLevelPackage("D:\\settings.pak"));
  FixupPackageObjects();
  EXPECT_EQ(table.Count(), 32u);
  EXPECT_EQ(RenderSettingObjectCount(), 2u);
  EXPECT_EQ(table.Slot(30).key, 1u);
  EXPECT_EQ(table.Slot(31).key, 2u);
  EXPECT_EQ(table.Find(3), nullptr);
}

}  // namespace
