#pragma once
// What a subsystem hands the cinematic manager to ask for an in-engine
// cinematic: the actor it is about, the cinematic's name in the cinematic
// files, a readiness time, a linger count and thirteen option bits. Once the
// request is started the cinematic owns it.
#include <cstddef>
#include <cstdint>

#include "core/memory/mem_alloc.h"

class CCore;

struct CCinematicRequest {
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }
  // First flag byte.
  static constexpr uint8_t kExclusive = 1u << 0;        // kills the kill cam, letterbox on, HUD hidden
  static constexpr uint8_t kFromLevelFile = 1u << 1;    // clear: the definition comes from "common.CIN"
  static constexpr uint8_t kBoundToActor = 1u << 2;     // plays only for the player's AI actor
  static constexpr uint8_t kBoundToUnit = 1u << 3;      // plays only for the player's unit
  static constexpr uint8_t kNoEffect = 1u << 4;         // kept in the saved form, read by nothing
  static constexpr uint8_t kLockActors = 1u << 5;       // the actors' cinematic-free bit is cleared
  static constexpr uint8_t kEndWithActor = 1u << 6;     // StopEventsForActor kills it
  static constexpr uint8_t kPrecedence = 1u << 7;       // ignores actor conflicts
  // Second flag byte (bits 5 to 7 are left as the constructor found them).
  static constexpr uint8_t kYields = 1u << 0;
  static constexpr uint8_t kSilenceOnKill = 1u << 1;
  static constexpr uint8_t kWaitWhileEngaged = 1u << 2;
  static constexpr uint8_t kKeepFlagWords = 1u << 3;
  static constexpr uint8_t kWaitForLoad = 1u << 4;

  // The request a restored event starts from: from the level file, nothing
  // else set, no readiness test, no linger.
  CCinematicRequest() = default;
  // The thirteen option bits in the order every caller passes them: the
  // first byte's bits 0, 1, 2, 3, 4, 5 and 7, the second byte's bits 0, 1
  // and 2, the readiness time (-1.0 for no test), the second byte's bit 3,
  // the linger count, the second byte's bit 4, and last the end-with-actor
  // bit (first byte, bit 6).
  CCinematicRequest(const CCore* subject, uint32_t name_hash, bool exclusive, bool from_level_file, bool bound_to_actor,
                    bool bound_to_unit, bool no_effect, bool lock_actors, bool precedence, bool yields,
                    bool silence_on_kill, bool wait_while_engaged, float readiness_time, bool keep_flag_words,
                    int8_t linger_count, bool wait_for_load, bool end_with_actor = false);

  bool Has(uint8_t bit) const { return (first_flags & bit) != 0; }
  bool HasSecond(uint8_t bit) const { return (second_flags & bit) != 0; }
  // The subject core, looked up by its object id at each use (0 for none).
  CCore* Subject() const;
  void SetSubject(const CCore* subject);

  uint32_t subject_id = 0;
  uint32_t name_hash = 0;
  float readiness_time = -1.0f;
  int8_t linger_count = 0;
  uint8_t first_flags = kFromLevelFile;
  uint8_t second_flags = 0;
};
