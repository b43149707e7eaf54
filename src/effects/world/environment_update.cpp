// The environment frame update: once a game frame, right after physics,
// everything the impact manager keeps takes its step.
#include "core/debug/call_trace.h"
#include "effects/ambient/bird_scare.h"
#include "effects/ambient/insects.h"
#include "effects/impacts/impact_manager.h"
#include "render/scene_node.h"
#include "render/simple_shadow.h"

void CImpactManager::UpdateEnvironment(float seconds) {
  TraceCall("CImpactManager::UpdateEnvironment");
  // 1. The ambient props add this frame's blob shadows afresh.
  CSimpleShadow::Get().ClearRequests();
  // 2.
  CollectBirdScarers();
  // 3.
  first_effects.UpdateAll(seconds);
  second_effects.UpdateAll(seconds);
  // 4. Body-part bursts: a record without a prop (or with one that has gone)
  // is dropped without touching one.
  for (auto* node = body_parts.Head(); node != nullptr;) {
    GoreRecord* record = node->value;
    auto* next = node->next;
    record->seconds -= seconds;
    if (record->seconds < 0.0f || record->prop == nullptr || record->prop->box.radius == 0.0f) {
      body_parts.RemoveNode(node);
      ReleaseGoreProp(*record);
      delete record;
    }
    node = next;
  }
  // 5.
  CFly::SpawnOne(100);
  CFly::UpdateSources(seconds);
  CGnat::SpawnOne(100);
  CGnat::UpdateSources(seconds);
  // 6. Shell cases: the oldest beyond 75 are told they are over budget.
  int32_t over = shell_cases.Count() - 75;
  for (auto* node = shell_cases.Head(); node != nullptr;) {
    CShellCasing* shell = node->value;
    auto* next = node->next;
    const bool alive = shell->Update(seconds, over > 0);
    --over;
    if (!alive) {
      shell_cases.RemoveNode(node);
      shell->Release();
    }
    node = next;
  }
}
