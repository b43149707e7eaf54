/*
 * Lets the mission script act on placed objects and navigation cell edges. The two set-up kinds
 * share CPropSetupScript::Activate, which runs SetUp, builds the condition from their trigger list
 * and queues their first callback on it. The other kinds derive from CBehavior and do their work
 * directly inside Activate. Objects are looked up by name hash through FindPlacedObject, while
 * cell edges go to the navigation world by a key derived from cell and edge number. The cell edge
 * behaviours also share one file-wide list of raw pointers, which their destructor, Apply and the
 * level reset keep up to date.
 */
#include "script/actions/prop_behaviours.h"

#include <algorithm>
#include <cstdio>

#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"
#include "script/actions/behaviour_lookups.h"
#include "script/level_state_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "world/anim_prop.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivatePhysics, "[CActivatePhysicsDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivatePhysics, OnPhysics);
REGISTER_SCRIPT_DESCRIPTOR(CActivateAnimProp, "[CActivateAnimPropDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateAnimProp, OnActivateProp);
SCRIPT_MEMBER_CALLBACK(CActivateAnimProp, OnPropDone);
REGISTER_SCRIPT_DESCRIPTOR(CHideProp, "[CHidePropDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CGateBehavior, "[CGateBehaviorDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CDamageProp, "[CDamagePropDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CActivateCellEdge, "[CActivateCellEdgeDescriptor]")

namespace {

// Two spellings of "no group" as hashes; CActivateCellEdge::ReadParam turns either into 0, so the
// rest of the code has one value to test.
constexpr uint32_t kNoGroup = CrcStringConst("<None>");
constexpr uint32_t kNoGroupPlain = CrcStringConst("none");

// The behaviours applied last, one per cell edge, in the order applied.
std::vector<CActivateCellEdge*> g_applied_edges;

// Takes the behaviour out of the list and keeps the order of the others. One that was not applied
// leaves the list unchanged, so the destructor can call this without checking.
void RemoveApplied(const CActivateCellEdge* behaviour) {
  g_applied_edges.erase(std::remove(g_applied_edges.begin(), g_applied_edges.end(), behaviour),
                        g_applied_edges.end());
}

}  // namespace

VornObject* FindPlacedObject(uint32_t name, std::initializer_list<int> maps) {
  const CWorldRegistry& registry = CWorldRegistry::Get();
  // The order settles a name present in more than one map: with {0, 2, 1} an animated prop is
  // found before a level object of the same name. A number other than 0, 1 or 2 finds nothing and
  // the search moves on.
  for (const int map : maps) {
    VornObject* found = nullptr;
    if (map == 0) found = registry.FindObject(name);
    if (map == 1) found = registry.FindLevelObject(name);
    if (map == 2) found = registry.FindAnimProp(name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// --- the set-up scripts ----------------------------------------------------------------

CPropSetupScript::~CPropSetupScript() {
  triggers_.Clear();
  condition_ = CTrigger();
}

void CPropSetupScript::Activate(bool) {
  // SetUp has to come before the callback is queued: for an animated prop it stops and may hide
  // the prop, which would undo the showing and playing if it ran after the callback.
  SetUp();
  // The callbacks waiting on the old condition move to the new one.
  ReplaceHeldTrigger(condition_, triggers_.Build(NameHash()));
  // With an empty condition nothing is queued, and the prop stays as SetUp left it.
  if (!condition_.IsEmpty()) ScheduleCallback(FirstCallback(), condition_, 0.0f);
}


void CActivatePhysics::ReadParam(const char* key, const char* value) {
  static const ParamKey<CActivatePhysics> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivatePhysics, triggers_)},
      {"PropName", ParamKind::kHash, BEHAVIOUR_PARAM(CActivatePhysics, prop_name_)},
      {"Force", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivatePhysics, force_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CActivatePhysics::OnPhysics() {
  // The condition is released before the lookup, so a firing that finds no prop is used up as
  // well; another attempt needs a new activation.
  ReleaseCondition();
  VornObject* object = FindPlacedObject(prop_name_, {0, 1});
  if (object == nullptr) {
    LogUnresolvedName(*this, "PropName", prop_name_, "prop");
    return false;
  }
  CPhysicsManager::Get().SetBodiesEnabled(object, kBodyFlags);
  LOG_INFO(logcat::kScript, "physics behaviour 0x%08X: bodies of prop 0x%08X woken", NameHash(), prop_name_);
  return false;
}

void CActivateAnimProp::ReadParam(const char* key, const char* value) {
  static const ParamKey<CActivateAnimProp> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivateAnimProp, triggers_)},
      {"Animprop", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateAnimProp, anim_prop_)},
      {"HiddenFromStart", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateAnimProp, hidden_from_start_)},
      {"Loop", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateAnimProp, loop_)},
      {"SpecifyAnimation", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateAnimProp, specify_animation_)},
      {"Animation", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateAnimProp, animation_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CActivateAnimProp::SetUp() {
  // The cast also gives null for an object of another class, which is then reported just like a
  // missing name. prop_ is assigned either way, so a failed lookup clears a pointer from an
  // earlier activation.
  prop_ = dynamic_cast<CAnimProp*>(FindPlacedObject(anim_prop_, {2}));
  if (prop_ == nullptr) {
    LogUnresolvedName(*this, "Animprop", anim_prop_, "animated prop");
    return;
  }
  prop_->SetPlaying(false);
  if (hidden_from_start_ != 0) prop_->SetHidden(true);
}

bool CActivateAnimProp::OnActivateProp() {
  ReleaseCondition();
  // Marked as started before the prop is known to exist, so after a load OnAfterLoad does not run
  // SetUp for it again, even when the lookup below fails.
  fired_ = 1;
  // Second chance for a prop that could not be found when SetUp ran.
  if (prop_ == nullptr) prop_ = dynamic_cast<CAnimProp*>(FindPlacedObject(anim_prop_, {2}));
  if (prop_ == nullptr) return false;
  prop_->SetHidden(false);
  // The loop flag counts only together with a specified animation; otherwise the prop just resumes
  // playing with whatever track it has.
  if (specify_animation_ != 0) prop_->PlayTrack(animation_, loop_ != 0, 0.0f, 1.0f);
  prop_->SetPlaying(true);
  // The prop's name hash serves twice: it selects the animation trigger waited on here, and
  // OnPropDone then sets the manual trigger of the same hash.
  ScheduleCallback(kOnPropDoneCallback, CAnimationTrigger::Create(anim_prop_), 0.0f);
  LOG_INFO(logcat::kScript, "anim prop behaviour 0x%08X: prop 0x%08X shown and playing", NameHash(), anim_prop_);
  return false;
}

bool CActivateAnimProp::OnPropDone() {
  CManualTrigger::SetByName(anim_prop_, true, 0);
  LOG_INFO(logcat::kScript, "anim prop behaviour 0x%08X: sets 0x%08X", NameHash(), anim_prop_);
  return false;
}

// Pass 4 writes and pass 5 reads the same single bit after the base's part, so the two branches
// must change together. In other passes only the base does anything.
void CActivateAnimProp::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(fired_, 1);
  } else if (pass == 5) {
    // The sum is made in 64 bits so that adding 1 cannot wrap a narrower position. With a size of
    // 100, position 99 passes (100 > 100 is false) and position 100 is a fault, which leaves
    // fired_ unchanged.
    if (uint64_t{stream.GetPosition()} + 1 > stream.GetSize()) return NoteScriptLoadFault("an animated prop's set-up");
    fired_ = stream.ReadBits(1) != 0 ? 1 : 0;
  }
}

