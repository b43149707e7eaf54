#include "script/actions/behaviour_state.h"

#include "core/debug/call_trace.h"

uint32_t DisabledUIMask = 0;
uint32_t MissionEndState = 0;
uint32_t MissionLevelGlobals = 0;
MissionBehaviours MissionBehaviourList;
uint8_t ScriptSpawnQueueFlag = 0;
uint32_t ScriptSpawnQueueLength = 0;

void MissionBehaviours::Clear() {
  TraceCall("MissionBehaviourList.Clear");
  count = 0;
}

void UpdateScriptSpawnQueue() {
  TraceCall("UpdateScriptSpawnQueue");
  ScriptSpawnQueueLength = 0;
  ScriptSpawnQueueFlag = 0;
}

void FixUpBehavioursAfterLoad() { TraceCall("FixUpBehavioursAfterLoad"); }
