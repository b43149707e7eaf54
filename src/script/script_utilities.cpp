/*
 * Script code uses these free functions to query and command the game world through its managers.
 * They turn an id, a name or a point into a live object, then forward a command or read a value,
 * and a failed look-up ends in null, -1, 0, false or no action. The two nearest-soldier searches
 * share one walk over the script manager's unit list and differ in the filter they pass to it.
 * Random numbers come from a single generator for scripts, so each draw shifts the ones that
 * follow.
 */
#include "script/script_utilities.h"

#include <cmath>
#include <vector>

#include "ai/actions/ai_action_request.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "effects/effects_services.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "rules/unit_reporting.h"
#include "audio/sound_system.h"
#include "audio/vo_speaker_search.h"
#include "characters/human.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/human_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/anim_prop.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kSpecialUnitNames[12] = {0xE71258E2u, 0xC74F7CADu, 0x840D8D09u, 0xA07FC495u,
                                            0xABE19E73u, 0xD83BE3B4u, 0xE327B780u, 0x6327A545u,
                                            0x21890A00u, 0x2E5AB71Au, 0x726CD9A7u, 0x7824DFD9u};

}  // namespace

bool IsSpecialUnitName(uint32_t name_hash) {
  for (uint32_t special : kSpecialUnitNames)
    if (special == name_hash) return true;
  return false;
}

CCore* ScriptCollectSpecialUnits(uint32_t name_hash) {
  if (!IsSpecialUnitName(name_hash)) return nullptr;
  // The player's side: the default faction's follow group and the team that
  // commands it, named by its handle in the AI manager's team table.
  uint32_t team_handle = 0;
  // Each step of this chain may find nothing. The handle then stays 0 and the speaker search below
  // still runs with it.
  if (const CFaction* faction = CFactionManager::Get().GetDefaultFaction()) {
    if (const CGroupAI* group = CGroupManager::Get().FindFollowGroup(faction->name)) {
      if (const CAIActor* team = group->GetCommandingTeam()) {
        const CTeamTable& table = CAIManager::Get().team_table;
        const CAITeam* fire_team = team->AsTeam();
        // The walk ends at the first slot that yields a non-zero handle. A null fire team skips it
        // altogether, so null is never compared with a slot.
        for (int slot = 0; slot < CTeamTable::kSlots && team_handle == 0 && fire_team != nullptr; ++slot)
          if (table.TeamAt(slot) == fire_team) team_handle = table.HandleAt(slot);
      }
    }
  }
  VOSpeakerQuery query;
  query.flags = 0;  // the two low bits clear
  query.team_handle = team_handle;
  std::vector<CCore*> found;
  FindVoiceSpeakers(name_hash, query, found);
  // Several speakers may match; the first in the order FindVoiceSpeakers gives is taken.
  return found.empty() ? nullptr : found.front();
}

float ScriptRandomRange(float low, float high) {
  const float fraction = CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat();
  // For low 2, high 6 and a fraction of 0.25 this gives 3. A draw is used up even when both ends
  // are equal, so the generator advances by one on each call.
  const float value = low + (high - low) * fraction;
  // The float product may round up to `high`: the answer stays below it.
  if (high > low && value >= high) return std::nextafter(high, low);
  return value;
}

Vector3 ScriptGetPositionById(int32_t script_id) {
  const CScript* script = CScript::FromId(script_id);
  return script != nullptr ? script->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

void ScriptPositionCommandById(int32_t script_id, float x, float y, float z) {
  if (CScript* script = CScript::FromId(script_id)) script->PositionCommand(x, y, z);
}

void ScriptTurnTowardsById(int32_t script_id, float x, float y, float z) {
  if (CScript* script = CScript::FromId(script_id)) script->TurnTowards(x, y, z);
}

bool ScriptSetManualTriggerByName(const char* name) {
  // A null name is hashed as an empty string, so CrcString is never handed a null pointer here.
  return CManualTrigger::SetByName(CrcString(0, name != nullptr ? name : ""), true, 0);
}

namespace {

// A soldier of the script unit list that counts for the look-ups by
// position: it has an AI soldier that is not dead.
const CAISoldier* CountedSoldier(const CSerializable* unit) {
  const CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr || soldier->GetUnit() == nullptr) return nullptr;
  // Only the dead are left out: a soldier who is down but alive still counts, unlike in
  // InActionSoldier.
  if (soldier->health_state == kHealthDead) return nullptr;
  return soldier;
}

using vec3::DistanceSquared;

// A soldier of the script unit list with its unit that is neither dead nor
// down: what the nearest-unit look-up counts.
const CAISoldier* InActionSoldier(const CSerializable* unit) {
  const CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr || soldier->GetUnit() == nullptr || soldier->IsIncapacitated()) return nullptr;
  return soldier;
}

