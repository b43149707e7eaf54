/*
 * Takes an explosive from arming to its blast. It is armed either through a report-menu entry tied
 * to a manual trigger or with a fuse in seconds, and both need the item to be enabled already.
 * Update polls the trigger and counts the fuse down, and either one ends in Detonate, which spawns
 * the explosion, offers its position to the explosive targets in the registry and disables the
 * item. Disable is the shared clean-up for the cursor target, the report entry and the arming
 * state.
 */
#include <cstdio>

#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "rules/unit_reporting.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/explosives.h"

namespace {

// Every part of the blast.
constexpr uint32_t kBlastParts = 0xFFFFFFFFu;

}  // namespace

uint32_t ExplosiveDetonationTrigger(uint32_t report_name, int32_t item_id) {
  // Room for the longest id: "-2147483648" takes 11 characters and the terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", item_id);
  return CrcString(CrcString(report_name, "_trig"), digits);
}

void CopyExplosivesParams(ExplosivesParams& to, const ExplosivesParams& from) {
  // The bounds 10 and 7 repeat the array sizes of ExplosivesParams and must change with them.
  for (int i = 0; i < 10; ++i) to.words[i] = from.words[i];
  for (int i = 0; i < 7; ++i) to.bytes[i] = from.bytes[i];
}

CModeObject* PickRandomInactive(const CList<CModeObject*>& objects) {
  uint32_t count = 0;
  for (const CModeObject* object : objects)
    if (object != nullptr && !object->IsEnabled()) ++count;
  // Leaves before the draw, so a list with nothing disabled does not advance the scripts'
  // generator.
  if (count == 0) return nullptr;
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kScripts);
  uint32_t index = random.NextBelow(count);
  // Walks to the drawn one among the disabled objects: with disabled objects at places 1, 3 and 4,
  // an index of 1 returns the one at place 3.
  for (CModeObject* object : objects) {
    if (object == nullptr || object->IsEnabled()) continue;
    if (index == 0) return object;
    --index;
  }
  return nullptr;
}

void ArmDroppedExplosive(CExplosiveItem& explosive, const Vector3& at) {
  // Drop adds the cursor target at the item's position, so the position is set first.
  explosive.SetPosition(at);
  explosive.Drop();
  if (explosive.IsEnabled()) explosive.ArmWithFuse(nullptr, kMessageExplosiveFuse);
}

CExplosiveItem::CExplosiveItem(int32_t object_id, bool made_while_loading) : CModeItem(object_id, made_while_loading) {
  type_id = kModeExplosiveItem;
}

// Cursor targets are keyed by this object's address and must not outlive it.
CExplosiveItem::~CExplosiveItem() { CCommandCursor::Get().RemoveTargetsWithKey(this); }

int32_t CExplosiveItem::TargetId() const { return kModeTargetIdBase + id; }

void CExplosiveItem::Reset() {
  CModeItem::Reset();
  type_id = kModeExplosiveItem;
  // Must run before the names are cleared, since it needs report_menu_name to take the entry out
  // of the report list.
  Disable();
  reserved = report_menu_name = detonation_trigger = 0;
  disarmable = 0;
}

void CExplosiveItem::RemoveReportEntry() {
  if (!IsUnsetName(report_menu_name)) CReportList::Get().RemoveReport(report_menu_name);
}

void CExplosiveItem::Disable() {
  enabled = 0;
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  RemoveReportEntry();
  armed = 0;
  fuse_running = 0;
  arming_unit = nullptr;
  fuse = 0.0f;
}

void CExplosiveItem::Attach(CModeContainer* container) {
  SetHolder(container);
  CCommandCursor::Get().RemoveTargetsWithKey(this);
}

void CExplosiveItem::Drop() {
  CModeItem::Drop();
  CCommandCursor& cursor = CCommandCursor::Get();
  // Clearing first leaves one target however often the item is dropped.
  cursor.RemoveTargetsWithKey(this);
  cursor.AddTargetAt(this, position, kLooseExplosiveReach, kLooseExplosiveReach, false);
}

