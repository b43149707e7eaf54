// The behaviours that speak through the HUD: the hint popup's image keys,
// its delay, show and end cycle and its one current popup; the disabled-UI
// mask's bits and the controls it switches (radial flag bytes, the radar,
// the D-pad); the fire-team renames and the message post.
#include "script/actions/hud_behaviours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/locale/language.h"
#include "core/serial/bit_buffer.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_message_list.h"
#include "hud/unit_roster.h"
#include "input/radial_callbacks.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "script/actions/behaviour_state.h"
#include "script/actions/disabled_ui_mask.h"
#include "script/active_popup.h"
#include "script/manual_trigger.h"
#include "script/script_test_support.h"

namespace {

// Checks script behaviours whose effect lands in HUD and input state: hint popups, disabled
// controls, fire-team names and posted messages. Tests load a record from its text keys, activate
// it, flip manual triggers and step the scripts, then read global state such as the current popup,
// DisabledUIMask, the radial menus' lock flags and the unit roster. That state is shared by all
// the tests, so SetUp registers fresh triggers and menus and TearDown empties the registries
// again. A trigger change needs steps before its effect can be read.
class HudBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    for (const char* name : {"hint_go", "hint_end", "ui_go"}) AddManual(name);
    // The registry is a singleton; menus left by an earlier test would otherwise stand beside the
    // ones added below.
    CRadialCallbackRegistry::Get().ClearMenus();
    for (const char* name : {"TeamPickCover", "TeamPickMove", "TeamPickMoveFireTeams"}) {
      RadialMenu menu;
      menu.name_hash = CrcString(0, name);
      CRadialCallbackRegistry::Get().AddMenu(menu);
    }
  }
  void TearDown() override {
    ScriptCoreTest::TearDown();
    CRadialCallbackRegistry::Get().ClearMenus();
    // The rename test creates a faction in this singleton, which must not carry over into the next
    // test.
    CFactionManager::Get().Reset();
    MessageTicker().Clear();
  }
  static uint8_t RadialFlags(const char* name) {
    const RadialMenu* menu = CRadialCallbackRegistry::Get().FindMenu(CrcString(0, name));
    // A missing menu reads as 0xFF, so it cannot pass for a menu with no flags set.
    return menu != nullptr ? menu->lock_flags : 0xFF;
  }
  static CActivatePopup* Popup(const char* name, std::vector<std::string> params) {
    return LoadBehaviourRecord<CActivatePopup>("[CActivatePopupDescriptor]", name, params);
  }
  // ASSERT_TRUE leaves this helper on failure but not the calling test, which runs on with the
  // trigger unchanged.
  static void Set(const char* name, bool on) { ASSERT_TRUE(CManualTrigger::SetByName(CrcString(0, name), on, 0)); }
  // A fresh condition is evaluated at the start of the next step, and a
  // callback scheduled in a step waits for the next: a few short steps let
  // a change go through.
  static void Settle() {
    for (int i = 0; i < 3; ++i) Step(0.1f);
  }
};

TEST(PopupImageKeyTest, TheTokenIsCutAtItsDotAndTheStickPicturesTakeTheLanguage) {
  struct Case {
    const char* token;
    int32_t language;
    const char* name;
  } cases[] = {
      {"HUD_LeftStick.tga", kLanguageFrench, "HUD_LeftStick_F"},
      {"HUD_LeftStick_press", kLanguageItalian, "HUD_LeftStick_press_I"},
      {"HUD_RightStick.png", kLanguageFrench, "HUD_RightStick_F"},
      {"HUD_RightStick", kLanguageEnglish, "HUD_RightStick"},
      {"HUD_Button_A.tga", kLanguageFrench, "HUD_Button_A"},
      {"<None>", kLanguageEnglish, "none"},
      {"", kLanguageFrench, "none"},
  };
  // The token is cut at the dot first and the suffix goes on afterwards: "HUD_LeftStick.tga" in
  // French becomes "HUD_LeftStick", then "HUD_LeftStick_F". The button picture gets no suffix in
  // French, nor does a stick in English. "<None>" and the empty token both give the hash of
  // "none".
  for (const Case& c : cases) EXPECT_EQ(PopupImageKey(c.token, c.language), CrcString(0, c.name)) << c.token;
  EXPECT_EQ(PopupImageKey(nullptr, kLanguageEnglish), kPopupNoImage);
}

