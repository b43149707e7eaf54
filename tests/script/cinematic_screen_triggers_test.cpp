// The cinematic and screen triggers (letterbox borders, fade, loaded data,
// the event camera), the 16 bits a cinematic id keeps through a save, the
// casualty triggers' saved forms and the special asset a level teardown
// clears.
#include <gtest/gtest.h>

#include "cinematics/cinematic_manager.h"
#include "script/cinematic_triggers.h"
#include "script/script_test_support.h"
#include "script/trigger_module_state.h"
#include "script/unit_triggers.h"

namespace {

using CinematicScreenTriggersTest = ScriptCoreTest;

TEST_F(CinematicScreenTriggersTest, BordersAndFadeFollowTheCinematicManager) {
  CCinematicManager& cinematics = CCinematicManager::Get();
  const float kept_blend = cinematics.letterbox_blend;
  const float kept_rate = cinematics.fade_rate;
  CTrigger borders = CBordersActiveTrigger::Create();
  CTrigger fading = CFadingTrigger::Create();
  CTrigger camera = CEventCameraMovingTrigger::Create();
  cinematics.letterbox_blend = 0.0f;
  cinematics.fade_rate = 0.0f;
  EXPECT_FALSE(borders.Get()->Evaluate(0.1f));
  EXPECT_FALSE(fading.Get()->Evaluate(0.1f));
  cinematics.letterbox_blend = 0.25f;
  cinematics.fade_rate = -2.0f;
  EXPECT_TRUE(borders.Get()->Evaluate(0.1f));
  EXPECT_TRUE(fading.Get()->Evaluate(0.1f));
  EXPECT_FALSE(camera.Get()->Evaluate(0.1f));
  cinematics.letterbox_blend = kept_blend;
  cinematics.fade_rate = kept_rate;
  // No event runs with the id: nothing is loaded, and the cinematic is over.
  EXPECT_FALSE(CCinematicLoadedTrigger::Create(41).Get()->Evaluate(0.1f));
  EXPECT_TRUE(CCinematicTrigger::Create(41).Get()->Evaluate(0.1f));
}

TEST_F(CinematicScreenTriggersTest, ACinematicIdKeepsItsLowSixteenBitsThroughASave) {
  struct Case {
    int32_t id;
    int32_t loaded;
  };
  for (const Case& c : {Case{0x12345, 0x2345}, Case{7, 7}, Case{0xFFFF, 0xFFFF}, Case{-1, 0xFFFF}}) {
    CTrigger trigger = CCinematicLoadedTrigger::Create(c.id);
    CCinematicLoadedTrigger* copy = SaveAndLoadTrigger<CCinematicLoadedTrigger>(trigger.Get());
    EXPECT_EQ(copy->Id(), c.loaded) << c.id;
    copy->Release();
  }
}

TEST_F(CinematicScreenTriggersTest, TheCasualtyTriggersSaveTheScriptIdAndTheReceivedFlag) {
  CTrigger pickup = CPickUpTrigger::Create(0x12345);
  CPickUpTrigger* pickup_copy = SaveAndLoadTrigger<CPickUpTrigger>(pickup.Get());
  // Saved as the script id itself: no name that two scripts could share.
  EXPECT_EQ(pickup_copy->ScriptId(), 0x12345);
  EXPECT_EQ(pickup_copy->GetHandle(), 0x12345);
  EXPECT_FALSE(pickup_copy->Evaluate(0.1f));
  pickup_copy->Release();
  CTrigger casevac = CCasevacTrigger::Create(nullptr);
  CCasevacTrigger* casevac_copy = SaveAndLoadTrigger<CCasevacTrigger>(casevac.Get());
  EXPECT_EQ(casevac_copy->Watched(), 0u);
  EXPECT_FALSE(casevac_copy->Evaluate(0.1f));
  casevac_copy->Release();
}

TEST_F(CinematicScreenTriggersTest, TheLevelTeardownClearsTheSpecialAssetAndItsWord) {
  SetSpecialAsset(9u);
  CTrigger asset = CSpecialAssetTrigger::Create();
  EXPECT_TRUE(asset.Get()->Evaluate(0.1f));
  ResetTriggerModuleState();
  uint32_t word = 1;
  EXPECT_FALSE(GetSpecialAsset(word));
  EXPECT_EQ(word, 0u);
  EXPECT_FALSE(asset.Get()->Evaluate(0.1f));
}

}  // namespace
