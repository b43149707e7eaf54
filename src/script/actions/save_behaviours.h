#pragma once
// The mission's save point: CActivateSave ("[CActivateSaveDescriptor]")
// registers a save point with the save-point manager, named by its save
// trigger (the area). While a soldier of the player's side who is not of the
// Charlie fire team stands in it, the save point is spent: the game-setup
// record's save request is raised (the game's update then writes the saved
// game) and the saving text shows. Its unregister trigger withdraws the
// save point. The behaviour saves only its CBehavior part.
#include <cstdint>
#include <string>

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
  // The unregister trigger, still held once the save point went.
  std::vector<CTrigger*> HeldConditions() override { return {&unregister_}; }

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

// CAutoSave ("[CAutoSaveDescriptor]"): once its trigger list holds and the
// moment is quiet (no kill cam, no dangerous projectile, explosion or
// airstrike under way, no grenade throw), the game-setup record's save
// request is raised. It saves only its CBehavior part.
class CAutoSave final : public CBehavior {
 public:
  static const uint32_t kOnActivateCallbackCallback;

  const char* GetClassName() const override { return "CAutoSave"; }
  // The gates (Hard does not stop it at difficulty 2); enabled, it waits on
  // the trigger list (or at once) for its callback, not the base's.
  void OnEnabledChanged(bool enabled) override;
  // Stores the state; either way decides the no-write flag and raises the
  // save request (nothing without a profile name that may be written).
  void Activate(bool on) override;
  bool OnActivateCallback();
};

// Why a save request writes nothing: in a network game, while a replay is
// played back, or without room on the save device and no earlier save of the
// campaign. Empty when the saved game is written.
std::string SaveNoWriteReason();
// Whether a saved game may be made for the current profile: its name is not
// empty, unless the profile manager writes without a name.
bool ProfileMaySave();
// No kill cam, dangerous projectile, recent explosion, airstrike or grenade
// throw; `why` names the first that is not quiet.
bool IsSafeSaveMoment(const char** why);
// Raises the save request with the no-write decision, logged and kept for
// the console ("SavePoint.List").
void RequestSave(const char* who);
