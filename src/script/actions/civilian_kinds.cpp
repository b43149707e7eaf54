/*
 * Gives civilians one behaviour each: a posture, an attitude, mourning, a circle conversation or a
 * walk. Parameters are read into members, names are looked up in the script manager as hashes, and
 * the work then runs from Activate, from units joining and leaving, and from callbacks scheduled
 * on triggers. Mourning waits for a unit to go down, and the conversation keeps re-arming a timer
 * for its next turn. The walk moves a step number through an optional prefix clip, the move, an
 * end clip and then a hand-over or despawn. That number is saved, and it decides where a unit that
 * joins later resumes.
 */
#include "script/actions/civilian_kinds.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "script/behaviour_params.h"
#include "script/down_triggers.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/civilian_script.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "script/unit_state_triggers.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCivStatic, "[CCivStaticDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCivEmotion, "[CCivEmotionDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCivMourn, "[CCivMournDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCivMourn, OnStart);
REGISTER_SCRIPT_DESCRIPTOR(CCivConversation, "[CCivConversationDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCivConversation, OnSpeak);
SCRIPT_MEMBER_CALLBACK(CCivConversation, OnRespond);
// The descriptor string differs from the class name here, unlike the other registrations above, so
// a search for "CCivMoveToPointDescriptor" finds nothing.
REGISTER_SCRIPT_DESCRIPTOR(CCivMoveToPoint, "[CCivPathDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCivMoveToPoint, OnMove);
SCRIPT_MEMBER_CALLBACK(CCivMoveToPoint, OnAnimate);
SCRIPT_MEMBER_CALLBACK(CCivMoveToPoint, OnChange);
SCRIPT_MEMBER_CALLBACK(CCivMoveToPoint, OnDeactivate);
SCRIPT_MEMBER_CALLBACK(CCivMoveToPoint, OnPrefixAnimation);

namespace {

// Names are kept only as hashes, so the word "<None>" has to be recognised by its hash. It is not
// the same as 0, which is what an unread name holds.
constexpr uint32_t kNoneName = CrcStringConst("<None>");

// A civilian taking part: in the world, its script enabled.
CCivilianScript* LiveCivilian(const CCore* core) {
  // The world check comes first, so the script is looked up only for a core that is in the world.
  CCivilianScript* script = CivIsInWorld(core) ? CivilianScriptOf(core) : nullptr;
  return script != nullptr && script->IsEnabled() ? script : nullptr;
}

// Accepts a null script and does nothing with it, so callers pass the result of a lookup straight
// in without testing it.
void PlayClip(CHumanScript* script, const char* clip) {
  if (script != nullptr) script->PlayAnimation(clip, nullptr, -1, false);
}

}  // namespace

// The switch compares hashes, so a misspelt name ends in the default case and gives the neutral
// attitude without any report.
int32_t CivEmotionLevel(uint32_t name_hash) {
  switch (name_hash) {
    case CrcStringConst("Hostile"): return kCivHostile;
    case CrcStringConst("Unfriendly"): return kCivUnfriendly;
    case CrcStringConst("Friendly"): return kCivFriendly;
    case CrcStringConst("Enamored"): return kCivEnamored;
    default: return kCivNeutral;
  }
}

// --- CCivStatic --------------------------------------------------------------------

void CCivStatic::ReadParam(const char* key, const char* value) {
  CCivBehavior::ReadParam(key, value);
  uint32_t word = 0;
  // The entry has no member to fill: it only makes the key known to the table. The word is then
  // hashed and translated by hand below, because the stored value is a posture number and not the
  // hash.
  static const ParamKey<CCivStatic> kKeys[] = {{"Posture", ParamKind::kAccepted, nullptr}};
  if (!ReadParamTable(*this, kKeys, key, value)) return;
  ReadParamValue(ParamKind::kHash, &word, 0, value);
  // Without a matching word posture_ keeps what it had: 0 at first, or the value of an earlier
  // "Posture" line.
  switch (word) {
    case CrcStringConst("Stand"): posture_ = 0; break;
    case 0xF294FC93u: posture_ = 2; break;
    case CrcStringConst("Kneel"): posture_ = 3; break;
    case 0xCEB7DB4Du: posture_ = 4; break;
    default: break;
  }
}

void CCivStatic::Activate(bool on) {
  CBehavior::Activate(on);
  AttachUnits();
  SpawnFirstUnitIfNeeded();
}

// The posture goes to the first unit, whichever unit has just joined. A second unit joining
// therefore applies it to the first one again and does not get it itself.
void CCivStatic::OnUnitJoined(CCore* core) {
  CCivBehavior::OnUnitJoined(core);
  CAISoldier* soldier = FirstUnit() != nullptr ? static_cast<CAISoldier*>(FirstUnit()->GetAISoldier()) : nullptr;
  if (soldier != nullptr && soldier->Character() != nullptr) soldier->RefreshMoveState(posture_, false);
}

void CCivStatic::OnUnitLeft(CCore* core) {
  CCivBehavior::OnUnitLeft(core);
  CCore* first = FirstUnit();
  CAISoldier* soldier = first != nullptr ? static_cast<CAISoldier*>(first->GetAISoldier()) : nullptr;
  // A soldier stands again; a civilian keeps the posture.
  if (soldier != nullptr && soldier->SoldierCharacter() != nullptr && first->control_kind == kCoreControlSoldier)
    soldier->RefreshMoveState(0, false);
}

// --- CCivEmotion -------------------------------------------------------------------

void CCivEmotion::ReadParam(const char* key, const char* value) {
  CCivBehavior::ReadParam(key, value);
  static const ParamKey<CCivEmotion> kKeys[] = {{"Emotion", ParamKind::kHash, BEHAVIOUR_PARAM(CCivEmotion, emotion_)}};
  ReadParamTable(*this, kKeys, key, value);
}

void CCivEmotion::Activate(bool on) {
  CBehavior::Activate(on);
  const int32_t level = Level();
  for (CCore* unit : Units()) {
    // Asks only for the unit to be in the world, not for its script to be enabled as LiveCivilian
    // does, so a civilian whose script is switched off still takes the attitude.
    CCivilianScript* script = CivIsInWorld(unit) ? CivilianScriptOf(unit) : nullptr;
    if (script == nullptr) continue;
    LOG_INFO(logcat::kScript, "emotion behaviour 0x%08X: civilian 0x%08X feels %d", NameHash(), unit->entity_id,
             level);
    script->SetAttitude(level);
  }
}

// --- CCivMourn ---------------------------------------------------------------------

void CCivMourn::ReadParam(const char* key, const char* value) {
  CCivBehavior::ReadParam(key, value);
  static const ParamKey<CCivMourn> kKeys[] = {
      {"Location", ParamKind::kHash, BEHAVIOUR_PARAM(CCivMourn, location_)},
      {"Target", ParamKind::kHash, BEHAVIOUR_PARAM(CCivMourn, target_)},
      {"fEndTime", ParamKind::kFloat, BEHAVIOUR_PARAM(CCivMourn, end_time_)},
      {"ChangeEmotion", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CCivMourn, change_emotion_)},
      {"Emotion", ParamKind::kHash, BEHAVIOUR_PARAM(CCivMourn, emotion_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CCivMourn::Activate(bool on) {
  CBehavior::Activate(on);
  // With no target there is nothing to wait for, so OnStart runs inside this call. A target that
  // was never read is 0, not this hash, and takes the trigger path below.
  if (target_ == kNoneName) {
    OnStart();
    return;
  }
  // A name that matches no single core is taken as the name of a group, and the trigger then
  // watches the group.
  const CCore* target = CSpawnManager::Get().FindCore(target_);
  ScheduleCallback(kOnStartCallback,
                   target != nullptr ? CDownTrigger::CreateForCore(target) : CDownTrigger::CreateForGroup(target_), 0.0f);
}

// Activate leaves attaching the units to this point, so that call does not claim the civilians
// while the target is still up.
bool CCivMourn::OnStart() {
  AttachUnits();
  const CNamedPoint* location = CScriptManager::Get().FindNamedRecord(location_);
  if (location == nullptr) return false;
  // Emotion counts only together with ChangeEmotion. Without the flag the level is computed as
  // neutral but not applied, and each civilian keeps the attitude it has.
  const int32_t level = change_emotion_ != 0 ? CivEmotionLevel(emotion_) : kCivNeutral;
  for (CCore* unit : Units()) {
    CCivilianScript* script = LiveCivilian(unit);
    // A unit can be listed here while its state names another behaviour. Such a civilian is passed
    // over, so mourning does not pull it out of what it is doing.
    if (script == nullptr || script->State().behavior != this) continue;
    if (change_emotion_ != 0) script->SetAttitude(level);
    script->HandleReaction(nullptr);
    LOG_INFO(logcat::kScript, "mourn behaviour 0x%08X: civilian 0x%08X mourns", NameHash(), unit->entity_id);
    script->StartSorrow(location->position, end_time_);
  }
  return false;
}

// --- CCivConversation --------------------------------------------------------------

const char* const CCivConversation::kTalkClips[kTalkClipCount] = {
    "civ_HCon_gen1",          "civ_HCon_nervous1",           "civ_HCon_strong1",  "civ_HCon_generalAgreement1",
    "civ_HCon_Disagreement1", "civ_HCon_strongDisagreement1", "civ_HCon_distain1"};
// The same four clips also end kTalkClips, so a talker may draw them too. Keep kResponseClipCount
// equal to the number of strings: a shorter list still compiles and leaves null pointers that the
// draw could pick.
const char* const CCivConversation::kResponseClips[kResponseClipCount] = {
    "civ_HCon_generalAgreement1", "civ_HCon_Disagreement1", "civ_HCon_strongDisagreement1", "civ_HCon_distain1"};

void CCivConversation::ReadParam(const char* key, const char* value) {
  CCivBehavior::ReadParam(key, value);
  static const ParamKey<CCivConversation> kKeys[] = {
      {"Location", ParamKind::kHash, BEHAVIOUR_PARAM(CCivConversation, location_name_)}};
  ReadParamTable(*this, kKeys, key, value);
}

// The position is copied, so the record is not needed afterwards. If a later activation misses the
// record, location_ keeps its old value, but has_location_ goes to 0 and PlaceInCircle then
// ignores it.
bool CCivConversation::OnActivate() {
  CCivBehavior::OnActivate();
  const CNamedPoint* location = CScriptManager::Get().FindNamedRecord(location_name_);
  has_location_ = location != nullptr ? 1 : 0;
  if (location != nullptr) location_ = location->position;
  return location != nullptr;
}

void CCivConversation::Activate(bool on) {
  CBehavior::Activate(on);
  AttachUnits();
  // The handle may still hold the event from an earlier activation, so it is let go before the
  // event is taken again.
  CCinematicHandle::Release(event_);
  CSharedEvent::Acquire(event_, kCivConversationEvent);
  started_ = 1;
}

// The circumference is count times kSpacing, so the spacing is measured along the arc. For 4 units
// it is 7.2, the radius about 1.15 and the step 90 degrees: index 0 stands at +x facing -x, index
// 1 at +z facing -z. For 2 units the radius is about 0.57, so they stand about 1.15 apart. The
// facing has length 1 and the height is that of the centre. The count must not be 0, since the
// step divides by it; the range check in PlaceInCircle sees to that.
void CCivConversation::CirclePlace(const Vector3& centre, int32_t index, int32_t count, Vector3& point,
                                   Vector3& facing) {
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  const float n = static_cast<float>(count);
  const float step = two_pi / n;
  const float radius = n * kSpacing / two_pi;
  const float angle = static_cast<float>(index) * step;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  point = Vector3{centre.x + radius * c, centre.y, centre.z + radius * s};
  facing = Vector3{-c, 0.0f, -s};
}

void CCivConversation::OnUnitJoined(CCore* core) {
  CCivBehavior::OnUnitJoined(core);
  // A core that is null or not in the list gives -1, and then neither a place is assigned nor a
  // turn scheduled.
  const int32_t index = core != nullptr ? FindUnitIndex(core->entity_id) : -1;
  if (index >= 0) PlaceInCircle(index);
}

void CCivConversation::PlaceInCircle(int32_t index) {
  // The circle is sized by the list as it stands now, and only the given unit is sent to its
  // place; the others are not moved again.
  const int32_t count = static_cast<int32_t>(Units().size());
  if (index >= 0 && index < count && has_location_ != 0) {
    CCivilianScript* script = LiveCivilian(Units()[static_cast<size_t>(index)]);
    if (script != nullptr) {
      Vector3 point;
      Vector3 facing;
      CirclePlace(location_, index, count, point, facing);
      script->MoveToPoint(point, facing, -1.0f, 0, 0);
    }
  }
  // The first turn is armed even when the unit could not be placed, for instance without a
  // location: the talking does not depend on the circle.
  ScheduleCallback(kOnSpeakCallback, CTimerTrigger::Create(kFirstSpeakSeconds, false, false, false), 0.0f);
}

// Kinds {idle, -1, hold, idle} give idlers {0} and the answer 2. The unit at index 3 is not looked
// at, because the scan stops at the first talker, so units early in the list are preferred. The
// idlers list is cleared first and can be reused by the caller.
int32_t CCivConversation::ConversationTurn(const std::vector<int32_t>& head_kinds, std::vector<int32_t>& idlers) {
  idlers.clear();
  for (size_t i = 0; i < head_kinds.size(); ++i) {
    const int32_t kind = head_kinds[i];
    if (kind == anim_kind::kIdle) idlers.push_back(static_cast<int32_t>(i));
    if (kind == anim_kind::kHold || kind == anim_kind::kSceneLoop) return static_cast<int32_t>(i);
  }
  return -1;
}

bool CCivConversation::OnSpeak() {
  // Who takes part, and what each one's character is doing now (an empty
  // queue counts as standing idle).
  std::vector<int32_t> kinds;
  for (CCore* unit : Units()) {
    CCivilianScript* script = LiveCivilian(unit);
    const CAIActor* actor = unit->ai_actor;
    int32_t kind = -1;
    if (script != nullptr && actor != nullptr && !actor->HasLiveAction()) {
      const int32_t state = script->State().state;
      // Only a civilian that is at rest in one of these states, and still belongs to this
      // behaviour, takes part. One that is busy with something else stays at -1 and gets no clip.
      const bool held = state == kCivNone || state == kCivBehavior || state == kCivGroupIdle;
      if (held && script->State().behavior == this) {
        const CHuman* character = script->Character();
        const CAnimCommand* head = character != nullptr ? character->QueueHead() : nullptr;
        kind = head != nullptr ? head->kind : anim_kind::kIdle;
      }
    }
    // Units that sit the turn out are pushed too. The indices that ConversationTurn answers are
    // used on Units() below, so both lists must keep the same length and order.
    kinds.push_back(kind);
  }
  std::vector<int32_t> idlers;
  const int32_t talker = ConversationTurn(kinds, idlers);
  for (int32_t i : idlers) PlayClip(CivilianScriptOf(Units()[static_cast<size_t>(i)]), "civ_HCon_idle");
  if (talker >= 0) {
    const char* clip = kTalkClips[CivDrawBelow(kTalkClipCount)];
    LOG_INFO(logcat::kScript, "conversation 0x%08X: unit %d says %s", NameHash(), talker, clip);
    PlayClip(CivilianScriptOf(Units()[static_cast<size_t>(talker)]), clip);
  }
  // Each unit that joins arms an OnSpeak timer of its own. Pending ones are cancelled before the
  // next is armed; otherwise each would go on re-arming itself and the turns would come several
  // times too often.
  CScriptManager::Get().CancelCallback(this, kOnSpeakCallback, true);
  // Re-armed whether or not somebody talked, so the conversation keeps polling for a unit that is
  // ready. The first turn comes 0.5 seconds after a join, later ones 0.8 seconds apart.
  ScheduleCallback(kOnSpeakCallback, CTimerTrigger::Create(kSpeakSeconds, false, false, false), 0.0f);
  return false;
}

bool CCivConversation::OnRespond() {
  const size_t count = Units().size();
  // A circle of one has nobody to answer.
  if (count < 2) return false;
  for (size_t i = 0; i < count; ++i) {
    if (i == speaker_) continue;
    if (CCivilianScript* script = LiveCivilian(Units()[i])) PlayClip(script, kResponseClips[CivDrawBelow(kResponseClipCount)]);
  }
  speaker_ = static_cast<uint8_t>(CivDrawBelow(static_cast<uint32_t>(count)));
  ScheduleCallback(kOnSpeakCallback,
                   MakeAndExpression(CIdleTrigger::Create(Units()[speaker_], true),
                                     CTimerTrigger::Create(kSpeakSeconds, false, false, false)),
                   0.0f);
  return false;
}

void CCivConversation::OnUnitLeft(CCore* core) {
  CCivBehavior::OnUnitLeft(core);
  // This drops the pending turn for the whole circle, not just for the unit that left.
  // PlaceInCircle arms a new one when a unit joins again.
  CScriptManager::Get().CancelEntriesFor(this);
  PlayClip(CivilianScriptOf(core), "IDLE_STD");
}

// Even passes write and odd ones read. The two bytes must be read back in the order they were
// written, as nothing in the stream tells them apart.
void CCivConversation::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 2) {
    CCinematicHandle::Write(event_, stream);
  } else if (pass == 3) {
    CCinematicHandle::Read(event_, stream);
  } else if (pass == 4) {
    stream.WriteBits(started_, 8);
    stream.WriteBits(speaker_, 8);
  } else if (pass == 5) {
    started_ = static_cast<uint8_t>(stream.ReadBits(8));
    speaker_ = static_cast<uint8_t>(stream.ReadBits(8));
  }
}

std::string CCivConversation::DescribeState() const {
  char line[128];
  // The text is cut at 127 characters. The base description comes first, so when it is long, the
  // part added here is what gets lost.
  std::snprintf(line, sizeof line, "%s; %s, speaker %u", CCivBehavior::DescribeState().c_str(),
                started_ != 0 ? "started" : "not started", speaker_);
  return line;
}

// --- CCivMoveToPoint ---------------------------------------------------------------

CCivMoveToPoint::CCivMoveToPoint() = default;

void CCivMoveToPoint::ReadParam(const char* key, const char* value) {
  CCivBehavior::ReadParam(key, value);
  static const ParamKey<CCivMoveToPoint> kKeys[] = {
      {"PointName", ParamKind::kHash, BEHAVIOUR_PARAM(CCivMoveToPoint, point_name_)},
      {"Speed", ParamKind::kAccepted, nullptr},
      {"StayActiveOnDestination", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCivMoveToPoint, stay_active_)},
      {"PrefixAnimation", ParamKind::kText, BEHAVIOUR_PARAM(CCivMoveToPoint, prefix_), kPrefixCapacity},
      {"Animation", ParamKind::kText, BEHAVIOUR_PARAM(CCivMoveToPoint, animation_), kAnimationCapacity},
      {"Script", ParamKind::kHash, BEHAVIOUR_PARAM(CCivMoveToPoint, script_name_)},
      {"SetTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCivMoveToPoint, set_trigger_)},
  };
  // The table handles the other keys completely. "Speed" is only recognised there, since its word
  // still has to become a number below.
  if (!ReadParamTable(*this, kKeys, key, value) || strcasecmp(key, "Speed") != 0) return;
  uint32_t word = 0;
  ReadParamValue(ParamKind::kHash, &word, 0, value);
  // Any word other than "Run" or "Cover" sets 0, so a later unknown word undoes an earlier speed;
  // the posture of CCivStatic would keep its value in that case.
  speed_ = word == CrcStringConst("Run") ? 1 : word == CrcStringConst("Cover") ? 2 : 0;
}

bool CCivMoveToPoint::OnActivate() {
  CCivBehavior::OnActivate();
  const CScriptManager& manager = CScriptManager::Get();
  // Both targets are cleared first, so a second activation cannot walk to a point or path found by
  // an earlier one.
  has_point_ = 0;
  path_name_ = 0;
  // One name serves for both kinds of target. A named point wins, and a path is looked for only
  // when there is no such point.
  if (const CNamedPoint* point = manager.FindNamedRecord(point_name_)) {
    point_ = CCivPlacePoint{point->position, point->direction};
    has_point_ = 1;
  } else if (manager.FindPath(point_name_) != nullptr) {
    path_name_ = point_name_;
  } else {
    return false;
  }
  // Without a matching script script_id_ keeps its value, -1 at first, and HandOverToScript then
  // does nothing.
  if (const CScript* script = manager.FindScriptByName(script_name_)) script_id_ = script->ScriptId();
  return true;
}

// Schedules no step itself: the walk begins in OnUnitJoined, once there is a first unit.
void CCivMoveToPoint::Activate(bool on) {
  CBehavior::Activate(on);
  AttachUnits();
  SpawnFirstUnitIfNeeded();
}

// Built for the unit that is first at the moment of the call, so a unit that joins later is waited
// for on its own account.
CTrigger CCivMoveToPoint::NotBusy() const { return MakeNotExpression(CBusyTrigger::Create(FirstUnit(), true)); }

void CCivMoveToPoint::OnUnitJoined(CCore* core) {
  CCivBehavior::OnUnitJoined(core);
  if (FirstUnit() == nullptr) return;
  // OnUnitLeft cancels the callbacks but keeps step_, so the next join resumes here. A unit lost
  // while walking (step 3) is sent off again without the prefix clip; one lost at step 4 only
  // waits for the ending, and its end clip is not repeated.
  switch (step_) {
    case 0:
      // This test is case-sensitive while the one in OnPrefixAnimation is not. A prefix of "None"
      // therefore takes the longer way: OnPrefixAnimation runs, plays nothing and schedules
      // OnMove.
      ScheduleCallback(std::strcmp(prefix_, "none") == 0 ? kOnMoveCallback : kOnPrefixAnimationCallback, NotBusy(),
                       0.0f);
      step_ = 1;
      break;
    case 1:
    case 2:
    case 3:
      OnMove();
      break;
    case 4:
      ScheduleCallback(stay_active_ != 0 ? kOnChangeCallback : kOnDeactivateCallback, NotBusy(), 0.0f);
      break;
    default:
      break;
  }
}

void CCivMoveToPoint::OnUnitLeft(CCore* core) {
  CCivBehavior::OnUnitLeft(core);
  CScriptManager::Get().CancelEntriesFor(this);
}

bool CCivMoveToPoint::OnPrefixAnimation() {
  if (strcasecmp(prefix_, "none") != 0) PlayClip(FirstCivilian(), prefix_);
  // The condition that started this callback is used again, so the walk waits until the unit is
  // free after the prefix clip. Outside a callback there is no such condition and a new one is
  // built.
  CExpression* current = CScriptManager::Get().CurrentCallbackExpression();
  ScheduleCallback(kOnMoveCallback, current != nullptr ? CTrigger(current) : NotBusy(), 0.0f);
  step_ = 2;
  return false;
}

bool CCivMoveToPoint::OnMove() {
  CCivilianScript* civilian = FirstCivilian();
  if (civilian != nullptr) {
    if (has_point_ != 0) {
      LOG_INFO(logcat::kScript, "civilian path 0x%08X walks 0x%08X to its point", NameHash(), FirstUnit()->entity_id);
      // The path branch below looks its path up by name on each move, so no pointer to it is kept
      // between calls.
      civilian->MoveToPoint(point_.point, point_.direction, -1.0f, speed_, 0);
    } else if (const CWaypointPath* path = CScriptManager::Get().FindPath(path_name_)) {
      LOG_INFO(logcat::kScript, "civilian path 0x%08X walks 0x%08X along its path", NameHash(),
               FirstUnit()->entity_id);
      civilian->MoveAlongWaypoints(path, 0, -1.0f, speed_, 0);
    }
  }
  // OnUnitJoined can call this method directly, so the condition is built here and not taken from
  // a running callback. With no unit nothing is scheduled, but step_ still becomes 3, and the next
  // join starts the move again.
  if (FirstUnit() != nullptr) ScheduleCallback(kOnAnimateCallback, NotBusy(), 0.0f);
  step_ = 3;
  return false;
}

bool CCivMoveToPoint::OnAnimate() {
  if (strcasecmp(animation_, "none") != 0) PlayClip(FirstCivilian(), animation_);
  CExpression* current = CScriptManager::Get().CurrentCallbackExpression();
  // StayActiveOnDestination picks the ending: with it the unit stays in the world and goes to the
  // script, without it the unit is despawned. Either way the end clip has to finish first.
  ScheduleCallback(stay_active_ != 0 ? kOnChangeCallback : kOnDeactivateCallback,
                   current != nullptr ? CTrigger(current) : NotBusy(), 0.0f);
  step_ = 4;
  return false;
}

void CCivMoveToPoint::SetTriggerWhenNamed() const {
  // Both 0 (never read) and the hash of "<None>" mean that no trigger is to be set.
  if (set_trigger_ != 0 && set_trigger_ != kNoneName) CManualTrigger::SetByName(set_trigger_, true, 0);
}

// The civilian is handed over only while it still belongs to this behaviour. The trigger is set
// and the step goes back to 0 in any case, so scripts waiting on the trigger go on and the next
// unit starts from the beginning.
bool CCivMoveToPoint::OnChange() {
  CCivilianScript* civilian = FirstCivilian();
  if (civilian != nullptr && civilian->State().behavior == this) HandOverToScript(script_id_);
  SetTriggerWhenNamed();
  step_ = 0;
  return false;
}

bool CCivMoveToPoint::OnDeactivate() {
  CCore* first = FirstUnit();
  const CAIActor* actor = first != nullptr ? first->ai_actor : nullptr;
  // A unit that is down or dead is left where it lies; only one still on its feet is taken out.
  // The trigger below is set in both cases.
  if (CivIsInWorld(first) && first->GetScript() != nullptr && actor != nullptr && !actor->IsDown() && !actor->IsDead()) {
    LOG_INFO(logcat::kScript, "civilian path 0x%08X takes 0x%08X out of the world", NameHash(), first->entity_id);
    CSpawnManager::Get().DespawnCore(first);
  }
  SetTriggerWhenNamed();
  step_ = 0;
  return false;
}

bool CCivMoveToPoint::HandOverToScript(int32_t script_id) {
  CScript* script = script_id >= 0 ? CScript::FromId(script_id) : nullptr;
  if (script == nullptr) return false;
  // Switching the script off first makes it start afresh even if it was already enabled. The units
  // are released only after that, and an id of -1 or an unknown one returns earlier with the units
  // still held.
  script->SetEnabled(false);
  script->SetEnabled(true);
  return ReleaseUnits();
}

void CCivMoveToPoint::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(step_) & 0xFFu, 8);
  } else if (pass == 5) {
    const auto step = static_cast<int32_t>(stream.ReadBits(8));
    // The value is checked before it reaches step_: a read of 9, for example, reports a load fault
    // and leaves the step as it was.
    if (step > 5) {
      NoteScriptLoadFault(GetClassName());
      return;
    }
    step_ = step;
  }
}

std::string CCivMoveToPoint::DescribeState() const {
  char line[128];
  std::snprintf(line, sizeof line, "%s; step %d", CCivBehavior::DescribeState().c_str(), step_);
  return line;
}
