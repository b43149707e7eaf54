#pragma once
// The in-engine cinematic: the event that plays a cinematic definition's
// command table with the game's own actors. It owns its request. This is
// the cinematic's frame: its request, the start tests the manager asks, the
// screen effects an exclusive cinematic takes on its begin and gives back
// at its finish; the command table's rows come with the command tracks.
#include <cstdint>
#include <vector>

#include "cinematics/cinematic_event.h"
#include "cinematics/cinematic_request.h"

class CGameObject;

class CCinematic : public CCinematicEvent {
 public:
  // Takes `request` (owned; a default one when null).
  explicit CCinematic(CCinematicRequest* request);
  ~CCinematic() override;

  bool Start() override;
  void Kill() override;
  void Update(float step_seconds) override;
  CCinematic* AsCinematic() override { return this; }
  bool IsKillCam() const override { return false; }
  void Finish() override;
  // Pass 0/1: the base's data, then the request; pass 4/5: the playing
  // values.
  bool Serialize(CBitStream& stream, int pass) override;

  // Start tests of the queue: every actor ready, no running cinematic
  // shares an actor.
  bool ActorsReady() const;
  bool ConflictsWithRunning() const;
  // The objects the cinematic plays with.
  void GatherActors(std::vector<CGameObject*>* actors) const;
  // Cinematics that yield and share an actor with this one end.
  void InterruptSharing();

  CCinematicRequest& Request() { return *request_; }
  const CCinematicRequest& Request() const { return *request_; }
  // Frames played since it began.
  uint32_t frames_played = 0;

 private:
  void Begin();
  CCinematicRequest* request_ = nullptr;
  bool begun_ = false;
};

// Whether some soldier of the level has a primary target (the
// wait-while-engaged test).
bool AnySoldierHasPrimaryTarget();
