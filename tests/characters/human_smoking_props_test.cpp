// A smoker's props on the outpost, for a soldier and for a civilian: the
// cigarette and its pack in the hands and the mouth (one node each, moved,
// never doubled), the lighter's light held in the hand until it is put out,
// its flame, the smoke from the cigarette and the breath of smoke, each
// letting out one short burst; and nothing left behind when a smoker goes
// or the level ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "app/level/sample_level_log_test.h"
#include "characters/civilian.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_emitter.h"
#include "render/dynamic_light.h"
#include "render/level_render.h"
#include "world/world_services.h"

namespace {

enum Where { kNowhere, kLeftHand, kRightHand, kMouth };

// One step of a smoking clip and what the character holds after it.
struct SmokingStep {
  const char* what;
  uint32_t event;
  uint32_t argument;
  Where cigarette;
  Where pack;
  Where light;  // the hand whose node owns the held light
  bool flame, smoke, exhale;
};

constexpr uint32_t kLeft = kHumanEventArgumentLeft;

constexpr SmokingStep kSteps[] = {
    {"smoke without a cigarette", kHumanEventStartSmoke, 0, kNowhere, kNowhere, kNowhere, false, false, false},
    {"pack to the left hand", kHumanEventAttachCigarettePack, kLeft, kNowhere, kLeftHand, kNowhere, false, false,
     false},
    {"cigarette to the right hand", kHumanEventAttachCigarette, 0, kRightHand, kLeftHand, kNowhere, false, false,
     false},
    {"the same cigarette to the left hand", kHumanEventAttachCigarette, kLeft, kLeftHand, kLeftHand, kNowhere,
     false, false, false},
    {"the lighter in the left hand", kHumanEventLightCigarette, kLeft, kLeftHand, kLeftHand, kLeftHand, true, false,
     false},
    {"lit again in the right hand", kHumanEventLightCigarette, 0, kLeftHand, kLeftHand, kRightHand, true, false,
     false},
    {"the lighter put out", kHumanEventPutOutLight, 0, kLeftHand, kLeftHand, kNowhere, true, false, false},
    {"put out twice", kHumanEventPutOutLight, 0, kLeftHand, kLeftHand, kNowhere, true, false, false},
    {"the cigarette to the mouth", kHumanEventCigaretteInMouth, 0, kMouth, kLeftHand, kNowhere, true, false, false},
    {"smoke from the tip", kHumanEventStartSmoke, 0, kMouth, kLeftHand, kNowhere, true, true, false},
    {"a breath of smoke", kHumanEventExhale, 0, kMouth, kLeftHand, kNowhere, true, true, true},
    {"the pack put away", kHumanEventRemoveCigarettePack, 0, kMouth, kNowhere, kNowhere, true, true, true},
    {"the cigarette put away", kHumanEventRemoveCigarette, 0, kNowhere, kNowhere, kNowhere, true, false, true},
    {"put away twice", kHumanEventRemoveCigarette, 0, kNowhere, kNowhere, kNowhere, true, false, true},
};

class HumanSmokingPropsTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    StartUp();
    EnterGame("outpost");
  }
  static CHuman* Named(const char* name) {
    for (CHuman* human : CWorldRegistry::Get().characters)
      if (human->NameHash() == CrcString(0, name)) return human;
    return nullptr;
  }
  static VornObject* NodeOf(CHuman& human, Where where) {
    switch (where) {
      case kLeftHand:
        return human.LeftGripNode();
      case kRightHand:
        return human.RightGripNode();
      case kMouth:
        return human.BoneNodeSlot(kBoneNodeNeck);
      default:
        return nullptr;
    }
  }
  static int ChildrenOf(VornObject* node, const VornObject* child) {
    int n = 0;
    for (VornBaseNode* c = node != nullptr ? node->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
      n += c == child;
    return n;
  }
  static bool Listed(const DynamicLight* light) {
    for (const DynamicLight* l : CLevelRender::Get().DynamicLights())
      if (l == light) return true;
    return false;
  }
  // Every emitter stops letting particles out within the short burst.
  static void ExpectShortBurst(const CParticleEffect* effect, const char* what) {
    ASSERT_FALSE(effect->Emitters().empty()) << what << ": the level has the effect's template";
    for (const CParticleEmitter* e : effect->Emitters())
      EXPECT_LE(e->emissionEnd, e->clock + 0.1f + 1e-6f) << what;
  }

  void RunSteps(CHuman& human) {
    ASSERT_NE(human.LeftGripNode(), nullptr);
    ASSERT_NE(human.RightGripNode(), nullptr);
    ASSERT_NE(human.BoneNodeSlot(kBoneNodeNeck), nullptr);
    VornObject* first_cigarette = nullptr;
    for (const SmokingStep& step : kSteps) {
      SCOPED_TRACE(step.what);
      DynamicLight* light_before = human.LighterLight();
      human.OnAnimationEvent(step.event, step.argument);
      // The cigarette and pack hang under the named node, once.
      for (const auto& [prop, where] : {std::pair{human.Cigarette(), step.cigarette},
                                        std::pair{human.CigarettePack(), step.pack}}) {
        if (where == kNowhere) {
          EXPECT_EQ(prop, nullptr);
          continue;
        }
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->Parent(), NodeOf(human, where));
        EXPECT_EQ(ChildrenOf(NodeOf(human, where), prop), 1);
      }
      if (human.Cigarette() != nullptr) {
        if (first_cigarette == nullptr) first_cigarette = human.Cigarette();
        EXPECT_EQ(human.Cigarette(), first_cigarette) << "one cigarette, moved";
        EXPECT_EQ(ChildrenOf(human.RightGripNode(), human.Cigarette()) +
                      ChildrenOf(human.LeftGripNode(), human.Cigarette()) +
                      ChildrenOf(human.BoneNodeSlot(kBoneNodeNeck), human.Cigarette()),
                  1);
      }
      // The light: held by the character and listed, in the hand.
      DynamicLight* light = human.LighterLight();
      if (step.light == kNowhere) {
        EXPECT_EQ(light, nullptr);
      } else {
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->owner, NodeOf(human, step.light));
        EXPECT_EQ(light->HoldCount(), 2) << "the list's hold and the character's";
        EXPECT_TRUE(Listed(light));
        EXPECT_FLOAT_EQ(light->base_radius, 0.3f);
        EXPECT_FLOAT_EQ(light->lifetime, -1.0f);
        EXPECT_EQ(light->flags & 0xC0000u, 0xC0000u);
        EXPECT_NEAR(light->base_colour[0], 0.588235f, 1e-6f);
        EXPECT_NEAR(light->base_colour[1], 0.431373f, 1e-6f);
        EXPECT_NEAR(light->base_colour[2], 0.0392157f, 1e-6f);
        EXPECT_FLOAT_EQ(light->base_colour[3], 1.0f);
      }
      // A light given back is held by the list alone, which lets it go at
      // its next update.
      if (light_before != nullptr && light_before != light) {
        ASSERT_TRUE(Listed(light_before));
        EXPECT_EQ(light_before->HoldCount(), 1);
        CLevelRender::Get().UpdateDynamicLights(0.0f);
        EXPECT_FALSE(Listed(light_before));
      }
      EXPECT_EQ(human.FlameEffect() != nullptr, step.flame);
      EXPECT_EQ(human.SmokeEffect() != nullptr, step.smoke);
      EXPECT_EQ(human.ExhaleEffect() != nullptr, step.exhale);
      if (step.event == kHumanEventLightCigarette) {
        EXPECT_EQ(human.FlameEffect()->Parent(), human.RightGripNode()) << "the flame is at the right hand";
        ExpectShortBurst(human.FlameEffect(), step.what);
      }
      if (step.event == kHumanEventStartSmoke && step.smoke) {
        EXPECT_EQ(human.SmokeEffect()->Parent(), human.Cigarette());
        EXPECT_FLOAT_EQ(human.SmokeEffect()->Local().m[13], 0.08f);
        ExpectShortBurst(human.SmokeEffect(), step.what);
      }
      if (step.event == kHumanEventExhale) {
        EXPECT_EQ(human.ExhaleEffect()->Parent(), human.BoneNodeSlot(kBoneNodeNeck));
        EXPECT_NEAR(human.ExhaleEffect()->Local().m[14], 0.1f, 1e-6f);
        ExpectShortBurst(human.ExhaleEffect(), step.what);
      }
    }
  }
};