TEST_F(HudBehavioursTest, APopupShowsOnlyAfterItsListHeldForTheDelayAndItsEndTakesItDown) {
  CActivatePopup* popup = Popup("grenade_hint", {"Trigger = hint_go 0", "textCRC = hint.grenade", "delay = 1.0",
                                                 "imageCRC = HUD_LeftStick.tga", "image2CRC = HUD_Button_A",
                                                 "EndTrigger = hint_end"});
  ASSERT_NE(popup, nullptr);
  // The record names two pictures; the third slot keeps the no-image value.
  EXPECT_EQ(popup->Image(2), kPopupNoImage);
  popup->Activate(true);
  Step();
  EXPECT_EQ(GetActivePopup(), nullptr);
  // Held for less than the delay: back to the start.
  Set("hint_go", true);
  // The trigger holds for 0.5 s against a delay of 1.0 s. The two steps after its release bring
  // the time since it was set to 1.5 s, so a delay that kept running without the trigger would
  // show the popup here.
  Step(0.5f);
  Set("hint_go", false);
  Step(0.5f);
  Step(0.5f);
  EXPECT_EQ(GetActivePopup(), nullptr);
  // Held long enough: the popup is current with its two images.
  Set("hint_go", true);
  // Four half-second steps make 2.0 s, leaving room beyond the 1.0 s delay for the steps in which
  // the condition is evaluated and the callback scheduled.
  for (int i = 0; i < 4; ++i) Step(0.5f);
  ASSERT_EQ(GetActivePopup(), popup);
  EXPECT_EQ(GetActivePopupImageCount(), 2);
  // The bare name is expected, so this test runs under a language that adds no suffix to the stick
  // pictures.
  EXPECT_EQ(GetActivePopupImage(0), CrcStringConst("HUD_LeftStick"));
  // Index 3 lies past the three picture slots and still answers with the no-image value.
  EXPECT_EQ(GetActivePopupImage(3), kPopupNoImage);
  Set("hint_end", true);
  Step();
  EXPECT_EQ(GetActivePopup(), nullptr);
  EXPECT_EQ(GetActivePopupImageCount(), 0);
}

TEST_F(HudBehavioursTest, TheEndTimerDownsOnlyTheCurrentPopupAndAZeroTimeSetsNone) {
  // This record has no trigger, so activation alone is enough to show it. Its 2-second end timer
  // keeps running after the second popup has replaced it.
  CActivatePopup* first = Popup("first", {"textCRC = hint.one", "UseEndTimer = 1", "EndTime = 2.0"});
  // The end timer is switched on here but given a time of 0, which must not be taken as "end at
  // once".
  CActivatePopup* second = Popup("second", {"Trigger = hint_go 0", "textCRC = hint.two", "UseEndTimer = 1",
                                            "EndTime = 0"});
  first->Activate(true);
  Settle();
  ASSERT_EQ(GetActivePopup(), first);
  second->Activate(true);
  Set("hint_go", true);
  Settle();
  // There is one current popup: showing the second replaces the first without ending it.
  ASSERT_EQ(GetActivePopup(), second);
  // The first's timer runs out and finds it not current.
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_EQ(GetActivePopup(), second);
  // Deactivation takes the second down.
  second->Activate(false);
  EXPECT_EQ(GetActivePopup(), nullptr);
}

TEST_F(HudBehavioursTest, TheCurrentPopupIsForgottenWhenItGoesAndAtTheLevelReset) {
  {
    // The popup lives on the stack and is current when the scope closes. Its destructor has to
    // clear the global pointer, or GetActivePopup would return a destroyed object.
    CActivatePopup held;
    SetActivePopup(&held);
    ASSERT_EQ(GetActivePopup(), &held);
  }
  EXPECT_EQ(GetActivePopup(), nullptr);
  ShowConsoleHint(CrcStringConst("hint.console"), {CrcStringConst("hint_a"), kPopupNoImage, kPopupNoImage});
  ASSERT_NE(GetActivePopup(), nullptr);
  // Two of the three pictures are the no-image value and do not count.
  EXPECT_EQ(GetActivePopupImageCount(), 1);
  CScriptManager::Get().ResetLevelData();
  EXPECT_EQ(GetActivePopup(), nullptr);
}

TEST_F(HudBehavioursTest, AtEveryDifficultyALevelWithoutACampaignRecordShowsItsHint) {
  CSideRelations& relations = CSideRelations::Get();
  // The difficulty sits in a singleton, so it is saved here and put back after the loop. The loop
  // uses EXPECT, which lets a failing case still reach the restore.
  const int32_t kept = relations.difficulty;
  ShowConsoleHint(CrcStringConst("hint.console"), {CrcStringConst("hint_a"), kPopupNoImage, kPopupNoImage});
  for (int32_t difficulty : {CSideRelations::kEasy, CSideRelations::kMedium, CSideRelations::kHard}) {
    relations.difficulty = difficulty;
    EXPECT_TRUE(HintsAllowedAtDifficulty()) << difficulty;
    EXPECT_TRUE(HintMayShow()) << difficulty;
  }
  relations.difficulty = kept;
  CScriptManager::Get().ResetLevelData();
  // The level reset has taken the console hint down, and HintMayShow now answers false.
  EXPECT_FALSE(HintMayShow());
}

