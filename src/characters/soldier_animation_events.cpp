// The soldier's animation events: a table from the event hash the clip
// carries to what happens at that frame of the motion. Events the table does
// not hold go on to the human's own handler; nothing happens while the
// character's events are off.
#include "ai/actions/team_actions.h"
#include "ai/actions/team_climb_stairs_strike.h"
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "characters/soldier_event_hashes.h"
#include "core/math/math_types.h"
#include "hud/hud_controller.h"
#include "hud/team_order_marker.h"
#include "render/scene_node.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"

namespace {

using EventAction = void (*)(CSoldier& soldier, uint32_t argument);

// One row of the lookup: when the clip's event hash equals hash, action runs with the soldier and
// the event's argument. The actions share one signature so that they fit in one table, and those
// with no use for the argument leave it unnamed.
struct EventEntry {
  uint32_t hash;
  EventAction action;
};

void Reload(CSoldier& soldier, uint32_t) { soldier.ReloadHeldWeapon(); }
// The argument is the hash of a part inside the held weapon's node tree, not an index, and 0 names
// no part.
void ShowPart(CSoldier& soldier, uint32_t part) { soldier.ShowWeaponPart(part); }
void HidePart(CSoldier& soldier, uint32_t part) { soldier.HideWeaponPart(part); }
// The HUD is told only when the soldier has an AI soldier to report; otherwise the event is used
// up without effect.
void UnitDown(CSoldier& soldier, uint32_t) {
  if (const CAISoldier* actor = soldier.AISoldierOfUnit()) CHUDController::Get().HandleUnitDown(actor);
}
// A row with this action still counts as a match, so the event stops here. Without the row the
// hash would go on to the door events and then to CHuman's handler.
void Ignore(CSoldier&, uint32_t) {}
void Toss(CSoldier& soldier, uint32_t) { soldier.ThrowHeldProjectile(); }
// The event's argument names the hand: 0 the right wrist, else the left.
void TakeGrenade(CSoldier& soldier, uint32_t hand) { soldier.PrepareProjectile(hand != 0); }
void Voice(CSoldier& soldier, uint32_t line) { soldier.SendVoiceEvent(line); }
void TakeRoundInGrip(CSoldier& soldier, uint32_t) { soldier.TakeProjectileInGrip(); }
void LoadRoundFromGrip(CSoldier& soldier, uint32_t) { soldier.LoadHeldProjectile(); }
void LoadWeapon(CSoldier& soldier, uint32_t) { soldier.LoadHeldWeapon(); }
void PartToRightHand(CSoldier& soldier, uint32_t part) { soldier.AttachPropToRightHand(part); }
void PartToLeftHand(CSoldier& soldier, uint32_t part) { soldier.AttachPropToLeftHand(part); }
// Unlike the attach events, the release passes no part on: the hand alone decides what is let go.
void RightHandPartBack(CSoldier& soldier, uint32_t) { soldier.ReleaseRightHandProp(); }
void LeftHandPartBack(CSoldier& soldier, uint32_t) { soldier.ReleaseLeftHandProp(); }
void LeftHandOnWeapon(CSoldier& soldier, uint32_t) { soldier.SetLeftGrabFollowsWeapon(true); }

void FireHeld(CSoldier& soldier, uint32_t target) { soldier.FireHeldWeapon(target); }
void WeaponToHand(CSoldier& soldier, uint32_t) { soldier.SetWeaponCarry(CHuman::kWeaponInHand); }
void WeaponToBack(CSoldier& soldier, uint32_t) { soldier.SetWeaponCarry(CHuman::kWeaponOnBack); }
// The slung weapon is the soldier's weapon while it is on the back.
void SlungWeaponHidden(CSoldier& soldier, bool hidden) {
  // With the weapon in the hand, both the hide and the show event leave its visibility as it is. A
  // clip that hides the slung weapon must therefore send the show event while the weapon is still
  // on the back for it to count.
  if (soldier.Weapon() != nullptr && soldier.WeaponCarryMode() == CHuman::kWeaponOnBack)
    soldier.Weapon()->SetHidden(hidden);
}
void HideSlung(CSoldier& soldier, uint32_t) { SlungWeaponHidden(soldier, true); }
void ShowSlung(CSoldier& soldier, uint32_t) { SlungWeaponHidden(soldier, false); }
void WeaponToWorld(CSoldier& soldier, uint32_t) { soldier.ReleaseHeldObjectToWorld(); }
void ManGun(CSoldier& soldier, uint32_t) { soldier.ManMountedWeapon(false); }
void ManGunHidingWeapon(CSoldier& soldier, uint32_t) { soldier.ManMountedWeapon(true); }
void LeaveGun(CSoldier& soldier, uint32_t) { soldier.LeaveMountedWeapon(); }
void LeftHandOnDrawer(CSoldier& soldier, uint32_t) { soldier.LevelLeftGrabOnDrawer(); }
void CameraToHand(CSoldier& soldier, uint32_t) { soldier.TakeCameraToHand(); }
void HideHead(CSoldier& soldier, uint32_t) { soldier.HideHeadForFirstPerson(); }
void ClearOrderMarker(CSoldier& soldier, uint32_t) { ClearTeamOrderMarker(&soldier); }
void RefreshOrderMarker(CSoldier& soldier, uint32_t) { RefreshTeamOrderMarker(&soldier); }
// The drag action of the soldier's team takes hold of the wounded or lets
// go; nothing without one.
void DragGrab(CSoldier& soldier, uint32_t) {
  // The drag action is looked up afresh at each event, so no pointer to it is kept between the
  // grab and the release, and a drag that ended in between is simply not found.
  if (CAIBuddyTeamDragAction* drag = FindSoldierDragAction(soldier.AISoldierOfUnit())) drag->AttachWounded(&soldier);
}
void DragRelease(CSoldier& soldier, uint32_t) {
  if (CAIBuddyTeamDragAction* drag = FindSoldierDragAction(soldier.AISoldierOfUnit())) drag->DetachWounded();
}
// Four event hashes lead here, and neither the hash nor the argument is passed on, so the strike
// cannot tell which of them set it off.
void StairStrike(CSoldier& soldier, uint32_t) { AIStrikeFromAnimationEvent(&soldier); }

// Rows are searched from the top and the first match wins, so a hash entered twice would run only
// its earlier action. Several hashes may share an action: both TakeGrenade rows do, and the hand
// comes from the argument, not from which hash arrived.
constexpr EventEntry kEventTable[] = {
    {kEventReload.hash, &Reload},           {kEventShowWeaponPart.hash, &ShowPart},
    {kEventHideWeaponPart.hash, &HidePart}, {kEventUnitDown.hash, &UnitDown},
    {kEventGrenadeToss.hash, &Toss},        {kEventTakeGrenade[0].hash, &TakeGrenade},
    {kEventTakeGrenade[1].hash, &TakeGrenade}, {kEventVoice.hash, &Voice},
    {kEventTakeRoundInGrip.hash, &TakeRoundInGrip}, {kEventLoadRoundFromGrip.hash, &LoadRoundFromGrip},
    {kEventLoadWeapon.hash, &LoadWeapon},   {kEventLeftHandOnWeapon.hash, &LeftHandOnWeapon},
    {kEventPartToRightHand.hash, &PartToRightHand}, {kEventPartToLeftHand.hash, &PartToLeftHand},
    {kEventRightHandPartBack.hash, &RightHandPartBack}, {kEventLeftHandPartBack.hash, &LeftHandPartBack},
    {kEventFireHeldWeapon.hash, &FireHeld},  {kEventWeaponToHand.hash, &WeaponToHand},
    {kEventWeaponToBack.hash, &WeaponToBack}, {kEventHideSlungWeapon.hash, &HideSlung},
    {kEventShowSlungWeapon.hash, &ShowSlung}, {kEventWeaponToWorld.hash, &WeaponToWorld},
    {kEventManGun.hash, &ManGun},             {kEventManGunHidingWeapon.hash, &ManGunHidingWeapon},
    {kEventLeaveGun[0].hash, &LeaveGun},      {kEventLeaveGun[1].hash, &LeaveGun},
    {kEventLeftHandOnDrawer.hash, &LeftHandOnDrawer}, {kEventCameraToHand.hash, &CameraToHand},
    {kEventHideHead.hash, &HideHead},         {kEventClearOrderMarker.hash, &ClearOrderMarker},
    {kEventRefreshOrderMarker.hash, &RefreshOrderMarker},
    {kEventDragGrab.hash, &DragGrab},        {kEventDragRelease.hash, &DragRelease},
    {kEventStairStrike[0].hash, &StairStrike}, {kEventStairStrike[1].hash, &StairStrike},
    {kEventStairStrike[2].hash, &StairStrike}, {kEventStairStrike[3].hash, &StairStrike},
    {kEventsIgnored[0].hash, &Ignore},      {kEventsIgnored[1].hash, &Ignore},
    {kEventsIgnored[2].hash, &Ignore},      {kEventsIgnored[3].hash, &Ignore},
    {kEventsIgnored[4].hash, &Ignore},      {kEventsIgnored[5].hash, &Ignore},
};

}  // namespace