// The soldier of the script unit list that `counts` accepts and that stands
// closest to the point, with its squared distance; null when none counts.
const CAISoldier* NearestListedSoldier(const Vector3& point, const CAISoldier* (*counts)(const CSerializable*),
                                       float* out_distance_squared) {
  const CAISoldier* nearest = nullptr;
  float best = 0.0f;
  for (const CSerializable* unit : CScriptManager::Get().ScriptUnits()) {
    const CAISoldier* soldier = counts(unit);
    if (soldier == nullptr) continue;
    const float distance = DistanceSquared(soldier->GetPosition(), point);
    // The null test lets the first counted soldier in whatever its distance, since `best` starts
    // at 0 and nothing could be below it. The strict comparison keeps the earlier soldier on a
    // tie: squared distances 9, 4, 4 pick the second.
    if (nearest == nullptr || distance < best) {
      nearest = soldier;
      best = distance;
    }
  }
  *out_distance_squared = best;
  return nearest;
}

}  // namespace

bool ScriptIsSoldierNear(float x, float y, float z, float radius, bool stop_at_first) {
  const Vector3 point{x, y, z};
  for (const CSerializable* unit : CScriptManager::Get().ScriptUnits()) {
    const CAISoldier* soldier = CountedSoldier(unit);
    if (soldier == nullptr) continue;
    // Both sides are squares, which avoids a root. With radius 5 the limit is 25, and a soldier
    // exactly 5 away is not near.
    if (DistanceSquared(soldier->GetPosition(), point) < radius * radius) return true;
    // Units the filter rejects were skipped above, so with this switch the answer rests on the
    // first soldier that counts, not on the first list entry.
    if (stop_at_first) return false;
  }
  return false;
}

bool ScriptFindNearestSoldier(float x, float y, float z, int32_t* out_id, Vector3* out_position) {
  float best = 0.0f;
  const CAISoldier* nearest = NearestListedSoldier(Vector3{x, y, z}, &CountedSoldier, &best);
  if (nearest == nullptr) return false;
  const CCore* core = FindCoreOfActor(nearest);
  // A soldier without a core still makes the search succeed, with -1 as its id. A caller that
  // needs the script must test the id as well as the result.
  if (out_id != nullptr) *out_id = core != nullptr ? FindScriptIdByName(core->entity_id) : -1;
  if (out_position != nullptr) *out_position = nearest->GetPosition();
  return true;
}

int32_t ScriptUnitScriptId(const CCore* unit) {
  const CEntityScript* script = unit != nullptr ? unit->GetScriptAnyKind() : nullptr;
  return script != nullptr ? script->ScriptId() : -1;
}

int32_t ScriptQueryUnitScriptId(const CCore* unit) {
  const int32_t id = ScriptUnitScriptId(unit);
  // A unit without a script stops here, so no query goes out for the id -1.
  if (id < 0) return -1;
  const CScript* answer = SendScriptQuery(0, ScriptIdToListenerId(id));
  // The id comes from the script that answered, which need not be the one the query was sent to.
  return answer != nullptr ? answer->ScriptId() : -1;
}

CHuman* ScriptGetCharacterById(int32_t script_id) {
  // The cast gives null both when nothing answers and when the answering script is not a human
  // script, so one test covers both.
  const auto* script = dynamic_cast<const CHumanScript*>(SendUnitQueryEvent(script_id));
  return script != nullptr ? script->Character() : nullptr;
}

bool ScriptIsCharacterWithinRadius(int32_t script_id, float x, float y, float z, float radius) {
  const CHuman* character = ScriptGetCharacterById(script_id);
  if (character == nullptr) return false;
  return DistanceSquared(character->Position(), Vector3{x, y, z}) < radius * radius;
}

void ScriptPlayCue(uint32_t cue_hash) { PlaySoundCue(CSoundSystem::Get(), cue_hash); }

uint32_t ScriptPlayCueTracked(uint32_t cue_hash) { return PlaySoundCue(CSoundSystem::Get(), cue_hash); }

bool ScriptPlayCueAtPoint(const Vector3& position, uint32_t cue_hash) {
  CSoundSystem* sound = CSoundSystem::Get();
  if (sound == nullptr || cue_hash == 0) return false;
  CSoundSource* source = sound->GetPointSource(position, 1);
  if (source == nullptr) return false;
  source->Stop();
  // The cue's result is turned into a bool: zero means that nothing was played.
  return PlaySoundCue(sound, cue_hash, source);
}