TEST_F(HudBehavioursTest, APopupSavesWhetherItIsCurrent) {
  CActivatePopup* popup = Popup("saved", {"textCRC = hint.saved"});
  SetActivePopup(popup);
  CBitBuffer out(64);
  popup->Serialize(out, 4);
  // Cleared between saving and loading, so that the popup can become current again only through
  // the saved bit.
  SetActivePopup(nullptr);
  CBitBuffer in(out.Data(), 64, false);
  popup->Serialize(in, 5);
  EXPECT_EQ(GetActivePopup(), popup);
  // A clear bit leaves it not current.
  CActivatePopup* other = Popup("other", {"textCRC = hint.other"});
  // Saved while the other popup is current, so this one's bit is clear. Loading a clear bit must
  // leave the current popup alone rather than set it to none.
  CBitBuffer other_out(64);
  other->Serialize(other_out, 4);
  CBitBuffer other_in(other_out.Data(), 64, false);
  other->Serialize(other_in, 5);
  EXPECT_EQ(GetActivePopup(), popup);
}

TEST(DisabledUIMaskTest, EachElementHasItsTapHoldOrSingleBit) {
  struct Case {
    const char* element;
    bool tap, hold;
    uint32_t bits;
  } cases[] = {
      {"TeamNoMove", true, false, 0x1},          {"TeamNoMove", false, true, 0x2},
      {"TeamPickCover", true, true, 0xC},        {"TeamPickMove", true, false, 0x10},
      {"TeamPickMoveFireteams", false, true, 0x80}, {"TeamPickMoveOpFor", true, false, 0x100},
      {"TeamPickFireOrder", false, true, 0x800}, {"TeamPickTargeting", true, false, 0x1000},
      {"PickTeam", false, true, 0x8000},         {"GrenadePickTypeThrow", true, true, 0x30000},
      {"Radar", true, false, 0x100000},          {"Radar", false, true, 0x200000},
      {"DPad", false, false, 0x400000},          {"Nothing", true, true, 0},
  };
  // Elements with tap and hold own two neighbouring bits, tap the lower one: the cover entry has
  // 0x4 and 0x8, so both together give 0xC. The D-pad has a single bit and yields it with neither
  // flag set. An unknown name gives 0, even with both flags.
  for (const Case& c : cases)
    EXPECT_EQ(DisabledUIBits(CrcString(0, c.element), c.tap, c.hold), c.bits) << c.element;
  // These two elements are known here by hash and own one bit each, the first given without tap or
  // hold and the second with both.
  EXPECT_EQ(DisabledUIBits(0x2E0EDD0Fu, false, false), 0x40000u);
  EXPECT_EQ(DisabledUIBits(0x6457EB98u, true, true), 0x80000u);
}

