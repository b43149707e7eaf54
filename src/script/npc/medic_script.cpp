/*
 * Extends the civilian script with a medic who keeps a post at a casualty drop and serves it.
 * SetPost stores the drop and the place; EnterIdle walks him there or, once he stands there, idles
 * and calls out at intervals. QueueEvacuation is the way in for a request: it gives a medic
 * without a post one and calls StartCasevac, which queues the evacuation action now or leaves it
 * to the resume record. Each state is entered through LeaveState, which cancels the callbacks of
 * the old one by reading m_state, so the state number must change only afterwards.
 */
#include "script/npc/medic_script.h"


#include "ai/actions/medic_casevac_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "foundation/class_table.h"
#include "rules/rules_services.h"
#include "script/action_trigger.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "world/core.h"

REGISTER_SCRIPT_TYPE(CMedicScript, "CMedicScript")
SCRIPT_MEMBER_CALLBACK(CMedicScript, OnNearDowned);
SCRIPT_MEMBER_CALLBACK(CMedicScript, OnIdleVO);

namespace {

int g_medic_script_index = -1;
const CClassRegistrar g_medic_script_registrar("CMedicScript", &CMedicScript::Create, g_medic_script_index);

}  // namespace

CSerializable* CMedicScript::Create() { return CreateLoadedUnitScript<CMedicScript>(); }
int CMedicScript::ClassIndex() { return g_medic_script_index; }

CMedicScript::CMedicScript() {
  m_state.state = kCivInactive;
  m_attitude = kCivNeutral;
  m_pSource = nullptr;
  m_resume.state = kCivNone;
}

// Measures on the ground plane only; height is ignored. The squares are compared, which saves the
// root: 3 along x and 4 along z give 25 against kAtPostSquared. The limit itself still counts as
// at the post.
bool CMedicScript::AtPost() const {
  const Vector3 at = GetPosition();
  const float dx = at.x - m_postPosition.x;
  const float dz = at.z - m_postPosition.z;
  return !(dx * dx + dz * dz > kAtPostSquared);
}

// A negative drop_id takes the post away but leaves the old position and facing in place, so
// m_postIndex must be checked before they are used. A null position or facing means where the
// medic stands or looks now. An idle medic reacts at once; in other states idle is only noted as
// the state to resume.
void CMedicScript::SetPost(int32_t drop_id, const Vector3* position, const Vector3* facing) {
  m_postIndex = drop_id;
  if (drop_id < 0) return;
  m_postPosition = position != nullptr ? *position : GetPosition();
  m_postFacing = facing != nullptr ? *facing : GetLookDirection();
  LOG_INFO(logcat::kScript, "medic %08X: post at drop %d (%.2f, %.2f, %.2f)", NameHash(), drop_id,
           static_cast<double>(m_postPosition.x), static_cast<double>(m_postPosition.y),
           static_cast<double>(m_postPosition.z));
  if (m_state.state == kCivIdle || m_state.state == kCivBehavior) {
    EnterIdle(m_state);
  } else {
    m_resume.state = kCivIdle;
  }
}

// Away from the post this becomes a move to it and the idle state is not entered. The idle line is
// scheduled only for a drop that the casevac manager still finds.
void CMedicScript::EnterIdle(const CCivilianStateRecord&) {
  if (m_postIndex >= 0 && !AtPost()) {
    LeaveState();
    ArmReactionWatch();
    Cancel(kOnShootingStartedCallback);
    CCivilianStateRecord move;
    move.state = kCivMove;
    move.point = m_postPosition;
    move.direction = m_postFacing;
    move.value8 = 1;
    move.value9 = 0;
    EnterMove(move);
    return;
  }
  LeaveState();
  ArmReactionWatch();
  ArmEmotionWatch();
  SetStateNumber(kCivIdle);
  Cancel(kOnShootingStartedCallback);
  if (m_postIndex >= 0 && CCasevacManager::Get().FindDrop(static_cast<uint32_t>(m_postIndex)) != nullptr) {
    // A drop is no vehicle seat: no truck keeps the medic from grenades.
    ScheduleCallback(kOnIdleVOCallback, CTimerTrigger::Create(kFirstCallSeconds, false, false, false), 0.0f);
  }
}

// Schedules itself again on every call, spoken or not, so the chain runs until LeaveState cancels
// it. The line is skipped while an action runs.
bool CMedicScript::OnIdleVO() {
  const CAIActor* actor = GetActor();
  if (actor != nullptr && !actor->HasLiveAction()) {
    VOEventPayload payload;
    InitVOEventPayload(payload);
    payload.event = kIdleLine;
    const CCore* core = Core();
    const CGameObject* unit = actor->GetUnit();
    payload.subject = unit != nullptr ? CSerializable::GetId(unit) : (core != nullptr ? CSerializable::GetId(core) : 0);
    PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  }
  ScheduleCallback(kOnIdleVOCallback, CTimerTrigger::Create(kNextCallSeconds, false, false, false), 0.0f);
  return false;
}

