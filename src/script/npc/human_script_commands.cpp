// The character commands of the human script and their forms by script id.
#include <cmath>
#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "audio/voice_over_events.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "script/npc/human_script.h"
#include "world/core.h"

namespace {

// A copy of the text at `text`, read at most up to `end`; a text without its
// NUL there ends at `end`.
char* CopyBoundedText(const char* text, const char* end) {
  // A start at or past the end leaves no room, and the result is then an allocated empty text, not
  // null.
  const size_t room = text < end ? static_cast<size_t>(end - text) : 0;
  const void* nul = room > 0 ? std::memchr(text, 0, room) : nullptr;
  // With 10 bytes of room and a NUL at offset 3 the length is 3; without a NUL it is all 10. The
  // search never reads at or past end.
  const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : room;
  // One byte more for the NUL added below. The caller owns the block and releases it with MemFree;
  // null means that the allocation failed.
  auto* copy = static_cast<char*>(MemAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

// Null both for an id that no script answers and for a script of another kind. The forms by id
// below go through here, so each of them has to choose what a missing unit means.
CHumanScript* CHumanScript::HumanOf(int32_t id) {
  return dynamic_cast<CHumanScript*>(SendUnitQueryEvent(id));
}

void CHumanScript::SetLookDirection(const Vector3& direction) {
  if (CHuman* character = Character()) character->SetTargetDirection(direction);
}

void CHumanScript::LookAtAngle(float angle_degrees) { SetLookDirection(DirectionOfAngle(angle_degrees)); }

// Puts the character on the line through a, as far behind a as it now stands from it, facing along
// d. The distance is kept only if d has unit length. With a at the origin, d = (1, 0, 0) and the
// character at (3, 4, 0), the distance is 5 and it lands at (-5, 0, 0), looking towards a.
bool CHumanScript::PlaceOnLine(const Vector3& a, const Vector3& d) {
  CHuman* character = Character();
  if (character == nullptr) return true;
  const Vector3 p = character->Position();
  const float dx = p.x - a.x;
  const float dy = p.y - a.y;
  const float dz = p.z - a.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  character->SetPositionAndHeading(Vector3{a.x - d.x * distance, a.y - d.y * distance, a.z - d.z * distance});
  character->SetFacingDirection(d);
  return true;
}

// The immediate flag only bypasses the riding rule; it is not passed on to the pose.
void CHumanScript::SetMoveState(int32_t move_state, bool immediate) {
  CHuman* character = Character();
  if (character == nullptr) return;
  // A soldier riding in a vehicle keeps the riding state.
  if (!immediate && character->AsSoldierHuman() != nullptr && character->IsAttachedToVehicle())
    move_state = 23;
  character->SetPose(move_state);
}

bool CHumanScript::IsWithinRadius(const Vector3& point, float radius) const {
  const CHuman* character = Character();
  if (character == nullptr) return false;
  const Vector3 p = character->Position();
  const float dx = p.x - point.x;
  const float dy = p.y - point.y;
  const float dz = p.z - point.z;
  // Compares squares and so needs no root. The border is outside: at exactly radius the answer is
  // false, and a radius of 0 holds nothing.
  return dx * dx + dy * dy + dz * dz < radius * radius;
}

void CHumanScript::SetHidden(bool hidden) {
  if (CHuman* character = Character()) character->SetHidden(hidden);
}

// Without a character the unit is not visible, although IsVisibleById answers true when the whole
// script is missing.
bool CHumanScript::IsVisible() const {
  const CHuman* character = Character();
  return character != nullptr && !character->IsHidden();
}

// Idle means that every action list of the actor is empty. A unit without an actor is not idle.
bool CHumanScript::IsIdle() const {
  const CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  for (int list = 0; list < CAIActor::kListCount; ++list)
    if (actor->List(list).Count() != 0) return false;
  return true;
}

bool CHumanScript::IsDead() const {
  const CAIActor* actor = GetActor();
  // The actor decides while there is one; the script's own flag answers only when it is gone.
  return actor != nullptr ? actor->IsDead() : dead_flag_ != 0;
}

bool CHumanScript::IsIncapacitated() const {
  const CAIActor* actor = GetActor();
  // Falls back on the same flag as IsDead, so a flagged unit without an actor is both dead and
  // incapacitated.
  return actor != nullptr ? actor->IsOutOfAction() : dead_flag_ != 0;
}

// Reads the character, while SetHealthState goes through the actor's soldier. The 0 for a missing
// character cannot be told from a state of 0.
int32_t CHumanScript::GetHealthState() const {
  const CHuman* character = Character();
  return character != nullptr ? character->HealthState() : 0;
}

void CHumanScript::FinishActions() {
  if (CAIActor* actor = GetActor()) actor->FinishActions(true, nullptr, false, 0, 1);
}

// Reaches the actions of the whole AI team, not just this unit's own; a unit without a team is
// left alone.
void CHumanScript::FinishTeamActions() {
  CAIActor* actor = GetActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr) return;
  if (CAITeam* team = soldier->GetTeam()) team->FinishActions(true, nullptr, false, 0, 1);
}

void CHumanScript::SetHealthState(int32_t state) {
  CAIActor* actor = GetActor();
  // An actor that is not a soldier keeps its state, without any notice.
  if (auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr)
    soldier->SetHealthState(state, nullptr, false, 7);
}

bool CHumanScript::GetCharacterFlag() const {
  const CHuman* character = Character();
  return character != nullptr && character->GetScriptFlag();
}

void CHumanScript::SetCharacterFlag(bool flag) {
  if (CHuman* character = Character()) character->SetScriptFlag(flag);
}

bool CHumanScript::IsWeaponTimerRunning() const {
  CAIActor* actor = GetActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  // Without a weapon in hand no timer counts as running, and the soldier is not asked.
  if (soldier == nullptr || soldier->GetCurrentWeapon() == nullptr) return false;
  return soldier->IsWeaponTimerRunning();
}

// This is the hostile mask of the actor's threat list, so SetSideMask changes whom the actor holds
// for hostile. Without an actor it reads as 0.
uint32_t CHumanScript::GetSideMask() const {
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->threat_list.hostile_mask : 0;
}

void CHumanScript::SetSideMask(uint32_t mask) {
  if (CAIActor* actor = GetActor()) actor->threat_list.hostile_mask = mask;
}

void CHumanScript::SetActorFlag17(bool on) {
  CAIActor* actor = GetActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr) return;
  if (on) {
    // Bit 17 is 0x20000; setting and clearing it leave the other bits of flag_a as they are.
    soldier->flag_a |= 1u << 17;
  } else {
    soldier->flag_a &= ~(1u << 17);
  }
}

float CHumanScript::GetActorValue() const {
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->spare : 0.0f;
}

void CHumanScript::SetActorValue(float value) {
  if (CAIActor* actor = GetActor()) actor->spare = value;
}

void CHumanScript::Say(uint32_t cue_hash) {
  CHuman* character = Character();
  // The playback below is not given the character, so the check serves only to keep a unit without
  // one silent.
  if (character == nullptr || cue_hash == 0) return;
  // The character speaks through the sound system's cue playback.
  const uint32_t handle = PlaySoundCue(CSoundSystem::Get(), cue_hash);
  LOG_INFO("script", "unit script %d says cue 0x%08X (sound %u)", ScriptId(), cue_hash, handle);
}

void CHumanScript::SayLine(const Vector3& point, const char* line_name) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return;
  // The line goes to the voice-over manager as an event of the line's name
  // at the point, about this unit.
  VOEventPayload payload;
  // A null name is treated as empty text, here and in the log. The event is still posted.
  payload.event = CrcString(0, line_name != nullptr ? line_name : "");
  payload.position[0] = point.x;
  payload.position[1] = point.y;
  payload.position[2] = point.z;
  payload.subject = CSerializable::GetId(actor->GetUnit());
  // Delivery may fail; the result goes into the log line and is not returned to the caller.
  const bool posted =
      PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  LOG_INFO("script", "unit script %d says line \"%s\" within %.1f of (%.2f, %.2f, %.2f)%s", ScriptId(),
           line_name != nullptr ? line_name : "", kSayLineRange, point.x, point.y, point.z,
           posted ? "" : ": not delivered");
}

