// The character commands of the human script and their forms by script id.
#include <cmath>
#include <cstring>

#include "ai/ai_actor.h"
#include "characters/human.h"
#include "core/memory/mem_alloc.h"
#include "script/npc/human_script.h"

namespace {

// A copy of the text at `text`, read at most up to `end`; a text without its
// NUL there ends at `end`.
char* CopyBoundedText(const char* text, const char* end) {
  const size_t room = text < end ? static_cast<size_t>(end - text) : 0;
  const void* nul = room > 0 ? std::memchr(text, 0, room) : nullptr;
  const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : room;
  auto* copy = static_cast<char*>(MemAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

CHumanScript* CHumanScript::HumanOf(int32_t id) {
  return dynamic_cast<CHumanScript*>(SendUnitQueryEvent(id));
}

void CHumanScript::SetLookDirection(const Vector3& direction) {
  if (CHuman* character = Character()) character->SetTargetDirection(direction);
}

void CHumanScript::LookAtAngle(float angle_degrees) { SetLookDirection(DirectionOfAngle(angle_degrees)); }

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
  return dx * dx + dy * dy + dz * dz < radius * radius;
}

void CHumanScript::SetHidden(bool hidden) {
  if (CHuman* character = Character()) character->SetHidden(hidden);
}

bool CHumanScript::IsVisible() const {
  const CHuman* character = Character();
  return character != nullptr && !character->IsHidden();
}

bool CHumanScript::IsIdle() const {
  const CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  for (int list = 0; list < CAIActor::kListCount; ++list)
    if (actor->List(list).Count() != 0) return false;
  return true;
}

bool CHumanScript::IsDead() const {
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->IsDead() : dead_flag_ != 0;
}

bool CHumanScript::IsIncapacitated() const {
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->IsOutOfAction() : dead_flag_ != 0;
}

int32_t CHumanScript::GetHealthState() const {
  const CHuman* character = Character();
  return character != nullptr ? character->HealthState() : 0;
}

void CHumanScript::FinishActions() {
  if (CAIActor* actor = GetActor()) actor->FinishActions(true, nullptr, false, 0, 1);
}

void CHumanScript::TakePlacementWords(const CPlacementRecord& record) {
  place_value_ = static_cast<float>(record.value);
  place_word_a_ = record.word_a;
  place_word_b_ = record.word_b;
  place_word_c_ = record.word_c;
}

void CHumanScript::SetLongPlacement(const CLongPlacementRecord& record, size_t container_bytes) {
  TakePlacementWords(record);
  if (long_placement_ == nullptr)
    long_placement_ = static_cast<CLongPlacementRecord*>(MemAlloc(sizeof(CLongPlacementRecord)));
  if (long_placement_ != nullptr) std::memcpy(long_placement_, &record, sizeof record);
  // The texts follow the record inside its container.
  const char* start = reinterpret_cast<const char*>(&record);
  const char* end = container_bytes > sizeof record ? start + container_bytes : start + sizeof record;
  const char* first = start + sizeof record;
  MemFree(place_text1_);
  MemFree(place_text2_);
  place_text1_ = CopyBoundedText(first, end);
  const char* second = first + (place_text1_ != nullptr ? std::strlen(place_text1_) + 1 : 0);
  place_text2_ = CopyBoundedText(second < end ? second : end, end);
}

void CHumanScript::SetShortPlacement(const CShortPlacementRecord& record) {
  TakePlacementWords(record);
  if (short_placement_ == nullptr)
    short_placement_ = static_cast<CShortPlacementRecord*>(MemAlloc(sizeof(CShortPlacementRecord)));
  if (short_placement_ != nullptr) std::memcpy(short_placement_, &record, sizeof record);
}

uint16_t CHumanScript::GetPlacementTag() const {
  if (long_placement_ != nullptr) return long_placement_->tag;
  if (short_placement_ != nullptr) return short_placement_->tag;
  return 0;
}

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

bool CHumanScript::IsIdleById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->IsIdle();
}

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

Vector3 CHumanScript::GetPositionById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr ? script->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 CHumanScript::GetLookDirectionById(int32_t id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr ? script->GetLookDirection() : Vector3{0.0f, 0.0f, 0.0f};
}

void CHumanScript::FinishActionsById(int32_t id) {
  if (CHumanScript* script = HumanOf(id)) script->FinishActions();
}
