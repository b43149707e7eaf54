#pragma once
// Everything the cinematic manager runs is a cinematic event: a kind, a name
// hash, an id handed out by the manager, a few state flags and the counted
// reference to the cinematic definition it plays. When an event is destroyed
// it leaves a finished-event record that later questions about its id read.
#include <cstdint>

#include "core/memory/mem_alloc.h"

class CBitStream;
class CCinematic;
class CCinematicDefinition;

// The event kinds (0 is the base and the kill cam).
enum CinematicEventType : int32_t {
  kEventBase = 0,
  kEventCinematic = 1,
  kEventTimed = 2,
  kEventVehicle = 3,
  kEventShared = 4,
  kEventAmbient = 5,
};

// What an ended event leaves behind.
struct CFinishedEventRecord {
  uint32_t name_hash = 0;
  uint8_t flags = 0;  // bit 0 killed, bit 1 completed
  uint32_t id = 0;
  bool Killed() const { return (flags & 1u) != 0; }
  bool Completed() const { return (flags & 2u) != 0; }
};

class CCinematicEvent {
 public:
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }

  // Kind 0, no definition, the name "<NO_NAME>", every flag clear, the
  // manager's next id.
  CCinematicEvent();
  // Drops the definition and writes the finished-event record.
  virtual ~CCinematicEvent();
  // An event that the manager itself holds (the kill cam): it takes no id
  // and leaves no record; the manager gives it its id.
  struct OwnedByManager {};
  explicit CCinematicEvent(OwnedByManager);
  CCinematicEvent(const CCinematicEvent&) = delete;
  CCinematicEvent& operator=(const CCinematicEvent&) = delete;

  virtual bool Start();
  virtual bool IsStarted() const { return started != 0; }
  virtual void Kill() { killed = 1; }
  virtual void Update(float step_seconds) = 0;
  virtual CCinematic* AsCinematic() { return nullptr; }
  virtual bool IsTimedCinematic() const { return false; }
  virtual bool IsAmbientCinematic() const { return false; }
  virtual bool IsKillCam() const = 0;
  virtual bool LaunchByKey(uint32_t key);
  // Pass 0 writes and pass 1 reads the creation data; other passes do
  // nothing here. False when a read runs short.
  virtual bool Serialize(CBitStream& stream, int pass);
  virtual void Finish() { finished = 1; }
  // The slot the shared event, the kill cam and the vehicle event add.
  virtual void Activate() {}

  void SetName(uint32_t hash) { name_hash = hash; }
  // The holder count of a shared event; kinds without one ignore both.
  virtual void AddHolder() {}
  virtual void ReleaseHolder() {}

  // Drops the definition reference (the last one destroys the definition).
  void ReleaseDefinition();

  int32_t type = kEventBase;
  CCinematicDefinition* definition = nullptr;
  uint32_t name_hash = 0;
  uint32_t id = 0;
  uint8_t finished = 0;
  uint8_t killed = 0;
  uint8_t completed = 0;
  uint8_t started = 0;
  uint8_t spare = 0;
  uint8_t start_requested = 0;
  uint8_t kept = 0;
  // Whether destroying the event writes its finished-event record.
  bool leaves_record = true;
};

// The hash of "<NO_NAME>", every event's name until its kind names it.
uint32_t NoEventNameHash();
