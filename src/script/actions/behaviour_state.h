#pragma once
// Module state of the script behaviours that the game flow touches: the
// behaviours' flags word (the disabled-UI mask, saved with the world), the
// mission-end and level-globals words, the mission-behaviour list and the
// queue of script spawns.
#include <cstdint>

// Behaviours set bits of it when they act; 0 after the behaviours' reset.
extern uint32_t DisabledUIMask;
inline uint32_t& BehaviourFlags = DisabledUIMask;
// Set by script behaviours when the mission ends; cleared by the level teardown.
extern uint32_t MissionEndState;
// The mission scripts' level-globals word; cleared by the level teardown.
extern uint32_t MissionLevelGlobals;

// The list of mission behaviours, emptied between application states.
struct MissionBehaviours {
  uint32_t count = 0;
  void Clear();
};
extern MissionBehaviours MissionBehaviourList;

// Set while script spawns wait in the global queue.
extern uint8_t ScriptSpawnQueueFlag;
extern uint32_t ScriptSpawnQueueLength;
// Processes the queued script spawns.
void UpdateScriptSpawnQueue();
// Acts on the bits of the flags word that a loaded snapshot restored.
void FixUpBehavioursAfterLoad();

// Module state of behaviours that the script manager puts back at each level
// teardown: the camera value CSetCamera saved (-1.0 when none) and its
// companion word, and the two id counters of the behaviours that create
// objects (each takes the next id by adding 1 first); the disabled-UI mask
// goes back to 0 and every control it drives is enabled again.
extern float SetCameraSavedValue;
extern uint32_t SetCameraSavedWord;
inline constexpr uint32_t kFirstCreatedObjectIds[2] = {0x20000u, 0x10000u};
extern uint32_t CreatedObjectIds[2];
void ResetBehaviourModuleState();
