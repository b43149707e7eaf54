// Level-of-detail objects: their lists (the sky's holds 128), the fade
// word at construction, the registration step with the level render and
// the pass that only clears the fade pass's cull flag, and the distance
// fade itself.
#include <gtest/gtest.h>

#include <vector>

#include "core/serial/serializable.h"
#include "world/lod_object.h"
#include "world/prop.h"

namespace {

class LODObjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (CLODObject* object : made_) object->Release();
    CLODObject::ResetLists();
  }
  template <class T = CLODObject>
  T* Make() {
    auto* object = new T;
    made_.push_back(object);
    return object;
  }
  CSerializableIdsOff ids_off_;
  std::vector<CLODObject*> made_;
};

TEST_F(LODObjectTest, ANewObjectFadesAtFullLevelWithItsRegistrationPendingAtTheFrontOfTheFadeList) {
  CLODObject::ResetLists();
  CLODObject* first = Make();
  CLODObject* second = Make();
  EXPECT_EQ(first->FadeWord(), CLODObject::kFadeActive | CLODObject::kFadeScratch | CLODObject::kFadeLevelMask |
                                   CLODObject::kFadeRegistrationPending);
  EXPECT_EQ(first->FadeLevel(), 255);
  EXPECT_EQ(first->FadeDistance(), 45);
  EXPECT_EQ(first->Companion(), nullptr);
  ASSERT_EQ(CLODObject::FadeList().Count(), 2);
  EXPECT_EQ(CLODObject::FadeList().Head()->value, second);
  EXPECT_EQ(CLODObject::SkyList().Count(), 0);
}

TEST_F(LODObjectTest, TheSkysListTakes128AndRefusesThe129th) {
  std::vector<CLODObject*> sky;
  for (int i = 0; i < CLODObject::kSkyListCapacity + 1; ++i) {
    CLODObject* object = Make();
    object->flags |= CLODObject::kNodeSkyObject;
    sky.push_back(object);
  }
  // Entering again, as the level fix-up does for the package's images.
  CLODObject::ResetLists();
  for (CLODObject* object : sky) object->EnterLists();
  EXPECT_EQ(CLODObject::FadeList().Count(), CLODObject::kSkyListCapacity + 1);
  ASSERT_EQ(CLODObject::SkyList().Count(), CLODObject::kSkyListCapacity);
  EXPECT_EQ(CLODObject::SkyList().Find(sky.back()), nullptr);
  EXPECT_NE(CLODObject::SkyList().Find(sky.front()), nullptr);
  // An object leaving makes room no one takes until it enters again.
  sky.front()->Release();
  made_.erase(made_.begin());
  EXPECT_EQ(CLODObject::SkyList().Count(), CLODObject::kSkyListCapacity - 1);
}

TEST_F(LODObjectTest, RegistrationKeepsFadingForPropsAndGivesAnObjectBelowAnotherItsOwnEntry) {
  // A plain top-level object stops fading and needs no entry of its own.
  CLODObject* plain = Make();
  plain->Register();
  EXPECT_EQ(plain->FadeWord() & CLODObject::kFadeActive, 0);
  EXPECT_EQ(plain->FadeWord() & (CLODObject::kFadeRegistrationPending | CLODObject::kFadeScratch), 0);
  EXPECT_EQ(plain->flags & 0x2000000u, 0u);
  // A prop keeps fading.
  CProp* prop = Make<CProp>();
  prop->Register();
  EXPECT_NE(prop->FadeWord() & CLODObject::kFadeActive, 0);
  // An object with node flag 0x400 below a prop keeps fading, learns its
  // parent fades too and takes an entry of its own.
  CLODObject* child = Make();
  child->flags |= 0x400u;
  child->AttachTo(prop);
  child->Register();
  EXPECT_NE(child->FadeWord() & CLODObject::kFadeActive, 0);
  EXPECT_NE(child->FadeWord() & CLODObject::kFadeParentIsLod, 0);
  EXPECT_NE(child->flags & 0x2000000u, 0u);
  EXPECT_EQ(child->FadeWord() & (CLODObject::kFadeRegistrationPending | CLODObject::kFadeScratch), 0);
  child->Detach();
}

TEST_F(LODObjectTest, TheCompanionTakesTheRenderFlag) {
  CLODObject* object = Make();
  auto* companion = new VornObject(0x1234u);
  object->SetCompanion(companion);
  companion->Release();
  object->flags |= 0x80000u | 0x100000u;
  object->Register();
  EXPECT_EQ(object->flags & 0x80000u, 0u);
  EXPECT_NE(object->flags & 0x100000u, 0u);
  EXPECT_NE(companion->flags & 0x80000u, 0u);
  EXPECT_NE(companion->flags & 0x100000u, 0u);
  EXPECT_NE(companion->flags & 0x2000000u, 0u);
  EXPECT_NE(object->FadeWord() & CLODObject::kFadeActive, 0);
}

