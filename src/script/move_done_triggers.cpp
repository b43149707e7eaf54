/*
 * Decides in two ways when an AI actor's move counts as done. A finished-move message for the
 * right actor is copied into a record, and a cancel message clears the received flag;
 * CAIMoveActionDoneTrigger::Evaluate judges that record by kind, distance and facing.
 * CAIMoveFormationDoneTrigger receives the same messages, but its Evaluate ignores them and
 * compares the members' current positions with points fixed at construction. For a load each is
 * made blank and filled in pass 5, which must read the fields in the order pass 4 wrote them.
 */
#include "script/move_done_triggers.h"

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation_preview.h"
#include "core/math/vector_ops.h"
#include "core/serial/bit_stream.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_registries.h"
#include "world/core.h"

REGISTER_EXPRESSION_FACTORY(CAIMoveActionDoneTrigger)
REGISTER_EXPRESSION_FACTORY(CAIMoveFormationDoneTrigger)

namespace {

CMoveDoneRecord RecordOf(const AIMoveFormationDoneMessage& message) {
  CMoveDoneRecord record;
  record.team_handle = message.team;
  record.position = Vector3{message.point[0], message.point[1], message.point[2]};
  record.kind = static_cast<uint32_t>(message.kind);
  record.facing = Vector3{message.heading[0], message.heading[1], message.heading[2]};
  return record;
}

// Whether the message's team handle names the actor `name` (0: any actor).
bool HandleNamesActor(uint32_t handle, uint32_t name) {
  // For name 0 the handle is not resolved at all, so even one that leads to no team is accepted;
  // for a real name such a handle is a mismatch.
  if (name == 0) return true;
  const CAITeam* team = CActorHandle::Resolve(handle);
  return team != nullptr && team->GetNameHash() == name;
}

// Whether the cancelled actor (by unique id) is the actor `name`.
bool CancelledActorIs(const AIActionsCancelledMessage& message, uint32_t name) {
  // The message carries a unique id and the trigger a name hash, so the name is resolved first.
  // When no actor is found the cancel is ignored and a received move stays.
  const CAIActor* actor = CAIManager::Get().FindActorByName(name);
  return actor != nullptr && actor->unique_id == message.actor;
}

// The script of the fire team's member in the slot (its buddy teams
// searched too): its id, -1 when the slot is empty or the soldier has no
// script.
int32_t ScriptIdOfSlot(CAITeam* team, int32_t slot) {
  if (team == nullptr) return -1;
  const CAISoldier* member = team->FindMemberBySlot(slot, true);
  const CCore* core = member != nullptr ? member->core : nullptr;
  const CEntityScript* script = core != nullptr ? core->GetScriptAnyKind() : nullptr;
  return script != nullptr ? script->ScriptId() : -1;
}

}  // namespace

// --- CMoveDoneEventTrigger ---------------------------------------------------------

void CMoveDoneEventTrigger::OnActionFinished(const AIMoveFormationDoneMessage& message) {
  if (!HandleNamesActor(message.team, actor_name_)) return;
  // Kind, place and facing are not tested here but in Evaluate. Each later move of the actor
  // overwrites the record, so only the latest one is judged.
  last_ = RecordOf(message);
  received_ = true;
}

void CMoveDoneEventTrigger::OnActorCancelled(const AIActionsCancelledMessage& message) {
  // Only the flag is cleared; the old position and facing stay readable through LastMessage.
  if (CancelledActorIs(message, actor_name_)) received_ = false;
}

// --- CAIMoveActionDoneTrigger ------------------------------------------------------

CAIMoveActionDoneTrigger::CAIMoveActionDoneTrigger(uint32_t unit_name, const Vector3& target, const Vector3& facing,
                                                   float radius, float min_cos, uint32_t kind, bool exact_kind)
    : CMoveDoneEventTrigger() {
  // The cancel hook with no message: nothing received.
  received_ = false;
  actor_name_ = unit_name;
  target_ = target;
  facing_ = facing;
  // Unit length lets Evaluate read the dot product as a cosine. The facing in the message is used
  // as it arrives.
  Vec3NormalizeInPlace(&facing_);
  radius_ = radius;
  min_cos_ = min_cos;
  kind_ = kind;
  exact_kind_ = exact_kind;
}