// Sets the pointers to null without freeing what they point to, so blocks still owned must be
// released before this is called.
void CHumanScript::ClearHumanFields() {
  marker_ = 0;
  dead_flag_ = 0;
  place_word_a_ = 0;
  place_word_b_ = 0;
  place_value_ = 0.0f;
  place_word_c_ = 0;
  long_placement_ = nullptr;
  short_placement_ = nullptr;
  place_text1_ = nullptr;
  place_text2_ = nullptr;
}

// The part common to the long and the short record, copied into the script's own fields.
void CHumanScript::TakePlacementWords(const CPlacementRecord& record) {
  place_value_ = static_cast<float>(record.value);
  place_word_a_ = record.word_a;
  place_word_b_ = record.word_b;
  place_word_c_ = record.word_c;
}

// The size is that of the container counted from the start of the record, with the texts included.
void CHumanScript::SetLongPlacement(const CLongPlacementRecord& record, size_t container_bytes) {
  TakePlacementWords(record);
  // The block is allocated once and overwritten by later calls. If the allocation fails, the
  // placement words and texts are still taken.
  if (long_placement_ == nullptr)
    long_placement_ = static_cast<CLongPlacementRecord*>(MemAlloc(sizeof(CLongPlacementRecord)));
  if (long_placement_ != nullptr) std::memcpy(long_placement_, &record, sizeof record);
  // The texts follow the record inside its container.
  const char* start = reinterpret_cast<const char*>(&record);
  // Texts exist only if the container is larger than the record. For a record of 100 bytes in a
  // container of 120 they have 20 bytes; otherwise end equals first and both become empty.
  const char* end = container_bytes > sizeof record ? start + container_bytes : start + sizeof record;
  const char* first = start + sizeof record;
  // The texts, unlike the record's block, are allocated anew on each call, so the old ones go
  // first.
  MemFree(place_text1_);
  MemFree(place_text2_);
  place_text1_ = CopyBoundedText(first, end);
  // The second text starts after the NUL of the first: "abc" puts it at offset 4. If the first
  // filled all the room without a NUL, this lands one past end, which is why the next line clamps
  // it.
  const char* second = first + (place_text1_ != nullptr ? std::strlen(place_text1_) + 1 : 0);
  place_text2_ = CopyBoundedText(second < end ? second : end, end);
}

