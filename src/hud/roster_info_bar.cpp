// The unit information bar of the lower-left HUD block (the controlled
// unit's name with the team name fading between teams, its weapon with the
// loaded rounds, the ammunition percentage and the second kind's count) and
// the radio, strike and C4 order icons around the D-pad with the radio's
// pulse.
#include <cstdio>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/character_display_name.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_panel_math.h"
#include "hud/hud_settings.h"
#include "hud/roster_layout.h"
#include "hud/unit_roles.h"
#include "hud/unit_roster.h"
#include "rules/faction_manager.h"
#include "rules/unit_reporting.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// The font key that every text of the bar and the strike count is set with.
constexpr uint32_t kInfoBarFont = CrcStringConst("console");
constexpr uint32_t kGrey = 0xFF808080u;
constexpr size_t kNameLimit = 256;

// Appends at *length and advances it. The limit counts the characters of this one call, while
// kNameLimit bounds the whole buffer, so out must hold kNameLimit units; one is kept back for the
// terminator. A null text adds nothing but still leaves the buffer terminated.
void AppendWide(char16_t* out, size_t* length, const char16_t* text, size_t limit) {
  for (size_t i = 0; text != nullptr && text[i] != 0 && *length + 1 < kNameLimit && i < limit; ++i)
    out[(*length)++] = text[i];
  out[*length] = 0;
}
void AppendNarrow(char16_t* out, size_t* length, const char* text) {
  // The cast through unsigned char stops bytes from 0x80 up from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9. Unlike in AppendWide, the text must not be null.
  for (size_t i = 0; text[i] != 0 && *length + 1 < kNameLimit; ++i)
    out[(*length)++] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  out[*length] = 0;
}
// The format must take exactly one int. The result is cut to 15 characters or to capacity - 1,
// whichever is less, and capacity must be at least 1 because the terminator is written regardless.
void FormatNumber(char16_t* out, size_t capacity, const char* format, int32_t value) {
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, format, value);
  size_t i = 0;
  for (; narrow[i] != 0 && i + 1 < capacity; ++i) out[i] = static_cast<char16_t>(narrow[i]);
  out[i] = 0;
}


}  // namespace

// A soldier in a team draws on the pool his team keeps for the weapon; without a soldier or a team
// the weapon's own pool is used. The result can be null, which both ammunition readers below turn
// into 0.
const CAmmoPool* SoldierWeaponAmmoPool(const CAISoldier* soldier, const CWeapon* weapon) {
  if (weapon == nullptr) return nullptr;
  const CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  return team != nullptr ? team->GetWeaponAmmoPool(weapon) : weapon->ammoPool;
}

int32_t GetSoldierWeaponAmmoPercent(const CWeapon* weapon, const CAmmoPool* pool) {
  if (weapon == nullptr || weapon->record == nullptr || pool == nullptr) return 0;
  const int32_t kind = weapon->record->bulletAmmoKind;
  // The kind is checked before it reaches the pool, so a weapon without bullets (kind -1) reads as
  // 0 percent.
  if (kind < 0 || kind >= CAmmoPool::kKinds) return 0;
  return AmmoPercent(pool->GetCount(kind), pool->GetAllotted(kind));
}

// Gives the plain number of rounds, not a share of the allotment as the percentage does. The kind
// goes to the pool unchecked, so callers first rule out -1, as UpdateInfoBar does.
int32_t GetWeaponSecondaryCount(const CWeapon* weapon, const CAmmoPool* pool) {
  if (weapon == nullptr || weapon->record == nullptr || pool == nullptr) return 0;
  return pool->GetCount(weapon->record->launcherAmmoKind);
}

// In mode 0 current_team_name is taken as it stands. Otherwise it follows the unit in the selected
// slot, and it must be set before UpdateInfoBar, whose fade steps towards it. An invalid slot or a
// unit without an AI actor skips the whole update; an actor without a team leaves the earlier name
// in place.
void CUnitRoster::UpdateInfoBarForMode(float seconds) {
  if (mode == 0) {
    UpdateInfoBar(seconds);
    return;
  }
  if (selected_slot < 0 || selected_slot >= kSlots) return;
  CCore* unit = FindCoreByKey(slots[selected_slot].unit);
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  if (actor == nullptr) return;
  if (CAIActor* team = actor->GetTeamActor()) current_team_name = team->name_hash;
  UpdateInfoBar(seconds);
}

