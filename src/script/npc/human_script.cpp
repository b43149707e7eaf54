#include "script/npc/human_script.h"

#include <cmath>
#include <cstring>

#include "ai/ai_actor.h"
#include "characters/human.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"

namespace {

// The far point of a script without a unit: distance tests against it fail.
constexpr float kFarAway = 1.0e6f;

}  // namespace

CHumanScript::~CHumanScript() {
  MemFree(long_placement_);
  MemFree(short_placement_);
  MemFree(place_text1_);
  MemFree(place_text2_);
}

CHuman* CHumanScript::Character() const {
  CAIActor* actor = GetActor();
  CGameObject* unit = actor != nullptr ? actor->GetUnit() : nullptr;
  return unit != nullptr && unit->IsType(kTypeCHuman) ? static_cast<CHuman*>(unit) : nullptr;
}

void CHumanScript::Serialize(CBitStream& stream, int pass) {
  CEntityScript::Serialize(stream, pass);
  if (pass != 5) return;
  if (CHuman* character = Character()) {
    if (IsEnabled()) {
      character->Activate();
    } else {
      character->Deactivate();
    }
  }
}

void CHumanScript::SetEnabled(bool enabled) {
  // The stored state decides: a script whose own enabled test also asks
  // for a live actor is still switched off once that actor is dead.
  if (CScript::IsEnabled() == enabled) return;
  if (GetActor() != nullptr) {
    if (CHuman* character = Character()) {
      if (enabled) {
        character->Activate();
      } else {
        character->Deactivate();
      }
    }
  }
  SetEnabledFlag(enabled);
}

void CHumanScript::SetEnabledFlag(bool enabled) {
  // The base's change of state: the flag, then OnEnabledChanged.
  CScript::SetEnabled(enabled);
}

void CHumanScript::SetPosition(const Vector3& point) {
  if (CHuman* character = Character()) character->SnapToGround(point);
}

void CHumanScript::SetFacing(const Vector3& direction) {
  if (CHuman* character = Character()) character->SetFacingDirection(direction);
}

void CHumanScript::SetCharacterMoveState(int32_t move_state) {
  if (CHuman* character = Character()) character->SetPose(move_state);
}

Vector3 CHumanScript::GetPosition() const {
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->GetPosition() : Vector3{kFarAway, 0.0f, kFarAway};
}

Vector3 CHumanScript::GetLookDirection() const {
  const CHuman* character = Character();
  const float yaw = character != nullptr ? character->Heading() : 0.0f;
  return Vector3{std::sin(yaw), 0.0f, std::cos(yaw)};
}