// Has no texts to copy and leaves a long placement in place, so GetPlacementTag would still answer
// from the long one.
void CHumanScript::SetShortPlacement(const CShortPlacementRecord& record) {
  TakePlacementWords(record);
  if (short_placement_ == nullptr)
    short_placement_ = static_cast<CShortPlacementRecord*>(MemAlloc(sizeof(CShortPlacementRecord)));
  if (short_placement_ != nullptr) std::memcpy(short_placement_, &record, sizeof record);
}

uint16_t CHumanScript::GetPlacementTag() const {
  // The long record wins when both are held; 0 stands for no placement.
  if (long_placement_ != nullptr) return long_placement_->tag;
  if (short_placement_ != nullptr) return short_placement_->tag;
  return 0;
}

// Knows four name hashes, numbered from 1, so that 0 is free to mean an unknown name.
int32_t CHumanScript::NameToIndex(uint32_t name_hash) {
  switch (name_hash) {
    case 0xE5FC829Du:
      return 1;
    case 0xD821CCC5u:
      return 2;
    case 0x6F40171Bu:
      return 3;
    case 0xA8FE5759u:
      return 4;
    default:
      return 0;
  }
}

// With no such human script the call does nothing and the caller is not told; the other setters by
// id behave the same.
void CHumanScript::SetPositionById(int32_t id, const Vector3& point) {
  if (CHumanScript* script = HumanOf(id)) script->SetPosition(point);
}