void CUnitRoster::UpdateInfoBar(float seconds) {
  // Kept from before the step, because StepTeamNameFade is given a pointer to displayed_team_name
  // and may change it.
  const uint32_t fading_name = displayed_team_name;
  StepTeamNameFade(current_team_name, &displayed_team_name, &name_fade, seconds, HUDSettings.TeamNameFadeOutTime,
                   HUDSettings.TeamNameFadeUpTime);
  // Until the displayed name has caught up with the current one, the bar goes on showing the name
  // from before this step.
  const uint32_t shown_name = displayed_team_name != current_team_name ? fading_name : current_team_name;
  CAITeam* team = CAIManager::Get().FindTeamByName(shown_name);
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  const bool is_vehicle = actor != nullptr && actor->AsVehicle() != nullptr;
  CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
  // A vehicle may go on without a team, but a soldier needs one. Leaving here comes before any
  // MarkDrawn, so this call marks nothing.
  if (unit == nullptr || (!is_vehicle && team == nullptr)) return;
  MarkDrawn(left_cap);
  MarkDrawn(right_cap);
  MarkDrawn(middle);
  MarkDrawn(name_text);
  const CWeaponRecord* record = weapon != nullptr ? weapon->record : nullptr;
  if (record != nullptr) {
    MarkDrawn(ammo_text);
    // Only layers 1 and 2, the ones that get the weapon's picture below, are switched on here.
    for (int i = 1; i < 3; ++i) weapon_icon.layers[i].flags |= hud_element_flag::kShown;
    if (record->launcherAmmoKind != -1) MarkDrawn(count_text);
  }
  // The name key.
  int32_t index = 0;
  // The lookup by name may find no team for a vehicle, so its position is worked out from its own
  // team actor. It is used only when there is no fire team to give an index.
  if (mode == 0 && is_vehicle) {
    CAIActor* team_actor = actor->GetTeamActor();
    CAITeam* vehicle_team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
    index = LocalFireTeamPosition(vehicle_team != nullptr ? vehicle_team->GetFireTeam() : nullptr);
  }
  CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
  // A soldier in a flagged fire team is labelled with his buddy team; the index is passed plus
  // one, so buddy team 0 asks for 1.
  if (fire_team != nullptr && fire_team->GetFlag10() && soldier != nullptr)
    name_key = GetBuddyTeamShortTextKey(nullptr, fire_team->GetFireTeamIndex(), soldier->GetBuddyTeamIndex() + 1);
  else
    name_key = GetFireTeamLongTextKey(nullptr, fire_team != nullptr ? fire_team->GetFireTeamIndex() : index);
  // The name text.
  char16_t name[kNameLimit] = {};
  size_t length = 0;
  // Mode 0 puts the team before the character, as in "team: name". With the team cut at 128
  // characters and a separator of at most 3, at least 124 of the 255 usable units remain for the
  // character's name. Language 4 sets a space before the colon.
  if (mode == 0) {
    if (name_key != 0) AppendWide(name, &length, GetLocalizedText(name_key), 128);
    if (soldier != nullptr) AppendNarrow(name, &length, GetLanguage() == 4 ? " : " : ": ");
  }
  if (soldier != nullptr) {
    const CHuman* character = soldier->Character();
    if (character != nullptr) AppendWide(name, &length, GetCharacterDisplayName(character->Description()), kNameLimit);
  } else if (is_vehicle && mode == 1) {
    AppendWide(name, &length, GetLocalizedText(CrcStringConst("code.vehicles.bmp")), kNameLimit);
  }
  // The text must be set before the layout, which measures its width to size the middle piece.
  name_text.SetText(name, kInfoBarFont);
  if (soldier != nullptr) {
    ammo_percent = GetSoldierWeaponAmmoPercent(weapon, SoldierWeaponAmmoPool(soldier, weapon));
    char16_t percent[8];
    FormatNumber(percent, 8, "%d%%", ammo_percent);
    ammo_text.SetText(percent, kInfoBarFont);
  }
  // The layout.
  const RosterScales sc = GetRosterScales();
  const float x0 = HUDSettings.InfoBarLoc.x * sc.s.x + sc.c.x;
  const float y0 = HUDSettings.InfoBarLoc.y * sc.s.y + sc.c.y;
  const float w = HUDSettings.InfoBarCapSize.x * sc.s.x;
  const float h = HUDSettings.InfoBarCapSize.y * sc.s.y;
  // The middle piece is as wide as the name. With x0 = 20, w = 8 and a name of 100, the pieces
  // start at 20, 28 and 128.
  const float n = static_cast<float>(name_text.GetTextWidth());
  PlaceRosterWidget(left_cap, x0, y0, w, h);
  PlaceRosterWidget(middle, x0 + w, y0, n, h);
  PlaceRosterWidget(right_cap, x0 + w + n, y0, w, h);
  for (CHUDWidget* cap : {&left_cap, &middle, &right_cap}) cap->element.colour = HUDSettings.Group1Color;
  name_text.element.x = x0 + w;
  name_text.element.y = y0 - 1.0f;
  name_text.element.colour = HUDSettings.Group3Color;
  // Set after the colour, whose assignment would overwrite the alpha. The fade must stay within 0
  // to 1 to fit the byte; 0.5 gives 127.
  name_text.element.SetAlphaByte(static_cast<uint8_t>(name_fade * 255.0f));
  // All that follows belongs to the weapon, so a unit without a weapon record is finished here.
  if (record == nullptr) return;
  // Emptied before the next line measures it.
  if (record->bulletAmmoKind == -1) ammo_text.SetText(u"", kInfoBarFont);
  // Subtracting the width keeps x plus width at the same point, so "9%" and "100%" end at the same
  // place.
  ammo_text.element.x = HUDSettings.WeaponOffset.x * sc.s.x * 0.9f + sc.c.x - static_cast<float>(ammo_text.GetTextWidth());
  ammo_text.element.y = y0 - 0.35f * h;
  ammo_text.element.colour = HUDSettings.Group2Color;
  // Icons are loaded only when the weapon's picture changes, not on each update.
  if (record->scopeOverlayHash != weapon_icon_name) {
    weapon_icon_name = record->scopeOverlayHash;
    weapon_icon.layers[1].LoadIcon(weapon_icon_name, false);
    weapon_icon.layers[2].LoadIcon(weapon_icon_name, false);
  }
  weapon_icon.x = HUDSettings.WeaponOffset.x * sc.s.x + sc.c.x;
  weapon_icon.y = HUDSettings.WeaponOffset.y * sc.s.y + sc.c.y;
  weapon_icon.width = HUDSettings.WeaponSize.x * sc.s.x;
  weapon_icon.height = HUDSettings.WeaponSize.y * sc.s.y;
  weapon_icon.layers[0].colour = kRosterWhite;
  weapon_icon.layers[1].colour = weapon_icon.layers[2].colour = 0xFF000000u;
  char16_t count[8] = {};
  if (record->launcherAmmoKind != -1) {
    const int32_t second = GetWeaponSecondaryCount(weapon, SoldierWeaponAmmoPool(soldier, weapon));
    // Above 20 rounds the number is left blank.
    if (second <= 20) FormatNumber(count, 8, "%d", second);
    weapon_icon.SetFill(weapon->launcherLoaded != 0 ? 1.0f : 0.0f);
  }
  // Comes after the launcher's fill so that a weapon with both kinds shows its magazine: 15 of 30
  // rounds fill half. The size test also prevents a division by zero.
  if (record->bulletAmmoKind != -1 && record->magazineSize > 0)
    weapon_icon.SetFill(static_cast<float>(weapon->magazineCount) / static_cast<float>(record->magazineSize));
  weapon_icon.Layout();
  count_text.SetText(count, kInfoBarFont);
  count_text.element.x = HUDSettings.WeaponOffset.x * sc.s.x * 0.3f + sc.c.x;
  count_text.element.y = y0 - 0.35f * h;
  count_text.element.colour = HUDSettings.Group2Color;
}