void CSoldier::OnAnimationEvent(uint32_t eventHash, uint32_t argument) {
  // Any non-zero value drops the event for good: it is not queued for later, and CHuman's handler
  // does not see it either.
  if (events_off_ != 0) return;
  for (const EventEntry& entry : kEventTable) {
    if (entry.hash == eventHash) {
      // A matched event ends here, even when its action finds nothing to do. An action that also
      // needs the human's own handling has to call it itself.
      entry.action(*this, argument);
      return;
    }
  }
  // A door of the vehicle the soldier gets into or out of; the table's
  // degrees become radians here.
  for (const SoldierDoorEvent& door : kDoorEvents) {
    if (door.hash == eventHash) {
      // The clip's argument plays no part for doors; name and angle come from the matched row. An
      // angle of 90 degrees, for example, is passed on as about 1.571 radians.
      OpenVehicleDoorByHash(CrcString(0, door.door), door.degrees * kDegreesToRadians, kDoorEventSpeed);
      return;
    }
  }
  CHuman::OnAnimationEvent(eventHash, argument);
}

void CSoldier::ReloadHeldWeapon() {
  if (weapon == nullptr) return;
  // The rounds come from the team's pool.
  if (CAmmoPool* pool = TeamAmmoPool()) weapon->SetAmmoPool(pool);
  // The pool is set before this call so that the reload can already draw on it. With no team pool
  // the weapon still reloads, with whatever pool it had before.
  weapon->Reload();
}

void CSoldier::ShowWeaponPart(uint32_t partHash) {
  // A zero hash is turned away before the search, so an event without an argument changes nothing.
  if (weapon == nullptr || partHash == 0) return;
  if (VornObject* part = weapon->FindInSubtree(partHash)) part->SetHidden(false);
}

void CSoldier::HideWeaponPart(uint32_t partHash) {
  // The same guards as in ShowWeaponPart, so a show event with the same hash reaches the same part
  // and undoes the hiding, provided the soldier still holds that weapon.
  if (weapon == nullptr || partHash == 0) return;
  if (VornObject* part = weapon->FindInSubtree(partHash)) part->SetHidden(true);
}