// The prop pointer is not among the saved bits, so SetUp looks it up again for a script still
// waiting. One that had started can do without it, since OnPropDone works from the name hash
// alone.
void CActivateAnimProp::OnAfterLoad() {
  // A prop already started keeps what the snapshot gave it.
  if (IsEnabled() && fired_ == 0) SetUp();
}

// --- CHideProp ---------------------------------------------------------------------------

CHideProp::CHideProp() { deactivate_on_rearm_ = 1; }

void CHideProp::ReadParam(const char* key, const char* value) {
  // The base sees each key first and the table below is tried regardless, so a key known to both
  // would be stored by both.
  CBehavior::ReadParam(key, value);
  static const ParamKey<CHideProp> kKeys[] = {
      {"Prop", ParamKind::kHash, BEHAVIOUR_PARAM(CHideProp, prop_)},
      {"Hide", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CHideProp, hide_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CHideProp::Activate(bool on) {
  VornObject* object = FindPlacedObject(prop_, {0, 2, 1});
  // On with Hide 1 hides and on with Hide 0 shows; off gives the reverse. The undo sets the
  // opposite state and does not restore a remembered one, so an object that was already hidden
  // before the behaviour ran is shown by it.
  const bool hidden = on ? hide_ != 0 : hide_ == 0;
  if (object == nullptr) {
    LogUnresolvedName(*this, "Prop", prop_, "object");
  } else {
    object->SetHidden(hidden);
    LOG_INFO(logcat::kScript, "hide behaviour 0x%08X: object 0x%08X %s", NameHash(), prop_,
             hidden ? "hidden" : "shown");
  }
  // Runs even if the object was not found, so a wrong name does not keep the behaviour from
  // finishing.
  if (on) Finish();
}

std::string CHideProp::DescribeState() const {
  char line[64];
  std::snprintf(line, sizeof line, "%s 0x%08X", hide_ != 0 ? "hides" : "shows", prop_);
  return line;
}

// --- CGateBehavior -----------------------------------------------------------------------

void CGateBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CGateBehavior> kKeys[] = {
      {"Gate", ParamKind::kHash, BEHAVIOUR_PARAM(CGateBehavior, gate_)},
      {"Open", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CGateBehavior, open_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CGateBehavior::Activate(bool) {
  // An animated prop that is not a gate fails the cast and is logged as an unresolved gate.
  auto* gate = dynamic_cast<CAnimGate*>(FindPlacedObject(gate_, {2}));
  if (gate == nullptr) {
    LogUnresolvedName(*this, "Gate", gate_, "gate");
  } else {
    const int32_t command = open_ != 0 ? CAnimGate::kCommandOpen : CAnimGate::kCommandClose;
    // A refused request is only logged. Finish follows in either case, so this behaviour does not
    // ask again by itself.
    const bool taken = gate->RequestState(command);
    LOG_INFO(logcat::kScript, "gate behaviour 0x%08X: gate 0x%08X asked to %s, %s (state %d)", NameHash(), gate_,
             open_ != 0 ? "open" : "close", taken ? "taken" : "refused", gate->GetState());
  }
  Finish();
}

std::string CGateBehavior::DescribeState() const {
  char line[64];
  std::snprintf(line, sizeof line, "%s gate 0x%08X", open_ != 0 ? "opens" : "closes", gate_);
  return line;
}

// --- CDamageProp -------------------------------------------------------------------------

void CDamageProp::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CDamageProp> kKeys[] = {
      {"Prop", ParamKind::kHash, BEHAVIOUR_PARAM(CDamageProp, prop_)},
      {"Damage", ParamKind::kInt, BEHAVIOUR_PARAM(CDamageProp, damage_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CDamageProp::Activate(bool on) {
  SetActivated(on);
  if (!on) return;
  // The base's activation step runs before the lookup, so it takes place even when the object is
  // missing. Switching off stops above and neither deals nor reverses damage.
  OnActivate();
  auto* object = dynamic_cast<CGameObject*>(FindPlacedObject(prop_, {0, 1}));
  if (object == nullptr) {
    LogUnresolvedName(*this, "Prop", prop_, "object");
    return;
  }
  const Vector3 at = object->GetPosition();
  // The hit point is raised along y only: an object at (2, 0.5, 3) is hit at (2, 1.5, 3).
  const bool taken = object->DamageAt(kDamageMask, damage_, Vector3{at.x, at.y + kDamageHeight, at.z}, kWeaponKind,
                                      nullptr);
  LOG_INFO(logcat::kScript, "damage behaviour 0x%08X: %d to object 0x%08X %s", NameHash(), damage_, prop_,
           taken ? "taken" : "refused");
}

std::string CDamageProp::DescribeState() const {
  char line[64];
  std::snprintf(line, sizeof line, "%d to 0x%08X", damage_, prop_);
  return line;
}

// --- CActivateCellEdge -------------------------------------------------------------------

CActivateCellEdge::~CActivateCellEdge() { RemoveApplied(this); }

void CActivateCellEdge::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateCellEdge> kKeys[] = {
      {"Cell", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCellEdge, cell_)},
      {"Edge", ParamKind::kInt, BEHAVIOUR_PARAM(CActivateCellEdge, edge_)},
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCellEdge, group_)},
      {"Ghost", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCellEdge, ghost_)},
      {"HumansOnly", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCellEdge, humans_only_)},
  };
  // The check follows each key the table accepts, not just "Group". That does no harm, because a
  // group already turned into 0 matches neither hash.
  if (ReadParamTable(*this, kKeys, key, value) && (group_ == kNoGroup || group_ == kNoGroupPlain)) group_ = 0;
}

uint32_t CActivateCellEdge::EdgeKey(uint32_t cell, int32_t edge) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%d", edge);
  // Continuing the checksum from the cell's hash gives the hash of the whole text, such as the
  // cell name followed by "_3", without needing the name itself. The longest suffix,
  // "_-2147483648", takes 13 bytes with its terminator and fits the buffer.
  return CrcString(cell, suffix);
}

void CActivateCellEdge::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  Apply();
}

