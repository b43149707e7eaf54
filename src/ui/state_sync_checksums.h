#pragma once
// The state sync checksums: one 32-bit value for each kind of synchronised
// simulation state (the logic random streams, the soldiers' character
// physics, the mission scripts, the live projectiles and the AI), read from
// the owning subsystem each time they are asked for. Nothing is cached.
//
// The recording check compares the combined value of a recorded frame with
// the one its playback computes at the same frame; the network session keeps
// the soldier-physics value in its sync word, which the turn blocks carry to
// the peers.
//
// The AI value ends with the soldier-physics value XORed in, so the two
// cancel in the combined value: the combined value equals random XOR
// projectiles XOR scripts XOR the AI's unit and squad terms. Recordings store
// the value so computed.
#include <cstdint>

// Streams 1 to 4 of the game's random generator XORed; no stream advances.
uint32_t GetRandomStateChecksum();
// The soldiers' character-physics checksum (0 without a soldier record).
uint32_t GetSoldierPhysicsChecksum();
// The script manager's sync checksum.
uint32_t GetScriptChecksum();
// The projectile manager's checksum (0 without a live projectile).
uint32_t GetProjectileChecksum();
// The AI manager's checksum (its units and squads, then the soldier physics).
uint32_t GetAIChecksum();
// The soldier-physics checksum, stored into the network session's sync word
// and returned.
uint32_t StoreSoldierPhysicsChecksum();

// The five provider values of one moment, asked in the order random,
// physics, scripts, projectiles, AI, and their combination.
struct StateSyncValues {
  uint32_t random = 0;
  uint32_t physics = 0;
  uint32_t scripts = 0;
  uint32_t projectiles = 0;
  uint32_t ai = 0;
  uint32_t Combined() const { return ai ^ projectiles ^ scripts ^ physics ^ random; }
};
StateSyncValues ComputeStateSyncValues();
// The combined state checksum: ComputeStateSyncValues().Combined().
uint32_t ComputeCombinedStateChecksum();
// How many combined values were computed since start-up (the console's
// Sync.Show and the log report it).
uint64_t CombinedStateChecksumCount();
