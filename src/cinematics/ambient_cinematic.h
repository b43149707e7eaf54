#pragma once
// An ambient cinematic: a member of an ambient group that plays on its own
// when its cast has been in the cast's activity mode long enough, stands
// near the player and near each other, and the group has idled long
// enough. The cast comes from the cinematic's cast record (or its table's
// ambient rows).
#include <cstdint>

#include "cinematics/cinematic.h"
#include "core/containers/list.h"

class CAmbientCinematic : public CCinematic {
 public:
  // The readiness tests' distance (metres).
  static constexpr float kCastRadius = 10.0f;

  // Binds the cast of its cast record at once.
  explicit CAmbientCinematic(CCinematicRequest* request);
  ~CAmbientCinematic() override;

  bool Start() override;
  bool IsAmbientCinematic() const override { return true; }
  bool Serialize(CBitStream& stream, int pass) override;

  // "Idle" 0, "Active" 1, "Alert" 2 (other keywords keep the mode); the
  // settle time and the gap are always taken.
  void SetMode(uint32_t keyword_hash, float settle, float gap);
  // The cast of the cast record: A actors, then B excluded ones.
  void BindCast();
  // Every actor (but the excluded) has been in the mode for the settle
  // time and for `threshold`.
  bool ActorsSettled(float threshold) const;
  // Near the player's unit (within 10 m), or, with `near_player` clear,
  // near each other.
  bool ActorsClose(bool near_player) const;
  // The frame step of the settle clock while the member waits.
  void UpdateSettle(float frame_seconds);

  float gap = -1.0f;
  int32_t mode = 0;
  float settle_time = -1.0f;
  CList<CCinematicActorRef> exclusions;
  // How long the cast has been in the mode together.
  float settled_seconds = 0.0f;

 protected:
  void ConfigureAmbient(const CCinematicCommand& command) override;

 private:
  // The cores the readiness tests look at.
  void Cast(std::vector<CCore*>* out) const;
  void AddCastRef(const CCinematicActorRef& ref, bool excluded);
};

// The activity mode of a soldier: 0 idle, 1 acting, 2 alert (a target).
int32_t AmbientActivityOf(class CAISoldier* soldier);
