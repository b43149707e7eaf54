#pragma once
// Turn stamps on the game clock. The game clock advances by the fixed game
// step of 33 ms a frame; frame index = milliseconds / 33 and turn = frame
// index / 10 (each division drops the remainder), so a turn is ten frames. A
// frame whose index is a multiple of 10 starts a turn (a turn boundary). A
// block of game messages stamped during turn T falls due at turn T + 2.
#include <cstdint>

inline constexpr uint32_t kTurnFrameMs = 33;
inline constexpr uint32_t kFramesPerTurn = 10;
inline constexpr uint32_t kTurnLead = 2;
// A stamp that names no turn.
inline constexpr uint32_t kNoTurn = 0xFFFFFFFFu;

inline uint32_t FrameOfTime(uint32_t ms) { return ms / kTurnFrameMs; }
inline uint32_t TurnOfTime(uint32_t ms) { return ms / kTurnFrameMs / kFramesPerTurn; }
// True when the frame at `ms` starts a turn.
inline bool IsTurnBoundaryTime(uint32_t ms) { return FrameOfTime(ms) % kFramesPerTurn == 0; }

// The game clock's current turn.
uint32_t GetCurrentTurn();
// Sets the stamp to the current turn.
inline void GetCurrentTurn(uint32_t& stamp) { stamp = GetCurrentTurn(); }
// The distance between two stamps (the larger minus the smaller), kept in 16
// bits as the session keeps turn distances.
inline uint16_t TurnDistance(uint32_t a, uint32_t b) { return static_cast<uint16_t>(a > b ? a - b : b - a); }
// The distance between the current turn and the stamp.
uint16_t TurnsSince(uint32_t stamp);
// The same against a 16-bit stamp, which is sign-extended.
inline uint16_t TurnDistance16(uint32_t a, uint16_t b) {
  return TurnDistance(a, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(b))));
}
// True when the two stamps are exactly one turn apart.
inline bool TurnsOneApart(uint32_t a, uint32_t b) { return TurnDistance(a, b) == 1; }
