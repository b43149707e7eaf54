#pragma once
// CActivateCinematic ("[CActivateCinematicDescriptor]"): plays an in-engine
// cinematic from the mission script. Once enabled it waits on its trigger
// list, an optional delay and an optional cursor box (a fire team ordered
// into the box sets it off), resolves the unit the scene is rooted at (a
// named unit, the leader of the player's Alpha, Bravo or Charlie group, a
// special unit name, or the unit that set a trigger off), asks the
// cinematic manager for the scene and reports its end, its kill and its
// pause through manual triggers. It can be killed by a trigger or by a
// threat to its root, and can re-arm itself once the scene has ended.
#include <cstdint>
#include <string>

#include "ai/ai_messages.h"
#include "core/messages/message_handler.h"
#include "input/order_cursors.h"
#include "script/behaviour_params.h"
#include "script/script.h"
#include "script/trigger.h"

struct CCinematicRequest;

class CActivateCinematic final : public CScript {
 public:
  static const uint32_t kOnDelayCallback;
  static const uint32_t kOnActivateBoxTriggerCallback;
  static const uint32_t kOnDeactivateBoxTriggerCallback;
  static const uint32_t kOnPlayCallback;
  static const uint32_t kOnCinemaEndedCallback;
  static const uint32_t kOnCinemaKilledCallback;
  static const uint32_t kOnPauseCallback;
  static const uint32_t kOnKillCallback;
  static const uint32_t kOnWaitForReactivateCallback;
  static const uint32_t kOnCacheCallback;
  static const uint32_t kOnExitTriggerCallback;
  static const uint32_t kOnLoadSaveAfterCallback;

  // The idle cinematic's choosing keywords, known by their hashes.
  static constexpr uint32_t kChoosingHashes[6] = {0x2318C27Au, 0x8778D95Au, 0x7AC30587u,
                                                  0x3357B779u, 0xD242FE55u, 0x493FFC99u};
  static constexpr uint32_t kAlpha = CrcStringConst("ALPHA");
  static constexpr uint32_t kBravo = CrcStringConst("BRAVO");
  static constexpr uint32_t kCharlie = CrcStringConst("CHARLIE");

  // Takes the next behaviour id of the level and the unit-event listener.
  CActivateCinematic();
  // A zone still on the command cursor leaves it; the listener leaves the
  // dispatcher.
  ~CActivateCinematic() override;
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled: the kill and trigger-guy watches, then the trigger
  // list (or the delay at once).
  void Activate(bool on) override;
  // Builds the manual triggers the behaviour sets later; without
  // "bWaitForIdle" the idle wait becomes -1.0.
  bool PrepareTriggers();
  // The script part, then the zone's registered bit and the event id in
  // 32 bits (passes 4 and 5).
  void Serialize(CBitStream& stream, int pass) override;
  // A zone registered at the save is taken again by its box's name and goes
  // back on the command cursor with the behaviour id.
  void OnAfterLoad() override;

  bool OnDelay();
  bool OnActivateBoxTrigger();
  bool OnDeactivateBoxTrigger();
  bool OnPlay();
  bool OnCinemaEnded();
  bool OnCinemaKilled();
  bool OnPause();
  bool OnKill();
  bool OnWaitForReactivate();
  bool OnCache();
  bool OnExitTrigger();
  bool OnLoadSaveAfter() { return false; }

  // The root unit: false when there is none.
  bool ResolveRoot();
  // The request the play hands the cinematic manager, as it would be built
  // now for `root` (the caller owns it).
  CCinematicRequest* BuildRequest(const CCore* root, uint32_t cinematic) const;
  // A unit event for this behaviour's zone sets the scene off for the
  // ordered team's unit. Answers 3 (passed on) to every unit event.
  int OnUnitEvent(CMessage& message);
  void HandleUnitEvent(const UnitEventPayload& payload);
  std::string DescribeState() const;

  uint32_t BehaviourId() const { return behaviour_id_; }
  int32_t EventId() const { return event_id_; }
  bool ZoneRegistered() const { return zone_registered_; }
  uint32_t RootId() const { return root_; }
  uint32_t TriggerGuyId() const { return trigger_guy_; }
  bool Reactivates() const { return reactivate_ != 0; }
  bool TimedReactivates() const { return timed_reactivate_ != 0; }
  bool CinematicMode() const { return cinematic_mode_ != 0; }
  float IdleWaitTimer() const { return idle_wait_timer_; }
  int32_t IdleChoosing() const { return idle_choosing_; }
  uint32_t Cinematic() const { return cinematic_; }
  uint32_t MessageReceiverId() const { return ListenerId(); }

 private:
  void CancelCallbackOf(uint32_t callback);
  void TakeZoneOffCursor();
  void PutZoneOnCursor();
  CTrigger TriggerList() const { return triggers_.Build(NameHash()); }

  TMessageHandler<CActivateCinematic> unit_listener_;
  bool listener_registered_ = false;
  uint32_t behaviour_id_ = 0;

  uint32_t root_soldier_ = 0;
  uint32_t cinematic_ = 0;
  uint8_t bravo_cinematic_ = 0;
  uint32_t bravo_cinematic_name_ = 0;
  uint8_t cinematic_mode_ = 0;
  uint8_t allow_boredom_ = 0;
  uint8_t use_trigger_guy_ = 0;
  uint8_t load_save_after_ = 0;
  uint32_t trigger_guy_trigger_ = 0;
  uint8_t event_cinematic_ = 0;
  uint32_t end_trigger_ = 0;
  uint32_t interrupt_trigger_ = 0;
  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  uint8_t reactivate_ = 0;
  uint8_t timed_reactivate_ = 0;
  float reactivate_time_ = 0.0f;
  uint32_t kill_trigger_ = 0;
  uint32_t pause_trigger_ = 0;
  float time_delay_ = 0.0f;
  uint8_t use_cursor_box_ = 0;
  uint32_t cursor_box_ = 0;
  uint8_t wait_for_idle_ = 0;
  float idle_wait_timer_ = 0.0f;
  uint8_t wait_for_player_on_team_ = 0;
  uint8_t wait_for_player_on_root_ = 0;
  uint8_t force_camera_to_root_ = 0;
  uint8_t idle_cinematic_ = 0;
  float idle_delay_min_ = 0.0f;
  float idle_delay_max_ = 0.0f;
  int32_t idle_choosing_ = 0;
  uint8_t restrict_orders_ = 0;
  uint8_t interrupt_on_order_ = 0;
  uint8_t interrupt_vo_ = 0;
  uint8_t priority_ = 0;
  uint8_t low_priority_ = 0;
  uint8_t no_threat_trigger_ = 0;
  uint8_t kill_on_threat_ = 0;
  uint8_t late_kill_ = 0;
  uint8_t load_instant_ = 0;

  // The box trigger while the zone is held, and the area the cursor lists.
  CTrigger zone_;
  CursorArea zone_area_;
  bool zone_registered_ = false;
  int32_t event_id_ = -1;
  // Units by entity id, looked up on use.
  uint32_t trigger_guy_ = 0;
  uint32_t root_ = 0;
};
