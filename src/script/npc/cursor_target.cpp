#include "script/npc/cursor_target.h"

#include <algorithm>
#include <vector>

#include "core/debug/log.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

// The listed targets, and the id the next one takes. Targets die with the
// behaviours that own them, at the latest at the level's teardown; the ids
// start again at 0 once the list is empty, so every console, and every run
// of the same level, numbers them alike.
std::vector<CCursorTarget*>& Listed() {
  static std::vector<CCursorTarget*> list;
  return list;
}
int32_t g_next_id = 0;
}  // namespace

CCursorTarget* CCursorTarget::Create() {
  if (Listed().empty()) g_next_id = 0;
  auto* target = new CCursorTarget(g_next_id++);
  Listed().push_back(target);
  return target;
}

CCursorTarget::~CCursorTarget() {
  SwitchOff();
  std::erase(Listed(), this);
}

CCursorTarget* CCursorTarget::FindById(int32_t id) {
  if (id < 0) return nullptr;
  for (CCursorTarget* target : Listed())
    if (target->id_ == id) return target;
  return nullptr;
}

size_t CCursorTarget::ListedCount() { return Listed().size(); }

void CCursorTarget::Setup(uint32_t manual_trigger, uint32_t area, uint32_t text) {
  manual_trigger_ = manual_trigger;
  area_ = area;
  text_ = text;
}

bool CCursorTarget::SwitchOn() {
  SwitchOff();
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(area_));
  if (box == nullptr) {
    LOG_WARN(logcat::kScript, "cursor target %d: the level has no box 0x%08X; not shown", id_, area_);
    return false;
  }
  const CursorArea area = CursorArea::OfBox(*box);
  on_ = CCommandCursor::Get().AddTarget(this, &area, nullptr, false) ? 1 : 0;
  return on_ != 0;
}

void CCursorTarget::SwitchOff() {
  if (on_ == 0) return;
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  on_ = 0;
}

void CCursorTarget::ActivateTarget(CCore* owner) {
  ++activations_;
  const uint32_t faction = owner != nullptr ? owner->GetFaction() : 0u;
  const bool set = CManualTrigger::SetByName(manual_trigger_, true, faction);
  LOG_INFO(logcat::kScript, "cursor target %d: trigger 0x%08X set (faction 0x%08X)%s", id_, manual_trigger_, faction,
           set ? "" : ": no manual trigger of that name");
}