void CActivateCellEdge::Apply() {
  // Removes whichever behaviour held this edge, including this one, before it is added at the end.
  // Applying twice therefore leaves one entry, moved to the back, and the list keeps one behaviour
  // for each pair of cell and edge.
  g_applied_edges.erase(std::remove_if(g_applied_edges.begin(), g_applied_edges.end(),
                                       [&](const CActivateCellEdge* other) {
                                         return other->cell_ == cell_ && other->edge_ == edge_;
                                       }),
                        g_applied_edges.end());
  // Recorded before the navigation world is consulted, so a behaviour whose edge is not found
  // still counts as applied and is saved as such.
  g_applied_edges.push_back(this);
  CNavWorld* world = CNavWorld::Get();
  const uint32_t key = Key();
  // A missing navigation world gives the same result as an unknown edge: nothing is set, and the
  // log says that no edge is named.
  const bool found = world != nullptr && CNavWorld::SetEdgeAccess(world, key, group_, ghost_ != 0, humans_only_ != 0);
  LOG_INFO(logcat::kScript, "cell edge behaviour 0x%08X: edge %08X (%d of 0x%08X) %s%s", NameHash(), key, edge_,
           cell_, !found ? "names no edge" : (group_ == 0 && humans_only_ == 0 && ghost_ == 0) ? "opened" : "closed",
           ghost_ != 0 ? " (ghost)" : "");
}

