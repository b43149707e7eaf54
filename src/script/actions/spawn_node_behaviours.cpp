/*
 * Turns script records about spawn nodes into changes on the encounters and nodes that the spawn
 * manager holds. ReadParam keeps name hashes only; the look-ups wait until OnStart runs, so a
 * record may name an encounter or node that does not exist yet when it is read. Activate(true) and
 * the OnStart callback both end in the same OnStart. An encounter or node that the two finder
 * helpers miss is logged under its record key and skipped, while the rest of a list goes on. The
 * capturable node also acts at load, where it hands its first owner to the manager; its firing
 * then configures the node and its capture zone.
 */
#include "script/actions/spawn_node_behaviours.h"

#include "core/debug/log.h"
#include "script/actions/behaviour_lookups.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/capturable_spawn_node.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CAddSpawnNode, "[CAddSpawnNodeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CRemoveSpawnNode, "[CRemoveSpawnNodeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CMultiAddSpawnNode, "[CMultiAddSpawnNodeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CMultiRemoveSpawnNode, "[CMultiRemoveSpawnNodeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CActivateSpawnNode, "[CActivateSpawnNodeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CDeactivateSpawnNode, "[CDeactivateSpawnNodeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSetDestructableSpawnNodes, "[CSetDestructableSpawnNodesDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCreateCapturableSpawnNode, "[CCreateCapturableSpawnNodeDescriptor]")
SCRIPT_MEMBER_CALLBACK(CAddSpawnNode, OnStart);
SCRIPT_MEMBER_CALLBACK(CRemoveSpawnNode, OnStart);
SCRIPT_MEMBER_CALLBACK(CMultiAddSpawnNode, OnStart);
SCRIPT_MEMBER_CALLBACK(CMultiRemoveSpawnNode, OnStart);
SCRIPT_MEMBER_CALLBACK(CActivateSpawnNode, OnStart);
SCRIPT_MEMBER_CALLBACK(CDeactivateSpawnNode, OnStart);
SCRIPT_MEMBER_CALLBACK(CSetDestructableSpawnNodes, OnStart);
SCRIPT_MEMBER_CALLBACK(CCreateCapturableSpawnNode, OnStart);

namespace {
// A record may write this text to say that it has no capture area; SetUp treats its hash the same
// as 0.
constexpr uint32_t kSpawnNodeNone = CrcStringConst("<None>");

// The encounter of the name; logged under the key when there is none.
CSpawnEncounter* FindEncounterOf(const CScript& script, uint32_t name, const char* key) {
  CSpawnEncounter* encounter = CSpawnManager::Get().FindEncounter(name);
  if (encounter == nullptr) LogUnresolvedName(script, key, name, "encounter");
  return encounter;
}

// Shared by the single and the multi kind; the key tells the log which record entry held the bad
// encounter name.
void AddNodeTo(const CScript& script, uint32_t node_name, uint32_t encounter_name, const char* key) {
  CSpawnEncounter* encounter = FindEncounterOf(script, encounter_name, key);
  if (encounter == nullptr) return;
  // The encounter lists the node by name, so the name is added even when the manager has no such
  // node; only the in_use mark below needs the node itself.
  encounter->AddNode(node_name);
  if (CSpawnNode* node = CSpawnManager::Get().FindSpawnNode(node_name)) node->in_use = true;
  LOG_INFO(logcat::kScript, "encounter 0x%08X: node 0x%08X listed (%zu nodes)", encounter_name, node_name,
           encounter->nodes.size());
}

// Takes the name off the encounter's list and leaves the node's in_use as it is, since another
// encounter may still list the same node.
void RemoveNodeFrom(const CScript& script, uint32_t node_name, uint32_t encounter_name, const char* key) {
  if (CSpawnEncounter* encounter = FindEncounterOf(script, encounter_name, key)) encounter->RemoveNode(node_name);
}

}  // namespace

// Switching off undoes nothing: a node that was added, held or set up stays so until another
// behaviour changes it.
void CSpawnNodeBehavior::Activate(bool on) {
  if (on) OnStart();
}

CSpawnNode* CSpawnNodeBehavior::FindNode(uint32_t name, const char* key) const {
  CSpawnNode* node = CSpawnManager::Get().FindSpawnNode(name);
  if (node == nullptr) LogUnresolvedName(*this, key, name, "spawn node");
  return node;
}

// --- node lists of encounters -------------------------------------------------------