CTrigger CAIMoveActionDoneTrigger::Create(uint32_t unit_name, uint32_t kind) {
  // With both limits at kAny, Evaluate skips the target and facing given here, so they are mere
  // placeholders. Kind 0 then accepts any finished move of the unit.
  return CTrigger(new CAIMoveActionDoneTrigger(unit_name, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f},
                                               kAny, kAny, kind, true));
}

CTrigger CAIMoveActionDoneTrigger::Create(uint32_t unit_name, const Vector3& target, const Vector3& facing,
                                          float radius, float min_cos, uint32_t kind) {
  return CTrigger(new CAIMoveActionDoneTrigger(unit_name, target, facing, radius, min_cos, kind, false));
}

CExpression* CAIMoveActionDoneTrigger::CreateForLoad(CBitStream&) {
  return new CAIMoveActionDoneTrigger(0, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0,
                                      false);
}

bool CAIMoveActionDoneTrigger::Evaluate(float) {
  if (!received_) return false;
  // An exact kind that matches settles the answer before place or facing is looked at.
  if (exact_kind_ && kind_ != 0 && kind_ == last_.kind) return true;
  // Kind 0 accepts every kind; a wanted 2 against a finished 3 fails here, whether exact_kind_ is
  // set or not.
  if (kind_ != 0 && kind_ != last_.kind) return false;
  if (radius_ != kAny) {
    const float dx = target_.x - last_.position.x;
    const float dz = target_.z - last_.position.z;
    // Squares are compared to spare a root, height is left out and the edge counts as inside:
    // target (10, 0, 10), end (13, 7, 14) and radius 5 give 9 + 16 = 25, which is not above 25 and
    // passes.
    if (dx * dx + dz * dz > radius_ * radius_) return false;
  }
  // Using -1.0 for "any" costs no useful setting, as it is also the lowest cosine two unit vectors
  // can have.
  if (min_cos_ == kAny) return true;
  const float dot = facing_.x * last_.facing.x + facing_.y * last_.facing.y + facing_.z * last_.facing.z;
  // Between unit vectors a min_cos_ of 0.5 accepts facings up to 60 degrees off, the limit
  // included.
  return !(dot < min_cos_);
}

void CAIMoveActionDoneTrigger::Reset() {
  // Restart clears just this flag; Reset also drops the actor, target and limits, while kind_ and
  // exact_kind_ keep their values.
  received_ = false;
  actor_name_ = 0;
  target_ = Vector3{0.0f, 0.0f, 0.0f};
  facing_ = Vector3{0.0f, 0.0f, 1.0f};
  min_cos_ = 0.0f;
  radius_ = 0.0f;
}

void CAIMoveActionDoneTrigger::Serialize(CBitStream& stream, int pass) {
  CMoveDoneEventTrigger::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(received_);
    if (received_) {
      stream.WriteVector3(last_.position);
      // Kinds travel in eight bits, so they must stay within 0 to 255 to match after a load: 300
      // would come back as 44.
      stream.WriteBits(last_.kind & 0xFFu, 8);
      stream.WriteVector3(last_.facing);
    }
    stream.WriteBits(actor_name_, 32);
    stream.WriteVector3(target_);
    stream.WriteBits(kind_ & 0xFFu, 8);
    stream.WriteVector3(facing_);
    stream.WriteFloat(min_cos_);
    stream.WriteFloat(radius_);
    stream.WriteBool(exact_kind_);
  } else if (pass == 5) {
    received_ = stream.ReadBool();
    // Wiped first, so a save without a message leaves no stale record behind.
    last_ = CMoveDoneRecord{};
    if (received_) {
      last_.position = stream.ReadVector3();
      last_.kind = stream.ReadBits(8);
      last_.facing = stream.ReadVector3();
    }
    actor_name_ = stream.ReadBits(32);
    target_ = stream.ReadVector3();
    kind_ = stream.ReadBits(8);
    facing_ = stream.ReadVector3();
    min_cos_ = stream.ReadFloat();
    radius_ = stream.ReadFloat();
    exact_kind_ = stream.ReadBool();
  }
}

// --- CAIMoveFormationDoneTrigger ---------------------------------------------------