void CExplosiveItem::ArmForReport(CCore* core, uint32_t report_name) {
  if (!IsEnabled()) return;
  armed = 1;
  arming_unit = core;
  fuse_running = 0;
  report_menu_name = report_name;
  detonation_trigger = ExplosiveDetonationTrigger(report_name, id);
  // A value left set from an earlier arming would set the item off at its next Update.
  CManualTrigger::SetByName(detonation_trigger, false, 0);
  CReportList& reports = CReportList::Get();
  reports.RemoveReport(report_name);
  reports.AddFactionReport(nullptr, report_name, detonation_trigger, true, core != nullptr ? core->GetFaction() : 0u, 0);
  LOG_INFO("gamemode", "explosive %d armed for the report menu (trigger %08X)", id, detonation_trigger);
}

void CExplosiveItem::ArmWithFuse(CCore* core, float seconds) {
  if (!IsEnabled()) return;
  armed = 1;
  fuse_running = 1;
  fuse = seconds;
  arming_unit = core;
  LOG_INFO("gamemode", "explosive %d armed with a fuse of %.1f s", id, static_cast<double>(seconds));
}

void CExplosiveItem::Use(CCore* core) {
  if (!CanUse(core)) return;
  if (armed != 0) {
    // report_menu_name is kept, so a later Use arms the item under the same name.
    armed = 0;
    fuse_running = 0;
    RemoveReportEntry();
    LOG_INFO("gamemode", "explosive %d disarmed by %08X", id, core->entity_id);
    return;
  }
  ArmForReport(core, report_menu_name);
}

void CExplosiveItem::Detonate(CCore* core) {
  if (armed == 0 || !IsEnabled()) return;
  CCore* unit = core != nullptr ? core : arming_unit;
  CGameObject* instigator = unit != nullptr ? static_cast<CGameObject*>(unit->GetHuman()) : nullptr;
  const Vector3 at = position;
  LOG_INFO("gamemode", "explosive %d detonates at (%.1f, %.1f, %.1f)", id, static_cast<double>(at.x),
           static_cast<double>(at.y), static_cast<double>(at.z));
  CEffectsManager::Get().SpawnExplosion(kBlastParts, at, kExplosiveBlastKind, instigator, 0.0f, 0.0f, 0.0f, 0, 0);
  for (const auto& object : CScriptManager::Get().GameModeRegistry().Objects())
    if (object->type_id == kModeExplosiveTarget) static_cast<CExplosiveTarget&>(*object).CountDetonation(at);
  // Clears the armed flag, so another call stops at the check at the top.
  Disable();
}

void CExplosiveItem::Update(float seconds) {
  if (!IsEnabled()) return;
  CModeItem::Update(seconds);
  if (armed == 0) return;
  if (!IsUnsetName(detonation_trigger) && CManualTrigger::FindByName(detonation_trigger) != nullptr) {
    bool set = false;
    CManualTrigger::GetValueByName(detonation_trigger, set);
    // The trigger is cleared as it is read, so one menu choice is acted on once.
    CManualTrigger::SetByName(detonation_trigger, false, 0);
    if (set) {
      Detonate(nullptr);
      return;
    }
  }
  if (fuse_running == 0) return;
  // A fuse of 10 s with updates of 0.5 s runs out on the 20th update.
  fuse = fuse - seconds;
  if (fuse <= 0.0f) Detonate(nullptr);
}

bool CExplosiveItem::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  switch (pass) {
    case 0:
      // Pass 1 must read in this same order. The fuse, three words and three flags are the 4 * 32
      // + 3 bits that ValueBits adds.
      stream.WriteFloat(fuse);
      for (uint32_t word : {reserved, detonation_trigger, report_menu_name}) stream.WriteBits(word, 32);
      for (uint8_t flag : {fuse_running, armed, disarmable}) stream.WriteBool(flag != 0);
      return true;
    case 1:
      fuse = stream.ReadFloat();
      for (uint32_t* word : {&reserved, &detonation_trigger, &report_menu_name}) *word = stream.ReadBits(32);
      for (uint8_t* flag : {&fuse_running, &armed, &disarmable}) *flag = stream.ReadBool() ? 1 : 0;
      return true;
    case 2:
      WriteObjectRef(stream, arming_unit);
      return true;
    case 3:
      arming_unit = ReadObjectRefAs<CCore>(stream);
      CCommandCursor::Get().RemoveTargetsWithKey(this);
      // A negative holder_id means the item lies loose; a held one gets no cursor target.
      if (IsEnabled() && holder_id < 0)
        CCommandCursor::Get().AddTargetAt(this, position, kLooseExplosiveReach, kLooseExplosiveReach, false);
      return true;
    default:
      return true;
  }
}
