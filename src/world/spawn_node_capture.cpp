// Capture and destruction at spawn nodes: an owner change moves reserves
// between the factions; an explosion in a destructible node's region
// destroys the node and leaves rubble at the nearest anchor.
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "app/level/package_contents.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/mode_object.h"
#include "world/prop.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// t units leave `from` (never below 0; unlimited stays unlimited).
void TakeReserves(int32_t& from, int32_t t) {
  // Any negative count is read as unlimited and normalised to -1, so the subtraction below works
  // on limited counts only.
  if (from <= -1) {
    from = -1;
    return;
  }
  from = from - t < 0 ? 0 : from - t;
}

void GiveReserves(int32_t& to, int32_t t) {
  if (to <= -1) {
    to = -1;
    return;
  }
  // The floor at 0 matters for a negative amount: a limited count must not slip to -1, which would
  // read as unlimited.
  to = to + t < 0 ? 0 : to + t;
}

// The amount lowered to a limited count.
int32_t Limited(int32_t amount, int32_t count) { return count != -1 && count < amount ? count : amount; }

}  // namespace

void CSpawnNode::Capture(uint32_t new_owner) {
  if (new_owner == owner_faction) return;
  CFactionManager& factions = CFactionManager::Get();
  CFaction* old_faction = factions.FindFaction(owner_faction);
  CFaction* new_faction = factions.FindFaction(new_owner);
  if (old_faction != nullptr) {
    int32_t old_reserves = old_faction->GetReserves();
    // With a loss of 10 and 4 left, t is 4, so the node gains just what the faction gives up. An
    // unlimited faction gives the full 10 and stays at -1.
    const int32_t t = Limited(capture_loss, old_reserves);
    if (old_reserves != -1) {
      TakeReserves(old_reserves, t);
      old_faction->SetReserves(old_reserves);
    }
    GiveReserves(reserves, t);
  }
  if (new_faction != nullptr) {
    int32_t new_reserves = new_faction->GetReserves();
    // The node's reserves already include what the old owner lost above, so that can pass straight
    // on: a node at 0 that took 5 can give a gain of 5. Swapping the two blocks would change the
    // result.
    const int32_t g = Limited(capture_gain, reserves);
    if (new_reserves != -1) {
      GiveReserves(new_reserves, g);
      new_faction->SetReserves(new_reserves);
    }
    TakeReserves(reserves, g);
  }
  // Logged before SetOwner, while owner_faction still holds the old owner.
  LOG_INFO(logcat::kSpawn, "spawn node %08X captured: %08X -> %08X, node reserves %d", name_hash, owner_faction,
           new_owner, reserves);
  SetOwner(new_owner);
  if (!IsUnsetName(captured_trigger)) CManualTrigger::SetByName(captured_trigger, true, 0);
}

void CSpawnNode::Destroy() {
  if (!destructible) return;
  // A hold word other than 0 makes NodeAllowsFaction refuse the node, and this value makes
  // DestroyNodesInRegion pass over it, so a later explosion does not raise the trigger again.
  state = kDestroyed;
  if (!IsUnsetName(destroyed_trigger)) CManualTrigger::SetByName(destroyed_trigger, true, 0);
  if (prop != 0) {
    if (CProp* marker = CWorldRegistry::Get().FindObject(prop)) marker->SetHidden(true);
  }
  LOG_INFO(logcat::kSpawn, "spawn node %08X destroyed", name_hash);
}

VornObject* CSpawnManager::FindRubbleAnchor(const Vector3& point) const {
  VornObject* best = nullptr;
  float best_distance = 1e36f;
  for (VornObject* anchor : rubble_anchors) {
    const Matrix44& world = anchor->world;
    const Vector3 at{world.m[12], world.m[13], world.m[14]};
    const float distance = vec3::Length(vec3::Sub(at, point));
    // The strict comparison keeps the first anchor in the list when two are equally near; an
    // anchor exactly at kRubbleReach still counts.
    if (distance <= kRubbleReach && distance < best_distance) {
      best = anchor;
      best_distance = distance;
    }
  }
  return best;
}

// Destroys each destructible node whose first waypoint lies in the region and returns how many
// there were. The voice-over event and the rubble come at most once per call, however many nodes
// fell.
int CSpawnManager::DestroyNodesInRegion(CNavRegion* region, const CCore* attacker) {
  if (region == nullptr) return 0;
  int destroyed = 0;
  for (CSpawnNode* node : spawn_nodes) {
    if (!node->destructible || node->state == CSpawnNode::kDestroyed) continue;
    const Vector3 at = node->Position();
    const Vector4 point{at.x, at.y, at.z, 1.0f};
    if (!region->ContainsPoint(&point, false, nullptr, 0, 2.0f)) continue;
    node->Destroy();
    ++destroyed;
  }
  if (destroyed == 0) return 0;
  const CAIActor* actor = attacker != nullptr ? attacker->GetAIActor() : nullptr;
  // The event needs a soldier as its subject, so an explosion without an attacker, or by another
  // kind of unit, destroys the nodes without it.
  if (actor != nullptr && actor->AsSoldier() != nullptr) {
    VOEventPayload payload;
    InitVOEventPayload(payload);
    payload.event = kNodeDestroyedVOEvent;
    payload.subject = CSerializable::GetId(attacker);
    PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  }
  Vector4 centre{};
  region->GetCentre(&centre);
  // The search starts from the region's centre, not from a node, so several nodes destroyed
  // together share one piece of rubble.
  VornObject* anchor = FindRubbleAnchor(Vector3{centre.x, centre.y, centre.z});
  if (anchor == nullptr) return destroyed;
  auto* rubble = new VornObject(CrcStringConst("CubbyRubble"));
  AttachNamedTemplate(rubble, anchor->NameHash(), false);
  // Listed even when no template was attached, so that ReleaseRubble releases the object in either
  // case.
  rubble_objects.push_back(rubble);
  if (rubble->FirstChild() != nullptr) {
    rubble->Local() = anchor->world;
    rubble->UpdateWorldMatrix(true);
    CLevelRender::Get().AddObject(rubble, 6);
  }
  LOG_INFO(logcat::kSpawn, "rubble %08X at (%.1f, %.1f, %.1f)%s", anchor->NameHash(), anchor->world.m[12],
           anchor->world.m[13], anchor->world.m[14], rubble->FirstChild() != nullptr ? "" : " (no template)");
  return destroyed;
}

int CSpawnManager::OnExplosion(const Vector3& point, const CCore* attacker) {
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, 2.0f);
  // SetDestructible puts this flag on the region under a node, so explosions elsewhere end here
  // without a walk over the nodes.
  if (region == nullptr || (region->Flags() & kDestructibleRegionFlag) == 0) return 0;
  return DestroyNodesInRegion(region, attacker);
}

void CSpawnManager::ReleaseRubble() {
  for (VornObject* rubble : rubble_objects) {
    CLevelRender::Get().RemoveObject(rubble);
    rubble->Release();
  }
  rubble_objects.clear();
}