TEST_F(HudBehavioursTest, DisableUISwitchesTheRadialFlagByteRadarAndDPadAndTheResetClearsThem) {
  // Tap only, once: the cover entry's tap flag (bit 0), not its hold.
  auto* cover = LoadBehaviourRecord<CDisableUI>("[CDisableUIDescriptor]", "cover",
                                                {"UI = TeamPickCover", "Tap = 1", "Disable = 1", "Trigger = ui_go 0"});
  ASSERT_NE(cover, nullptr);
  cover->Activate(true);
  Settle();
  // Activation with the trigger still off must not touch the control.
  EXPECT_EQ(RadialFlags("TeamPickCover"), 0);
  Set("ui_go", true);
  Settle();
  // The same setting has two forms. In the mask the cover entry's tap is bit 2 (0x4), because the
  // elements share one word; in the menu's own flag byte it is bit 0 (0x1).
  EXPECT_EQ(RadialFlags("TeamPickCover"), 0x1);
  EXPECT_EQ(DisabledUIMask, 0x4u);
  Set("ui_go", false);
  Settle();
  // Without the "Update" key the record acts once, so the trigger going off does not enable the
  // control again.
  EXPECT_EQ(RadialFlags("TeamPickCover"), 0x1);

  // The third flag goes to both move entries.
  ApplyDisabledUIElement(0x2E0EDD0Fu, false, false, true);
  EXPECT_EQ(RadialFlags("TeamPickMove"), 0x4);
  EXPECT_EQ(RadialFlags("TeamPickMoveFireTeams"), 0x4);
  ApplyDisabledUIElement(CrcStringConst("Radar"), true, true, true);
  EXPECT_EQ(RadarSelectDisableFlags.tap, 1);
  EXPECT_EQ(RadarSelectDisableFlags.hold, 1);
  ApplyDisabledUIElement(CrcStringConst("DPad"), false, false, true);
  EXPECT_EQ(CUnitRoster::Get().selection_lock, 1);
  // The elements add up in the mask, and the tap bit set by the record at the start is still among
  // them.
  EXPECT_EQ(DisabledUIMask, 0x4u | 0x40000u | 0x300000u | 0x400000u);
  // An unknown element changes nothing.
  const uint32_t before = DisabledUIMask;
  ApplyDisabledUIElement(CrcStringConst("Nothing"), true, true, true);
  EXPECT_EQ(DisabledUIMask, before);

  // A loaded mask is applied whole.
  DisabledUIMask = 0x8u;
  FixUpBehavioursAfterLoad();
  EXPECT_EQ(RadialFlags("TeamPickCover"), 0x2);
  EXPECT_EQ(RadialFlags("TeamPickMove"), 0);
  EXPECT_EQ(RadarSelectDisableFlags.tap, 0);
  EXPECT_EQ(CUnitRoster::Get().selection_lock, 0);

  // The fix-up just cleared the lock, so it is set again; otherwise the check after the reset
  // would hold without the reset doing anything.
  ApplyDisabledUIElement(CrcStringConst("DPad"), false, false, true);
  CScriptManager::Get().ResetLevelData();
  EXPECT_EQ(DisabledUIMask, 0u);
  EXPECT_EQ(RadialFlags("TeamPickCover"), 0);
  EXPECT_EQ(CUnitRoster::Get().selection_lock, 0);
}

TEST_F(HudBehavioursTest, WithUpdateTheElementFollowsTheList) {
  // "Update = 1" makes the record write the element whenever the list changes, in both directions,
  // unlike the one-time cover record above.
  auto* radar = LoadBehaviourRecord<CDisableUI>("[CDisableUIDescriptor]", "radar",
                                                {"UI = Radar", "Tap = 1", "Update = 1", "Disable = 0",
                                                 "Trigger = ui_go 0"});
  radar->Activate(true);
  Settle();
  // "Disable" 0: enabled while the list holds, disabled while it does not.
  EXPECT_EQ(RadarSelectDisableFlags.tap, 1);
  Set("ui_go", true);
  Settle();
  EXPECT_EQ(RadarSelectDisableFlags.tap, 0);
  Set("ui_go", false);
  Settle();
  EXPECT_EQ(RadarSelectDisableFlags.tap, 1);
}

TEST_F(HudBehavioursTest, SetHUDRenamesOnlyTheTeamsItNamesAndAMessageIsPosted) {
  const uint32_t teams[kFireTeams] = {CrcStringConst("Alpha"), CrcStringConst("Bravo"), CrcStringConst("Charlie"),
                                      CrcStringConst("Delta"), 0};
  CFaction* allies = CFactionManager::Get().CreateFaction(CrcStringConst("Allies"), CList<uint32_t>(), 0, teams, 0, 0,
                                                          0, true);
  ASSERT_NE(allies, nullptr);
  auto* rename = LoadBehaviourRecord<CSetHUD>("[CSetHUDDescriptor]", "rename", {"Faction = Allies", "Bravo = Recon"});
  ASSERT_NE(rename, nullptr);
  rename->OnActivate();
  // Only "Bravo" has a key in the record; a team without one keeps its name instead of being
  // blanked.
  EXPECT_EQ(allies->fire_teams[0], CrcStringConst("Alpha"));
  EXPECT_EQ(allies->fire_teams[1], CrcStringConst("Recon"));
  EXPECT_EQ(allies->fire_teams[3], CrcStringConst("Delta"));
  // No Axis faction exists here, so the rename has no target and must not fall on the Allies.
  auto* nobody = LoadBehaviourRecord<CSetHUD>("[CSetHUDDescriptor]", "nobody", {"Faction = Axis", "Alpha = X"});
  nobody->OnActivate();
  EXPECT_EQ(allies->fire_teams[0], CrcStringConst("Alpha"));

  // The message list is global; it is emptied so that the count of 1 can come from this record
  // alone.
  MessageTicker().Clear();
  auto* message = LoadBehaviourRecord<CDisplayMPMessage>("[CDisplayMPMessageDescriptor]", "msg", {"Key = mp.hello"});
  ASSERT_NE(message, nullptr);
  message->OnActivate();
  EXPECT_EQ(MessageTicker().Count(), 1u);
}

}  // namespace
