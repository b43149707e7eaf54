#pragma once
// Handles and shared events. A handle is an event id (-1 empty) that AI
// actions, civilian scripts and behaviours hold; the handles hold shared
// events, whose holder count they change. A shared event loads its
// definition from "common.CIN" and ends once no handle holds it and no
// character plays its animations.
#include <cstdint>

#include "cinematics/cinematic_event.h"

class CBitStream;

struct CCinematicHandle {
  int32_t id = -1;

  static bool IsValid(const CCinematicHandle& handle);
  static CCinematicEvent* Resolve(const CCinematicHandle& handle);
  // The source's event gains a holder, the target's old one loses one; the
  // target takes the source's id (-1 when its event is gone).
  static CCinematicHandle& Assign(CCinematicHandle& target, const CCinematicHandle& source);
  static CCinematicHandle& AssignEvent(CCinematicHandle& target, CCinematicEvent* event);
  // The event loses a holder; the handle keeps its id.
  static void Release(CCinematicHandle& handle);
  // The event gains a holder and the handle takes its id (-1 for null); the
  // old event is not released.
  static void FromEvent(CCinematicHandle& handle, CCinematicEvent* event);
  // A presence bit, then the id in 32 bits.
  static void Write(const CCinematicHandle& handle, CBitStream& stream);
  // An id read that names no shared event leaves the handle -1.
  static void Read(CCinematicHandle& handle, CBitStream& stream);

  bool operator==(const CCinematicHandle& other) const { return id == other.id; }
  bool operator==(const CCinematicEvent* event) const {
    return event != nullptr && id == static_cast<int32_t>(event->id);
  }
};

class CSharedEvent : public CCinematicEvent {
 public:
  CSharedEvent();
  ~CSharedEvent() override;

  // The live shared event of that key gains a holder, or a new one is made
  // for it. The handle is -1 when the key has no definition in
  // "common.CIN" (the event is then freed).
  static void Acquire(CCinematicHandle& out, uint32_t key_hash);

  void Kill() override {}
  void Update(float step_seconds) override;
  bool IsKillCam() const override { return false; }
  bool Serialize(CBitStream& stream, int pass) override;
  // Binds the common file's definition and joins the pending list; false
  // when the definition does not exist.
  void Activate() override;
  bool activated = false;

  void AddHolder() override { ++holders; }
  void ReleaseHolder() override;

  int32_t holders = 0;

  // The live shared events (emptied when a level's events are destroyed).
  static int32_t LiveCount();
};

// Whether any character plays a track of either animation set (shared
// events end only when their animations are idle).
bool IsAnimSetInUse(const struct AnimSet* set);
