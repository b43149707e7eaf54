/*
 * Lets the soldiers of one group gather units of another group into their posses. Activation makes
 * a record for each recruiter and schedules OnRecruiterActive for it; that callback sets up a
 * proximity trigger for OnRecruit and a watch for the recruiter's own loss. OnRecruit adds
 * suitable units through Recruit, which in turn watches each new recruit. When a recruiter drops
 * out, OnRecruiterInactive frees the posse and schedules the wait for its return, which closes the
 * cycle. The static queries look through a registry of all live behaviours of this type.
 */
#include "script/npc/recruitment.h"

#include <algorithm>
#include <cstdio>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "script/behaviour_params.h"
#include "script/callback_arguments.h"
#include "script/expression.h"
#include "script/logical_expressions.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/proximity_triggers.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

REGISTER_SCRIPT_DESCRIPTOR(CRecruitment, "[CRecruitmentDescriptor]")
SCRIPT_MEMBER_CALLBACK(CRecruitment, OnRecruiterActive);
SCRIPT_MEMBER_CALLBACK(CRecruitment, OnRecruiterInactive);
SCRIPT_MEMBER_CALLBACK(CRecruitment, OnRecruit);
SCRIPT_MEMBER_CALLBACK(CRecruitment, OnRecruitInactive);

namespace {

constexpr uint32_t kNoneName = CrcStringConst("none");

std::vector<CRecruitment*>& Registry() {
  // A static inside the function is built on first use, so a behaviour constructed early still
  // finds a usable list.
  static std::vector<CRecruitment*> all;
  return all;
}

// A unit that can recruit or be recruited: an AI soldier that is not
// disabled.
bool IsAbleSoldier(const CCore* core) {
  const CAIActor* actor = core != nullptr ? core->ai_actor : nullptr;
  return actor != nullptr && actor->AsSoldier() != nullptr && !actor->IsOutOfAction();
}

// A recruiter is active while it is in the world. The squad's own soldiers
// run the player's scripts, not member scripts, so the member's "ready"
// test would never let them recruit.
CTrigger RecruiterActive(const CCore* recruiter) { return CCoreActiveTrigger::Create(recruiter, false); }

void StartCinematicOn(const CCore* core, uint32_t cinematic) {
  // 0 means that no cinematic is set; ReadParam also turns the text "none" into 0.
  if (cinematic == 0) return;
  auto* request = new CCinematicRequest(core, cinematic, false, false, false, false, false, false, false, false,
                                        false, false, -1.0f, false, 0, false);
  CCinematicManager::Get().StartTimedCinematic(request, 0.0f, 0.0f, 0, 1);
}

}  // namespace

CRecruitment::CRecruitment() { Registry().push_back(this); }

// Must undo the constructor's entry, or the static queries would follow a pointer to a destroyed
// behaviour.
CRecruitment::~CRecruitment() { std::erase(Registry(), this); }

const std::vector<CRecruitment*>& CRecruitment::All() { return Registry(); }

