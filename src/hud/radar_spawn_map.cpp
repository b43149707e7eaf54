// The spawn map (the radar's spawn mode): the spawn points the local player
// may use, the characters a point can bring in, the choice of both, the
// prompt that says what will happen, and the spawn request sent as game
// message kind 33 so that every console applies it at the same turn.
#include <cstdio>

#include "app/game_status.h"
#include "core/debug/log.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "hud/hud_cursor_records.h"
#include "net/game_messages.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Size of the local node array in RebuildSpawnPoints, and the limit handed to the collector that
// fills it.
constexpr int kMaxUsableNodes = 64;

// The target must hold kTextChars characters. A longer text is cut to leave room for the closing
// 0, and a null text gives an empty prompt.
void SetPrompt(char16_t* out, const char16_t* text) {
  int i = 0;
  for (; text != nullptr && text[i] != 0 && i < CRadar::kTextChars - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace

// The result is null for a null character; otherwise it is the localized text for the character's
// name behind a fixed prefix. A name "abc" is looked up as "charnames.display.abc".
const char16_t* CRadar::CharacterNameText(const CCore* character) {
  if (character == nullptr) return nullptr;
  char key[96];
  std::snprintf(key, sizeof key, "%s%s", "charnames.display.", character->GetName());
  return GetLocalizedTextByName(key);
}

int32_t CRadar::CountSpawnPositions() {
  int32_t count = 0;
  for (const CSpawnNode* node : CSpawnManager::Get().spawn_nodes) {
    if (node == nullptr) continue;
    const int positions = node->WaypointCount();
    // Up to two waypoints count as one position, and beyond that the count is the waypoints less
    // two: 0, 2 and 3 waypoints give 1, while 5 give 3.
    count += positions <= 2 ? 1 : positions - 2;
  }
  return count;
}

// Refills the list from the nodes the local player may use, skipping nodes without a waypoint and
// stopping at spawn_capacity. It does not touch the candidates; RefreshCandidates has to follow
// when they should match the new list.
void CRadar::RebuildSpawnPoints() {
  spawn_count = 0;
  CSpawnNode* nodes[kMaxUsableNodes];
  const int usable =
      CSpawnManager::Get().CollectUsableNodes(CPlayerManager::Get().GetLocalPlayer(), nodes, kMaxUsableNodes);
  for (int i = 0; i < usable && spawn_count < spawn_capacity; ++i) {
    if (nodes[i]->FirstWaypoint() == nullptr) continue;
    spawn_points[spawn_count++] = RadarSpawnPoint{nodes[i]->Position(), nodes[i], -1};
  }
  // The selection is kept as an index, so after a rebuild it can stand for another node. If the
  // list shrinks from 5 points to 3, index 4 becomes 2; with an empty list it becomes -1, which
  // means none.
  if (selected_spawn_point >= spawn_count) selected_spawn_point = spawn_count - 1;
}

// Checks the index and the array, so callers may use it with nothing selected and need test just
// for null. The pointer leads into spawn_points, whose entries the next rebuild overwrites.
const RadarSpawnPoint* CRadar::GetSelectedSpawnPoint() const {
  if (selected_spawn_point < 0 || selected_spawn_point >= spawn_count || spawn_points == nullptr) return nullptr;
  return &spawn_points[selected_spawn_point];
}

// Measures squared distance on the ground from the radar's centre. With no points the selection
// stays -1, and the refresh then empties the candidate list.
void CRadar::SelectNearestSpawnPoint() {
  selected_spawn_point = -1;
  float best = 1e20f;
  for (int32_t i = 0; i < spawn_count; ++i) {
    const float dx = spawn_points[i].position.x - centre.x, dz = spawn_points[i].position.z - centre.z;
    const float d = dx * dx + dz * dz;
    if (d < best) {
      best = d;
      selected_spawn_point = i;
    }
  }
  RefreshCandidates();
}

// Has to run whenever the selected point changes, since the candidates belong to that point. It
// starts again at the first candidate, or at -1 when the point offers none.
void CRadar::RefreshCandidates() {
  candidate_count = 0;
  if (const RadarSpawnPoint* point = GetSelectedSpawnPoint()) {
    CCore* characters[kMaxCandidates];
    CSpawnEncounter* groups[kMaxCandidates];
    candidate_count = CSpawnManager::Get().CollectNodeCharacters(CPlayerManager::Get().GetLocalPlayer(), point->node,
                                                                 characters, groups, kMaxCandidates);
    for (int32_t i = 0; i < candidate_count; ++i) candidates[i] = RadarSpawnCandidate{characters[i], groups[i]};
  }
  selected_candidate = candidate_count > 0 ? 0 : -1;
}

void CRadar::CycleCandidate(int32_t step) {
  if (repeat_delay > 0.0f || spawn_blocked != 0) return;
  int32_t next = selected_candidate + step;
  // The choice stops at the ends and does not wrap: with three candidates, a step of 1 from index
  // 2 stays at 2. The delay starts again even then.
  if (next < 0) next = 0;
  else if (next > candidate_count - 1) next = candidate_count - 1;
  selected_candidate = next;
  repeat_delay = 0.2f;
}

// Works like the unit flick, but from the selected spawn point and over points open to the local
// faction. A flick that finds no other point keeps the present one and still returns true; false
// means that no point was selected to start from.
bool CRadar::PickSpawnPointInDirection(const Vector3& direction) {
  const RadarSpawnPoint* origin_point = GetSelectedSpawnPoint();
  if (origin_point == nullptr) return false;
  const Vector3 origin = origin_point->position;
  const uint32_t faction = GetLocalPlayerFactionHash();
  RadarConePick pick;
  for (int32_t i = 0; i < spawn_count; ++i) {
    if (i == selected_spawn_point || !NodeAllowsFaction(spawn_points[i].node, faction)) continue;
    pick.Offer(i, origin, direction, spawn_points[i].position);
  }
  const int32_t chosen = pick.Result();
  if (chosen >= 0) selected_spawn_point = chosen;
  repeat_delay = 0.0f;
  // Picking with a point selected lifts the blocked state at once, without waiting for the
  // countdown in UpdateSpawnPrompt.
  if (GetSelectedSpawnPoint() != nullptr) spawn_blocked = 0;
  RefreshCandidates();
  return GetSelectedSpawnPoint() != nullptr;
}

// Sends the request and changes nothing in the world itself; true means the message went out. The
// candidate needs both a character and a group, because the message names the two together with
// the node.
bool CRadar::RequestSpawn() {
  const RadarSpawnPoint* point = GetSelectedSpawnPoint();
  if (point == nullptr || point->node == nullptr || spawn_blocked != 0 || candidate_count <= 0) return false;
  if (selected_candidate < 0 || selected_candidate >= candidate_count) return false;
  const RadarSpawnCandidate& candidate = candidates[selected_candidate];
  if (candidate.character == nullptr || candidate.group == nullptr) return false;
  // Asked at the moment of the request, because the candidates were gathered when the point was
  // chosen and the group's state may have changed since.
  if (!CSpawnManager::Get().IsEntryReady(*candidate.group) || !point->node->AcceptsFaction(candidate.character))
    return false;
  // A recording played back carries the requests it made.
  if (CGameStatus::Get().HasPlayback()) return false;
  // A negative extra wraps in the cast, so -1 goes out as 0xFFFFFFFF.
  SendGameMessage33(candidate.group->name, candidate.character->entity_id, point->node->name_hash,
                    static_cast<uint32_t>(point->extra));
  ++requests_sent;
  LOG_INFO(logcat::kHUD, "spawn request (kind 33) sent: character %08X of group %08X at node %08X",
           candidate.character->entity_id, candidate.group->name, point->node->name_hash);
  return true;
}

// The first reason that applies sets the prompt: no tickets, no candidates, blocked, then the
// chosen character. It returns false, with call_in untouched, when candidates exist but the
// selected point or index is not valid.
bool CRadar::UpdateSpawnPrompt(float dt) {
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  const int32_t tickets = local != nullptr ? local->TotalCount() : 0;
  // A total of -1 passes like a positive one, while 0 and other negative totals stop here. A
  // missing local record counts as 0.
  if (tickets <= 0 && tickets != -1) {
    SetPrompt(call_in, GetLocalizedTextByName("Radar.Spawn.notickets"));
    return true;
  }
  if (candidate_count <= 0) {
    SetPrompt(call_in, GetLocalizedTextByName("Radar.Spawn.noroom"));
    return true;
  }
  if (spawn_blocked != 0) {
    // The countdown runs only in calls that get past the two tests above. With 0.5 left and steps
    // of 0.2, the third call clears the flag but still shows the blocked text; the next call can
    // show the character.
    blocked_time = blocked_time - dt;
    if (blocked_time <= 0.0f) {
      blocked_time = 0.0f;
      spawn_blocked = 0;
    }
    SetPrompt(call_in, GetLocalizedTextByName("Radar.Spawn.blocked"));
    return true;
  }
  const RadarSpawnPoint* point = GetSelectedSpawnPoint();
  if (point == nullptr || point->node == nullptr || selected_candidate < 0 || selected_candidate >= candidate_count)
    return false;
  const CCore* character = candidates[selected_candidate].character;
  if (character == nullptr) {
    SetPrompt(call_in, GetLocalizedTextByName("Radar.Spawn.noroom"));
    return true;
  }
  const char16_t* arguments[1] = {CharacterNameText(character)};
  FormatWideString(call_in, kTextChars, GetLocalizedTextByName("Radar.Spawn.select"), arguments, 1);
  return true;
}