// Positions and colours are refreshed even without a controlled unit; only the drawn marks depend
// on it.
void CUnitRoster::UpdateOrderIconLayout() {
  const RosterScales sc = GetRosterScales();
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  PlaceRosterWidget(radio_icon, HUDSettings.RadioOffset.x * sc.s.x + sc.c.x,
                    HUDSettings.RadioOffset.y * sc.s.y + sc.c.y, HUDSettings.RadioSize.x * sc.s.x,
                    HUDSettings.RadioSize.y * sc.s.y);
  // White needs at least two entries in the report list; a single one leaves the icon grey.
  radio_icon.element.colour = CReportList::Get().count > 1 ? kRosterWhite : kGrey;
  MarkDrawn(radio_icon, unit != nullptr);
  PlaceRosterWidget(strike_icon, HUDSettings.AirStrikeOffset.x * sc.s.x + sc.c.x,
                    HUDSettings.AirStrikeOffset.y * sc.s.y + sc.c.y, HUDSettings.AirStrikeSize.x * sc.s.x,
                    HUDSettings.AirStrikeSize.y * sc.s.y);
  const CWeapon* held = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
  // The strike icon and its number turn white only while the soldier holds a weapon whose record
  // has a laser.
  const bool laser = held != nullptr && held->record != nullptr && held->record->hasLaser != 0;
  strike_icon.element.colour = strike_count.element.colour = laser ? kRosterWhite : kGrey;
  PlaceRosterWidget(c4_icon, HUDSettings.C4Offset.x * sc.s.x + sc.c.x, HUDSettings.C4Offset.y * sc.s.y + sc.c.y,
                    HUDSettings.C4Size.x * sc.s.x, HUDSettings.C4Size.y * sc.s.y);
  c4_icon.element.colour = HUDSettings.Group2Color;
  const CFaction* faction = LocalOrFirstFaction(CFactionManager::Get());
  int32_t count = 0;
  // The air strike holds no ammunition pool of its own: in squad mode the
  // count stays 0.
  if (faction != nullptr && mode == 1) count = faction->GetReserves();
  // The number starts three quarters of the way across the icon: 24 pixels in for an icon 32
  // pixels wide.
  strike_count.element.x = HUDSettings.AirStrikeSize.x * sc.s.x * 0.75f + HUDSettings.AirStrikeOffset.x * sc.s.x + sc.c.x;
  strike_count.element.y = HUDSettings.AirStrikeOffset.y * sc.s.y + sc.c.y;
  // With a count of 0 neither the icon nor the number is marked here, and the number keeps its
  // last text.
  if (count > 0) {
    FormatNumber(strike_count_text, 8, "%d", count);
    strike_count.SetText(strike_count_text, kInfoBarFont);
    if (unit != nullptr) {
      MarkDrawn(strike_icon);
      MarkDrawn(strike_count, mode == 0 ? count > 1 : true);
    }
  }
}
