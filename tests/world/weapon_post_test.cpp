// Weapon posts: the cursor target at the post (cursor radius 3.0, unit
// radius 30.0, no areas, not run to first), offered to nobody without a
// bound weapon, and made again at its point from the snapshot passes.
#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"
#include "input/order_cursors.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/weapon_post.h"

namespace {

TEST(WeaponPostTest, TheCursorTargetAtThePostAndItsShare) {
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  registry.Reset();
  registry.loading = 0;
  auto* post = static_cast<CWeaponPost*>(registry.CreateObject(kModeWeaponPost));
  ASSERT_NE(post, nullptr);
  post->SetPosition(Vector3{4.0f, 1.0f, -6.0f});
  auto entries = [&] {
    std::vector<const CursorTargetEntry*> found;
    for (const CursorTargetEntry& entry : CCommandCursor::Get().targets)
      if (entry.object == post) found.push_back(&entry);
    return found;
  };
  ASSERT_EQ(entries().size(), 1u);
  const CursorTargetEntry& entry = *entries()[0];
  EXPECT_FLOAT_EQ(entry.reach, 3.0f);
  EXPECT_FLOAT_EQ(entry.unit_reach, 30.0f);
  EXPECT_FALSE(entry.has_target_area);
  EXPECT_FALSE(entry.has_unit_area);
  EXPECT_FLOAT_EQ(entry.point.z, -6.0f);
  // Placed again: still one target, at the new point.
  post->SetPosition(Vector3{0.0f, 0.0f, 2.0f});
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_FLOAT_EQ(entries()[0]->point.z, 2.0f);
  // No weapon bound: nobody mans it, and no fire team is commanded here.
  CCore core(1, nullptr);
  EXPECT_FALSE(post->CanUse(&core));
  EXPECT_EQ(post->GetTypeKey(), 0u);
  EXPECT_FALSE(post->Bind(nullptr));

  CBitBuffer values(1024), references(1024);
  ASSERT_TRUE(registry.Serialize(values, 2));
  ASSERT_TRUE(registry.Serialize(references, 4));
  ASSERT_TRUE(values.SetPosition(0));
  ASSERT_TRUE(references.SetPosition(0));
  registry.Reset();
  CCommandCursor::Get().targets.clear();
  registry.loading = 0;
  ASSERT_TRUE(registry.Serialize(values, 3));
  ASSERT_TRUE(registry.Serialize(references, 5));
  post = dynamic_cast<CWeaponPost*>(registry.FindById(0));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->weapon, nullptr);
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_FLOAT_EQ(entries()[0]->point.z, 2.0f);
  registry.Reset();
  CCommandCursor::Get().targets.clear();
}

}  // namespace
