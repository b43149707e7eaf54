/*
 * Turns each level prop that carries a mounted weapon into a target of the command cursor, through
 * which a lone AI soldier can be sent to man it. CreateWeaponPosts makes the posts and binds each
 * to its prop; binding ends in SetPosition, which registers the target. The cursor then asks the
 * post through the target callbacks, which lead to CanUse, GetTypeKey and Use. The cursor's
 * targets are keyed by the post's address, so Reset and the destructor both take them out.
 */
#include "world/weapon_post.h"

#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_equip_stationary_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "hud/unit_selection.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/mounted_weapon.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

// The prop that carries the weapon, or null.
CProp* PropOf(const CMountedWeapon* weapon) {
  CProp* found = nullptr;
  if (weapon == nullptr) return nullptr;
  CWorldRegistry::Get().ForEachLevelObject([&](CGameObject* object) {
    auto* prop = dynamic_cast<CProp*>(object);
    // The walk has no early exit, so the test on found keeps the first match. The null check above
    // matters too: a null weapon would otherwise match a prop that carries none.
    if (found == nullptr && prop != nullptr && prop->GetMountedWeapon() == weapon) found = prop;
  });
  return found;
}

}  // namespace

int CreateWeaponPosts() {
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  int made = 0;
  CWorldRegistry::Get().ForEachLevelObject([&](CGameObject* object) {
    auto* prop = dynamic_cast<CProp*>(object);
    if (prop == nullptr || prop->GetMountedWeapon() == nullptr) return;
    auto* post = static_cast<CWeaponPost*>(registry.CreateObject(kModeWeaponPost));
    if (post == nullptr) return;
    post->Bind(prop);
    ++made;
  });
  if (made > 0) LOG_INFO("gamemode", "%d weapon posts made", made);
  return made;
}

CWeaponPost::CWeaponPost(int32_t object_id, bool made_while_loading) : CModeItem(object_id, made_while_loading) {
  type_id = kModeWeaponPost;
}

CWeaponPost::~CWeaponPost() { CCommandCursor::Get().RemoveTargetsWithKey(this); }

bool CWeaponPost::Bind(CProp* carrier) {
  CMountedWeapon* mounted = carrier != nullptr ? carrier->GetMountedWeapon() : nullptr;
  // Refuses before any field is written, so a failed call leaves an earlier binding as it was.
  if (mounted == nullptr || !mounted->IsMounted()) return false;
  weapon = mounted;
  prop = carrier;
  // Found by the prop's name (GameMode.Use UNIT PROP).
  name_hash = carrier->NameHash();
  SetPosition(carrier->GetPosition());
  return true;
}

void CWeaponPost::SetPosition(const Vector3& at) {
  position = at;
  CCommandCursor& cursor = CCommandCursor::Get();
  // Removing first keeps one target per post, however often the position is set.
  cursor.RemoveTargetsWithKey(this);
  cursor.AddTargetAt(this, at, kWeaponPostCursorRadius, kWeaponPostUnitRadius, false);
}

void CWeaponPost::Reset() {
  CModeItem::Reset();
  type_id = kModeWeaponPost;
  weapon = nullptr;
  prop = nullptr;
  CCommandCursor::Get().RemoveTargetsWithKey(this);
}

bool CWeaponPost::CanUse(const CCore* core) const {
  if (!IsEnabled() || core == nullptr || weapon == nullptr || prop == nullptr) return false;
  const CAIActor* actor = core->GetAIActor();
  const CGroupMemberScript* script = core->GetGroupMemberScript();
  if (actor == nullptr || actor->AsSoldier() == nullptr || script == nullptr) return false;
  CAITeam* team = core->GetTeam();
  if (team == nullptr || team->CountMembers(true) != 1) return false;
  return script->IsDestinationFree(position) && !prop->IsHidden();
}

void CWeaponPost::Use(CCore* core) {
  // Besides the rule itself, this check guarantees that the actor, the soldier and the prop used
  // below are not null.
  if (!CanUse(core)) return;
  auto* soldier = static_cast<CAISoldier*>(core->GetAIActor()->AsSoldier());
  // The member scripts keep no order of their own to stop: the queued
  // action replaces what the soldier was doing.
  CAISoldierEquipStationaryActionRequest request(soldier, prop->NameHash(), true);
  CAIActionHandle handle = CAISoldierEquipStationaryAction::Queue(request);
  const int list = soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_INFO("gamemode", "weapon post %d: %08X sent to man %08X (list %d)", id, core->entity_id, prop->NameHash(), list);
}

// Follows the state of the controlled team's leader, not this post's own weapon: a leader on a
// mounted weapon gives the dismount text, and a missing leader gives the emplaced one.
uint32_t CWeaponPost::GetTypeKey() const {
  CAITeam* team = GetControlledUnitTeam();
  if (team == nullptr) return 0;
  const CAISoldier* leader = team->GetLeaderSoldier();
  return leader != nullptr && leader->IsOnMountedWeapon() ? kDismountWeaponKey : kEmplacedWeaponKey;
}

bool CWeaponPost::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      stream.WriteBool(weapon != nullptr);
      if (weapon != nullptr) WriteObjectRef(stream, weapon);
      return true;
    case 3: {
      if (ModeBitsLeft(stream) < 1) return false;
      // Cleared first, so a stream without a weapon leaves the post unbound.
      weapon = nullptr;
      prop = nullptr;
      if (stream.ReadBool()) {
        if (ModeBitsLeft(stream) < 32) return false;
        weapon = ReadObjectRefAs<CMountedWeapon>(stream);
        // The prop is not in the stream; it is looked up among the level objects, which must exist
        // by this pass.
        prop = PropOf(weapon);
      }
      // Cursor targets are not written in pass 2, so loading registers this one again.
      SetPosition(position);
      return true;
    }
    default:
      return true;
  }
}
