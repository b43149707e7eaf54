// The HUD on the program's own path: the sample level "outpost" starts the
// HUD (palette, materials, the gameplay context in the inactive state with
// its map), the pad's left trigger bound to the state change in the controls
// file opens the radar and closes it again (without the squad interface), the game frame draws both rings
// through the renderer, and the change back to the front end lets the
// level's HUD resources go.
#include <gtest/gtest.h>

#include "app/level/sample_level_pad_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "hud/contact_tracker.h"
#include "hud/hud_console.h"
#include "hud/hud_draw.h"
#include "hud/hud_elements.h"
#include "hud/hud_state_machine.h"
#include "hud/roster_layout.h"
#include "hud/unit_roster.h"
#include "input/controller_input.h"
#include "input/input_context.h"
#include "platform/controller/controller_devices.h"
#include "rules/faction_manager.h"

namespace {

class HUDSampleLevelTest : public SampleLevelPadTest {
 protected:
  // The left trigger held or let go for four frames (the
  // input runs with the game's ticks, which a 33 ms frame may skip).
  void PressRadar(bool down) {
    platform::GamepadState state;
    state.analog_buttons[platform::kPadLeftTrigger] = down ? 255 : 0;
    pads_.SetState(0, state);
    for (int frame = 0; frame < 4; ++frame) Frame(33);
  }
  size_t Draws() {
    size_t n = 0;
    for (const platform::DeviceCall& call : device_.Calls()) n += call.op == platform::DeviceOp::kDrawVertices;
    device_.ClearCalls();
    return n;
  }
};

TEST_F(HUDSampleLevelTest, TheLevelStartsTheHUDAndAPressSwitchesToTheRadarAndBack) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // The inactive state for the fire team, its map bound on the gameplay
  // context on top of the input stack.
  EXPECT_EQ(machine.Current(), &machine.team_inactive);
  EXPECT_EQ(HUDInputMapHash(), CrcStringConst("HUDStateTeamInactive"));
  CInputContext& context = HUDInputContext();
  ASSERT_NE(context.GetInputMap(), nullptr);
  EXPECT_EQ(context.GetInputMap()->name_hash, CrcStringConst("HUDStateTeamInactive"));
  ASSERT_NE(context.GetInputMap()->next_map, nullptr);
  EXPECT_EQ(context.GetInputMap()->next_map->name_hash, CrcStringConst("GAMEPLAY_COMMON"));
  EXPECT_EQ(CInputSystem::Get().Stacks().main.Top(), &context);
  // The palette holds every named entry from the level's textures.
  EXPECT_EQ(CHUDPalette::Get().Filled(), 89);
  EXPECT_EQ(CHUDPalette::Get().Entry(39), CHUDPalette::Get().Entry(48));
  EXPECT_EQ(Logged("HUD palette: 89 of 96 entries loaded"), 1u) << LogText();
  EXPECT_TRUE(HUDElementRenderer().Ready());

  // The left trigger opens the radar where the local faction has no squad
  // interface (with one it opens the fire-team menu instead), and once let go
  // and pressed again closes it (the state's map waits for every button to be
  // up first).
  CFaction* faction = GetLocalPlayerFaction();
  ASSERT_NE(faction, nullptr);
  const auto squad_interface = faction->squad_interface;
  faction->squad_interface = 0;
  PressRadar(false);
  PressRadar(true);
  ASSERT_EQ(machine.Current(), &machine.team_radar)
      << "suspended " << int{CInputSystem::Get().Stacks().suspend_count} << ", top "
      << (CInputSystem::Get().Stacks().main.Top() == &context) << ", locked " << machine.Locked() << ", polling "
      << CInputSystem::Get().Stacks().polling;
  EXPECT_EQ(HUDInputMapHash(), CrcStringConst("HUDStateTeamRadar"));
  PressRadar(false);
  PressRadar(true);
  EXPECT_EQ(machine.Current(), &machine.team_inactive);
  PressRadar(false);
  faction->squad_interface = squad_interface;
  EXPECT_GE(Logged("HUD state: HUDStateTeamInactive -> HUDStateTeamRadar"), 1u);
  EXPECT_GE(Logged("HUD state: HUDStateTeamRadar -> HUDStateTeamInactive"), 1u);

