// Reads arbitrary bytes as the records and saved shares of the mission's
// civilian, hostile-civilian, casualty-evacuation and recruitment kinds (the
// input's form is in behaviour_record_input.h). The idle group's share (its
// respawn records, then its conversation groups with 8-bit member counts)
// and the recruitment's (its recruiter records) are read a second time: a
// share refused names the kind and leaves the records and groups the
// behaviour had, a share taken writes back bits that read back to the same
// bits. Nothing may crash, read out of bounds or leak.
#include <bit>
#include <cstdint>
#include <vector>

#include "behaviour_record_input.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "script/actions/civ_behaviour.h"
#include "script/npc/recruitment.h"
#include "script/script_records.h"

namespace {

constexpr const char* kCivilianHeaders[] = {
    "[CCivIdleDescriptor]",         "[CCivStaticDescriptor]",      "[CCivEmotionDescriptor]",
    "[CCivMournDescriptor]",        "[CCivConversationDescriptor]", "[CCivPathDescriptor]",
    "[CCivRockThrowersDescriptor]", "[CCivOpforSpyDescriptor]",    "[CActivateCasevacDescriptor]",
    "[CCASEVACHereDescriptor]",     "[CCASEVACedDescriptor]",      "[CRecruitmentDescriptor]",
};

std::vector<uint8_t> WrittenShare(CScript& script) {
  CBitBuffer stream(1 << 16);
  script.Serialize(stream, 4);
  const uint32_t bits = stream.GetPosition();
  return std::vector<uint8_t>(stream.Data(), stream.Data() + (bits + 7) / 8);
}

bool SamePoint(const Vector3& a, const Vector3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// The idle group's records and groups as plain values.
struct IdleShare {
  std::vector<CCivRespawnRecord> respawns;
  std::vector<std::vector<CCore*>> members;
  std::vector<Vector3> positions;
};

IdleShare SharesOf(const CCivIdle& idle) {
  IdleShare share;
  share.respawns = idle.RespawnRecords();
  for (const CCivConversationGroup* group : idle.ConversationGroups()) {
    share.members.push_back(group->members);
    share.positions.push_back(group->position);
  }
  return share;
}

bool SameShare(const IdleShare& a, const IdleShare& b) {
  if (a.respawns.size() != b.respawns.size() || a.members != b.members || a.positions.size() != b.positions.size())
    return false;
  for (size_t i = 0; i < a.respawns.size(); ++i)
    if (a.respawns[i].unit != b.respawns[i].unit || a.respawns[i].flag != b.respawns[i].flag ||
        !SamePoint(a.respawns[i].position, b.respawns[i].position))
      return false;
  for (size_t i = 0; i < a.positions.size(); ++i)
    if (!SamePoint(a.positions[i], b.positions[i])) return false;
  return true;
}

void ReadAgain(std::vector<uint8_t>& share) {
  CScript* script = CScriptManager::Get().FindScriptByName(CrcString(0, "fuzzed"));
  auto* idle = dynamic_cast<CCivIdle*>(script);
  auto* recruitment = dynamic_cast<CRecruitment*>(script);
  if (idle == nullptr && recruitment == nullptr) return;
  (void)TakeScriptLoadFault();
  const IdleShare before = idle != nullptr ? SharesOf(*idle) : IdleShare{};
  const size_t records_before = recruitment != nullptr ? recruitment->Records().size() : 0;
  CBitBuffer stream(share.data(), share.size(), false);
  script->Serialize(stream, 5);
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  if (TakeScriptLoadFault()) {
    if (idle != nullptr && !SameShare(before, SharesOf(*idle))) __builtin_trap();
    if (recruitment != nullptr && recruitment->Records().size() != records_before) __builtin_trap();
    return;
  }
  // Taken: what it writes now reads back and writes the same bits again.
  std::vector<uint8_t> first = WrittenShare(*script);
  CBitBuffer again(first.data(), first.size(), false);
  script->Serialize(again, 5);
  if (TakeScriptLoadFault()) __builtin_trap();
  if (WrittenShare(*script) != first) __builtin_trap();
  for (const CCivConversationGroup* group : idle != nullptr ? idle->ConversationGroups()
                                                            : std::vector<CCivConversationGroup*>{})
    if (group == nullptr || group->members.size() > 0xFFu) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunBehaviourRecordInput(kCivilianHeaders, data, size, ReadAgain);
  CCasevacManager::Get().ResetLevel();
  return 0;
}