CAIMoveFormationDoneTrigger::CAIMoveFormationDoneTrigger(const Vector3& destination, uint32_t team_name,
                                                         float radius_squared)
    : CMoveDoneEventTrigger() {
  // The cancel hook with no message: nothing received.
  received_ = false;
  actor_name_ = team_name;
  destination_ = destination;
  radius_squared_ = radius_squared;
  if (team_name == 0) return;
  CAITeam* team = CAIManager::Get().FindTeamByName(team_name);
  // The ids are taken once, so a soldier who moves into a slot later is not followed. A null team
  // gives -1 for each member, and with the points left at the origin Evaluate is then true at
  // once.
  for (int member = 0; member < kMembers; ++member) script_ids_[member] = ScriptIdOfSlot(team, kMemberSlots[member]);
  if (team == nullptr) return;
  // The resolver answers the occupied slots only, each with its member's
  // fire-team slot: a slot nobody would stand in keeps the origin.
  AIFormationPreview preview;
  Vector3 positions[CAIFormation::kSlots] = {};
  int count = 0;
  if (!AIResolveFormationPosition(preview, CActorHandle::FromActor(team), destination, positions, count)) return;
  for (int i = 0; i < count && i < CAIFormation::kSlots; ++i) {
    // positions runs parallel to preview.team_slots, not to the stored order, so each entry is
    // matched by slot: if team_slots[0] is 3, positions[0] goes to points_[1], because
    // kMemberSlots[1] is 3.
    for (int member = 0; member < kMembers; ++member)
      if (preview.team_slots[i] == kMemberSlots[member]) points_[member] = positions[i];
  }
}

CTrigger CAIMoveFormationDoneTrigger::Create(const Vector3& destination, uint32_t team_name, float radius_squared) {
  return CTrigger(new CAIMoveFormationDoneTrigger(destination, team_name, radius_squared));
}

CExpression* CAIMoveFormationDoneTrigger::CreateForLoad(CBitStream&) {
  // Team name 0 makes the constructor return before it looks up a team or calls the resolver.
  return new CAIMoveFormationDoneTrigger(Vector3{0.0f, 0.0f, 0.0f}, 0, 0.0f);
}

bool CAIMoveFormationDoneTrigger::Evaluate(float) {
  for (int member = 0; member < kMembers; ++member) {
    const CScript* script = script_ids_[member] >= 0 ? CScript::FromId(script_ids_[member]) : nullptr;
    const Vector3 at = script != nullptr ? script->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
    const float dx = at.x - points_[member].x;
    const float dz = at.z - points_[member].z;
    // One member too far off fails the whole formation. The limit is already squared by the
    // caller: to allow 3 units, 9 must be passed.
    if (dx * dx + dz * dz > radius_squared_) return false;
  }
  return true;
}

void CAIMoveFormationDoneTrigger::Reset() {
  received_ = false;
  actor_name_ = 0;
  destination_ = Vector3{0.0f, 0.0f, 0.0f};
  // The script ids and points are kept, so with this zero limit each member must stand exactly on
  // its point.
  radius_squared_ = 0.0f;
}

void CAIMoveFormationDoneTrigger::Serialize(CBitStream& stream, int pass) {
  CMoveDoneEventTrigger::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(received_);
    stream.WriteBits(actor_name_, 32);
    stream.WriteVector3(destination_);
    stream.WriteFloat(radius_squared_);
    // The members' script ids themselves: a name could stand for another
    // script of the same name, or (hash 0) for any unnamed one.
    for (int32_t id : script_ids_) {
      const CScript* script = id >= 0 ? CScript::FromId(id) : nullptr;
      // A script that no longer exists is saved as -1, so the loaded trigger cannot pick up
      // another script under its old id.
      stream.WriteBits(static_cast<uint32_t>(script != nullptr ? id : -1), 32);
    }
    // The points must be saved because a loaded trigger never runs the resolver.
    for (const Vector3& point : points_) stream.WriteVector3(point);
  } else if (pass == 5) {
    received_ = stream.ReadBool();
    actor_name_ = stream.ReadBits(32);
    destination_ = stream.ReadVector3();
    radius_squared_ = stream.ReadFloat();
    for (int32_t& id : script_ids_) {
      id = static_cast<int32_t>(stream.ReadBits(32));
      if (id < 0) id = -1;
    }
    for (Vector3& point : points_) point = stream.ReadVector3();
  }
}