  // The console's widget and meter in the first ring, a one-frame element in
  // the second: both passes draw them.
  ASSERT_TRUE(CConsole::Get().Execute("HUD.Widget HUD_GPS_FIRETEAM 100 100 Alpha"));
  ASSERT_TRUE(CConsole::Get().Execute("HUD.Meter 100 140 0.25"));
  EXPECT_EQ(HUDConsoleWidgetCount(), 1);
  // Besides them the ring holds the busy indicator and the lower-left
  // block's 36 widgets (the D-pad's 19, the information bar's 6 and its
  // three-layer weapon icon, the 4 order icons and the CE display's 4), the
  // formation display's 5 (four members and the direction icon), and the
  // three text lines of each contact's status label.
  const uint32_t label_lines = CContactStatusLabel::kTextLines * CContactTracker::Get().contacts;
  EXPECT_GT(label_lines, 0u) << "the player's own units are tracked";
  EXPECT_EQ(HUDRingCount(0), 46u + label_lines);
  CHUDWidget world;
  world.SetIcon(0);
  world.element.flags &= ~hud_element_flag::kPersistent;
  world.AddToDrawList(1);
  const HUDElementRendererState before = HUDElementRenderer();
  device_.SetRecordCalls(true);
  device_.ClearCalls();
  Frame(33);
  const HUDElementRendererState& after = HUDElementRenderer();
  EXPECT_EQ(after.walks, before.walks + 2);        // the world and the overlay pass
  // The icon, three meter layers and the world element at least.
  EXPECT_GE(after.quads_drawn, before.quads_drawn + 5);
  // The widget's text and the texts the lower-left block drew this frame.
  const CUnitRoster& roster = CUnitRoster::Get();
  uint32_t roster_texts = 0;
  for (const CHUDWidget* text : {&roster.name_text, &roster.ammo_text, &roster.count_text, &roster.strike_count})
    roster_texts += IsMarkedDrawn(*text) && text->element.text != nullptr && text->element.font != 0;
  EXPECT_GE(roster_texts, 1u);
  EXPECT_EQ(after.texts_drawn, before.texts_drawn + 1 + roster_texts);
  EXPECT_GE(Draws(), 5u);
  EXPECT_FALSE(world.element.InRing());  // drawn once, then gone
  EXPECT_EQ(HUDRingCount(0), 46u + label_lines);  // persistent
  ASSERT_TRUE(CConsole::Get().Execute("HUD.Show"));
  EXPECT_GE(Logged("HUD: state HUDStateTeamInactive"), 1u);
  EXPECT_GE(Logged("palette 89 of 96 entries"), 1u);
  // Switching by name from the console; an unknown name changes nothing.
  ASSERT_TRUE(CConsole::Get().Execute("HUD.State HUDStateNoSuch"));
  EXPECT_EQ(machine.Current(), &machine.team_inactive);
  ASSERT_TRUE(CConsole::Get().Execute("HUD.State HUDStateTeamRadar"));
  EXPECT_EQ(machine.Current(), &machine.team_radar);
  ASSERT_TRUE(CConsole::Get().Execute("HUD.State HUDStateTeamInactive"));
  EXPECT_EQ(machine.Current(), &machine.team_inactive);

  // Back to the front end: nothing of the level stays in the HUD.
  ReturnToShell();
  EXPECT_EQ(CHUDPalette::Get().Filled(), 0);
  EXPECT_EQ(HUDRingCount(0), 0u);
  EXPECT_EQ(HUDRingCount(1), 0u);
  EXPECT_EQ(HUDConsoleWidgetCount(), 0);
  EXPECT_EQ(HUDElementRenderer().icon_materials[0], nullptr);
  EXPECT_EQ(HUDElementRenderer().panel_material, nullptr);
  EXPECT_FALSE(HUDInputContext().IsOnStack());
  EXPECT_EQ(machine.Current(), &machine.team_inactive);  // the state survives

  // A second level start makes everything again.
  EnterGame("outpost");
  EXPECT_EQ(CHUDPalette::Get().Filled(), 89);
  EXPECT_TRUE(HUDElementRenderer().Ready());
  EXPECT_EQ(HUDInputMapHash(), CrcStringConst("HUDStateTeamInactive"));
  ReturnToShell();
  Quit();
}

}  // namespace