void CHumanScript::SetFacingById(int32_t id, const Vector3& direction) {
  if (CHumanScript* script = HumanOf(id)) script->SetFacing(direction);
}

void CHumanScript::LookAtAngleById(int32_t id, float angle_degrees) {
  if (CHumanScript* script = HumanOf(id)) script->LookAtAngle(angle_degrees);
}

void CHumanScript::SetEnabledById(int32_t id, bool enabled) {
  if (CHumanScript* script = HumanOf(id)) script->SetEnabled(enabled);
}

// A missing unit is not idle, so waiting for one to become idle does not end.
bool CHumanScript::IsIdleById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->IsIdle();
}

// A missing unit counts as dead, the opposite default to IsIdleById. IsIncapacitatedById follows
// the same rule.
bool CHumanScript::IsDeadById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script == nullptr || script->IsDead();
}

bool CHumanScript::IsIncapacitatedById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script == nullptr || script->IsIncapacitated();
}

bool CHumanScript::IsVisibleById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script == nullptr || script->IsVisible();
}

// The origin stands for a missing unit and cannot be told from a unit that is really there.
Vector3 CHumanScript::GetPositionById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr ? script->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

// The zero vector for a missing unit has no direction, so check it before normalising.
Vector3 CHumanScript::GetLookDirectionById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr ? script->GetLookDirection() : Vector3{0.0f, 0.0f, 0.0f};
}

void CHumanScript::FinishActionsById(int32_t id) {
  if (CHumanScript* script = HumanOf(id)) script->FinishActions();
}

void CHumanScript::SetLookDirectionById(int32_t id, const Vector3& direction) {
  if (CHumanScript* script = HumanOf(id)) script->SetLookDirection(direction);
}

void CHumanScript::SetMoveStateById(int32_t id, int32_t move_state, bool immediate) {
  if (CHumanScript* script = HumanOf(id)) script->SetMoveState(move_state, immediate);
}

void CHumanScript::SetHiddenById(int32_t id, bool hidden) {
  if (CHumanScript* script = HumanOf(id)) script->SetHidden(hidden);
}

bool CHumanScript::GetCharacterFlagById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->GetCharacterFlag();
}

void CHumanScript::SetCharacterFlagById(int32_t id, bool flag) {
  if (CHumanScript* script = HumanOf(id)) script->SetCharacterFlag(flag);
}

// True for a missing script, whereas an existing script without a soldier or weapon answers false.
bool CHumanScript::IsWeaponTimerRunningById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script == nullptr || script->IsWeaponTimerRunning();
}

void CHumanScript::SetSideMaskById(int32_t id, uint32_t mask) {
  if (CHumanScript* script = HumanOf(id)) script->SetSideMask(mask);
}

void CHumanScript::SetActorFlag17ById(int32_t id, bool on) {
  if (CHumanScript* script = HumanOf(id)) script->SetActorFlag17(on);
}

// A missing script and a script without an actor both read as 0.
float CHumanScript::GetActorValueById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr ? script->GetActorValue() : 0.0f;
}

void CHumanScript::SetActorValueById(int32_t id, float value) {
  if (CHumanScript* script = HumanOf(id)) script->SetActorValue(value);
}

void CHumanScript::SayById(int32_t id, uint32_t cue_hash) {
  if (CHumanScript* script = HumanOf(id)) script->Say(cue_hash);
}

void CHumanScript::SayLineById(int32_t id, const Vector3& point, const char* line_name) {
  if (CHumanScript* script = HumanOf(id)) script->SayLine(point, line_name);
}