// Starts at once only from idle or no state. In any other state the request waits in the resume
// record, and ResumeState starts it from there.
void CMedicScript::StartCasevac() {
  if (m_state.state == kCivIdle || m_state.state == kCivNone) {
    EnterCasevac(m_state);
    return;
  }
  CCivilianStateRecord record;
  record.state = kMedicCasevac;
  SetResumeRecord(record);
}

// Serves the drop in m_postIndex, so a post must be set before. The action's trigger is tied to
// kOnIdleCallback, which LeaveState cancels if the evacuation is left early.
void CMedicScript::StartEvacuation(int32_t state) {
  LeaveState();
  CAIActionHandle handle;
  if (CAISoldier* soldier = Soldier()) {
    CAIMedicCASEVACActionRequest request(soldier);
    request.value = static_cast<uint32_t>(m_postIndex);
    handle = CAIMedicCASEVACAction::Queue(request);
    if (handle.slot >= 0) soldier->AddAction(handle, kOwnChannel, nullptr, false);
    // Served from now on: the wounded handed over meanwhile wait for him.
    CCasevacDrop* drop = CCasevacManager::Get().FindDrop(static_cast<uint32_t>(m_postIndex));
    if (drop != nullptr && handle.slot >= 0) drop->medic_assigned = 1;
  }
  ScheduleCallback(kOnIdleCallback, CActionTrigger::Create(handle), 0.0f);
  LOG_INFO(logcat::kScript, "medic %08X: serves drop %d (state %d)", NameHash(), m_postIndex, state);
  m_state.state = state;
}

void CMedicScript::EnterCasevac(const CCivilianStateRecord&) { StartEvacuation(kMedicCasevac); }
void CMedicScript::EnterCasevac2(const CCivilianStateRecord&) { StartEvacuation(kMedicCasevac2); }

void CMedicScript::ResumeState(const CCivilianStateRecord& record) {
  CCivilianScript::ResumeState(record);
  if (record.state == kMedicCasevac) EnterCasevac(record);
  if (record.state == kMedicCasevac2) EnterCasevac2(record);
}

void CMedicScript::LeaveState() {
  // Kept before the base call, which may change m_state; the choice below needs the state being
  // left.
  const int32_t left = m_state.state;
  CCivilianScript::LeaveState();
  if (left == kCivIdle) {
    Cancel(kOnNearDownedCallback);
    Cancel(kOnIdleVOCallback);
  } else if (left == kMedicCasevac || left == kMedicCasevac2) {
    Cancel(kOnNearDownedCallback);
    Cancel(kOnIdleCallback);
    if (CCinematicHandle::IsValid(m_sharedEvent)) CCinematicHandle::Release(m_sharedEvent);
    m_sharedEvent.id = -1;
  }
}

// Pass 4 writes and pass 5 reads the same layout: a 32-bit index and, only if it is not negative,
// two vectors of 6 * 32 = 192 bits together. The index is stored last, so a stream too short for
// the vectors leaves the old post untouched.
void CMedicScript::Serialize(CBitStream& stream, int pass) {
  CCivilianScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(m_postIndex), 32);
    if (m_postIndex >= 0) {
      stream.WriteVector3(m_postPosition);
      stream.WriteVector3(m_postFacing);
    }
  } else if (pass == 5) {
    const auto index = static_cast<int32_t>(stream.ReadBits(32));
    if (index >= 0) {
      if (stream.GetSize() - stream.GetPosition() < 6 * 32) {
        NoteScriptLoadFault(GetClassName());
        return;
      }
      m_postPosition = stream.ReadVector3();
      m_postFacing = stream.ReadVector3();
    }
    m_postIndex = index;
  }
}

// True means the request was taken, not that the evacuation has begun: StartCasevac may only note
// it. A scripted medic who already has a post keeps it and serves that drop.
bool CMedicScript::QueueEvacuation(CAISoldier* medic, uint32_t drop_id) {
  if (medic == nullptr || medic->IsDownOrDead()) return false;
  if (CCivilianScript* civilian = CivilianScriptOf(medic->core)) {
    if (auto* script = dynamic_cast<CMedicScript*>(civilian)) {
      if (script->PostIndex() < 0) script->SetPost(static_cast<int32_t>(drop_id), nullptr, nullptr);
      script->StartCasevac();
      return true;
    }
  }
  // A medic run by another script: the action goes to him directly.
  CAIMedicCASEVACActionRequest request(medic);
  request.value = drop_id;
  const CAIActionHandle handle = CAIMedicCASEVACAction::Queue(request);
  if (handle.slot < 0) return false;
  medic->AddAction(handle, kChannelKindCode, nullptr, false);
  // Served from now on: the wounded handed over before the action starts
  // wait for this medic.
  if (CCasevacDrop* drop = CCasevacManager::Get().FindDrop(drop_id)) drop->medic_assigned = 1;
  LOG_INFO(logcat::kScript, "medic script: medic %08X serves drop %u", medic->name_hash, drop_id);
  return true;
}
