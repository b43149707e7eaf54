// Gates: the open and close commands, the frame with its gateway check, the
// movement actions' question and the saved state.
#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "characters/animation/anim_store.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/anim_prop.h"
#include "world/game_object.h"
#include "world/prop_record.h"
#include "world/world_services.h"

namespace {

// The gate lists hold ids rather than pointers, so a unit may be deleted while listed; its id then
// gives null here. Id 0 stands for no object.
CGameObject* UnitById(uint32_t id) {
  CSerializable* object = id != 0 ? CSerializable::FindById(id) : nullptr;
  return object != nullptr ? dynamic_cast<CGameObject*>(object) : nullptr;
}

CAISoldier* SoldierOf(const CGameObject* unit) {
  if (unit == nullptr || unit->GetAIActor() == nullptr) return nullptr;
  return dynamic_cast<CAISoldier*>(unit->GetAIActor()->AsSoldier());
}

const char* StateName(int32_t state) {
  // Indexed by the state value, so the order must follow the state constants.
  static const char* const kNames[] = {"shut", "closing", "open", "opening", "close requested"};
  return state >= 0 && state <= 4 ? kNames[state] : "?";
}

}  // namespace

CList<CAnimGate*>& CAnimGate::GateList() {
  // Built on first use, so it does not depend on the order in which static objects of other files
  // are constructed.
  static CList<CAnimGate*> list;
  return list;
}

void CAnimGate::ResetGateList() { GateList().Clear(); }

CAnimGate::CAnimGate() = default;

CAnimGate::~CAnimGate() {
  StopSound();
  in_gateway_.Clear();
  passed_.Clear();
  GateList().Remove(this);
}

void CAnimGate::Build(const AnimPropRecord& record) {
  CAnimProp::Build(record);
  GateList().PushBack(this);
}

void CAnimGate::SetState(int32_t state) {
  if (state == state_) return;
  LOG_INFO("world", "gate %08X: %s -> %s", NameHash(), StateName(state_), StateName(state));
  state_ = state;
}

// Track 0 opens and track 1 closes, so a set with fewer than two tracks is refused. Opening starts
// at once and only from shut. Closing is only noted, and only from open: Update starts it when
// GatewayClear allows.
bool CAnimGate::Command(int32_t command) {
  const AnimSet* set = GetAnimSet();
  if (set == nullptr || set->track_count < 2) return false;
  if (command == kCommandOpen) {
    if (state_ != kShut) return false;
    SetState(kOpening);
    StartTrack(TrackAt(0));
    // The state is already opening even when this returns false; with no track to wait for, the
    // next Update goes straight to open.
    return CurrentTrack() != nullptr;
  }
  if (command == kCommandClose) {
    if (state_ != kOpen) return false;
    SetState(kCloseRequested);
    return true;
  }
  return false;
}

bool CAnimGate::RegionContains(const Vector3& point) const {
  if (region_ == nullptr) return false;
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  return region_->BlocksPoint(&p, 0, 0, true);
}

void CAnimGate::SetRegionMode(bool blocking) {
  if (region_ != nullptr) region_->SetMode(blocking);
}

void CAnimGate::TellPathsChanged() {
  if (region_ == nullptr) return;
  region_->MarkChanged();
  CNavWorld::Update(CNavWorld::Get());
}

void CAnimGate::StartSound() {
  // Update calls this on each frame of movement, so a sound that is already held must not be
  // started again.
  if (sound_ != nullptr) return;
  const VornObject* root = RenderRoot() != nullptr ? RenderRoot() : this;
  CSoundSource* source = CSoundSource::Take(CSoundSource::kKindPoint, root->world);
  source->Stop();
  sound_ = source->PlayCueTracked(kGateCue);
  source->Release();
}

void CAnimGate::StopSound() {
  if (sound_ == nullptr) return;
  sound_->Stop(true);
  sound_->Release();
  sound_ = nullptr;
}

