#pragma once
// Test helpers of the cinematic manager: a plain event that runs until it
// is finished by hand, and a showing kill cam.
#include "cinematics/cinematic_event.h"
#include "cinematics/cinematic_manager.h"

// An event of no kind of its own: counts its updates, ends when told.
class CTestCinematicEvent : public CCinematicEvent {
 public:
  void Update(float) override { ++updates; }
  bool IsKillCam() const override { return false; }
  int updates = 0;
};

// Puts a test event into the manager's running list for the scope.
class ScopedRunningCinematic {
 public:
  ScopedRunningCinematic() : event_(new CTestCinematicEvent()) { CCinematicManager::Get().running.PushBack(event_); }
  ~ScopedRunningCinematic() {
    CCinematicManager::Get().running.Remove(event_);
    event_->leaves_record = false;
    delete event_;
  }
  ScopedRunningCinematic(const ScopedRunningCinematic&) = delete;
  ScopedRunningCinematic& operator=(const ScopedRunningCinematic&) = delete;

 private:
  CTestCinematicEvent* event_;
};

// Makes the kill cam show (one active kill) or stop showing, by hand.
inline void SetKillCamShowing(bool showing) {
  CKillCam& cam = CCinematicManager::Get().kill_cam;
  cam.active.Clear();
  cam.current = nullptr;
  if (showing) cam.current = &cam.active.PushBack(CKillCamEntry{1, 0})->value;
}
