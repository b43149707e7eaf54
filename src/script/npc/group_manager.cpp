#include "script/npc/group_manager.h"

#include "core/debug/call_trace.h"

CGroupManager& CGroupManager::Get() {
  static CGroupManager manager;
  return manager;
}

void CGroupManager::Update(float) { TraceCall("CGroupManager::Update"); }

void CGroupManager::ClearLevel() {
  TraceCall("CGroupManager::ClearLevel");
  script_groups = 0;
  proximity_groups = 0;
  current_group = 0;
  flags[0] = flags[1] = 0;
}

CSavePointManager& CSavePointManager::Get() {
  static CSavePointManager manager;
  return manager;
}

void CSavePointManager::Draw() {
  TraceCall("CSavePointManager::Draw");
  ++draws;
}