TEST_F(HumanSmokingPropsTest, ASoldierAndACivilianTakeOutLightSmokeAndPutAwayStepByStep) {
  for (const char* name : {"soldier_b", "bystander"}) {
    SCOPED_TRACE(name);
    CHuman* human = Named(name);
    ASSERT_NE(human, nullptr);
    RunSteps(*human);
  }
  EXPECT_TRUE(Logged("lighter lit in the left hand (light added, radius 0.30)")) << LogText();
  EXPECT_TRUE(Logged("lighter put out (light released)")) << LogText();
}

TEST_F(HumanSmokingPropsTest, NothingHappensWhileTheEventsAreOff) {
  CHuman* human = Named("bystander");
  ASSERT_NE(human, nullptr);
  human->SetEventsOff(true);
  for (const SmokingStep& step : kSteps) human->OnAnimationEvent(step.event, kLeft);
  human->SetEventsOff(false);
  EXPECT_EQ(human->Cigarette(), nullptr);
  EXPECT_EQ(human->CigarettePack(), nullptr);
  EXPECT_EQ(human->LighterLight(), nullptr);
  EXPECT_EQ(human->FlameEffect(), nullptr);
  EXPECT_EQ(human->ExhaleEffect(), nullptr);
}

// A smoker who goes with its lighter lit, its cigarette in the mouth and
// smoke rising gives everything back: its light leaves the list at the next
// update and is freed; the cigarette and pack leave the level render.
TEST_F(HumanSmokingPropsTest, ASmokerWhoGoesGivesBackItsLightPropsAndEffects) {
  CHuman* human = Named("bystander");
  ASSERT_NE(human, nullptr);
  const uint32_t lights_before = DynamicLightsLive();
  human->AttachCigarettePack(true);
  human->PutCigaretteInMouth();
  human->StartSmoke();
  human->Exhale();
  human->LightCigarette(false);
  DynamicLight* light = human->LighterLight();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(DynamicLightsLive(), lights_before + 1);
  human->RemoveSmokingProps();
  EXPECT_EQ(human->Cigarette(), nullptr);
  EXPECT_EQ(human->CigarettePack(), nullptr);
  EXPECT_EQ(human->LighterLight(), nullptr);
  EXPECT_EQ(human->FlameEffect(), nullptr);
  EXPECT_EQ(human->SmokeEffect(), nullptr);
  EXPECT_EQ(human->ExhaleEffect(), nullptr);
  CLevelRender::Get().UpdateDynamicLights(0.0f);
  EXPECT_FALSE(Listed(light));
  EXPECT_EQ(DynamicLightsLive(), lights_before);
}

// The level ends with a soldier smoking and a civilian holding the lighter
// lit: the characters go with the level and every light they held is freed
// before the level's memory goes (the address sanitizer sees no leak or
// late free); the next level smokes again.
TEST_F(HumanSmokingPropsTest, TheLevelsEndFreesTheLightsOfSmokersStillSmoking) {
  const uint32_t lights_outside = [&] {
    ReturnToShell();
    return DynamicLightsLive();
  }();
  EnterGame("outpost");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CHuman* civilian = Named("bystander");
    CHuman* soldier = Named("soldier_b");
    ASSERT_NE(civilian, nullptr);
    ASSERT_NE(soldier, nullptr);
    civilian->AttachCigarette(false);
    civilian->LightCigarette(true);
    soldier->PutCigaretteInMouth();
    soldier->StartSmoke();
    soldier->LightCigarette(false);
    EXPECT_NE(civilian->LighterLight(), nullptr);
    Frame();
    Frame();
    ReturnToShell();
    EXPECT_EQ(DynamicLightsLive(), lights_outside);
    if (round == 0) EnterGame("outpost");
  }
}

}  // namespace
