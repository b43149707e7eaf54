// The D-pad cross of the lower-left HUD block: each arm's frame, background,
// letter or role icon and link bar, the centre buttons and the follow-order
// icon, and their danger colouring.
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/containers/list.h"
#include "core/text/crc_string.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_team_records.h"
#include "hud/roster_layout.h"
#include "hud/unit_roster.h"
#include "input/order_cursors.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "script/npc/recruitment.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// Indexed by roster slot and used in unit mode, where slot i always sits on arm i.
constexpr uint32_t kLetters[CUnitRoster::kSlots] = {CrcStringConst("2_HUD_A"), CrcStringConst("2_HUD_B"),
                                                    CrcStringConst("2_HUD_C"), CrcStringConst("2_HUD_D")};
// Indexed by D-pad arm, not by member slot, so a soldier's slot has to go through
// MemberSlotToDPadArm first.
constexpr uint32_t kRoleIcons[CUnitRoster::kSlots] = {CrcStringConst("2_HUD_TL"), CrcStringConst("2_HUD_AR"),
                                                      CrcStringConst("2_HUD_R"), CrcStringConst("2_HUD_G")};

// Unit mode: arm 0 uses soldier 1's offset, arm 1 soldier 2's, arm 2
// soldier 4's, arm 3 soldier 3's.
HUDPair UnitArmOffset(int32_t arm) {
  switch (arm) {
    case 1: return HUDSettings.WholeTeamSoldier2Offset;
    case 2: return HUDSettings.WholeTeamSoldier4Offset;
    case 3: return HUDSettings.WholeTeamSoldier3Offset;
    default: return HUDSettings.WholeTeamSoldier1Offset;
  }
}
// Squad mode: buddy team 1 holds arms 0 and 1, buddy team 2 arms 2 and 3.
HUDPair SquadArmOffset(int32_t arm) {
  const HUDPair team = arm < 2 ? HUDSettings.BuddyTeam1Offset : HUDSettings.BuddyTeam2Offset;
  HUDPair buddy{};
  // The second buddy team runs the other way round: arm 2 holds its buddy 2 and arm 3 its buddy 1,
  // whereas arms 0 and 1 hold buddies 1 and 2 in order.
  switch (arm) {
    case 1: buddy = HUDSettings.BuddyTeam1Buddy2Offset; break;
    case 2: buddy = HUDSettings.BuddyTeam2Buddy2Offset; break;
    case 3: buddy = HUDSettings.BuddyTeam2Buddy1Offset; break;
    default: buddy = HUDSettings.BuddyTeam1Buddy1Offset; break;
  }
  return HUDPair{team.x + buddy.x, team.y + buddy.y};
}



// The soldiers of the fire team and its two buddy teams.
template <class Visit>
void ForEachTeamSoldier(CAITeam* team, Visit visit) {
  // A null team visits nobody, which lets UpdateDPadDanger pass on the result of its name lookup
  // unchecked. A return inside the visitor only moves on to the next soldier.
  if (team == nullptr) return;
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  for (CGameObject* unit : units)
    if (CAISoldier* soldier = AISoldierOfObject(unit)) visit(*soldier);
  units.Clear();
}

}  // namespace