bool ScriptFindNearestUnit(float x, float y, float z, int32_t* out_id, float* out_distance) {
  float best = 0.0f;
  const CAISoldier* nearest = NearestListedSoldier(Vector3{x, y, z}, &InActionSoldier, &best);
  if (nearest == nullptr) return false;
  if (out_id != nullptr) *out_id = ScriptUnitScriptId(FindCoreOfActor(nearest));
  // The shared search works in squares, so the root is taken once, for the winner: 25 becomes 5.
  if (out_distance != nullptr) *out_distance = std::sqrt(best);
  return true;
}

bool ScriptRandomPointOnRing(const Vector3& centre, float inner_radius, float outer_radius, Vector3* out_point) {
  constexpr float kTwoPi = 6.2831853f;
  constexpr float kRegionTolerance = 0.0f;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const float angle = ScriptRandomRange(0.0f, kTwoPi);
    // The distance is drawn evenly, not by area, so points crowd towards the centre. With radii 0
    // and 10, about half the tries land within 5, which is only a quarter of the disc.
    const float distance = ScriptRandomRange(inner_radius, outer_radius);
    // The ring lies flat at the centre's height: angle 0 and distance 5 give a point 5 further
    // along x with y unchanged.
    const Vector3 point{centre.x + std::cos(angle) * distance, centre.y, centre.z + std::sin(angle) * distance};
    const Vector4 at{point.x, point.y, point.z, 1.0f};
    // A miss costs two draws, so a call that fails has used twenty. The output point is written
    // only on success.
    if (CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, kRegionTolerance) == nullptr) continue;
    if (out_point != nullptr) *out_point = point;
    return true;
  }
  return false;
}

bool ScriptShowNodeByName(const char* name) {
  VornObject* node = CLevelRender::Get().FindNodeByName(nullptr, CrcString(0, name != nullptr ? name : ""));
  if (node == nullptr) return false;
  node->SetHidden(false);
  return true;
}

bool ScriptSetObjectFlagByName(const char* name, bool value) {
  auto* prop =
      dynamic_cast<CAnimProp*>(CWorldRegistry::Get().FindAnimProp(CrcString(0, name != nullptr ? name : "")));
  // Null here means either that no object has the name or that the one found is not a CAnimProp.
  if (prop == nullptr) return false;
  prop->SetPlaying(value);
  // Starting the animation leaves the hidden state as it was; only stopping it touches visibility.
  if (!value) prop->SetHidden(false);
  return true;
}

void ScriptSpawnExplosion(const Vector3& position) {
  CEffectsManager::Get().SpawnExplosion(0, position, 0, nullptr, 0.0f, 0.0f, 0.0f, 0, 0);
}

int ScriptFaceTwelve(const Vector3& point, const Vector3& facing) {
  const CFaction* faction = GetLocalPlayerFaction();
  if (faction == nullptr) return 0;
  constexpr int32_t kSlots[4] = {4, 2, 1, 3};
  const CSpawnManager& spawns = CSpawnManager::Get();
  int placed = 0;
  for (int team = 0; team < 3; ++team) {
    const CGroupManager::Group* group = CGroupManager::Get().FindGroup(faction->fire_teams[team]);
    if (group == nullptr) continue;
    // The slot order is the outer loop, so soldiers are commanded by slot and not in member order.
    // Three teams of four slots give at most 12.
    for (int32_t slot : kSlots) {
      for (uint32_t member : group->members) {
        CCore* core = spawns.FindCore(member);
        const auto* soldier = core != nullptr ? static_cast<const CAISoldier*>(core->GetAISoldier()) : nullptr;
        // A member with the right slot but no script is passed over and the search for that slot
        // goes on.
        if (soldier == nullptr || soldier->fire_team_slot != slot || core->script == nullptr) continue;
        core->script->TurnTowards(point.x, point.y, point.z);
        core->script->PositionCommand(facing.x, facing.y, facing.z);
        ++placed;
        // One soldier is enough for a slot; without this break a second member with the same slot
        // number would be commanded and counted too.
        break;
      }
    }
  }
  return placed;
}

void ScriptStartReportsOfUnit(uint32_t unit) { CReportList::Get().StartReportsOfUnit(0, unit); }

bool ScriptTeamMoveTo(uint32_t team_handle, float x, float y, float z) {
  CAITarget target;
  target.point = Vector3{x, y, z};
  return CAIManager::Get().ExecuteMoveOrder(team_handle, target);
}

bool ScriptTeamMoveToByName(uint32_t team_name_hash, const Vector3& position) {
  const uint32_t handle = CAIManager::Get().team_table.FindHandleByName(team_name_hash);
  // Handle 0 stands for no team, as it does in ScriptCollectSpecialUnits.
  if (handle == 0) return false;
  return ScriptTeamMoveTo(handle, position.x, position.y, position.z);
}