// Holds the gate for teams that are partly through. If two of a team's three live soldiers have
// passed, the answer is false until the third passes or goes out of action. Teams are collected
// from the passed list alone, then armed vehicles are tested against the region.
bool CAnimGate::GatewayClear() const {
  // 1. Every team with a live soldier among those passed has all its live
  //    soldiers passed.
  if (!in_gateway_.IsEmpty() || !passed_.IsEmpty()) {
    std::vector<uint32_t> teams;
    for (uint32_t id : passed_) {
      CAISoldier* soldier = SoldierOf(UnitById(id));
      // A soldier who passed and then went down no longer makes his team count.
      if (soldier == nullptr || soldier->IsOutOfAction() || soldier->team_handle == 0) continue;
      bool seen = false;
      for (uint32_t t : teams) seen = seen || t == soldier->team_handle;
      if (!seen) teams.push_back(soldier->team_handle);
    }
    for (uint32_t handle : teams) {
      CAITeam* team = CActorHandle::Resolve(handle);
      if (team == nullptr) continue;
      for (CGameObject* member : team->members) {
        CAISoldier* soldier = SoldierOf(member);
        if (soldier == nullptr || soldier->IsOutOfAction()) continue;
        if (passed_.Find(CSerializable::GetId(member)) == nullptr) return false;
      }
    }
  }
  // 2. No armed vehicle's outline (its bounding box's four sides at ground
  //    height) crosses the gate's region.
  if (region_ == nullptr) return true;
  bool crossing = false;
  CWorldRegistry::Get().ForEachVehicle([&](CGameObject* vehicle) {
    // The visit cannot be ended early, so later vehicles return at once after a crossing is found.
    // Vehicles without a weapon never hold the gate.
    if (crossing || vehicle->weapon == nullptr) return;
    const Vector3 c = vehicle->box.centreOffset, h = vehicle->box.halfExtents;
    // The corners run round the box, so neighbours in the arrays share a side and the modulo below
    // joins the last corner to the first.
    const float xs[4] = {c.x - h.x, c.x + h.x, c.x + h.x, c.x - h.x};
    const float zs[4] = {c.z - h.z, c.z - h.z, c.z + h.z, c.z + h.z};
    Vector4 corners[4];
    for (int i = 0; i < 4; ++i) {
      const float* m = vehicle->world.m;
      corners[i] = Vector4{xs[i] * m[0] + zs[i] * m[8] + m[12], m[13], xs[i] * m[2] + zs[i] * m[10] + m[14], 1.0f};
    }
    for (int i = 0; i < 4 && !crossing; ++i) {
      // The point test finds a corner standing inside the region; the segment test finds a side
      // that cuts through it with both ends outside.
      if (region_->BlocksPoint(&corners[i], 0, 0, true) || region_->TouchesSegment(&corners[i], &corners[(i + 1) % 4]))
        crossing = true;
    }
  });
  return !crossing;
}

bool CAnimGate::Update(float dt) {
  // 1. The gateway: the down and the dead leave, those who left the region
  //    have passed, ids of units that are gone leave no entry.
  for (auto* node = in_gateway_.Head(); node != nullptr;) {
    auto* next = node->next;
    CGameObject* unit = UnitById(node->value);
    if (unit == nullptr) {
      in_gateway_.RemoveNode(node);
    } else if (CAISoldier* soldier = SoldierOf(unit)) {
      if (soldier->IsOutOfAction()) {
        in_gateway_.RemoveNode(node);
      } else if (!RegionContains(soldier->GetPosition())) {
        // The id is copied to the passed list before its node is removed, and looked up first so
        // that a soldier who crosses twice is listed once.
        if (passed_.Find(node->value) == nullptr) passed_.PushBack(node->value);
        in_gateway_.RemoveNode(node);
      }
    }
    node = next;
  }
  for (auto* node = passed_.Head(); node != nullptr;) {
    auto* next = node->next;
    // Only ids of units that are gone are dropped; soldiers out of action stay listed and
    // GatewayClear ignores them.
    if (UnitById(node->value) == nullptr) passed_.RemoveNode(node);
    node = next;
  }
  // 2. The states.
  const TrackRt* track = CurrentTrack();
  switch (state_) {
    case kOpening:
      StartSound();
      if (track == nullptr || Time() >= track->length) {
        // The region stops blocking only when the opening track has ended, and the paths are
        // updated after the change of mode so that they see it. A missing track counts as ended.
        SetRegionMode(false);
        SetState(kOpen);
        TellPathsChanged();
        StopSound();
      }
      break;
    case kOpen:
      if (GatewayClear()) {
        in_gateway_.Clear();
        passed_.Clear();
      }
      break;
    case kCloseRequested:
      if (GatewayClear()) {
        SetState(kClosing);
        // Blocking starts with the closing movement, not at its end, so the way is barred while
        // the gate still moves.
        SetRegionMode(true);
        StartTrack(TrackAt(1));
        TellPathsChanged();
        // Leaves before the base update, so the track just started does not receive this frame's
        // time step.
        if (CurrentTrack() != nullptr) return true;
      }
      break;
    case kClosing:
      StartSound();
      if (track == nullptr || Time() >= track->length) {
        SetState(kShut);
        in_gateway_.Clear();
        passed_.Clear();
        StopSound();
      }
      break;
    default: break;
  }
  return CAnimProp::Update(dt);
}