// Sets the normal look of the arms: mode 1 shows one unit per slot, otherwise each arm shows a
// member of the current team. UpdateDPadDanger paints over these colours, so it has to run after
// this in a frame or its warnings are lost.
void CUnitRoster::UpdateDPad() {
  const bool controlled = CHUDController::Get().ControlledUnit() != nullptr;
  if (mode == 1) {
    for (int32_t i = 0; i < kSlots; ++i) {
      Slot& slot = slots[i];
      Arm& arm = arms[i];
      // A slot in use shows its letter at full alpha. Once freed, the letter loses 5 per call and
      // is gone after 51 calls, so the fade follows the number of updates, not the time passed.
      if (slot.in_use) slot.label_fade = 255;
      else if (slot.label_fade > 0) slot.label_fade = slot.label_fade > 5 ? slot.label_fade - 5 : 0;
      SetColourKeepAlpha(arm.frame, kRosterWhite);
      MarkDrawn(arm.frame);
      arm.icon.element.LoadIcon(kLetters[i], false);
      arm.icon.element.colour = HUDSettings.Buddy2TextColor;
      // Must follow the colour assignment, which overwrites the alpha byte along with the rest and
      // would undo the fade.
      arm.icon.element.SetAlphaByte(static_cast<uint8_t>(slot.label_fade));
      MarkDrawn(arm.icon);
      arm.icon.element.flags &= ~hud_element_flag::kShadow;
      SetColourKeepAlpha(arm.background, HUDSettings.Buddy2Color);
      MarkDrawn(arm.background);
      MarkDrawn(arm.link, slot.in_group != 0);
    }
    // Comes after the loop, which gives every background its normal colour and so clears the mark
    // from a slot that is no longer selected. Nothing is marked without a controlled unit.
    if (controlled && selected_slot >= 0 && selected_slot < kSlots)
      arms[selected_slot].background.element.colour = HUDSettings.SelectedColor;
    return;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(current_team_name);
  // When no team has the current name the arms keep whatever the last update gave them.
  if (team == nullptr) return;
  const CHUDTeamRecord* record = FindHUDTeamRecord(team);
  for (int32_t i = 0; i < kSlots; ++i) {
    Arm& arm = arms[i];
    arm.frame.element.colour = kRosterWhite;
    MarkDrawn(arm.frame);
    // Every arm starts with this icon, and the pass over the soldiers below replaces it for those
    // still in action. What remains is a member who is recorded as present but out of action or no
    // longer in the team.
    arm.icon.element.LoadIcon(CrcStringConst("HUD_ICON_DEAD"), false);
    arm.icon.element.colour = kRosterWhite;
    // Arms and member slots are numbered in different orders, so the team record must be read
    // through this mapping.
    const int32_t member_slot = DPadArmToMemberSlot(i);
    MarkDrawn(arm.icon, record != nullptr && record->slot_present[member_slot] != 0);
    arm.icon.element.flags &= ~hud_element_flag::kShadow;
    SetColourKeepAlpha(arm.background, i < 2 ? HUDSettings.Buddy1Color : HUDSettings.Buddy2Color);
    MarkDrawn(arm.background);
    MarkDrawn(arm.link, false);
  }
  // Has to follow the loop above, which would otherwise put its default icon over the role icons.
  // It also draws the icon of a soldier in action when the team has no record.
  ForEachTeamSoldier(team, [this](CAISoldier& soldier) {
    if (soldier.IsOutOfAction()) return;
    const int32_t slot = soldier.GetTeamSlot();
    const int32_t arm = MemberSlotToDPadArm(slot);
    const uint32_t colour = arm >= 2 ? HUDSettings.Buddy2TextColor : HUDSettings.Buddy1TextColor;
    CHUDWidget& icon = arms[arm].icon;
    icon.element.colour = colour;
    icon.element.LoadIcon(kRoleIcons[arm], false);
    MarkDrawn(icon);
  });
  if (controlled && selected_member_arm >= 0 && selected_member_arm < kSlots) {
    // Only arms 0 and 1 get the shadow when selected. The loop above clears the flag on each arm,
    // so it does not stay behind when the selection moves.
    if (selected_member_arm <= 1) arms[selected_member_arm].icon.element.flags |= hud_element_flag::kShadow;
    arms[selected_member_arm].background.element.colour = HUDSettings.SelectedColor;
  }
}

// Places the widgets for the current mode and then applies the danger colours. Positions are
// scaled offsets from the cross's centre: an offset of -40 at scale 1.5 with the centre at 200
// gives 140.
void CUnitRoster::UpdateLayout(float seconds) {
  const RosterScales sc = GetRosterScales();
  const HUDPair size{HUDSettings.DirLocSize.x * sc.s.x, HUDSettings.DirLocSize.y * sc.s.y};
  for (int32_t i = 0; i < kSlots; ++i) {
    const HUDPair offset = mode == 1 ? UnitArmOffset(i) : SquadArmOffset(i);
    const float x = offset.x * sc.s.x + sc.c.x;
    const float y = offset.y * sc.s.y + sc.c.y;
    Arm& arm = arms[i];
    PlaceRosterWidget(arm.frame, x, y, size.x, size.y);
    PlaceRosterWidget(arm.background, x, y, size.x, size.y);
    PlaceRosterWidget(arm.icon, x, y, size.x, size.y);
    PlaceRosterWidget(arm.link, sc.c.x, sc.c.y, size.x, size.y);
    if (mode == 1) {
      // The link bar's dimensions stand in pixels as the file gives them.
      const bool across = i == 0 || i == 2;
      // Arms 0 and 2 take the link's dimensions as given and arms 1 and 3 swap them. LinkDims of
      // 24 by 6 gives a 24 by 6 bar on arm 0 and a 6 by 24 bar on arm 1.
      arm.link.element.width = across ? HUDSettings.LinkDims.x : HUDSettings.LinkDims.y;
      arm.link.element.height = across ? HUDSettings.LinkDims.y : HUDSettings.LinkDims.x;
    }
  }
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  // Runs before the mode is looked at, so in unit mode the branch below can still hide the second
  // button again for a unit that is not recruited.
  if (actor != nullptr && actor->AsSoldier() != nullptr) {
    MarkDrawn(first_button);
    MarkDrawn(second_button);
  }
  const HUDPair b = HUDSettings.BuddyTeamSize;
  if (mode == 0) {
    PlaceRosterWidget(first_button, HUDSettings.BuddyTeam1Offset.x * sc.s.x + sc.c.x,
                      HUDSettings.BuddyTeam1Offset.y * sc.s.y + sc.c.y, b.x * sc.s.x, b.y * sc.s.y);
    PlaceRosterWidget(second_button, HUDSettings.BuddyTeam2Offset.x * sc.s.x + sc.c.x,
                      HUDSettings.BuddyTeam2Offset.y * sc.s.y + sc.c.y, b.x * sc.s.x, b.y * sc.s.y);
  } else {
    PlaceRosterWidget(first_button, sc.c.x, sc.c.y, b.x * sc.s.x, b.y * sc.s.y);
    if (actor != nullptr && CRecruitment::IsUnitRecruited(actor->GetUnit())) {
      // The sum of the offsets of arms 3 and 2 gives the corner between them, where the second
      // button and the follow icon share the space.
      const HUDPair o{HUDSettings.WholeTeamSoldier3Offset.x + HUDSettings.WholeTeamSoldier4Offset.x,
                      HUDSettings.WholeTeamSoldier3Offset.y + HUDSettings.WholeTeamSoldier4Offset.y};
      const float w = 0.8f * b.x * sc.s.x, h = 0.8f * b.y * sc.s.y;
      // Both widgets are 0.8 of the button height and sit 0.4 of it above and below the corner, so
      // they meet without overlapping. For a height of 50 they are 40 high and 20 either side.
      PlaceRosterWidget(second_button, o.x * sc.s.x + sc.c.x, (o.y - 0.4f * b.y) * sc.s.y + sc.c.y, w, h);
      PlaceRosterWidget(follow_icon, o.x * sc.s.x + sc.c.x, (o.y + 0.4f * b.y) * sc.s.y + sc.c.y, w, h);
      const int32_t slot = FindSlot(unit);
      // The bound check comes first so that a unit without a slot does not read past the array; it
      // counts as not following.
      const bool follows = slot < kSlots && slots[slot].posse_follows != 0;
      // A command cursor in any mode other than 0 takes precedence over the follow or stay state.
      const uint32_t texture = CCommandCursor::Get().mode != 0 ? CrcStringConst("2_HUD_MOVE")
                               : follows                      ? CrcStringConst("2_HUD_FOLLOW")
                                                              : CrcStringConst("2_HUD_STAY");
      follow_icon.element.LoadIcon(texture, false);
      MarkDrawn(second_button);
      MarkDrawn(follow_icon);
    } else {
      MarkDrawn(second_button, false);
      MarkDrawn(follow_icon, false);
    }
  }
  UpdateOrderIconLayout();
  UpdateCELayout();
  // Has to stay last, since UpdateCELayout has just set the brackets back to their normal colour
  // and would wipe out the danger colour.
  UpdateDangerColours(seconds);
}

void CUnitRoster::UpdateDPadDanger() {
  const bool flash_phase = flash_cycle <= 0.2f;
  if (mode == 1) {
    for (int32_t i = 0; i < kSlots; ++i) {
      if (!slots[i].in_use) continue;
      // The slot holds a key, not a pointer, so the unit is looked up on each call and a slot
      // whose lookup yields no soldier is skipped.
      CAISoldier* soldier = AISoldierOf(FindCoreByKey(slots[i].unit));
      if (soldier == nullptr || (soldier->actor_flags & kActorFlag8) == 0) continue;
      // The background flashes at zero strength, while the icon's danger colour does not depend on
      // the phase. A soldier at zero strength who is not yet out of action therefore alternates
      // between the two.
      if (soldier->GetLeaderRecord().strength <= 0.0f && flash_phase)
        SetColourKeepAlpha(arms[i].background, HUDSettings.DangerColor);
      else if (!soldier->IsOutOfAction() && (soldier->soldier_flags & 0x100u) == 0)
        SetColourKeepAlpha(arms[i].icon, HUDSettings.DangerColor);
    }
    return;
  }
  // In squad mode every warning belongs to the flash phase, so outside it there is no need to look
  // up the team or query cover.
  if (!flash_phase) return;
  CAITeam* team = CAIManager::Get().FindTeamByName(current_team_name);
  ForEachTeamSoldier(team, [this](CAISoldier& soldier) {
    const int32_t arm = MemberSlotToDPadArm(soldier.GetTeamSlot());
    // Tested before the out-of-action check, so a soldier at zero strength still flashes the arm's
    // background after dropping out of action.
    if (soldier.GetLeaderRecord().strength <= 0.0f) {
      SetColourKeepAlpha(arms[arm].background, HUDSettings.DangerColor);
      return;
    }
    if (soldier.IsOutOfAction() || (soldier.soldier_flags & 0x100u) != 0) return;
    // A display query: it must leave the cover cache and the voice events as
    // the AI left them, or what the HUD shows would change how the game plays.
    if (GetSoldierCoverLevel(CSideRelations::Get(), &soldier, nullptr, nullptr, true) == 1)
      SetColourKeepAlpha(arms[arm].icon, HUDSettings.DangerColor);
  });
}