void CAddSpawnNode::ReadParam(const char* key, const char* value) {
  // The base sees every key first, so the keys common to all behaviours work here beside those of
  // the table.
  CBehavior::ReadParam(key, value);
  static const ParamKey<CAddSpawnNode> kKeys[] = {
      {"Node", ParamKind::kHash, BEHAVIOUR_PARAM(CAddSpawnNode, node_)},
      {"Encounter", ParamKind::kHash, BEHAVIOUR_PARAM(CAddSpawnNode, encounter_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CAddSpawnNode::OnStart() {
  AddNodeTo(*this, node_, encounter_, "Encounter");
  return false;
}

void CRemoveSpawnNode::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CRemoveSpawnNode> kKeys[] = {
      {"Node", ParamKind::kHash, BEHAVIOUR_PARAM(CRemoveSpawnNode, node_)},
      {"Encounter", ParamKind::kHash, BEHAVIOUR_PARAM(CRemoveSpawnNode, encounter_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CRemoveSpawnNode::OnStart() {
  RemoveNodeFrom(*this, node_, encounter_, "Encounter");
  return false;
}

void CMultiAddSpawnNode::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CMultiAddSpawnNode> kKeys[] = {
      {"Node", ParamKind::kHash, BEHAVIOUR_PARAM(CMultiAddSpawnNode, node_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CMultiAddSpawnNode, encounters_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// One node goes to many encounters. A name without an encounter is logged and the loop moves on;
// an empty list does nothing.
bool CMultiAddSpawnNode::OnStart() {
  for (auto* e = encounters_.Head(); e != nullptr; e = e->next) AddNodeTo(*this, node_, e->value, "GenericString");
  return false;
}

void CMultiRemoveSpawnNode::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CMultiRemoveSpawnNode> kKeys[] = {
      {"Node", ParamKind::kHash, BEHAVIOUR_PARAM(CMultiRemoveSpawnNode, node_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CMultiRemoveSpawnNode, encounters_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The mirror of CMultiAddSpawnNode: the same node leaves each listed encounter, and a name that
// misses does not stop the others.
bool CMultiRemoveSpawnNode::OnStart() {
  for (auto* e = encounters_.Head(); e != nullptr; e = e->next)
    RemoveNodeFrom(*this, node_, e->value, "GenericString");
  return false;
}

// --- usable and destructible nodes ------------------------------------------------

void CActivateSpawnNode::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateSpawnNode> kKeys[] = {
      {"Node", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateSpawnNode, node_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CActivateSpawnNode::OnStart() {
  // Overwrites the whole state, so whatever value stood there is dropped, not just kHeld.
  if (CSpawnNode* node = FindNode(node_, "Node")) node->state = 0;
  return false;
}

void CDeactivateSpawnNode::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CDeactivateSpawnNode> kKeys[] = {
      {"Node", ParamKind::kHash, BEHAVIOUR_PARAM(CDeactivateSpawnNode, node_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CDeactivateSpawnNode::OnStart() {
  // Replaces the state rather than adding to it; CActivateSpawnNode takes the hold off again by
  // writing 0.
  if (CSpawnNode* node = FindNode(node_, "Node")) node->state = CSpawnNode::kHeld;
  return false;
}

void CSetDestructableSpawnNodes::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetDestructableSpawnNodes> kKeys[] = {
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CSetDestructableSpawnNodes, nodes_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Only ever switches destructibility on. A capturable node behaviour that fires later on the same
// node writes its own "Destructible" value over it.
bool CSetDestructableSpawnNodes::OnStart() {
  for (auto* name = nodes_.Head(); name != nullptr; name = name->next) {
    CSpawnNode* node = FindNode(name->value, "GenericString");
    // FindNode has logged the miss already; the names after it are still handled.
    if (node == nullptr) continue;
    node->SetDestructible(true);
  }
  return false;
}

// --- CCreateCapturableSpawnNode ---------------------------------------------------

void CCreateCapturableSpawnNode::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CCreateCapturableSpawnNode;
  // A key that the record leaves out keeps the member's initial value. That is 0 for these members
  // except despawn_on_score_, which starts at 1, so a record has to turn "DespawnOnScore" off
  // explicitly.
  static const ParamKey<K> kKeys[] = {
      {"SpawnNode", ParamKind::kHash, BEHAVIOUR_PARAM(K, node_)},
      {"InitialOwner", ParamKind::kHash, BEHAVIOUR_PARAM(K, initial_owner_)},
      {"CaptureArea", ParamKind::kHash, BEHAVIOUR_PARAM(K, capture_area_)},
      {"CaptureGroup", ParamKind::kHash, BEHAVIOUR_PARAM(K, capture_group_)},
      {"Capturable", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, capturable_)},
      {"CASEVAC", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, casevac_)},
      {"IsDespawn", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, despawn_)},
      {"Destructible", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, destructible_)},
      {"AttritionAmount", ParamKind::kInt, BEHAVIOUR_PARAM(K, attrition_amount_)},
      {"AttritionDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(K, attrition_delay_)},
      {"ChangeOnCap", ParamKind::kInt, BEHAVIOUR_PARAM(K, change_on_capture_)},
      {"ChangeOnLoss", ParamKind::kInt, BEHAVIOUR_PARAM(K, change_on_loss_)},
      {"InitialReserves", ParamKind::kInt, BEHAVIOUR_PARAM(K, initial_reserves_)},
      {"IsScoreZone", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, score_zone_)},
      {"ShowScoreObjective", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, show_score_objective_)},
      {"ScoreObjectiveMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, score_message_)},
      {"DespawnOnScore", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, despawn_on_score_)},
      {"Prop", ParamKind::kHash, BEHAVIOUR_PARAM(K, prop_)},
      {"DestroyedTrig", ParamKind::kHash, BEHAVIOUR_PARAM(K, destroyed_trigger_)},
      {"CapturedTrig", ParamKind::kHash, BEHAVIOUR_PARAM(K, captured_trigger_)},
      {"AlwaysOnMap", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, always_on_map_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CCreateCapturableSpawnNode::OnLoaded() {
  // Passes the node by name, so the node need not exist yet. With a trigger the node starts as
  // nobody's, and initial_owner_ reaches it only when SetUp runs.
  CSpawnManager::Get().AddInitialNodeOwner(node_, UsesTrigger() ? kNoFaction : initial_owner_);
}

bool CCreateCapturableSpawnNode::OnStart() {
  // A refused difficulty leaves the node untouched; the owner that OnLoaded listed is not taken
  // back here.
  if (!PassesDifficultyGates(*this)) return false;
  if (CSpawnNode* node = FindNode(node_, "SpawnNode")) SetUp(*node);
  return false;
}

// Writes the record's values over the node's state, so a second firing is a full reset and not an
// update: owner, reserves and attrition timer all go back to their starting values.
void CCreateCapturableSpawnNode::SetUp(CSpawnNode& node) {
  node.in_use = true;
  node.SetBlocked(true);
  node.SetDestructible(destructible_ != 0);
  node.capturable = capturable_ != 0;
  node.casualty_point = casevac_ != 0;
  node.despawn_node = despawn_ != 0;
  // Both 0 (key absent) and the hash of "<None>" mean no area; the result decides the area stored
  // on the node and whether a capture zone is made at the end.
  const bool has_area = capture_area_ != 0 && capture_area_ != kSpawnNodeNone;
  // This look-up serves the log alone. The area name is stored and the zone still set up when no
  // trigger has that name at this moment.
  if (has_area && CScriptManager::Get().GetTrigger(capture_area_).IsEmpty())
    LogUnresolvedName(*this, "CaptureArea", capture_area_, "trigger");
  node.SetCaptureArea(has_area ? capture_area_ : 0u);
  // Cleared first, so a group name that finds nothing leaves the node without a group instead of
  // with the one from an earlier firing.
  node.capture_group = 0;
  if (capture_group_ != 0) {
    if (CGroupManager::Get().FindGroup(capture_group_) != nullptr)
      node.capture_group = capture_group_;
    else
      LogUnresolvedName(*this, "CaptureGroup", capture_group_, "group");
  }
  node.attrition_amount = attrition_amount_;
  node.attrition_delay = attrition_delay_;
  // The timer starts at the full delay, so with an "AttritionDelay" of 30 it stands at 30 after
  // each firing, however far it had run before.
  node.attrition_timer = attrition_delay_;
  node.capture_gain = change_on_capture_;
  node.capture_loss = change_on_loss_;
  node.initial_reserves = initial_reserves_;
  // Refills the node: with "InitialReserves" 20, a node that had dropped to 5 is back at 20 after
  // another firing.
  node.reserves = initial_reserves_;
  node.SetOwner(initial_owner_);
  node.score_zone = score_zone_ != 0;
  node.SetScoreObjective(despawn_on_score_ != 0, show_score_objective_ != 0, score_message_);
  // As with the group, an unknown prop leaves 0 and not the earlier prop.
  node.prop = 0;
  if (prop_ != 0) {
    if (CWorldRegistry::Get().FindObject(prop_) != nullptr)
      node.prop = prop_;
    else
      LogUnresolvedName(*this, "Prop", prop_, "world object");
  }
  // Set again, so that the marker takes the owner's colour.
  node.SetOwner(node.owner_faction);
  node.destroyed_trigger = destroyed_trigger_;
  node.captured_trigger = captured_trigger_;
  node.always_on_map = always_on_map_ != 0;
  LOG_INFO(logcat::kScript, "capturable node 0x%08X: owner 0x%08X, reserves %d%s", node_, node.owner_faction, node.reserves,
           node.capturable ? ", capturable" : "");
  // A node without an area is complete here; it gets no capture zone, whatever its "Capturable"
  // flag says.
  if (!has_area) return;
  // Each firing sets the node up again: its zone is made once and then
  // configured anew.
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  // The zone is keyed by this behaviour's own name, not by the node's. Firing again finds the same
  // zone, while two behaviours with different names get a zone each even if they name the same
  // node.
  CCapturableSpawnNode* zone = registry.FindCaptureZone(NameHash());
  if (zone == nullptr) zone = registry.AddCaptureZone(NameHash());
  zone->Setup(node_, capture_area_, capture_group_, captured_trigger_);
}
