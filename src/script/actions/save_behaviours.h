#pragma once
// The mission's save point: CActivateSave ("[CActivateSaveDescriptor]")
// registers a save point with the save-point manager, named by its save
// trigger (the area). While a soldier of the player's side who is not of the
// Charlie fire team stands in it, the save point is spent: the game-setup
// record's save request is raised (the game's update then writes the saved
// game) and the saving text shows. Its unregister trigger withdraws the
// save point. The behaviour saves only its CBehavior part.
#include <cstdint>

#include "script/npc/behaviour/behavior.h"
#include "script/trigger.h"

class CActivateSave final : public CBehavior {
 public:
  static const uint32_t kOnRegisterCallback;
  static const uint32_t kOnUnregisterCallback;
  static const uint32_t kOnSavePointCallback;
  static const uint32_t kOnExitSavePointCallback;
  static const uint32_t kOnRequestedSaveCallback;
  static const uint32_t kOnLoadedSavePointCallback;

  const char* GetClassName() const override { return "CActivateSave"; }
  // "UnregisterTrigger", "SaveTrigger" and "Name" (hashes) after the base's.
  void ReadParam(const char* key, const char* value) override;
  // Stores the state (running the work when on), then, either way, takes
  // the unregister trigger and registers the save point.
  void Activate(bool on) override;

  bool OnRegister();
  bool OnUnregister();
  bool OnSavePoint();
  bool OnExitSavePoint();
  bool OnRequestedSave();
  bool OnLoadedSavePoint();

  uint32_t SaveTrigger() const { return save_trigger_; }

 private:
  uint32_t unregister_trigger_ = 0;
  uint32_t save_trigger_ = 0;
  uint32_t name_ = 0;
  CTrigger unregister_;
};
