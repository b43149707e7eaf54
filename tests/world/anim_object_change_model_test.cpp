// An animated object taking the look of another model template on the
// sample level "outpost": the fan of the level's records becomes the yard
// gate's model while its own hierarchy stays; an unknown template and an
// object with no model below it are left as they are.
#include <gtest/gtest.h>

#include "app/level/package_contents.h"
#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "render/vorn_mesh.h"
#include "world/anim_prop.h"
#include "world/world_services.h"

namespace {

using AnimObjectChangeModelTest = SampleLevelLogTest;

CAnimProp* AnimProp(const char* name) {
  return dynamic_cast<CAnimProp*>(CWorldRegistry::Get().FindAnimProp(CrcString(0, name)));
}

int CountNamed(VornObject* root, uint32_t hash) {
  int n = root->NameHash() == hash ? 1 : 0;
  for (VornBaseNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) n += CountNamed(static_cast<VornObject*>(child), hash);
  return n;
}

TEST_F(AnimObjectChangeModelTest, TheFanTakesTheGatesLookAndKeepsItsOwnNodes) {
  StartUp();
  EnterGame("outpost");
  CAnimProp* fan = AnimProp("fan");
  ASSERT_NE(fan, nullptr);
  VornObject* gate_model = FindPackageTemplate(CrcStringConst("gate"));
  ASSERT_NE(gate_model, nullptr);
  VornBaseNode* first = fan->FirstChild();
  ASSERT_NE(first, nullptr);
  VornObject* hub = fan->FindInSubtree(CrcStringConst("fan_hub"));
  ASSERT_NE(hub, nullptr);
  const int32_t bones = fan->BoneCount();
  ASSERT_GT(bones, 0);

  // An unknown template changes nothing.
  const uint32_t first_name = first->NameHash();
  fan->ChangeModel(CrcStringConst("no_such_model"));
  EXPECT_EQ(fan->FirstChild(), first);
  EXPECT_EQ(first->NameHash(), first_name);

  fan->ChangeModel(CrcStringConst("gate"));
  // The first child is named like the template's root, and every node of
  // the template is there once, under the node named like its parent.
  EXPECT_EQ(fan->FirstChild(), first);
  EXPECT_EQ(first->NameHash(), gate_model->NameHash());
  for (const char* name : {"gate_post", "gate_leaf", "gate_board"}) {
    const uint32_t hash = CrcString(0, name);
    VornObject* theirs = gate_model->FindInSubtree(hash);
    ASSERT_NE(theirs, nullptr) << name;
    EXPECT_EQ(CountNamed(fan, hash), 1) << name;
    VornObject* mine = fan->FindInSubtree(hash);
    ASSERT_NE(mine, nullptr) << name;
    ASSERT_NE(mine->Parent(), nullptr);
    if (theirs->Parent() != nullptr && theirs != gate_model) {
      EXPECT_EQ(mine->Parent()->NameHash(), theirs->Parent()->NameHash()) << name;
    }
    // Drawn as the template draws it.
    EXPECT_EQ(mine->Renderable() != nullptr, theirs->Renderable() != nullptr) << name;
  }
  // The fan's own nodes stay in the hierarchy but draw nothing the gate
  // does not have.
  EXPECT_EQ(fan->FindInSubtree(CrcStringConst("fan_hub")), hub);
  if (VornObject* blades = fan->FindInSubtree(CrcStringConst("fan_blades"))) {
    EXPECT_EQ(blades->Renderable(), nullptr);
  }
  // The bones of the same set, rebuilt on the nodes as they are now.
  EXPECT_EQ(fan->BoneCount(), bones);
  EXPECT_EQ(fan->BoneNode(fan->FindBone(CrcStringConst("fan_hub"))), hub);
  // A second change to the same template adds nothing more.
  fan->ChangeModel(CrcStringConst("gate"));
  EXPECT_EQ(CountNamed(fan, CrcStringConst("gate_leaf")), 1);
  // The level goes on with the changed fan.
  Frame();
  Frame();
  ReturnToShell();
  Quit();
}

TEST_F(AnimObjectChangeModelTest, AnObjectWithNoModelBelowItIsLeftAlone) {
  StartUp();
  EnterGame("outpost");
  auto* bare = new CAnimProp;
  ASSERT_EQ(bare->FirstChild(), nullptr);
  bare->ChangeModel(CrcStringConst("gate"));
  EXPECT_EQ(bare->FirstChild(), nullptr);
  EXPECT_EQ(bare->BoneCount(), 0);
  bare->Release();
  ReturnToShell();
  Quit();
}

}  // namespace