TEST_F(LODObjectTest, UpdateAllWithoutRunOnlyClearsTheCullFlag) {
  CLODObject* a = Make();
  CLODObject* b = Make();
  a->flags |= 0x8u | 0x2u;
  b->flags |= 0x8u;
  const uint16_t word = a->FadeWord();
  CLODObject::UpdateAll(false);
  EXPECT_EQ(a->flags, 0x2u);
  EXPECT_EQ(b->flags & 0x8u, 0u);
  EXPECT_EQ(a->FadeWord(), word);  // nothing registered
  // The first pass registers them; neither fades (no 0x400, no companion,
  // not a prop), so both leave the fade list, while a prop stays.
  CProp* prop = Make<CProp>();
  ASSERT_EQ(CLODObject::FadeList().Count(), 3);
  CLODObject::UpdateAllDistanceFades(Vector3{0, 0, 0}, Vector3{1, 0, 0}, 1.0f);
  EXPECT_EQ(a->FadeWord() & CLODObject::kFadeRegistrationPending, 0);
  EXPECT_EQ(b->FadeWord() & CLODObject::kFadeRegistrationPending, 0);
  ASSERT_EQ(CLODObject::FadeList().Count(), 1);
  EXPECT_EQ(CLODObject::FadeList().Head()->value, prop);
}

// The fade's band for a camera at the origin looking along x: an object of
// radius 5 with the default distance 45 is full up to 50 units, fades over
// the next 10 and is culled past them or wholly behind the camera; its
// companion is drawn whenever it is not full.
TEST_F(LODObjectTest, TheDistanceFadeFollowsTheBandAndHandsOverToTheCompanion) {
  struct Case {
    float x;
    float zoom;
    int32_t level;
    bool culled;
    bool companion_culled;
  };
  const Case cases[] = {
      {50.0f, 1.0f, 255, false, true},  {55.0f, 1.0f, 127, false, false}, {59.0f, 1.0f, 25, false, false},
      {60.5f, 1.0f, 0, true, false},    {100.0f, 2.0f, 255, false, true}, {-5.5f, 1.0f, 0, true, false},
      {-4.5f, 1.0f, 255, false, true},
  };
  CProp* prop = Make<CProp>();
  prop->box.radius = 5.0f;
  auto* companion = new VornObject(0x1234u);
  prop->SetCompanion(companion);
  companion->Release();
  for (const Case& c : cases) {
    prop->world.m[12] = c.x;
    ASSERT_TRUE(prop->UpdateDistanceFade(Vector3{0, 0, 0}, Vector3{1, 0, 0}, c.zoom)) << c.x;
    EXPECT_EQ(prop->FadeLevel(), c.level) << c.x;
    EXPECT_EQ((prop->flags & CLODObject::kNodeCulled) != 0, c.culled) << c.x;
    EXPECT_EQ((companion->flags & CLODObject::kNodeCulled) != 0, c.companion_culled) << c.x;
  }
  // The companion shares the object's visibility in the view.
  prop->flags |= CLODObject::kNodeNotVisible;
  prop->world.m[12] = 55.0f;
  prop->UpdateDistanceFade(Vector3{0, 0, 0}, Vector3{1, 0, 0}, 1.0f);
  EXPECT_NE(companion->flags & CLODObject::kNodeNotVisible, 0u);
  // Hidden, it keeps what the last step gave it and stays in the fade.
  prop->flags |= VornObject::kFlagHidden;
  prop->world.m[12] = 80.0f;
  EXPECT_TRUE(prop->UpdateDistanceFade(Vector3{0, 0, 0}, Vector3{1, 0, 0}, 1.0f));
  EXPECT_EQ(prop->FadeLevel(), 127);
  EXPECT_EQ(prop->flags & CLODObject::kNodeCulled, 0u);
}

TEST_F(LODObjectTest, AnObjectBelowAnotherTakesItsParentsVisibilityAndOneThatDoesNotFadeLeavesTheList) {
  CProp* parent = Make<CProp>();
  CLODObject* child = Make();
  child->flags |= 0x400u;
  child->AttachTo(parent);
  parent->flags |= CLODObject::kNodeNotVisible;
  CLODObject* plain = Make();
  ASSERT_EQ(CLODObject::FadeList().Count(), 3);
  CLODObject::UpdateAllDistanceFades(Vector3{0, 0, 0}, Vector3{1, 0, 0}, 1.0f);
  EXPECT_NE(child->flags & CLODObject::kNodeNotVisible, 0u);
  EXPECT_EQ(CLODObject::FadeList().Count(), 2);
  EXPECT_EQ(CLODObject::FadeList().Find(plain), nullptr);
  // Its fade word is left as its registration made it.
  EXPECT_EQ(plain->FadeLevel(), 255);
  child->Detach();
}

}  // namespace