// Answers true in two cases: the unit stands in a gate's region, where it is also recorded, or
// some gate waits to close and the unit is not among those passed. The first case is tried on all
// gates before the second. The second has no distance test, so it holds for a soldier anywhere.
bool CAnimProp::RegisterUnitAtProp(CGameObject* unit, CList<CAnimProp*>& instances) {
  CAISoldier* soldier = SoldierOf(unit);
  if (soldier == nullptr) return false;
  const Vector3 position = soldier->GetPosition();
  const uint32_t id = CSerializable::GetId(unit);
  for (CAnimProp* prop : instances) {
    if (prop == nullptr || !prop->IsType(kTypeCAnimGate)) continue;
    CAnimGate* gate = static_cast<CAnimGate*>(prop);
    if (!gate->RegionContains(position)) continue;
    // Called repeatedly for a soldier in the region, so the id is added only once.
    if (gate->in_gateway_.Find(id) == nullptr) gate->in_gateway_.PushBack(id);
    return true;
  }
  for (CAnimProp* prop : instances) {
    if (prop == nullptr || !prop->IsType(kTypeCAnimGate)) continue;
    const CAnimGate* gate = static_cast<const CAnimGate*>(prop);
    if (gate->state_ == CAnimGate::kCloseRequested && gate->passed_.Find(id) == nullptr) return true;
  }
  return false;
}

bool CAnimGate::CheckUnit(CGameObject* unit) { return RegisterUnitAtProp(unit, GetInstanceList()); }

namespace {

// The unit lists as object references (passes 2 and 3); a reference that
// reads back as no game object is dropped.
void SerializeIds(CList<uint32_t>& ids, CBitStream& stream, int pass) {
  // Ids are turned into object references for the stream and taken afresh from the objects on
  // reading, so the lists do not rely on saved id values.
  CList<CGameObject*> objects;
  if (pass == 2) {
    for (uint32_t id : ids)
      if (CGameObject* unit = UnitById(id)) objects.PushBack(unit);
  }
  SerializeObjectRefList(pass, objects, stream);
  if (pass != 3) return;
  ids.Clear();
  for (CGameObject* unit : objects)
    if (unit != nullptr && ids.Find(CSerializable::GetId(unit)) == nullptr) ids.PushBack(CSerializable::GetId(unit));
}

}  // namespace

void CAnimGate::Serialize(CBitStream& stream, int pass) {
  CAnimProp::Serialize(stream, pass);
  if (pass == 2 || pass == 3) {
    // Both lists must be written and read in this order, as nothing in the stream tells them apart
    // here.
    SerializeIds(in_gateway_, stream, pass);
    SerializeIds(passed_, stream, pass);
  } else if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state_), 32);
  } else if (pass == 5) {
    const uint32_t state = stream.ReadBits(32);
    // A value above 4 falls back to shut, which keeps the state within the name table.
    state_ = state <= 4 ? static_cast<int32_t>(state) : kShut;
    // Matches the rule Update follows: the region is passable only while open or waiting to close,
    // and blocks when shut, opening or closing.
    SetRegionMode(!(state_ == kOpen || state_ == kCloseRequested));
  }
}