void CRecruitment::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CRecruitment> kKeys[] = {
      {"Posse", ParamKind::kHash, BEHAVIOUR_PARAM(CRecruitment, posse_)},
      {"Recruiters", ParamKind::kHash, BEHAVIOUR_PARAM(CRecruitment, recruiters_)},
      {"MaxSize", ParamKind::kInt, BEHAVIOUR_PARAM(CRecruitment, max_size_)},
      {"RecruitRadius", ParamKind::kFloat, BEHAVIOUR_PARAM(CRecruitment, recruit_radius_)},
      {"MinRadius", ParamKind::kFloat, BEHAVIOUR_PARAM(CRecruitment, min_radius_)},
      {"MaxRadius", ParamKind::kFloat, BEHAVIOUR_PARAM(CRecruitment, max_radius_)},
      {"HumanShield", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CRecruitment, human_shield_)},
      {"ShieldCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CRecruitment, shield_cinematic_)},
      {"RecruitCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CRecruitment, recruit_cinematic_)},
      {"RecruiterCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CRecruitment, recruiter_cinematic_)},
  };
  if (!ReadParamTable(*this, kKeys, key, value)) return;
  // Runs over all three names after any known key, which does no harm as names already settled are
  // left as they are.
  for (uint32_t* name : {&shield_cinematic_, &recruit_cinematic_, &recruiter_cinematic_})
    if (*name == kNoneName) *name = 0;
}

// Appends one empty record per recruiter, in the order of the group's unit list. Both groups must
// exist; otherwise nothing is added and the answer is false.
bool CRecruitment::BuildRecords(std::vector<CRecruiterRecord>& into) const {
  const CGroupManager::Group* recruiters = CGroupManager::Get().FindGroup(recruiters_);
  if (recruiters == nullptr || CGroupManager::Get().FindGroup(posse_) == nullptr) return false;
  for (const CCore* unit : recruiters->units) into.push_back(CRecruiterRecord{const_cast<CCore*>(unit), {}, 0, {}});
  return true;
}

bool CRecruitment::OnActivate() {
  // After a load the records already hold their recruits. Building them again would append a
  // second, empty set, so the flag skips that once.
  if (restored_ != 0) {
    restored_ = 0;
    return true;
  }
  return BuildRecords(records_);
}

void CRecruitment::Activate(bool on) {
  CBehavior::Activate(on);
  const CGroupManager::Group* recruiters = CGroupManager::Get().FindGroup(recruiters_);
  if (!on || recruiters == nullptr || CGroupManager::Get().FindGroup(posse_) == nullptr) return;
  for (const CCore* unit : recruiters->units) {
    auto* recruiter = const_cast<CCore*>(unit);
    // The recruiter travels as the callback's argument, so one callback id serves the whole group
    // and each call finds its own record.
    ScheduleForUnit(kOnRecruiterActiveCallback, RecruiterActive(recruiter), recruiter);
  }
}

// Matches a unit in either role, as the recruiter or as one of the recruits. Callers that need the
// recruiter must compare record->recruiter themselves.
CRecruiterRecord* CRecruitment::FindRecord(const CCore* core) {
  if (core == nullptr) return nullptr;
  for (CRecruiterRecord& record : records_) {
    if (record.recruiter == core) return &record;
    if (std::find(record.recruits.begin(), record.recruits.end(), core) != record.recruits.end()) return &record;
  }
  return nullptr;
}

CCore* CRecruitment::CurrentArgument() const { return CurrentCallbackCore(); }

void CRecruitment::ScheduleForUnit(uint32_t callback, const CTrigger& trigger, CCore* unit) {
  ScheduleCallbackWithArg(*this, callback, trigger, unit);
}

bool CRecruitment::OnRecruiterActive() {
  CCore* recruiter = CurrentArgument();
  CRecruiterRecord* record = FindRecord(recruiter);
  // The second test turns away a unit that was found only as somebody's recruit.
  if (record == nullptr || record->recruiter != recruiter) return false;
  // A recruiter that comes back starts without its old destination, so new recruits are not sent
  // there.
  record->has_destination = 0;
  if (CGroupManager::Get().FindGroup(posse_) == nullptr) return false;
  LOG_INFO(logcat::kScript, "recruitment 0x%08X: 0x%08X recruits within %.1f", NameHash(), recruiter->entity_id,
           static_cast<double>(recruit_radius_));
  // The trigger is built from the recruiter, the radius and the posse group. The units it finds
  // reach OnRecruit through the running expression.
  ScheduleForUnit(kOnRecruitCallback, CProximityTrigger::Create(recruiter->entity_id, recruit_radius_, posse_),
                  recruiter);
  // The exact opposite of the condition that led here, so the loss of the recruiter is noticed by
  // the same test.
  ScheduleForUnit(kOnRecruiterInactiveCallback, MakeNotExpression(RecruiterActive(recruiter)),
                  recruiter);
  return false;
}

// Uses both actors and the member script without testing them. OnRecruit has checked all three
// before the call, and any other caller must do the same.
void CRecruitment::Recruit(CRecruiterRecord& record, CCore* recruit) {
  CGroupMemberScript* member = recruit->GetGroupMemberScript();
  // A unit with a live action is not interrupted: it joins the posse without the cinematic.
  // Recruiter and recruit are judged separately.
  if (!record.recruiter->ai_actor->HasLiveAction()) StartCinematicOn(record.recruiter, recruiter_cinematic_);
  if (!recruit->ai_actor->HasLiveAction()) StartCinematicOn(recruit, recruit_cinematic_);
  member->SetPosseLeader(record.recruiter, human_shield_ != 0, shield_cinematic_);
  // A late recruit gets the destination that the posse was already given. The leader is set first.
  if (record.has_destination != 0) member->SetPosseDestination(&record.destination, record.recruiter);
  // From here on FindRecord knows the unit, which keeps it from being recruited twice by this
  // behaviour.
  record.recruits.push_back(recruit);
  // Created with true where RecruiterActive passes false, so recruits and recruiters are watched
  // by different tests.
  ScheduleForUnit(kOnRecruitInactiveCallback, MakeNotExpression(CCoreActiveTrigger::Create(recruit, true)), recruit);
  VOEventPayload payload;
  InitVOEventPayload(payload);
  payload.event = recruit->control_kind == kCoreControlCivilian ? kCivilianRecruitedCue : kSoldierRecruitedCue;
  const Vector3 at = recruit->ai_actor->GetPosition();
  payload.position[0] = at.x;
  payload.position[1] = at.y;
  payload.position[2] = at.z;
  // The voice event is placed at the recruit, but its subject is the recruiter.
  payload.subject = CSerializable::GetId(record.recruiter);
  PostVOMessage(CVOManager::Get().GetListenerId(), ListenerId(), payload);
  LOG_INFO(logcat::kScript, "recruitment 0x%08X: 0x%08X joins the posse of 0x%08X (%zu)", NameHash(),
           recruit->entity_id, record.recruiter->entity_id, record.recruits.size());
}

bool CRecruitment::OnRecruit() {
  CCore* recruiter = CurrentArgument();
  // A recruiter that cannot act now takes nobody. The test also guarantees the actor that Recruit
  // reads.
  if (!IsAbleSoldier(recruiter)) return true;
  CRecruiterRecord* record = FindRecord(recruiter);
  // The size is compared as a signed number, so a maximum of 0 or below recruits nobody: 0 >= 0
  // already leaves here.
  if (record == nullptr || record->recruiter != recruiter ||
      static_cast<int64_t>(record->recruits.size()) >= max_size_)
    return true;
  // The units in range are not an argument of the callback. They are taken from the expression
  // that fired it, which may be absent or have no list.
  CExpression* running = CScriptManager::Get().CurrentCallbackExpression();
  CList<CCore*>* in_range = running != nullptr ? running->GetUnitList() : nullptr;
  if (in_range == nullptr) return true;
  // Recruit calls into scripts and cinematics, so the loop works on a copy and does not depend on
  // the expression's list staying unchanged.
  std::vector<CCore*> candidates;
  for (CCore* unit : *in_range) candidates.push_back(unit);
  for (CCore* unit : candidates) {
    // FindRecord leaves out this behaviour's recruiters as well as its recruits, and a unit listed
    // twice is stopped here the second time.
    if (!IsAbleSoldier(unit) || FindRecord(unit) != nullptr) continue;
    const CGroupMemberScript* member = unit->GetGroupMemberScript();
    // Without a member script there is nothing to hold the posse leader, and a unit that already
    // has a posse keeps it.
    if (member == nullptr || member->IsInPosse()) continue;
    Recruit(*record, unit);
  }
  return true;
}

bool CRecruitment::OnRecruitInactive() {
  CCore* recruit = CurrentArgument();
  CRecruiterRecord* record = FindRecord(recruit);
  if (record == nullptr) return false;
  auto it = std::find(record->recruits.begin(), record->recruits.end(), recruit);
  // The search can end without a hit, because FindRecord also matches a recruiter, and erasing the
  // end iterator is not allowed.
  if (it != record->recruits.end()) record->recruits.erase(it);
  return false;
}

bool CRecruitment::OnRecruiterInactive() {
  CCore* recruiter = CurrentArgument();
  CRecruiterRecord* record = FindRecord(recruiter);
  if (record == nullptr || record->recruiter != recruiter) return false;
  CScriptManager& manager = CScriptManager::Get();
  // The proximity callback is ended first, so the recruiter gathers nobody while it is out.
  manager.CancelCallbackWithArg(this, kOnRecruitCallback, recruiter);
  for (CCore* recruit : record->recruits) {
    if (CGroupMemberScript* member = recruit != nullptr ? recruit->GetGroupMemberScript() : nullptr)
      member->SetPosseLeader(nullptr, false, 0);
    // The watch on each recruit goes too, since the list it would remove the unit from is emptied
    // below.
    manager.CancelCallbackWithArg(this, kOnRecruitInactiveCallback, recruit);
  }
  LOG_INFO(logcat::kScript, "recruitment 0x%08X: 0x%08X lets its posse of %zu go", NameHash(), recruiter->entity_id,
           record->recruits.size());
  record->recruits.clear();
  // Waits for the same recruiter to become active again; its record stays, only without recruits.
  ScheduleForUnit(kOnRecruiterActiveCallback, RecruiterActive(recruiter), recruiter);
  return false;
}

// True for a recruit and also for a recruiter that has at least one; a recruiter with an empty
// posse gives false.
bool CRecruitment::IsUnitRecruited(const CCore* core) {
  if (core == nullptr) return false;
  for (CRecruitment* behaviour : Registry()) {
    const CRecruiterRecord* record = behaviour->FindRecord(core);
    if (record != nullptr && !record->recruits.empty()) return true;
  }
  return false;
}

bool CRecruitment::IsUnitRecruited(const CGameObject* unit) { return IsUnitRecruited(CoreOfUnit(unit)); }

// The unit may be the recruiter or one of its recruits, and the whole posse gets the destination.
// Null clears it. The search goes on after a match, so every behaviour that knows the unit is
// updated.
void CRecruitment::SetPosseDestination(const CCore* core, const Vector3* destination) {
  for (CRecruitment* behaviour : Registry()) {
    CRecruiterRecord* record = behaviour->FindRecord(core);
    if (record == nullptr) continue;
    // Stored in the record as well as passed on, so that units recruited later receive it in
    // Recruit.
    record->has_destination = destination != nullptr ? 1 : 0;
    if (destination != nullptr) record->destination = *destination;
    for (CCore* recruit : record->recruits)
      if (CGroupMemberScript* member = recruit != nullptr ? recruit->GetGroupMemberScript() : nullptr)
        member->SetPosseDestination(destination, const_cast<CCore*>(core));
  }
}

// A saved record holds the recruits and the destination but not the recruiter. On loading, records
// are matched to the group's units by position, so the unit order must be the same as when saving.
void CRecruitment::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(records_.size()), 32);
    for (const CRecruiterRecord& record : records_) {
      stream.WriteBits(static_cast<uint32_t>(record.recruits.size()), 32);
      for (const CCore* recruit : record.recruits) WriteObjectRef(stream, recruit);
      stream.WriteBool(record.has_destination != 0);
      if (record.has_destination != 0) {
        stream.WriteFloat(record.destination.x);
        stream.WriteFloat(record.destination.y);
        stream.WriteFloat(record.destination.z);
      }
    }
  } else if (pass == 5) {
    const uint32_t count = stream.ReadBits(32);
    // The records come from the recruiters group as the activation builds
    // them; the saved ones must be the same set.
    std::vector<CRecruiterRecord> rebuilt;
    // With a count of 0 nothing is built, so a behaviour saved without records loads as empty even
    // though its recruiters group has units.
    if (count > 0) BuildRecords(rebuilt);
    // A record takes at least 33 bits: 32 for the number of recruits and 1 for the destination
    // flag. The check stops a false count before the loop starts.
    if (rebuilt.size() != count || !object_ref_detail::CountFits(stream, count, 33)) {
      LOG_ERROR("script", "recruitment 0x%08X: %u saved recruiter records, %zu recruiters now", NameHash(), count,
                rebuilt.size());
      NoteScriptLoadFault("CRecruitment recruiter records");
      return;
    }
    for (CRecruiterRecord& record : rebuilt) {
      const uint32_t recruits = stream.ReadBits(32);
      // Asks for at least one bit per reference plus the destination flag. The sum is made in 64
      // bits, as 0xFFFFFFFF + 1 would wrap to 0 in 32.
      if (!object_ref_detail::CountFits(stream, uint64_t{recruits} + 1u, 1)) {
        NoteScriptLoadFault("CRecruitment recruits");
        return;
      }
      for (uint32_t i = 0; i < recruits; ++i) record.recruits.push_back(ReadObjectRefAs<CCore>(stream));
      record.has_destination = stream.ReadBool() ? 1 : 0;
      if (record.has_destination != 0) {
        record.destination.x = stream.ReadFloat();
        record.destination.y = stream.ReadFloat();
        record.destination.z = stream.ReadFloat();
      }
    }
    // Replaced only after every record was read, so a fault above leaves the present records
    // untouched.
    records_ = std::move(rebuilt);
    // Set only for an activated behaviour, whose next OnActivate then keeps these records.
    restored_ = IsActivated() ? 1 : 0;
  }
}

std::string CRecruitment::DescribeState() const {
  size_t recruits = 0;
  for (const CRecruiterRecord& record : records_) recruits += record.recruits.size();
  char line[96];
  // At most 79 characters, with both counts at twenty digits and the maximum at eleven, so the
  // line fits the buffer.
  std::snprintf(line, sizeof line, "recruiters %zu, recruits %zu, max %d", records_.size(), recruits, max_size_);
  return line;
}
