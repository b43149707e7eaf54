#pragma once
// The game's generators: a session seed shared by every console of a network
// game and eight generators started from it at each level start. Generators
// 1 to 4 drive the game logic: they are compared between consoles through a
// checksum and carried in snapshots. Generators 5 to 8 drive presentation
// only (sound, cameras, particles), where consoles may differ; a draw that
// only changes what is seen or heard must never use a logic generator.
#include <array>
#include <cstdint>

#include "core/time/random.h"

class CGameRandom {
 public:
  static constexpr int kGeneratorCount = 8;
  static constexpr int kLogicGeneratorCount = 4;

  // Generator numbers by main user.
  static constexpr int kScripts = 1;    // mission scripts, behaviours, NPC scripts
  static constexpr int kAI = 2;         // AI, AI actions, characters, world objects, rules
  static constexpr int kWorld = 3;      // world objects
  static constexpr int kPlay = 4;       // projectiles, aim spread, effects that affect play
  static constexpr int kSound = 5;      // presentation: sound
  static constexpr int kCamera = 6;     // presentation: cameras
  static constexpr int kParticles = 7;  // presentation: particle effects and impacts
  static constexpr int kSpare = 8;      // presentation

  // Words of a snapshot: the seed, then generators 1 to 4.
  static constexpr int kSnapshotWordCount = 1 + kLogicGeneratorCount;
  using SnapshotWords = std::array<uint32_t, kSnapshotWordCount>;
  // Words of a recording, in the order they are stored: generators
  // 5, 1, 6, 7, 2, 3, 4, 8.
  static constexpr std::array<int, kGeneratorCount> kRecordingOrder = {5, 1, 6, 7, 2, 3, 4, 8};
  using RecordingWords = std::array<uint32_t, kGeneratorCount>;

  // The program's instance, built on first use with every word 0.
  static CGameRandom& Get();

  constexpr CGameRandom() = default;

  uint32_t GetSeed() const { return seed_; }
  void SetSeed(uint32_t seed) { seed_ = seed; }

  // Generator `number`, 1 to 8. A number outside that range is a programming
  // error; it selects the spare presentation generator 8 so that no logic
  // generator is disturbed.
  CRandom& Generator(int number) { return generators_[Index(number)]; }
  const CRandom& Generator(int number) const { return generators_[Index(number)]; }

  // Sets generators 1 to 8 to 0 (the first step of a level start).
  void ClearGenerators();
  // Sets generators 1 to 8 to the seed.
  void SeedAll();
  // Generator 1 XOR 2 XOR 3 XOR 4.
  uint32_t GetChecksum() const;

  // The seed and generators 1 to 4, as a snapshot stores them (each a 32-bit
  // field, in this order), and their restore.
  SnapshotWords GetSnapshotWords() const;
  void SetSnapshotWords(const SnapshotWords& words);

  // Generators 1 to 8 in recording order (kRecordingOrder), and their
  // restore.
  RecordingWords GetRecordingWords() const;
  void SetRecordingWords(const RecordingWords& words);

 private:
  static constexpr int Index(int number) {
    return number >= 1 && number <= kGeneratorCount ? number - 1 : kGeneratorCount - 1;
  }

  uint32_t seed_ = 0;
  std::array<CRandom, kGeneratorCount> generators_{};
};
