#include "script/actions/behaviour_state.h"

#include "core/debug/call_trace.h"
#include "script/actions/disabled_ui_mask.h"
#include "script/actions/music_behaviours.h"
#include "script/actions/prop_behaviours.h"

uint32_t DisabledUIMask = 0;
uint32_t MissionEndState = 0;
uint32_t MissionLevelGlobals = 0;
MissionBehaviours MissionBehaviourList;
uint8_t ScriptSpawnQueueFlag = 0;
uint32_t ScriptSpawnQueueLength = 0;
float SetCameraSavedValue = -1.0f;
uint32_t SetCameraSavedWord = 0;
uint32_t CreatedObjectIds[2] = {kFirstCreatedObjectIds[0], kFirstCreatedObjectIds[1]};

void MissionBehaviours::Clear() {
  TraceCall("MissionBehaviourList.Clear");
  count = 0;
}

void UpdateScriptSpawnQueue() {
  TraceCall("UpdateScriptSpawnQueue");
  ScriptSpawnQueueLength = 0;
  ScriptSpawnQueueFlag = 0;
}

void FixUpBehavioursAfterLoad() {
  TraceCall("FixUpBehavioursAfterLoad");
  ApplyDisabledUIMask();
}

void ResetBehaviourModuleState() {
  // No control stays disabled into the next level.
  DisabledUIMask = 0;
  ApplyDisabledUIMask();
  SetCameraSavedValue = -1.0f;
  SetCameraSavedWord = 0;
  CreatedObjectIds[0] = kFirstCreatedObjectIds[0];
  CreatedObjectIds[1] = kFirstCreatedObjectIds[1];
  // No music state of the old level stays on the stack.
  CSetMusicState::ResetStack();
  // No cell-edge behaviour of the old level stays applied.
  CActivateCellEdge::ResetAppliedList();
}