bool CActivateCellEdge::Applied() const {
  return std::find(g_applied_edges.begin(), g_applied_edges.end(), this) != g_applied_edges.end();
}

const std::vector<CActivateCellEdge*>& CActivateCellEdge::AppliedList() { return g_applied_edges; }

void CActivateCellEdge::ResetAppliedList() {
  // Only the pointers go: the behaviours are not deleted, and the access already set on the
  // navigation edges is not touched.
  g_applied_edges.clear();
  g_applied_edges.shrink_to_fit();
}

void CActivateCellEdge::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(Applied() ? 1u : 0u, 1);
  } else if (pass == 5) {
    if (uint64_t{stream.GetPosition()} + 1 > stream.GetSize()) return NoteScriptLoadFault("a cell edge");
    // The list holds one behaviour for an edge, so of several sharing it at most one was saved
    // with a set bit, and the order in which they load does not decide the winner. A clear bit
    // does not take an entry off the list.
    if (stream.ReadBits(1) != 0) Apply();
  }
}

std::string CActivateCellEdge::DescribeState() const {
  char line[96];
  // With the longest edge number and all three suffixes the text is 77 characters, so it fits the
  // buffer; a longer suffix would need that checked again.
  std::snprintf(line, sizeof line, "edge %d of 0x%08X, group 0x%08X%s%s%s", edge_, cell_, group_,
                ghost_ != 0 ? ", ghost" : "", humans_only_ != 0 ? ", humans only" : "", Applied() ? ", applied" : "");
  return line;
}
