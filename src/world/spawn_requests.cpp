// The apply of a player's spawn request (game message kind 33). Every
// console applies the same request at the same turn, so every check reads
// lockstep state only: the group, the character, the node and the sender's
// player record as the roster holds them at the due turn.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "net/game_message_block.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Logs the reason with all the request's ids and returns false, so a caller can refuse in a single
// return statement.
bool Refuse(uint32_t sender_id, uint32_t group_hash, uint32_t entity_id, uint32_t node_hash, const char* why) {
  LOG_WARN(logcat::kWorld, "spawn request (kind 33) of sender %u refused: group %08X, character %08X, node %08X: %s",
           sender_id, group_hash, entity_id, node_hash, why);
  return false;
}

}  // namespace

// Looks up the three names, checks the sender, then the group, node and character, and spawns
// last. A new check belongs before the spawn and must read only state that is the same on every
// console.
bool CSpawnManager::ApplySpawnRequest(uint32_t sender_id, uint32_t group_hash, uint32_t entity_id,
                                      uint32_t node_hash, int32_t path_index) {
  TraceCall("CSpawnManager::ApplySpawnRequest");
  CSpawnEncounter* group = FindEncounter(group_hash);
  CCore* core = FindCore(entity_id);
  CSpawnNode* node = FindSpawnNode(node_hash);
  auto refuse = [&](const char* why) { return Refuse(sender_id, group_hash, entity_id, node_hash, why); };
  if (group == nullptr) return refuse("no such spawn group");
  if (core == nullptr) return refuse("no such character");
  if (node == nullptr) return refuse("no such spawn node");
  // A request from a session player is checked against that player's record;
  // a block of no known sender (a game without a session, a replay) comes
  // from this console itself.
  std::vector<uint32_t> sender_slots;
  const bool known_sender = sender_id != kUnknownSender;
  if (known_sender) {
    const CPlayerRecord* sender = CPlayerManager::Get().FindPlayerById(static_cast<int32_t>(sender_id));
    if (sender == nullptr) return refuse("the sender is no player of the session");
    // The node is tested for the sender's faction here and for the character's own faction further
    // down; both must pass.
    if (!NodeAllowsFaction(node, sender->faction)) return refuse("the node does not take the sender's faction");
    for (const CFactionSlot* slot : sender->slots)
      if (slot != nullptr) sender_slots.push_back(slot->name);
  }
  if (!IsEntryReady(*group)) return refuse("the group is not ready to spawn (no tickets, or waiting)");
  // A known sender's held node was already refused by NodeAllowsFaction, but a request without a
  // known sender skips that block and needs the test here.
  if (node->state != 0 || node->FirstWaypoint() == nullptr) return refuse("the node is held or has no position");
  if (core->spawn_state != kCoreIdle) return refuse("the character is in play already");
  if (!node->AcceptsFaction(core)) return refuse("the node does not take the character's faction");
  // The last condition is decided by the spawn itself, which gets the sender's slot names, or null
  // when there is no known sender to limit.
  if (!SpawnFromEncounterAt(core, group, node, path_index, known_sender ? &sender_slots : nullptr))
    return refuse("the character is not the sender's to spawn there");
  LOG_INFO(logcat::kWorld, "spawn request (kind 33) of sender %u applied: character %08X at node %08X", sender_id,
           entity_id, node_hash);
  return true;
}

// A player without slots may use every group. For a player with slots the group must be tied to
// one of them, so a group without a slot is refused.
bool CSpawnManager::IsPlayersGroup(const CPlayerRecord* player, const CSpawnEncounter& group) const {
  if (player == nullptr) return false;
  if (player->slots.empty()) return true;
  return group.slot != nullptr && std::find(player->slots.begin(), player->slots.end(), group.slot) != player->slots.end();
}

// Fills `out` in spawn_nodes order with nodes that are available to the player's faction and
// listed by at least one of the player's groups. Nodes beyond the capacity are left out.
int CSpawnManager::CollectUsableNodes(const CPlayerRecord* player, CSpawnNode** out, int capacity) const {
  if (player == nullptr) return 0;
  int n = 0;
  for (CSpawnNode* node : spawn_nodes) {
    if (n >= capacity) break;
    if (node == nullptr || !NodeAllowsFaction(node, player->faction)) continue;
    for (const CSpawnEncounter* group : encounters) {
      if (group == nullptr || !IsPlayersGroup(player, *group) || !group->ListsNode(node->name_hash)) continue;
      out[n++] = node;
      // One listing group is enough; going on would enter the same node once per group.
      break;
    }
  }
  return n;
}

// Fills two parallel arrays: groups[i] is the group that would bring in characters[i]. The node's
// hold word and owner are not looked at here, unlike in CollectUsableNodes.
int CSpawnManager::CollectNodeCharacters(const CPlayerRecord* player, const CSpawnNode* node, CCore** characters,
                                         CSpawnEncounter** groups, int capacity) const {
  if (player == nullptr || node == nullptr) return 0;
  int n = 0;
  for (CSpawnEncounter* group : encounters) {
    if (group == nullptr || !IsPlayersGroup(player, *group) || !group->ListsNode(node->name_hash)) continue;
    for (CCore* character : group->CollectCandidates()) {
      if (n >= capacity) return n;
      // A character offered by several groups appears once, paired with the first group that
      // offers it.
      if (std::find(characters, characters + n, character) != characters + n) continue;
      characters[n] = character;
      groups[n] = group;
      ++n;
    }
  }
  return n;
}
