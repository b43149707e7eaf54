#pragma once
// The kill cam's two queues: the shots being shown and the kills waiting to
// be shown; as its delay runs out it moves waiting kills into the first.
#include <cstdint>

#include "core/containers/list.h"

// One kill: the victim's and the attacker's core names.
struct CKillCamEntry {
  uint32_t victim = 0;
  uint32_t attacker = 0;
};

class CKillCam {
 public:
  // Busy: a kill is shown or waits (the end-of-game step, the soldiers'
  // change of health state and the autosave's safety test ask the same).
  bool IsActive() const { return shown.Count() > 0 || waiting.Count() > 0; }
  // A shot is on screen.
  bool IsShowing() const { return shown.Count() > 0; }

  CList<CKillCamEntry> shown;
  CList<CKillCamEntry> waiting;
};
