/*
 * Keeps static body copies of retired characters in one list, oldest at the head. Create records
 * the name, starts the flies, clones the body and passes the new corpse to Add, which gives its
 * body to the level render. UpdateAll then ages the list and drops corpses, and RemoveAll empties
 * it together with the retired names. The list owns one reference to each corpse, and a corpse
 * owns one to its body.
 */
#include "effects/impacts/corpse.h"

#include <algorithm>
#include <vector>

#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "effects/ambient/insects.h"
#include "render/level_render.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/flag.h"

namespace {

// A corpse's fly swarm: five flies at most, one a second, for 150 seconds.
constexpr int32_t kFlyMaximum = 5;
constexpr float kFlyInterval = 1.0f;
constexpr float kFlyLifetime = 150.0f;

std::vector<uint32_t>& Retired() {
  static std::vector<uint32_t> names;
  return names;
}

}  // namespace

void CCorpse::NoteRetired(uint32_t character_name) {
  if (!IsRetired(character_name)) Retired().push_back(character_name);
}

bool CCorpse::IsRetired(uint32_t character_name) {
  const std::vector<uint32_t>& names = Retired();
  return std::find(names.begin(), names.end(), character_name) != names.end();
}

CList<CCorpse*>& CCorpse::List() {
  static CList<CCorpse*> corpses;
  return corpses;
}

CCorpse::CCorpse(uint32_t corpse_id, const Vector3& at, VornObject* copy) : id(corpse_id), position(at), body(copy) {
  if (body != nullptr) body->AddRef();
}

CCorpse::~CCorpse() {
  // The corpse's own reference keeps the body alive until the level render has been told to let go
  // of it, so RemoveObject comes before Release.
  if (body != nullptr) {
    CLevelRender::Get().RemoveObject(body);
    body->Release();
    body = nullptr;
  }
}

CCorpse* CCorpse::Create(CHuman* character) {
  if (character == nullptr) return nullptr;
  NoteRetired(character->NameHash());
  VornObject* bodyNode = character->BodyNode(0);
  const Matrix44& where = bodyNode != nullptr ? bodyNode->world : character->world;
  CFly::CreateSourceAt(Vector3{where.m[12], where.m[13], where.m[14]}, kFlyMaximum, kFlyInterval, kFlyLifetime);
  // The copy is no object of the game: it takes no id.
  VornObject* copy = nullptr;
  {
    // The guard's scope covers both the clone and its Bind. A clone of another type is released
    // here, and the corpse is still made and listed, with no body to draw.
    CSerializableIdsOff idsOff;
    VornUnknown* clone = character->Clone();
    copy = clone != nullptr && clone->IsType(kTypeVornObject) ? static_cast<VornObject*>(clone) : nullptr;
    if (copy == nullptr && clone != nullptr) clone->Release();
    if (copy != nullptr) copy->Bind(character);
  }
  if (copy != nullptr) copy->UpdateWorldMatrix(true);
  auto* corpse = new CCorpse(character->NameHash(), character->Position(), copy);
  // The corpse holds the copy now; drop the creation reference.
  if (copy != nullptr) copy->Release();
  Add(corpse);
  return corpse;
}

void CCorpse::Add(CCorpse* corpse) {
  if (corpse == nullptr) return;
  if (corpse->body != nullptr) CLevelRender::Get().AddObject(corpse->body, 6);
  List().PushBack(corpse);
  LOG_DEBUG("effects", "corpse 0x%08X at (%.2f, %.2f, %.2f) (%d kept)", corpse->id,
            static_cast<double>(corpse->position.x), static_cast<double>(corpse->position.y),
            static_cast<double>(corpse->position.z), List().Count());
}

void CCorpse::UpdateAll(float seconds) {
  CList<CCorpse*>& corpses = List();
  // The list runs oldest first and over falls by one per node: with 17 corpses it starts at 2, so
  // the first two go whatever their timer or a nearby flag says, and the other 15 age normally.
  int32_t over = corpses.Count() - kBudget;
  for (auto* node = corpses.Head(); node != nullptr;) {
    CCorpse* corpse = node->value;
    auto* next = node->next;
    bool gone = over > 0;
    if (!gone) {
      corpse->timer -= seconds;
      // The flag search runs only once the timer is spent; a held corpse stays and is tested again
      // at the next update.
      gone = corpse->timer <= 0.0f && !IsHeld(*corpse);
    }
    if (gone) {
      corpses.RemoveNode(node);
      corpse->Release();
    }
    --over;
    node = next;
  }
}

bool CCorpse::IsHeld(const CCorpse& corpse) {
  // Squared distances are compared, so the limit is 6.25 and a flag exactly 2.5 away is out of
  // reach.
  const float reach2 = kHoldDistance * kHoldDistance;
  for (const auto& object : CScriptManager::Get().GameModeRegistry().Objects()) {
    if (object->type_id != kModeFlag || !object->IsEnabled()) continue;
    const auto& flag = static_cast<const CFlag&>(*object);
    const float dx = flag.position.x - corpse.position.x;
    const float dy = flag.position.y - corpse.position.y;
    const float dz = flag.position.z - corpse.position.z;
    if (dx * dx + dy * dy + dz * dz < reach2) return flag.holder_id < 0;
  }
  return false;
}

// A corpse that is not in the list is left untouched and not released.
void CCorpse::Remove(CCorpse* corpse) {
  if (corpse == nullptr) return;
  CList<CCorpse*>& corpses = List();
  for (auto* node = corpses.Head(); node != nullptr; node = node->next) {
    if (node->value != corpse) continue;
    corpses.RemoveNode(node);
    corpse->Release();
    return;
  }
}

void CCorpse::RemoveAll() {
  CList<CCorpse*>& corpses = List();
  while (auto* node = corpses.Head()) {
    CCorpse* corpse = node->value;
    corpses.RemoveNode(node);
    corpse->Release();
  }
  Retired().clear();
  Retired().shrink_to_fit();
}
